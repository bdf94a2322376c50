pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Bridge

// The host export panel over the terminal: read the host's list of spooled files through the
// session, filter, sort and select them, choose a format and its options, a folder and the FTP
// sign-on, and export. Everything it shows and does belongs to `viewModel`; closing leaves
// as a signal:
//
//   HostExportPanel {
//       anchors.fill: parent
//       visible: root.isHostExportOpen
//       viewModel: root.currentHostExport
//       onCloseRequested: root.closeHostExportCommand.execute()
//   }
//
// The folder picker is a FolderDialog whose choice goes through takeFolder (its selected
// folder cannot be set from outside, so tests call takeFolder as the dialog would).
OverlayPanel {
    id: panel

    required property HostExportViewModel viewModel
    readonly property bool busy: viewModel ? viewModel.isBusy : false
    // The widths of the list's columns: the selection box, then the nine texts.
    readonly property var columnWidths: [30, 92, 84, 40, 96, 66, 52, 92, 90, 58]

    function pickFolder() {
        folderPicker.open();
    }

    // The picker's choice; tests call it as the picker's accepted handler does.
    function takeFolder(folder) {
        panel.viewModel.setTargetFolderUrl(folder);
    }

    title: Tr.t("HostExportTitle")
    closeToolTip: Tr.t("HostExportClose")
    panelWidth: 920
    closable: !panel.busy
    focusItem: userBox
    defaultActions: [exportButton, hostExportReadListButton]

    FolderDialog {
        id: folderPicker

        objectName: "hostExportFolderPicker"
        title: Tr.t("PickExportFolder")
        onAccepted: panel.takeFolder(selectedFolder)
    }

    // The last result, with its details to select and copy. It comes after a press at the
    // panel's foot, so it is brought into view once laid out.
    NoticeBox {
        id: resultBox

        objectName: "hostExportResult"
        width: parent.width
        visible: text !== ""
        kind: panel.viewModel && panel.viewModel.resultSucceeded ? "success" : "error"
        text: panel.viewModel ? Tr.message(panel.viewModel.resultText) : ""

        Connections {
            target: panel.viewModel
            function onResultTextChanged() {
                if (Tr.message(panel.viewModel.resultText) !== "")
                    Qt.callLater(panel.reveal, resultBox);
            }
        }
        TextEdit {
            objectName: "hostExportResultDetail"
            width: parent.width
            visible: text !== ""
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: panel.viewModel ? Tr.message(panel.viewModel.resultDetail) : ""
            font.family: Theme.monoFamily
            font.pixelSize: 12
            color: Theme.res.ThemeTextBrush
        }
        FlatButton {
            objectName: "hostExportDismiss"
            text: Tr.t("HostExportDismiss")
            semiBold: true
            onClicked: panel.viewModel.clearResultCommand.execute()
        }
    }

    // What to list: one row, or label and field a row each where the panel is narrow.
    GridLayout {
        id: listForm

        readonly property bool narrow: width < 640

        width: parent.width
        columns: narrow ? 2 : 5
        columnSpacing: 8
        rowSpacing: 6

        FieldLabel {
            text: Tr.t("HostExportUserLabel")
        }
        TextBox {
            id: userBox

            objectName: "hostExportUser"
            Layout.preferredWidth: 250
            Layout.fillWidth: listForm.narrow
            placeholderText: Tr.t("HostExportUserWatermark")
            text: panel.viewModel ? panel.viewModel.user : ""
            onTextEdited: panel.viewModel.user = text
        }
        FieldLabel {
            text: Tr.t("HostExportFilterLabel")
        }
        TextBox {
            objectName: "hostExportFilter"
            Layout.fillWidth: true
            placeholderText: Tr.t("HostExportFilterWatermark")
            text: panel.viewModel ? panel.viewModel.textFilter : ""
            onTextEdited: panel.viewModel.textFilter = text
        }
        AccentButton {
            id: hostExportReadListButton
            objectName: "hostExportReadList"
            Layout.columnSpan: listForm.narrow ? 2 : 1
            iconKey: "IconRefresh"
            text: Tr.t("HostExportReadList")
            enabled: panel.viewModel ? panel.viewModel.canLoadList : false
            onClicked: panel.viewModel.loadListCommand.execute()
        }
    }
    BodyText {
        objectName: "hostExportEmptyAfterListing"
        width: parent.width
        visible: panel.viewModel ? panel.viewModel.isListEmptyAfterListing : false
        wrapMode: Text.WordWrap
        muted: true
        text: Tr.t("HostExportEmptyAfterListing")
    }
    Flow {
        width: parent.width
        spacing: 18

        CheckOption {
            objectName: "hostExportHideSpecial"
            text: Tr.t("HostExportHideSpecial")
            checked: panel.viewModel ? panel.viewModel.hideSpecialEntries : true
            onToggled: panel.viewModel.hideSpecialEntries = checked
        }
        CheckOption {
            objectName: "hostExportShowReserved"
            text: Tr.t("HostExportShowReserved")
            checked: panel.viewModel ? panel.viewModel.showReservedNameEntries : false
            onToggled: panel.viewModel.showReservedNameEntries = checked
        }
    }

    // The list: sort buttons over the columns, the rows, then the count and the selection.
    Rectangle {
        id: hostExportList

        objectName: "hostExportList"
        width: parent.width
        height: listColumn.implicitHeight + 2
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush

        Column {
            id: listColumn

            x: 1
            y: 1
            width: parent.width - 2

            Row {
                objectName: "hostExportSortButtons"
                height: 30
                leftPadding: 6

                Item {
                    width: panel.columnWidths[0]
                    height: 1
                }
                Repeater {
                    model: panel.viewModel ? panel.viewModel.sortModes.length : 0

                    delegate: FlatButton {
                        required property int index

                        objectName: "hostExportSort" + index
                        width: panel.columnWidths[index + 1]
                        height: 30
                        fontSize: 12
                        semiBold: true
                        text: panel.viewModel ? panel.viewModel.sortCaptions[index] : ""
                        onClicked: panel.viewModel.sortCommand.execute(panel.viewModel.sortModes[index])
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.res.ThemeBorderBrush
            }
            ListView {
                id: rows

                objectName: "hostExportRows"
                width: parent.width
                // As tall as its rows, down to the foot of the view but for the count below
                // it and the format row under the list.
                height: Math.min(Math.max(240, contentHeight), panel.roomBelow(hostExportList.y + y + 38 + 120, 240))
                clip: true
                model: panel.viewModel ? panel.viewModel.items : null
                boundsBehavior: Flickable.StopAtBounds

                delegate: Rectangle {
                    id: row

                    required property HostExportItemViewModel item
                    required property int index
                    readonly property var texts: [row.item.name, row.item.column19, row.item.number, row.item.jobName,
                                                  row.item.jobNumber, row.item.view2Count60, row.item.timestampText,
                                                  row.item.view2Column31, row.item.view2Column55]

                    objectName: "hostExportRow" + index
                    width: rows.width
                    height: 28
                    color: row.item.isSelected ? Theme.res.ThemeSubtleBrush : "transparent"

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 6

                        CheckOption {
                            objectName: "hostExportRowCheck" + row.index
                            width: panel.columnWidths[0]
                            checked: row.item.isSelected
                            onToggled: row.item.isSelected = checked
                        }
                        Repeater {
                            model: row.texts.length

                            delegate: Text {
                                required property int index

                                width: panel.columnWidths[index + 1]
                                leftPadding: 8
                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                text: String(row.texts[index])
                                font.family: index === 0 || index === 3 ? Theme.monoFamily : Theme.fontFamily
                                font.pixelSize: 12
                                color: index === 8 && row.item.hasMarkedStatus ? Theme.res.ToneAmber
                                                                              : Theme.res.ThemeTextBrush
                            }
                        }
                    }
                }
            }
            BodyText {
                objectName: "hostExportListEmpty"
                width: parent.width
                visible: panel.viewModel ? !panel.viewModel.hasVisibleItems : true
                leftPadding: 10
                bottomPadding: 8
                wrapMode: Text.WordWrap
                muted: true
                text: Tr.t("HostExportListEmpty")
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.res.ThemeBorderBrush
            }
            RowLayout {
                width: parent.width
                height: 38
                spacing: 8

                BodyText {
                    objectName: "hostExportCount"
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    muted: true
                    text: panel.viewModel ? panel.viewModel.countText : ""
                }
                SubtleButton {
                    objectName: "hostExportSelectAll"
                    iconKey: "IconSelectAll"
                    text: Tr.t("HostExportSelectAll")
                    enabled: panel.viewModel ? panel.viewModel.canSelectAll : false
                    onClicked: panel.viewModel.selectAllCommand.execute()
                }
                SubtleButton {
                    objectName: "hostExportSelectNone"
                    Layout.rightMargin: 6
                    iconKey: "IconClearSelection"
                    text: Tr.t("HostExportSelectNone")
                    enabled: panel.viewModel ? panel.viewModel.canSelectNone : false
                    onClicked: panel.viewModel.selectNoneCommand.execute()
                }
            }
        }
    }

    // The format and its options.
    RowLayout {
        width: parent.width
        spacing: 16

        FieldLabel {
            text: Tr.t("HostExportFormatLabel")
        }
        Repeater {
            model: [Tr.t("HostExportFormatPdf"), Tr.t("HostExportFormatButtonWorkbook"), Tr.t("HostExportFormatButtonText")]

            delegate: RadioOption {
                required property string modelData
                required property int index

                objectName: "hostExportFormat" + index
                text: modelData
                checked: panel.viewModel ? panel.viewModel.format === index : index === 0
                onClicked: panel.viewModel.setFormatCommand.execute(index)
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }
    Card {
        objectName: "hostExportPdfOptions"
        width: parent.width
        visible: panel.viewModel ? panel.viewModel.isPdf && panel.viewModel.showOptions : false

        RadioOption {
            objectName: "hostExportPdfLocal"
            text: Tr.t("HostExportPdfLocal")
            checked: panel.viewModel ? panel.viewModel.firstOptionOff : true
            onClicked: panel.viewModel.firstOptionOff = true
        }
        RadioOption {
            objectName: "hostExportPdfHost"
            text: Tr.t("HostExportPdfHost")
            checked: panel.viewModel ? !panel.viewModel.firstOptionOff : false
            onClicked: panel.viewModel.firstOptionOff = false
        }
        BodyText {
            width: parent.width
            wrapMode: Text.WordWrap
            muted: true
            text: Tr.t("HostExportPdfNote")
        }
    }
    Card {
        objectName: "hostExportWorkbookOptions"
        width: parent.width
        visible: panel.viewModel ? panel.viewModel.isWorkbook && panel.viewModel.showOptions : false

        // Each pair of choices in a column of its own: radio buttons exclude each other
        // within their parent.
        Column {
            width: parent.width
            spacing: 8

            RadioOption {
                objectName: "hostExportColumns"
                text: Tr.t("HostExportColumnsAsCells")
                checked: panel.viewModel ? panel.viewModel.secondOptionOff : true
                onClicked: panel.viewModel.secondOptionOff = true
            }
            RadioOption {
                objectName: "hostExportWholeLines"
                text: Tr.t("HostExportWholeLines")
                checked: panel.viewModel ? !panel.viewModel.secondOptionOff : false
                onClicked: panel.viewModel.secondOptionOff = false
            }
        }
        FieldLabel {
            text: Tr.t("HostExportSheetsLabel")
        }
        Column {
            width: parent.width
            spacing: 8

            RadioOption {
                objectName: "hostExportSheetPerPage"
                text: Tr.t("HostExportSheetPerPage")
                checked: panel.viewModel ? panel.viewModel.exportFlag1 : true
                onClicked: panel.viewModel.exportFlag1 = true
            }
            // Beside the choice that allows it, not under the one that turns it off.
            CheckOption {
                objectName: "hostExportRepeatHeader"
                width: parent.width
                leftPadding: 26
                text: Tr.t("HostExportRepeatHeader")
                enabled: panel.viewModel ? panel.viewModel.exportFlag1 : false
                checked: panel.viewModel ? panel.viewModel.exportFlag2 : false
                onToggled: panel.viewModel.exportFlag2 = checked
            }
            RadioOption {
                objectName: "hostExportOneSheet"
                text: Tr.t("HostExportOneSheet")
                checked: panel.viewModel ? !panel.viewModel.exportFlag1 : false
                onClicked: panel.viewModel.exportFlag1 = false
            }
        }
        BodyText {
            width: parent.width
            wrapMode: Text.WordWrap
            muted: true
            text: Tr.t("HostExportWorkbookNote")
        }
    }
    Card {
        objectName: "hostExportTextOptions"
        width: parent.width
        visible: panel.viewModel ? panel.viewModel.isText && panel.viewModel.showOptions : false

        CheckOption {
            objectName: "hostExportFormFeeds"
            text: Tr.t("HostExportFormFeeds")
            checked: panel.viewModel ? panel.viewModel.exportFlag3 : true
            onToggled: panel.viewModel.exportFlag3 = checked
        }
        BodyText {
            width: parent.width
            wrapMode: Text.WordWrap
            muted: true
            text: Tr.t("HostExportTextNote")
        }
    }

    // Where the files go.
    FieldLabel {
        text: Tr.t("HostExportFolderLabel")
    }
    RowLayout {
        width: parent.width
        spacing: 8

        TextBox {
            objectName: "hostExportFolder"
            Layout.fillWidth: true
            text: panel.viewModel ? panel.viewModel.targetFolder : ""
            onTextEdited: panel.viewModel.targetFolder = text
        }
        SubtleButton {
            objectName: "hostExportBrowse"
            iconKey: "IconFolderOpen"
            text: Tr.t("HostExportBrowse")
            enabled: !panel.busy
            onClicked: panel.pickFolder()
        }
    }
    BodyText {
        objectName: "hostExportOutputName"
        width: parent.width
        wrapMode: Text.WordWrap
        muted: true
        text: panel.viewModel ? panel.viewModel.outputNamePreview : ""
    }
    Flow {
        width: parent.width
        spacing: 18

        CheckOption {
            objectName: "hostExportOverwrite"
            text: Tr.t("HostExportOverwrite")
            checked: panel.viewModel ? panel.viewModel.exportFlag4 : false
            onToggled: panel.viewModel.exportFlag4 = checked
        }
        CheckOption {
            objectName: "hostExportShowOptions"
            text: Tr.t("HostExportShowOptions")
            checked: panel.viewModel ? panel.viewModel.showOptions : true
            onToggled: panel.viewModel.showOptions = checked
        }
    }

    // The sign-on of the file transfer.
    FieldLabel {
        text: Tr.t("HostExportCredentialsLabel")
    }
    RowLayout {
        width: parent.width
        spacing: 8

        TextBox {
            objectName: "hostExportFtpUser"
            Layout.fillWidth: true
            placeholderText: Tr.t("HostExportFtpUserWatermark")
            text: panel.viewModel ? panel.viewModel.ftpUser : ""
            onTextEdited: panel.viewModel.ftpUser = text
        }
        TextBox {
            objectName: "hostExportFtpPassword"
            Layout.fillWidth: true
            password: true
            placeholderText: Tr.t("HostExportFtpPasswordWatermark")
            text: panel.viewModel ? panel.viewModel.ftpPassword : ""
            onTextEdited: panel.viewModel.ftpPassword = text
        }
    }
    BodyText {
        objectName: "hostExportCleartextNote"
        width: parent.width
        wrapMode: Text.WordWrap
        muted: true
        text: Tr.t("HostExportCleartextNote")
    }

    // While a list read or an export runs.
    Column {
        width: parent.width
        spacing: 4
        visible: panel.busy

        FieldLabel {
            text: Tr.t("HostExportProgressLabel")
        }
        RowLayout {
            width: parent.width
            spacing: 8

            BusyPulse {
                running: panel.busy
            }
            BodyText {
                objectName: "hostExportProgress"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: panel.viewModel ? Tr.message(panel.viewModel.progressText) : ""
            }
            ValueText {
                objectName: "hostExportElapsed"
                text: panel.viewModel ? panel.viewModel.elapsedText : ""
            }
        }
        BodyText {
            objectName: "hostExportProgressDetail"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.WordWrap
            muted: true
            text: panel.viewModel ? Tr.message(panel.viewModel.progressDetail) : ""
        }
    }

    // The summary and the actions, then the panel's status.
    RowLayout {
        width: parent.width
        spacing: 8

        BodyText {
            objectName: "hostExportSummary"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: text !== ""
            text: panel.viewModel ? panel.viewModel.selectionSummary : ""
        }
        Item {
            Layout.fillWidth: true
            visible: !panel.viewModel || panel.viewModel.selectionSummary === ""
        }
        SubtleButton {
            objectName: "hostExportCancel"
            iconKey: "IconStop"
            text: Tr.t("HostExportCancel")
            visible: panel.busy
            onClicked: panel.viewModel.cancelCommand.execute()
        }
        AccentButton {
            id: exportButton

            objectName: "hostExportExport"
            iconKey: "IconExport"
            text: Tr.t("HostExportExport")
            enabled: panel.viewModel ? panel.viewModel.canExport : false
            toolTip: panel.viewModel ? panel.viewModel.validationText : ""
            onClicked: panel.viewModel.exportCommand.execute()
        }
    }
    BodyText {
        objectName: "hostExportValidation"
        width: parent.width
        wrapMode: Text.WordWrap
        muted: true
        visible: panel.viewModel ? panel.viewModel.hasVisibleItems && !panel.viewModel.canExport && !panel.busy
                                   : false
        text: panel.viewModel ? panel.viewModel.validationText : ""
    }
    BodyText {
        objectName: "hostExportStatus"
        width: parent.width
        wrapMode: Text.WordWrap
        text: panel.viewModel ? Tr.message(panel.viewModel.status) : ""
    }
}
