pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Bridge

// The file transfer panel over the terminal: direction, host and credentials, the local file
// with its picker, the host file (a member by library, file and member, or a stream file by
// path), the mode, the two options, and the run and cancel buttons with the busy line.
// Everything it shows and does belongs to `viewModel`; closing leaves as a signal:
//
//   FileTransferPanel {
//       anchors.fill: parent
//       visible: root.isFileTransferOpen
//       viewModel: root.currentFileTransfer
//       onCloseRequested: root.closeFileTransferCommand.execute()
//   }
//
// The browse button opens the open picker to send and the save picker, with the suggested
// name, to receive; TransferFilePicks hands the choice to the form.
OverlayPanel {
    id: panel

    required property FileTransferViewModel viewModel
    readonly property bool busy: viewModel ? viewModel.isBusy : false

    function browse() {
        if (!panel.viewModel)
            return;
        picker.fileMode = panel.viewModel.isUpload ? FileDialog.OpenFile : FileDialog.SaveFile;
        if (!panel.viewModel.isUpload)
            picker.selectedFile = picker.currentFolder + "/" + panel.viewModel.suggestedFileName();
        picker.open();
    }

    title: viewModel ? viewModel.titleText : ""
    closeToolTip: Tr.t("FileTransferClose")
    panelWidth: 640
    closable: !panel.busy
    focusItem: hostBox
    defaultActions: [fileTransferRunButton]

    // Opens a file to send, or saves one received.
    SaveFileDialog {
        id: picker

        objectName: "fileTransferPicker"
        title: panel.viewModel && panel.viewModel.isUpload ? Tr.t("FileTransferPickToSend") : Tr.t("FileTransferPickToSave")
        onAccepted: TransferFilePicks.accept(selectedFile, panel.viewModel)
    }

    // 1. The last outcome and its technical detail.
    NoticeBox {
        objectName: "fileTransferOutcome"
        width: parent.width
        visible: panel.viewModel ? panel.viewModel.hasDetail : false
        kind: panel.viewModel && panel.viewModel.lastSucceeded ? "success" : "error"
        text: panel.viewModel ? Tr.message(panel.viewModel.detail) : ""

        TextEdit {
            objectName: "fileTransferResult"
            width: parent.width
            visible: panel.viewModel ? panel.viewModel.hasResult : false
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.family: Theme.monoFamily
            font.pixelSize: 11
            color: Theme.res.ThemeMutedTextBrush
            text: panel.viewModel ? panel.viewModel.result : ""
        }
        SubtleButton {
            objectName: "fileTransferDismiss"
            text: Tr.t("FileTransferDismiss")
            onClicked: panel.viewModel.clearResultCommand.execute()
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
            highlighted: panel.viewModel ? panel.viewModel.isUpload : false
            onClicked: panel.viewModel.setUploadCommand.execute()
        }
        SubtleButton {
            objectName: "fileTransferReceive"
            iconKey: "IconReceiveFile"
            text: Tr.t("FileTransferReceiveDirection")
            enabled: !panel.busy
            highlighted: panel.viewModel ? panel.viewModel.isDownload : false
            onClicked: panel.viewModel.setDownloadCommand.execute()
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
            text: panel.viewModel ? panel.viewModel.host : ""
            onTextEdited: panel.viewModel.host = text
        }
        TextBox {
            objectName: "fileTransferPort"
            Layout.preferredWidth: 90
            inputMethodHints: Qt.ImhDigitsOnly
            text: panel.viewModel ? panel.viewModel.portText : ""
            onTextEdited: panel.viewModel.portText = text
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
            text: panel.viewModel ? panel.viewModel.user : ""
            onTextEdited: panel.viewModel.user = text
        }
        TextBox {
            objectName: "fileTransferPassword"
            Layout.preferredWidth: 160
            password: true
            passwordCharacter: "\u2022"
            text: panel.viewModel ? panel.viewModel.password : ""
            onTextEdited: panel.viewModel.password = text
        }
    }

    // 4. The local file.
    FieldLabel {
        text: panel.viewModel ? panel.viewModel.localFileCaption : ""
    }
    RowLayout {
        width: parent.width
        spacing: 8

        TextBox {
            objectName: "fileTransferLocalPath"
            Layout.fillWidth: true
            monospace: true
            text: panel.viewModel ? panel.viewModel.localPath : ""
            onTextEdited: panel.viewModel.localPath = text
            onEditingFinished: panel.viewModel.setLocalFile(text)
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
        visible: panel.viewModel ? panel.viewModel.hasLocalFileInfo : false
        wrapMode: Text.WordWrap
        text: panel.viewModel ? Tr.message(panel.viewModel.localFileInfo) : ""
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
                checked: panel.viewModel ? panel.viewModel.fileKind === modelData.kind : false
                onClicked: panel.viewModel.selectFileKindCommand.execute(modelData.kind)
            }
        }
    }
    RowLayout {
        objectName: "fileTransferMemberFields"
        width: parent.width
        spacing: 12
        visible: panel.viewModel ? panel.viewModel.isLibraryKind : true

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
                    text: panel.viewModel ? panel.viewModel[nameField.modelData.name] : ""
                    onTextEdited: panel.viewModel[nameField.modelData.name] = text
                }
            }
        }
    }
    Column {
        objectName: "fileTransferPathFields"
        width: parent.width
        spacing: 4
        visible: panel.viewModel ? panel.viewModel.isStreamFileKind : false

        FieldLabel {
            text: Tr.t("FileTransferPathLabel")
        }
        TextBox {
            objectName: "fileTransferStreamPath"
            width: parent.width
            monospace: true
            placeholderText: Tr.t("FileTransferPathWatermark")
            text: panel.viewModel ? panel.viewModel.streamFilePath : ""
            onTextEdited: panel.viewModel.streamFilePath = text
        }
    }

    // 7. Mode.
    Row {
        spacing: 16

        RadioOption {
            objectName: "fileTransferTextMode"
            text: panel.viewModel ? panel.viewModel.textModeCaption : ""
            checked: panel.viewModel ? panel.viewModel.isTextMode : true
            onClicked: panel.viewModel.selectTransferModeCommand.execute(0)
        }
        RadioOption {
            objectName: "fileTransferBinaryMode"
            text: Tr.t("FileTransferBinaryMode")
            checked: panel.viewModel ? panel.viewModel.isBinaryMode : false
            onClicked: panel.viewModel.selectTransferModeCommand.execute(1)
        }
    }

    // 8. Options.
    CheckOption {
        objectName: "fileTransferCreateMember"
        text: Tr.t("FileTransferCreateMember")
        enabled: panel.viewModel ? panel.viewModel.canCreateMember : false
        checked: panel.viewModel ? panel.viewModel.createMember : false
        onToggled: panel.viewModel.createMember = checked
    }
    CheckOption {
        objectName: "fileTransferOverwrite"
        text: Tr.t("FileTransferOverwrite")
        checked: panel.viewModel ? panel.viewModel.overwrite : false
        onToggled: panel.viewModel.overwrite = checked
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
            text: {
                if (!panel.viewModel)
                    return "";
                const status = Tr.message(panel.viewModel.status);
                return status !== "" ? status : Tr.message(panel.viewModel.operationText);
            }
        }
        ValueText {
            objectName: "fileTransferElapsed"
            text: panel.viewModel ? panel.viewModel.elapsedText : ""
        }
    }
    BodyText {
        objectName: "fileTransferStatus"
        width: parent.width
        visible: !panel.busy && text !== ""
        wrapMode: Text.WordWrap
        text: panel.viewModel ? Tr.message(panel.viewModel.status) : ""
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
            onClicked: panel.viewModel.cancelCommand.execute()
        }
        PrimaryButton {
            id: fileTransferRunButton
            objectName: "fileTransferRun"
            text: panel.viewModel ? panel.viewModel.actionText : ""
            iconKey: panel.viewModel && panel.viewModel.isDownload ? "IconReceiveFile" : "IconSendFile"
            enabled: !panel.busy
            onClicked: panel.viewModel.transferCommand.execute()
        }
    }
}
