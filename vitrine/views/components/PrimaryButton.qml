import QtQuick
import QtQuick.Templates as T
import Bridge

// A call-to-action button in the brand accent, which follows the light or dark variant but
// not the colour theme (Brand* resources).
T.Button {
    id: control

    property string iconKey: ""
    property string toolTip: ""

    leftPadding: 14
    rightPadding: 14
    topPadding: 10
    bottomPadding: 10
    spacing: 8
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(36, implicitContentHeight + topPadding + bottomPadding)
    opacity: enabled ? 1.0 : 0.55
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
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: control.text
                font: control.font
                color: Theme.res.BrandOnAccentBrush
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        radius: 8
        color: control.down || control.hovered ? Theme.res.BrandAccentStrongBrush : Theme.res.BrandAccentBrush
        border.width: control.visualFocus ? 1.5 : 0
        border.color: Theme.res.BrandAccentTextBrush
    }

    ToolTipBubble {
        text: control.toolTip
        shown: control.hovered
    }
}
