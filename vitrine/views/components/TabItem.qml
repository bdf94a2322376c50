import QtQuick
import QtQuick.Templates as T
import Bridge

// One tab of a tab strip: rounded at the top, underlined in the accent while selected, with
// a connection dot and an optional close button.
T.AbstractButton {
    id: tab

    property bool selected: false
    property bool connected: false
    property bool closable: false
    property string closeToolTip: ""
    signal closeRequested()

    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    implicitHeight: 32
    leftPadding: 12
    rightPadding: closable ? 6 : 12

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7

            ConnectionDot {
                connected: tab.connected
                diameter: 8
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: tab.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: tab.selected ? Font.DemiBold : Font.Normal
                color: tab.selected ? Theme.res.ThemeTextBrush : Theme.res.ThemeMutedTextBrush
                anchors.verticalCenter: parent.verticalCenter
            }
            IconButton {
                objectName: "tabClose"
                visible: tab.closable
                // The tab goes with its button: a focused button would take the keyboard with it.
                focusPolicy: Qt.NoFocus
                iconKey: "IconClose"
                iconSize: 10
                padding: 4
                toolTip: tab.closeToolTip
                anchors.verticalCenter: parent.verticalCenter
                onClicked: tab.closeRequested()
            }
        }
    }

    background: Item {
        readonly property color fill: tab.selected ? Theme.res.ThemeSurfaceBrush
                                                   : tab.hovered ? Theme.res.ThemeSubtleBrush : "transparent"

        // Rounded at the top only: a rounded rectangle whose lower corners are squared off.
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: parent.fill
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 7
            color: parent.fill
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            visible: tab.selected
            color: Theme.res.ToneTeal
        }
    }
}
