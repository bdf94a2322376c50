import QtQuick
import QtQuick.Templates as T
import Bridge

// The main action of a panel, in the colour theme's accent (AccentButton* resources).
T.Button {
    id: control

    property string iconKey: ""
    property string toolTip: ""
    readonly property string stateSuffix: !enabled ? "Disabled" : down ? "Pressed" : hovered ? "PointerOver" : ""

    leftPadding: 14
    rightPadding: 14
    topPadding: 0
    bottomPadding: 0
    spacing: 6
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 32
    font.family: Theme.fontFamily
    font.pixelSize: 13
    font.weight: Font.DemiBold

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            spacing: control.spacing

            Icon {
                visible: control.iconKey !== ""
                key: control.iconKey
                width: 15
                height: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: control.text
                font: control.font
                color: Theme.res["AccentButtonForeground" + control.stateSuffix]
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        radius: 6
        color: Theme.res["AccentButtonBackground" + control.stateSuffix]
        border.width: 1
        border.color: control.visualFocus ? Theme.res.ThemeTextBrush
                                          : Theme.res["AccentButtonBorderBrush" + control.stateSuffix]
    }

    ToolTipBubble {
        text: control.toolTip
        shown: control.hovered
    }
}
