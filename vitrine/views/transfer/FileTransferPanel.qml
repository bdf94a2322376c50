pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Bridge

// The file transfer panel over the terminal: direction, host and credentials, the local file
// with its picker, the host file (a member by library, file and member, or a stream file by
// path), the mode, the two options, and the run and cancel buttons with the busy line.
// Everything it shows and does belongs to `transfer`; closing leaves as a signal:
//
//   FileTransferPanel {
//       anchors.fill: parent
//       visible: root.isFileTransferOpen
//       transfer: root.currentFileTransfer
//       onCloseRequested: root.closeFileTransferCommand.execute()
//   }
//
// The browse button opens the open picker to send and the save picker, with the suggested
// name, to receive; TransferFilePicks hands the choice to the form.
OverlayPanel {
    id: panel

    property FileTransferViewModel transfer: null
    readonly property bool busy: transfer ? transfer.isBusy : false

    function browse() {
        if (!panel.transfer)
            return;
        picker.fileMode = panel.transfer.isUpload ? FileDialog.OpenFile : FileDialog.SaveFile;
        if (!panel.transfer.isUpload)
            picker.selectedFile = picker.currentFolder + "/" + panel.transfer.suggestedFileName();
        picker.open();
    }

    title: transfer ? transfer.titleText : ""
    closeToolTip: Tr.t("FileTransferClose")
    panelWidth: 640
    closable: !panel.busy
    focusItem: hostBox

    FileDialog {
        id: picker

        objectName: "fileTransferPicker"
        title: panel.transfer && panel.transfer.isUpload ? Tr.t("FileTransferPickToSend") : Tr.t("FileTransferPickToSave")
        onAccepted: TransferFilePicks.accept(selectedFile, panel.transfer)
    }

    // 1. The last outcome and its technical detail.
    NoticeBox {
        objectName: "fileTransferOutcome"
        width: parent.width
        visible: panel.transfer ? panel.transfer.hasDetail : false
        kind: panel.transfer && panel.transfer.lastSucceeded ? "success" : "error"
        text: panel.transfer ? panel.transfer.detail : ""

        TextEdit {
            objectName: "fileTransferResult"
            width: parent.width
            visible: panel.transfer ? panel.transfer.hasResult : false
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.family: Theme.monoFamily
            font.pixelSize: 11
            color: Theme.res.ThemeMutedTextBrush
            text: panel.transfer ? panel.transfer.result : ""
        }
        SubtleButton {
            objectName: "fileTransferDismiss"
            text: Tr.t("FileTransferDismiss")
            onClicked: panel.transfer.clearResultCommand.execute()
        }
    }

    // 2. Direction.
    Row {
        spacing: 8

        SubtleButton {
            objectName: "fileTransferSend"
            iconKey: "IconSendFile"
            text: Tr.t("FileTransferSendDirection")
            enabled: !panel.busy
            highlighted: panel.transfer ? panel.transfer.isUpload : false
            onClicked: panel.transfer.setUploadCommand.execute()
        }
        SubtleButton {
            objectName: "fileTransferReceive"
            iconKey: "IconReceiveFile"
            text: Tr.t("FileTransferReceiveDirection")
            enabled: !panel.busy
            highlighted: panel.transfer ? panel.transfer.isDownload : false
            onClicked: panel.transfer.setDownloadCommand.execute()
        }
    }

    // 3. Host and credentials.
    GridLayout {
        width: parent.width
        columns: 2
        columnSpacing: 12
        rowSpacing: 4

        FieldLabel {
            text: Tr.t("FileTransferHostLabel")
        }
        FieldLabel {
            text: Tr.t("FileTransferPortLabel")
        }
        TextBox {
            id: hostBox

            objectName: "fileTransferHost"
            Layout.fillWidth: true
            placeholderText: Tr.t("FileTransferHostWatermark")
            text: panel.transfer ? panel.transfer.host : ""
            onTextEdited: panel.transfer.host = text
        }
        TextBox {
            objectName: "fileTransferPort"
            Layout.preferredWidth: 90
            inputMethodHints: Qt.ImhDigitsOnly
            text: panel.transfer ? panel.transfer.portText : ""
            onTextEdited: panel.transfer.portText = text
        }
        FieldLabel {
            text: Tr.t("FileTransferUserLabel")
        }
        FieldLabel {
            text: Tr.t("FileTransferPasswordLabel")
        }
        TextBox {
            objectName: "fileTransferUser"
            Layout.fillWidth: true
            placeholderText: Tr.t("FileTransferUserWatermark")
            text: panel.transfer ? panel.transfer.user : ""
            onTextEdited: panel.transfer.user = text
        }
        TextBox {
            objectName: "fileTransferPassword"
            Layout.preferredWidth: 160
            password: true
            passwordCharacter: "\u2022"
            text: panel.transfer ? panel.transfer.password : ""
            onTextEdited: panel.transfer.password = text
        }
    }

    // 4. The local file.
    FieldLabel {
        text: panel.transfer ? panel.transfer.localFileCaption : ""
    }
    RowLayout {
        width: parent.width
        spacing: 8

        TextBox {
            objectName: "fileTransferLocalPath"
            Layout.fillWidth: true
            monospace: true
            text: panel.transfer ? panel.transfer.localPath : ""
            onTextEdited: panel.transfer.localPath = text
            onEditingFinished: panel.transfer.setLocalFile(text)
        }
        SubtleButton {
            objectName: "fileTransferBrowse"
            iconKey: "IconFolder"
            text: Tr.t("FileTransferBrowse")
            enabled: !panel.busy
            onClicked: panel.browse()
        }
    }

    // 5. Its description and the notes.
    BodyText {
        objectName: "fileTransferLocalInfo"
        width: parent.width
        visible: panel.transfer ? panel.transfer.hasLocalFileInfo : false
        wrapMode: Text.WordWrap
        text: panel.transfer ? panel.transfer.localFileInfo : ""
    }
    BodyText {
        objectName: "fileTransferNote"
        width: parent.width
        muted: true
        wrapMode: Text.WordWrap
        text: Tr.t("FileTransferNote")
    }

    // 6. The host file.
    Row {
        spacing: 16

        Repeater {
            model: [
                { kind: 0, key: "FileTransferKindMember" },
                { kind: 1, key: "FileTransferKindFile" },
                { kind: 2, key: "FileTransferKindStreamFile" }
            ]
            delegate: RadioOption {
                required property var modelData

                objectName: "fileTransferKind" + modelData.kind
                text: Tr.t(modelData.key)
                checked: panel.transfer ? panel.transfer.fileKind === modelData.kind : false
                onClicked: panel.transfer.selectFileKindCommand.execute(modelData.kind)
            }
        }
    }
    RowLayout {
        objectName: "fileTransferMemberFields"
        width: parent.width
        spacing: 12
        visible: panel.transfer ? panel.transfer.isLibraryKind : true

        Repeater {
            model: [
                { name: "library", key: "FileTransferLibraryLabel" },
                { name: "file", key: "FileTransferFileLabel" },
                { name: "member", key: "FileTransferMemberLabel" }
            ]
            delegate: Column {
                id: nameField

                required property var modelData

                // Three columns of one width.
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                spacing: 4

                FieldLabel {
                    text: Tr.t(nameField.modelData.key)
                }
                TextBox {
                    objectName: "fileTransfer_" + nameField.modelData.name
                    width: parent.width
                    font.capitalization: Font.AllUppercase
                    text: panel.transfer ? panel.transfer[nameField.modelData.name] : ""
                    onTextEdited: panel.transfer[nameField.modelData.name] = text
                }
            }
        }
    }
    Column {
        objectName: "fileTransferPathFields"
        width: parent.width
        spacing: 4
        visible: panel.transfer ? panel.transfer.isStreamFileKind : false

        FieldLabel {
            text: Tr.t("FileTransferPathLabel")
        }
        TextBox {
            objectName: "fileTransferStreamPath"
            width: parent.width
            monospace: true
            placeholderText: Tr.t("FileTransferPathWatermark")
            text: panel.transfer ? panel.transfer.streamFilePath : ""
            onTextEdited: panel.transfer.streamFilePath = text
        }
    }

    // 7. Mode.
    Row {
        spacing: 16

        RadioOption {
            objectName: "fileTransferTextMode"
            text: panel.transfer ? panel.transfer.textModeCaption : ""
            checked: panel.transfer ? panel.transfer.isTextMode : true
            onClicked: panel.transfer.selectTransferModeCommand.execute(0)
        }
        RadioOption {
            objectName: "fileTransferBinaryMode"
            text: Tr.t("FileTransferBinaryMode")
            checked: panel.transfer ? panel.transfer.isBinaryMode : false
            onClicked: panel.transfer.selectTransferModeCommand.execute(1)
        }
    }

    // 8. Options.
    CheckOption {
        objectName: "fileTransferCreateMember"
        text: Tr.t("FileTransferCreateMember")
        enabled: panel.transfer ? panel.transfer.canCreateMember : false
        checked: panel.transfer ? panel.transfer.createMember : false
        onToggled: panel.transfer.createMember = checked
    }
    CheckOption {
        objectName: "fileTransferOverwrite"
        text: Tr.t("FileTransferOverwrite")
        checked: panel.transfer ? panel.transfer.overwrite : false
        onToggled: panel.transfer.overwrite = checked
    }

    // 9. The running transfer, or the status line.
    RowLayout {
        width: parent.width
        spacing: 8
        visible: panel.busy

        BusyPulse {
            running: panel.busy
        }
        BodyText {
            objectName: "fileTransferProgress"
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: panel.transfer ? (panel.transfer.status !== "" ? panel.transfer.status : panel.transfer.operationText) : ""
        }
        ValueText {
            objectName: "fileTransferElapsed"
            text: panel.transfer ? panel.transfer.elapsedText : ""
        }
    }
    BodyText {
        objectName: "fileTransferStatus"
        width: parent.width
        visible: !panel.busy && text !== ""
        wrapMode: Text.WordWrap
        text: panel.transfer ? panel.transfer.status : ""
    }

    // 10. Buttons.
    RowLayout {
        width: parent.width
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        SubtleButton {
            objectName: "fileTransferCloseButton"
            visible: !panel.busy
            text: Tr.t("FileTransferClose")
            onClicked: panel.closeRequested()
        }
        SubtleButton {
            objectName: "fileTransferCancel"
            visible: panel.busy
            text: Tr.t("FileTransferCancel")
            onClicked: panel.transfer.cancelCommand.execute()
        }
        PrimaryButton {
            objectName: "fileTransferRun"
            text: panel.transfer ? panel.transfer.actionText : ""
            iconKey: panel.transfer && panel.transfer.isDownload ? "IconReceiveFile" : "IconSendFile"
            enabled: !panel.busy
            onClicked: panel.transfer.transferCommand.execute()
        }
    }
}
