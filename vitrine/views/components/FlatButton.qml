import QtQuick
import QtQuick.Templates as T
import Bridge

// A button without background or border, for links and small actions inside panels. It is
// slightly dimmed until the pointer is over it or it has the keyboard focus, which rings it.
T.Button {
    id: control

    property string iconKey: ""
    property int fontSize: 12
    property bool semiBold: false
    property bool centered: false
    property color textColor: Theme.res.ThemeTextBrush
    property string toolTip: ""

    padding: 0
    // The focus ring stands a little outside the text.
    topInset: -3
    bottomInset: -3
    leftInset: -3
    rightInset: -3
    spacing: 6
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    opacity: !enabled ? 0.5 : (hovered || visualFocus ? 1.0 : 0.88)
    font.family: Theme.fontFamily
    font.pixelSize: fontSize
    font.weight: semiBold ? Font.DemiBold : Font.Normal

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            x: control.centered ? Math.max(0, (parent.width - width) / 2) : 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: control.spacing

            Icon {
                visible: control.iconKey !== ""
                key: control.iconKey
                width: 15
                height: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: control.text !== ""
                text: control.text
                font: control.font
                color: control.textColor
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // A ring while the keyboard is on it: Tab must show where it is.
    background: Rectangle {
        objectName: "focusRing"
        visible: control.visualFocus
        color: "transparent"
        radius: 4
        border.width: 2
        border.color: Theme.res.AccentColor
    }

    ToolTipBubble {
        text: control.toolTip
        shown: control.hovered
    }
}
