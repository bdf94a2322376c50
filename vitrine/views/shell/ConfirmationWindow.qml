import QtQuick
import QtQuick.Window
import Bridge

// A question in a small modal window of its own, sized to its text: Cancel, then the confirm
// button. Only the confirm button sets `confirmed`; Escape, Cancel and the window's own close
// leave it false. Opened by DesktopWindows.confirm, which hands the answer on once it closes.
Window {
    id: window

    property string message: ""
    property string confirmLabel: ""
    property bool confirmed: false

    function confirm() {
        window.confirmed = true;
        window.close();
    }

    objectName: "confirmationWindow"
    flags: Qt.Dialog
    modality: Qt.WindowModal
    color: Theme.res.ThemePageBrush
    width: content.implicitWidth + 44
    height: content.implicitHeight + 44
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    Column {
        id: content
        x: 22
        y: 22
        spacing: 16
        focus: true
        Keys.onEscapePressed: window.close()
        Keys.onReturnPressed: window.confirm()
        Keys.onEnterPressed: window.confirm()

        BodyText {
            objectName: "confirmationMessage"
            width: Math.min(380, implicitWidth)
            wrapMode: Text.WordWrap
            text: window.message
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            SubtleButton {
                objectName: "confirmationCancel"
                width: Math.max(90, implicitWidth)
                text: Tr.t("Confirmation.Cancel")
                onClicked: window.close()
            }
            PrimaryButton {
                objectName: "confirmationConfirm"
                width: Math.max(90, implicitWidth)
                text: window.confirmLabel
                onClicked: window.confirm()
            }
        }
    }
}
