import QtQuick
import QtQuick.Templates as T
import Bridge

// A secondary action: a raised button with a border that darkens under the pointer.
T.Button {
    id: control

    property string iconKey: ""
    property string toolTip: ""

    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    spacing: 6
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 32
    font.family: Theme.fontFamily
    font.pixelSize: 12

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
                opacity: control.enabled ? 1.0 : 0.5
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: control.text !== ""
                text: control.text
                font: control.font
                color: control.enabled ? Theme.res.ThemeTextBrush : Theme.res.ThemeDisabledTextBrush
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        radius: 6
        color: control.down ? Theme.res.ThemeBorderBrush
                            : control.hovered ? Theme.res.ThemeSubtleBrush : Theme.res.ThemeRaisedBrush
        border.width: 1
        border.color: control.visualFocus ? Theme.res.ToneTeal : Theme.res.ThemeBorderBrush
    }

    ToolTipBubble {
        text: control.toolTip
        shown: control.hovered
    }
}
