import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Bridge

// One item of a menu popup: a check mark while checked, the icon (or a colour swatch), the
// text, the shortcut, and an arrow when it opens a submenu. What it shows is made when its
// menu first opens and kept from then on: the menus cost little at start, and their actions
// (and shortcuts) are there all the same.
T.MenuItem {
    id: control

    property bool contentMade: false

    readonly property string shortcutText: control.action && typeof control.action.shortcut === "string"
                                           ? control.action.shortcut : ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 30
    // A hidden item takes no room in its menu.
    height: visible ? implicitHeight : 0
    leftPadding: 8
    rightPadding: 10
    spacing: 8
    font.family: Theme.fontFamily
    font.pixelSize: 12

    Connections {
        target: control.menu
        enabled: !control.contentMade

        function onAboutToShow() {
            control.contentMade = true;
        }
    }

    contentItem: Loader {
        active: control.contentMade || (control.menu !== null && control.menu.visible)

        sourceComponent: RowLayout {
            spacing: control.spacing

            Item {
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14

                Icon {
                    anchors.fill: parent
                    visible: control.checkable && control.checked
                    key: "IconCheck"
                }
            }
            Item {
                Layout.preferredWidth: 15
                Layout.preferredHeight: 15

                Icon {
                    anchors.fill: parent
                    visible: control.icon.name !== "" && control.icon.color.a === 0
                    key: control.icon.name
                    opacity: control.enabled ? 1.0 : 0.5
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 1
                    visible: control.icon.color.a > 0
                    radius: 3
                    color: control.icon.color
                    border.width: 1
                    border.color: Theme.res.ThemeBorderBrush
                }
            }
            Text {
                Layout.fillWidth: true
                text: control.text
                font: control.font
                elide: Text.ElideRight
                color: control.enabled ? Theme.res.ThemeTextBrush : Theme.res.ThemeDisabledTextBrush
            }
            Text {
                visible: control.shortcutText !== ""
                text: control.shortcutText
                font.family: Theme.fontFamily
                font.pixelSize: 11
                color: Theme.res.ThemeMutedTextBrush
            }
            Icon {
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                visible: control.subMenu !== null
                key: "IconChevronRight"
            }
        }
    }

    background: Rectangle {
        implicitWidth: 220
        radius: 4
        color: control.highlighted ? Theme.res.ThemeSubtleBrush : "transparent"
    }
}
