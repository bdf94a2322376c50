import QtQuick
import QtQuick.Templates as T
import Bridge

// One item of a menu popup: a check mark while checked, the icon (or a colour swatch), the
// text, the shortcut, and an arrow when it opens a submenu, painted as one picture
// (MenuRowPicture). What it shows is made when its menu first opens and kept from then on: the
// menus cost little at start, and their actions (and shortcuts) are there all the same.
T.MenuItem {
    id: control

    // Set by its menu as it first opens (MenuPopup).
    property bool contentMade: false

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 30
    // A hidden item takes no room in its menu.
    height: visible ? implicitHeight : 0
    leftPadding: 8
    rightPadding: 10
    spacing: 8

    contentItem: Loader {
        active: control.contentMade || (control.menu !== null && control.menu.visible)

        sourceComponent: MenuRowPicture {
            text: control.text
            shortcutText: control.action && typeof control.action.shortcut === "string" ? control.action.shortcut : ""
            iconKey: control.icon.name
            iconColor: control.icon.color
            checkMarked: control.checkable && control.checked
            hasSubMenu: control.subMenu !== null
            font.family: Theme.fontFamily
            font.pixelSize: 12
            spacing: control.spacing
            textColor: control.enabled ? Theme.res.ThemeTextBrush : Theme.res.ThemeDisabledTextBrush
            shortcutColor: Theme.res.ThemeMutedTextBrush
            swatchBorderColor: Theme.res.ThemeBorderBrush
        }
    }

    background: Rectangle {
        implicitWidth: 220
        radius: 4
        color: control.highlighted ? Theme.res.ThemeSubtleBrush : "transparent"
    }
}
