pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Bridge

// The library backup panel over the terminal: the library and its save file, the save
// choices, the local folder and the host login in cards; the prerequisite check with one line
// per outcome; the run with its progress; the result, its detail and the log. Everything it
// shows and does belongs to `viewModel`, the selected tab's panel; closing it and opening the
// backup's folder leave as signals for the main view:
//
//   LibraryBackupPanel {
//       anchors.fill: parent
//       visible: root.isLibraryBackupOpen
//       viewModel: root.currentLibraryBackup
//       onCloseRequested: root.closeLibraryBackupCommand.execute()
//       onLinkRequested: address => view.openLink(address)
//   }
//
// The password is masked (U+2022). Two cards lie over the panel: the library picker and the
// outcome of the message to the host user.
OverlayPanel {
    id: panel

    required property LibraryBackupViewModel viewModel
    readonly property bool busy: viewModel ? viewModel.isBusy : false
    readonly property real cardWidth: (scrollWidth - 10) / 2
    // The width of the panel's content column.
    readonly property real scrollWidth: width > 0 ? Math.min(panelWidth, width - 32) - 42 : 0

    signal linkRequested(string address)

    title: Tr.t("BackupTitle")
    closeToolTip: Tr.t("BackupClose")
    panelWidth: 1000
    closable: !panel.busy
    focusItem: library
    // Enter runs a checked backup, and checks one that is not checked yet.
    defaultActions: [backupRunButton, checkButton]

    FolderDialog {
        id: folderPicker

        objectName: "backupFolderPicker"
        title: Tr.t("BackupFolderPickerTitle")
        onAccepted: {
            const address = selectedFolder.toString();
            panel.viewModel.folder = decodeURIComponent(address.startsWith("file://") ? address.substring(7) : address);
        }
    }

    // What is saved where, and the restart.
    RowLayout {
        width: parent.width
        spacing: 8

        FieldLabel {
            text: Tr.t("BackupSummaryLabel")
        }
        ValueText {
            objectName: "backupSummarySaveFile"
            text: panel.viewModel ? panel.viewModel.qualifiedSaveFileName : ""
        }
        BodyText {
            objectName: "backupSummaryPreview"
            Layout.fillWidth: true
            muted: true
            wrapMode: Text.WrapAnywhere
            text: panel.viewModel ? Tr.format(panel.viewModel.localFileWritten ? "BackupLocalFileWritten" : "BackupLocalFilePreview",
                                              [panel.viewModel.localFileNamePreview]) : ""
        }
        SubtleButton {
            objectName: "backupReset"
            visible: !panel.busy
            iconKey: "IconRefresh"
            text: Tr.t("BackupReset")
            onClicked: panel.viewModel.resetCommand.execute()
        }
    }

    // The actions, the progress and the status.
    RowLayout {
        width: parent.width
        spacing: 8

        BusyPulse {
            visible: panel.busy
            running: panel.busy
        }
        BodyText {
            objectName: "backupStatus"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            // While a result box says it, the status would only repeat it.
            text: !panel.viewModel ? "" : panel.busy ? Tr.message(panel.viewModel.progressText)
                                                  : panel.viewModel.hasResultMessage ? "" : Tr.message(panel.viewModel.status)
        }
        ValueText {
            objectName: "backupElapsed"
            visible: panel.busy
            text: panel.viewModel ? panel.viewModel.elapsedText : ""
        }
        SubtleButton {
            objectName: "backupCancel"
            visible: panel.busy
            iconKey: "IconStop"
            text: Tr.t("BackupCancel")
            onClicked: panel.viewModel.cancelCommand.execute()
        }
        SubtleButton {
            id: checkButton

            objectName: "backupCheck"
            iconKey: "IconValidate"
            text: Tr.t("BackupCheck")
            toolTip: Tr.t("BackupCheckTip")
            enabled: !panel.busy
            onClicked: panel.viewModel.checkPrerequisitesCommand.execute()
        }
        AccentButton {
            id: backupRunButton
            objectName: "backupRun"
            iconKey: "IconLibraryBackup"
            text: Tr.t("BackupRun")
            enabled: panel.viewModel ? panel.viewModel.canRunBackup : false
            onClicked: panel.viewModel.runBackupCommand.execute()
        }
    }
    ProgressStrip {
        objectName: "backupProgress"
        width: parent.width
        visible: panel.busy
        indeterminate: panel.viewModel ? !panel.viewModel.hasProgress : true
        value: panel.viewModel && panel.viewModel.hasProgress ? panel.viewModel.progress / 100 : 0
    }
    BodyText {
        objectName: "backupBlocking"
        width: parent.width
        muted: true
        wrapMode: Text.WordWrap
        visible: panel.viewModel ? panel.viewModel.hasBlockingText : false
        text: panel.viewModel ? panel.viewModel.blockingText : ""
    }

    // The banner of a save-file library the download cannot reach.
    NoticeBox {
        objectName: "backupBanner"
        width: parent.width
        kind: "error"
        visible: panel.viewModel ? panel.viewModel.bannerVisible : false
        text: panel.viewModel ? Tr.message(panel.viewModel.bannerText) : ""

        BodyText {
            width: parent.width
            visible: panel.viewModel ? panel.viewModel.hasBannerDetail : false
            muted: true
            wrapMode: Text.WrapAnywhere
            text: panel.viewModel ? panel.viewModel.bannerDetail : ""
        }
        FlatButton {
            objectName: "backupBannerDismiss"
            text: Tr.t("BackupDismiss")
            semiBold: true
            onClicked: panel.viewModel.dismissBannerCommand.execute()
        }
    }

    // The last outcome.
    NoticeBox {
        objectName: "backupResult"
        width: parent.width
        kind: !panel.viewModel ? "error" : panel.viewModel.resultSucceeded ? "success"
                                         : panel.viewModel.resultIsWarning ? "warning" : "error"
        visible: panel.viewModel ? panel.viewModel.hasResultMessage : false
        text: panel.viewModel ? Tr.message(panel.viewModel.resultMessage) : ""

        TextEdit {
            objectName: "backupResultDetail"
            width: parent.width
            visible: panel.viewModel ? panel.viewModel.hasResultDetail : false
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: Theme.monoFamily
            font.pixelSize: 11
            color: Theme.res.ThemeMutedTextBrush
            text: panel.viewModel ? panel.viewModel.resultDetail : ""
        }
        FlatButton {
            objectName: "backupClearResult"
            text: Tr.t("BackupDismiss")
            semiBold: true
            onClicked: panel.viewModel.clearResultCommand.execute()
        }
    }

    Flow {
        width: parent.width
        spacing: 10

        // The library to save, and what the check found out about it.
        Card {
            objectName: "backupLibraryCard"
            width: panel.cardWidth
            title: Tr.t("BackupLibraryHeading")
            iconKey: "IconLibraryBackup"

            FieldLabel {
                text: Tr.t("BackupLibraryLabel")
            }
            RowLayout {
                width: parent.width
                spacing: 8

                TextBox {
                    id: library

                    objectName: "backupLibrary"
                    Layout.fillWidth: true
                    monospace: true
                    placeholderText: Tr.t("BackupLibraryWatermark")
                    text: panel.viewModel ? panel.viewModel.library : ""
                    onTextEdited: panel.viewModel.library = text
                }
                SubtleButton {
                    objectName: "backupListLibraries"
                    iconKey: "IconSearch"
                    text: Tr.t("BackupListLibraries")
                    enabled: !panel.busy
                    onClicked: panel.viewModel.listLibrariesCommand.execute()
                }
            }
            GridLayout {
                width: parent.width
                visible: panel.viewModel ? panel.viewModel.hasCheckResult : false
                columns: 2
                columnSpacing: 10
                rowSpacing: 4

                FieldLabel {
                    text: Tr.t("BackupObjectCount")
                }
                ValueText {
                    objectName: "backupObjectCount"
                    text: panel.viewModel ? panel.viewModel.objectCountText : ""
                }
                FieldLabel {
                    text: Tr.t("BackupLibrarySize")
                }
                ValueText {
                    objectName: "backupLibrarySize"
                    text: panel.viewModel ? Tr.format("BackupMegabytes", [panel.viewModel.librarySizeText]) : ""
                }
                FieldLabel {
                    text: Tr.t("BackupHostRelease")
                    visible: release.text !== ""
                }
                ValueText {
                    id: release

                    objectName: "backupHostRelease"
                    visible: text !== ""
                    text: panel.viewModel ? panel.viewModel.hostReleaseText : ""
                }
            }
        }

        // The save file on the host.
        Card {
            objectName: "backupSaveFileCard"
            width: panel.cardWidth
            title: Tr.t("BackupSaveFileHeading")
            iconKey: "IconSave"

            GridLayout {
                width: parent.width
                columns: 2
                columnSpacing: 10
                rowSpacing: 6

                FieldLabel {
                    text: Tr.t("BackupSaveFileLibraryLabel")
                }
                TextBox {
                    objectName: "backupSaveFileLibrary"
                    Layout.fillWidth: true
                    monospace: true
                    toolTip: Tr.t("BackupSaveFileLibraryTip")
                    text: panel.viewModel ? panel.viewModel.saveFileLibrary : ""
                    onTextEdited: panel.viewModel.saveFileLibrary = text
                }
                FieldLabel {
                    text: Tr.t("BackupSaveFileNameLabel")
                }
                TextBox {
                    objectName: "backupSaveFileName"
                    Layout.fillWidth: true
                    monospace: true
                    text: panel.viewModel ? panel.viewModel.saveFileName : ""
                    onTextEdited: panel.viewModel.saveFileName = text
                }
            }
            CheckOption {
                id: replace

                objectName: "backupReplaceSaveFile"
                width: parent.width
                text: Tr.t("BackupReplaceSaveFile")
                checked: panel.viewModel ? panel.viewModel.replaceSaveFile : false
                onToggled: panel.viewModel.replaceSaveFile = checked

                ToolTipBubble {
                    text: Tr.t("BackupReplaceSaveFileTip")
                    shown: replace.hovered
                }
            }
            CheckOption {
                id: deleteAfter

                objectName: "backupDeleteSaveFile"
                width: parent.width
                text: Tr.t("BackupDeleteSaveFile")
                checked: panel.viewModel ? panel.viewModel.deleteSaveFileAfterDownload : false
                onToggled: panel.viewModel.deleteSaveFileAfterDownload = checked

                ToolTipBubble {
                    text: Tr.t("BackupDeleteSaveFileTip")
                    shown: deleteAfter.hovered
                }
            }
        }

        // The choices of the save.
        Card {
            objectName: "backupOptionsCard"
            width: panel.cardWidth
            title: Tr.t("BackupOptionsHeading")
            iconKey: "IconSettings"

            GridLayout {
                width: parent.width
                columns: 2
                columnSpacing: 10
                rowSpacing: 6

                FieldLabel {
                    text: Tr.t("BackupSaveActive")
                }
                DropDown {
                    id: saveActive

                    objectName: "backupSaveActive"
                    Layout.fillWidth: true
                    model: panel.viewModel ? panel.viewModel.saveActiveChoices : []
                    currentIndex: panel.viewModel ? panel.viewModel.saveActive : 0
                    onActivated: index => panel.viewModel.saveActive = index

                    ToolTipBubble {
                        text: Tr.t("BackupSaveActiveTip")
                        shown: saveActive.hovered
                    }
                }
                FieldLabel {
                    text: Tr.t("BackupCompression")
                }
                DropDown {
                    id: compression

                    objectName: "backupCompression"
                    Layout.fillWidth: true
                    model: panel.viewModel ? panel.viewModel.compressionChoices : []
                    currentIndex: panel.viewModel ? panel.viewModel.compression : 0
                    onActivated: index => panel.viewModel.compression = index

                    ToolTipBubble {
                        text: Tr.t("BackupCompressionTip")
                        shown: compression.hovered
                    }
                }
                FieldLabel {
                    text: Tr.t("BackupTargetRelease")
                }
                DropDown {
                    id: targetRelease

                    objectName: "backupTargetRelease"
                    Layout.fillWidth: true
                    model: panel.viewModel ? panel.viewModel.targetReleases : []
                    currentIndex: {
                        model; // read again once a new list has settled
                        return panel.viewModel ? panel.viewModel.targetReleases.indexOf(panel.viewModel.targetRelease) : -1;
                    }
                    onActivated: index => panel.viewModel.targetRelease = panel.viewModel.targetReleases[index]

                    ToolTipBubble {
                        text: Tr.t("BackupTargetReleaseTip")
                        shown: targetRelease.hovered
                    }
                }
            }
            CheckOption {
                objectName: "backupExtraParameter"
                width: parent.width
                text: Tr.t("BackupExtraParameter")
                checked: panel.viewModel ? panel.viewModel.includeExtraSaveParameter : false
                onToggled: panel.viewModel.includeExtraSaveParameter = checked
            }
        }

        // Where the save file goes.
        Card {
            objectName: "backupFolderCard"
            width: panel.cardWidth
            title: Tr.t("BackupFolderHeading")
            iconKey: "IconFolder"

            RowLayout {
                width: parent.width
                spacing: 8

                TextBox {
                    objectName: "backupFolder"
                    Layout.fillWidth: true
                    placeholderText: Tr.t("BackupFolderWatermark")
                    text: panel.viewModel ? panel.viewModel.folder : ""
                    onTextEdited: panel.viewModel.folder = text
                }
                SubtleButton {
                    objectName: "backupBrowse"
                    iconKey: "IconFolderOpen"
                    text: Tr.t("BackupBrowse")
                    enabled: !panel.busy
                    onClicked: folderPicker.open()
                }
            }
            BodyText {
                objectName: "backupFreeSpace"
                width: parent.width
                muted: true
                wrapMode: Text.WordWrap
                text: panel.viewModel ? panel.viewModel.freeSpaceText : ""
            }
            BodyText {
                objectName: "backupDownloadedFile"
                width: parent.width
                visible: panel.viewModel ? panel.viewModel.hasDownloadedFile : false
                wrapMode: Text.WrapAnywhere
                text: panel.viewModel ? panel.viewModel.downloadedFilePath : ""
            }
            FlatButton {
                objectName: "backupOpenFolder"
                visible: panel.viewModel ? panel.viewModel.hasDownloadedFile : false
                iconKey: "IconFolderOpen"
                text: Tr.t("BackupOpenFolder")
                onClicked: panel.linkRequested(panel.viewModel.downloadedFolderAddress)
            }
        }

        // The login for the FTP server of the host.
        Card {
            objectName: "backupLoginCard"
            width: panel.cardWidth
            title: Tr.t("BackupLoginHeading")
            iconKey: "IconUser"

            GridLayout {
                width: parent.width
                columns: 2
                columnSpacing: 10
                rowSpacing: 6

                FieldLabel {
                    text: Tr.t("BackupUser")
                }
                TextBox {
                    objectName: "backupUser"
                    Layout.fillWidth: true
                    placeholderText: Tr.t("BackupUserWatermark")
                    text: panel.viewModel ? panel.viewModel.user : ""
                    onTextEdited: panel.viewModel.user = text
                }
                FieldLabel {
                    text: Tr.t("BackupPassword")
                }
                TextBox {
                    objectName: "backupPassword"
                    Layout.fillWidth: true
                    password: true
                    text: panel.viewModel ? panel.viewModel.password : ""
                    onTextEdited: panel.viewModel.password = text
                }
                FieldLabel {
                    text: Tr.t("BackupFtpPort")
                }
                TextBox {
                    objectName: "backupFtpPort"
                    Layout.fillWidth: true
                    toolTip: Tr.t("BackupFtpPortTip")
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: IntValidator { bottom: 1; top: 65535 }
                    text: panel.viewModel ? String(panel.viewModel.ftpPort) : ""
                    onTextEdited: if (acceptableInput) panel.viewModel.ftpPort = Number(text)
                }
            }
            BodyText {
                width: parent.width
                muted: true
                wrapMode: Text.WordWrap
                text: Tr.t("BackupLoginNote")
            }
        }

        // What the last check found.
        Card {
            objectName: "backupPrerequisitesCard"
            width: panel.scrollWidth
            visible: panel.viewModel ? panel.viewModel.hasCheckResult : false
            title: Tr.t("BackupPrerequisitesHeading")
            iconKey: "IconValidate"

            Repeater {
                model: panel.viewModel ? panel.viewModel.messages : null

                delegate: RowLayout {
                    id: line

                    required property BackupMessageItem item
                    required property int index

                    objectName: "backupMessage" + index
                    width: parent ? parent.width : 0
                    spacing: 8

                    Text {
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 16
                        text: line.item ? line.item.glyph : ""
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.bold: true
                        color: !line.item || line.item.isPassed ? Theme.res.ToneGreen
                                                                : line.item.isFailed ? Theme.res.ToneRed : Theme.res.ToneAmber
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 2

                        BodyText {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: line.item ? line.item.message : ""
                        }
                        BodyText {
                            width: parent.width
                            // A list being replaced may drop its items before their rows.
                            visible: line.item ? line.item.hasDetail && !line.item.isPassed : false
                            muted: true
                            wrapMode: Text.WrapAnywhere
                            text: line.item ? line.item.detail : ""
                        }
                    }
                }
            }
            // The objects the user may not save, to copy or to send to the operator.
            Rectangle {
                objectName: "backupItems"
                width: parent.width
                visible: panel.viewModel ? panel.viewModel.hasPrerequisiteItems : false
                implicitHeight: itemsColumn.implicitHeight + 16
                radius: 6
                color: Theme.res.ToneAmberWash
                border.width: 1
                border.color: Theme.res.ToneAmberSoft

                Column {
                    id: itemsColumn

                    x: 10
                    y: 8
                    width: parent.width - 20
                    spacing: 6

                    TextEdit {
                        objectName: "backupItemsText"
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.family: Theme.monoFamily
                        font.pixelSize: 11
                        color: Theme.res.ThemeTextBrush
                        text: panel.viewModel ? panel.viewModel.prerequisiteItemsText : ""
                    }
                    Row {
                        spacing: 8

                        SubtleButton {
                            objectName: "backupCopyItems"
                            iconKey: "IconCopy"
                            text: Tr.t("BackupCopyItems")
                            onClicked: panel.viewModel.copyItemsCommand.execute()
                        }
                        SubtleButton {
                            objectName: "backupSendMessage"
                            iconKey: "IconMail"
                            text: Tr.t("BackupSendMessage")
                            toolTip: Tr.format("BackupSendMessageTip", [panel.viewModel ? panel.viewModel.recipient : ""])
                            enabled: !panel.busy
                            onClicked: panel.viewModel.sendMessageCommand.execute()
                        }
                    }
                }
            }
            CheckOption {
                objectName: "backupAcknowledge"
                width: parent.width
                // Only where acknowledging lets the run go: a failure blocks it whatever.
                visible: panel.viewModel ? panel.viewModel.canAcknowledgeWarnings : false
                text: Tr.t("BackupAcknowledge")
                checked: panel.viewModel ? panel.viewModel.warningsAcknowledged : false
                onToggled: panel.viewModel.warningsAcknowledged = checked
            }
        }

        // What the runs and checks of this panel said.
        Card {
            objectName: "backupLogCard"
            width: panel.scrollWidth
            visible: panel.viewModel ? panel.viewModel.hasLogLines : false
            title: Tr.t("BackupLogHeading")
            iconKey: "IconHistory"

            Repeater {
                model: panel.viewModel ? panel.viewModel.logLines : []

                delegate: TextEdit {
                    required property string modelData

                    width: parent ? parent.width : 0
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.family: Theme.monoFamily
                    font.pixelSize: 11
                    color: Theme.res.ThemeTextBrush
                    text: modelData
                }
            }
            BodyText {
                objectName: "backupLogFile"
                width: parent.width
                visible: panel.viewModel ? panel.viewModel.logFilePath !== "" : false
                muted: true
                wrapMode: Text.WrapAnywhere
                text: panel.viewModel ? Tr.format("BackupLogWritten", [panel.viewModel.logFilePath]) : ""
            }
        }
    }

    // The library picker, over the panel.
    Item {
        objectName: "backupPickerLayer"
        parent: panel
        anchors.fill: parent
        visible: panel.viewModel ? panel.viewModel.libraryListOpen : false
        z: 10

        Rectangle {
            anchors.fill: parent
            color: Theme.res.ThemeOverlayBrush
        }
        MouseArea {
            anchors.fill: parent
            onWheel: wheel => wheel.accepted = true
        }
        Card {
            objectName: "backupPicker"
            anchors.centerIn: parent
            width: Math.min(460, parent.width - 48)
            raised: true
            title: Tr.t("BackupPickerHeading")
            iconKey: "IconSearch"

            RowLayout {
                width: parent.width
                spacing: 8

                TextBox {
                    objectName: "backupPickerFilter"
                    Layout.fillWidth: true
                    placeholderText: Tr.t("BackupPickerFilter")
                    text: panel.viewModel ? panel.viewModel.libraryFilter : ""
                    onTextEdited: panel.viewModel.libraryFilter = text
                }
                SubtleButton {
                    objectName: "backupPickerClose"
                    text: Tr.t("BackupPickerClose")
                    onClicked: panel.viewModel.closeLibraryListCommand.execute()
                }
            }
            ListView {
                objectName: "backupPickerList"
                width: parent.width
                height: Math.min(contentHeight, 320)
                clip: true
                model: panel.viewModel ? panel.viewModel.visibleLibraries : []

                delegate: ListRow {
                    required property var modelData
                    required property int index

                    objectName: "backupPickerEntry" + index
                    width: ListView.view.width
                    text: modelData.name
                    detail: modelData.description
                    onClicked: panel.viewModel.selectLibraryCommand.execute(modelData)
                }
            }
        }
    }

    // How the message to the host user went, over the panel.
    Item {
        objectName: "backupMessageLayer"
        parent: panel
        anchors.fill: parent
        visible: panel.viewModel ? panel.viewModel.messageCardVisible : false
        z: 10

        Rectangle {
            anchors.fill: parent
            color: Theme.res.ThemeOverlayBrush
        }
        MouseArea {
            anchors.fill: parent
        }
        Card {
            objectName: "backupMessageCard"
            anchors.centerIn: parent
            width: Math.min(460, parent.width - 48)
            raised: true
            title: Tr.t("BackupMessageHeading")
            iconKey: "IconMail"

            BodyText {
                objectName: "backupMessageText"
                width: parent.width
                wrapMode: Text.WordWrap
                text: panel.viewModel ? Tr.message(panel.viewModel.messageCardText) : ""
            }
            FieldLabel {
                visible: reply.visible
                text: Tr.t("BackupMessageReply")
            }
            TextEdit {
                id: reply

                width: parent.width
                visible: text !== ""
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: Theme.monoFamily
                font.pixelSize: 11
                color: Theme.res.ThemeMutedTextBrush
                text: panel.viewModel ? panel.viewModel.messageCardDetail : ""
            }
            SubtleButton {
                objectName: "backupMessageClose"
                text: Tr.t("BackupMessageClose")
                onClicked: panel.viewModel.closeMessageCardCommand.execute()
            }
        }
    }
}
