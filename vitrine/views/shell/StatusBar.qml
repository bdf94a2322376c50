import QtQuick
import QtQuick.Layouts
import Bridge

// The status bar under the terminal, in three columns: the selected session's connection
// mark, status, host details, keyboard indicators and the update offer; its notice; the
// cursor position.
//
//   StatusBar { session: root.currentTerminal; updateCheck: root.updateCheck }
Rectangle {
    id: statusBar

    property TerminalSessionViewModel session: null
    property UpdateCheckViewModel updateCheck: null
    readonly property bool connected: session ? session.isConnected : false

    implicitHeight: 28
    color: Theme.res.ThemeSurfaceBrush

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: Theme.res.ThemeBorderBrush
    }

    GridLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        columns: 3
        columnSpacing: 16

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            spacing: 8

            ConnectionDot {
                objectName: "statusConnectionDot"
                connected: statusBar.connected
            }
            // Cut short where it does not fit: the whole status and what lies behind a
            // failure show in the tool tip.
            FieldLabel {
                id: statusText

                objectName: "statusText"
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                text: statusBar.session ? Tr.message(statusBar.session.status) : ""

                HoverHandler {
                    id: statusHover
                }
                ToolTipBubble {
                    objectName: "statusToolTip"
                    text: {
                        const detail = statusBar.session ? statusBar.session.statusDetail : "";
                        if (detail !== "")
                            return statusText.text + "\n" + detail;
                        return statusText.truncated ? statusText.text : "";
                    }
                    shown: statusHover.hovered
                }
            }
            ValueText {
                objectName: "statusEndpoint"
                visible: text !== ""
                text: statusBar.session ? statusBar.session.endpoint : ""
            }
            ValueText {
                objectName: "statusUser"
                visible: text !== ""
                small: true
                text: statusBar.session ? statusBar.session.user : ""
            }
            ValueText {
                objectName: "statusDevice"
                visible: statusBar.connected && text !== ""
                small: true
                text: statusBar.session ? statusBar.session.deviceName : ""
            }
            // The operator's indicators of a 5250 display; a disconnected screen has no
            // keyboard to lock.
            ValueText {
                objectName: "statusKeyboardLocked"
                visible: statusBar.connected && statusBar.session.isKeyboardLocked
                highlight: true
                text: "X SYSTEM"
            }
            ValueText {
                objectName: "statusMessageWaiting"
                visible: statusBar.connected && statusBar.session.isMessageWaiting
                highlight: true
                text: "MW"
            }
            ValueText {
                objectName: "statusInsertMode"
                visible: statusBar.connected && statusBar.session.isInsertMode
                text: "INS"
            }
            FlatButton {
                objectName: "statusUpdate"
                visible: statusBar.updateCheck ? statusBar.updateCheck.hasUpdate : false
                focusPolicy: Qt.NoFocus
                iconKey: "IconUpdateCheck"
                fontSize: 11
                semiBold: true
                textColor: Theme.res.ToneAmber
                text: statusBar.updateCheck ? statusBar.updateCheck.updateText : ""
                onClicked: statusBar.updateCheck.openCommand.execute()
            }
        }
        BodyText {
            id: notice

            objectName: "statusNotice"
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            horizontalAlignment: Text.AlignHCenter
            color: Theme.res.ToneAmber
            text: statusBar.session ? Tr.message(statusBar.session.notice) : ""

            HoverHandler {
                id: noticeHover
            }
            ToolTipBubble {
                text: notice.truncated ? notice.text : ""
                shown: noticeHover.hovered
            }
        }
        ValueText {
            objectName: "statusCursor"
            Layout.alignment: Qt.AlignRight
            text: statusBar.session ? statusBar.session.cursorPositionText : ""
        }
    }
}
