pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Bridge

// The host export panel over the terminal: read the host's list of spooled files through the
// session, filter, sort and select them, choose a format and its options, a folder and the FTP
// sign-on, and export. Everything it shows and does belongs to `exportPanel`; closing leaves
// as a signal:
//
//   HostExportPanel {
//       anchors.fill: parent
//       visible: root.isHostExportOpen
//       exportPanel: root.currentHostExport
//       onCloseRequested: root.closeHostExportCommand.execute()
//   }
//
// The folder picker is a FolderDialog whose choice goes through takeFolder (its selected
// folder cannot be set from outside, so tests call takeFolder as the dialog would).
OverlayPanel {
    id: panel

    property HostExportViewModel exportPanel: null
    readonly property bool busy: exportPanel ? exportPanel.isBusy : false
    // The widths of the list's columns: the selection box, then the nine texts.
    readonly property var columnWidths: [30, 92, 84, 40, 96, 66, 52, 92, 90, 58]

    function pickFolder() {
        folderPicker.open();
    }

    // The picker's choice; tests call it as the picker's accepted handler does.
    function takeFolder(folder) {
        panel.exportPanel.setTargetFolderUrl(folder);
    }

    title: Tr.t("HostExportTitle")
    closeToolTip: Tr.t("HostExportClose")
    panelWidth: 920
    closable: !panel.busy
    focusItem: userBox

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
        visible: panel.exportPanel ? panel.exportPanel.resultText !== "" : false
        kind: panel.exportPanel && panel.exportPanel.resultSucceeded ? "success" : "error"
        text: panel.exportPanel ? panel.exportPanel.resultText : ""

        Connections {
            target: panel.exportPanel
            function onResultTextChanged() {
                if (panel.exportPanel.resultText !== "")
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
            text: panel.exportPanel ? panel.exportPanel.resultDetail : ""
            font.family: Theme.monoFamily
            font.pixelSize: 12
            color: Theme.res.ThemeTextBrush
        }
        FlatButton {
            objectName: "hostExportDismiss"
            text: Tr.t("HostExportDismiss")
            semiBold: true
            onClicked: panel.exportPanel.clearResultCommand.execute()
        }
    }

    // What to list.
    RowLayout {
        width: parent.width
        spacing: 8

        FieldLabel {
            text: Tr.t("HostExportUserLabel")
        }
        TextBox {
            id: userBox

            objectName: "hostExportUser"
            Layout.preferredWidth: 250
            placeholderText: Tr.t("HostExportUserWatermark")
            text: panel.exportPanel ? panel.exportPanel.user : ""
            onTextEdited: panel.exportPanel.user = text
            onAccepted: if (panel.exportPanel.canLoadList) panel.exportPanel.loadListCommand.execute()
        }
        FieldLabel {
            text: Tr.t("HostExportFilterLabel")
        }
        TextBox {
            objectName: "hostExportFilter"
            Layout.fillWidth: true
            placeholderText: Tr.t("HostExportFilterWatermark")
            text: panel.exportPanel ? panel.exportPanel.textFilter : ""
            onTextEdited: panel.exportPanel.textFilter = text
        }
        AccentButton {
            objectName: "hostExportReadList"
            iconKey: "IconRefresh"
            text: Tr.t("HostExportReadList")
            enabled: panel.exportPanel ? panel.exportPanel.canLoadList : false
            onClicked: panel.exportPanel.loadListCommand.execute()
        }
    }
    BodyText {
        objectName: "hostExportEmptyAfterListing"
        width: parent.width
        visible: panel.exportPanel ? panel.exportPanel.isListEmptyAfterListing : false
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
            checked: panel.exportPanel ? panel.exportPanel.hideSpecialEntries : true
            onToggled: panel.exportPanel.hideSpecialEntries = checked
        }
        CheckOption {
            objectName: "hostExportShowReserved"
            text: Tr.t("HostExportShowReserved")
            checked: panel.exportPanel ? panel.exportPanel.showReservedNameEntries : false
            onToggled: panel.exportPanel.showReservedNameEntries = checked
        }
    }

    // The list: sort buttons over the columns, the rows, then the count and the selection.
    Rectangle {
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
                    model: panel.exportPanel ? panel.exportPanel.sortModes.length : 0

                    delegate: FlatButton {
                        required property int index

                        objectName: "hostExportSort" + index
                        width: panel.columnWidths[index + 1]
                        height: 30
                        fontSize: 12
                        semiBold: true
                        text: panel.exportPanel ? panel.exportPanel.sortCaptions[index] : ""
                        onClicked: panel.exportPanel.sortCommand.execute(panel.exportPanel.sortModes[index])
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
                height: 240
                clip: true
                model: panel.exportPanel ? panel.exportPanel.items : null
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
                visible: panel.exportPanel ? !panel.exportPanel.hasVisibleItems : true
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
                    text: panel.exportPanel ? panel.exportPanel.countText : ""
                }
                SubtleButton {
                    objectName: "hostExportSelectAll"
                    iconKey: "IconSelectAll"
                    text: Tr.t("HostExportSelectAll")
                    enabled: panel.exportPanel ? panel.exportPanel.canSelectAll : false
                    onClicked: panel.exportPanel.selectAllCommand.execute()
                }
                SubtleButton {
                    objectName: "hostExportSelectNone"
                    Layout.rightMargin: 6
                    iconKey: "IconClearSelection"
                    text: Tr.t("HostExportSelectNone")
                    enabled: panel.exportPanel ? panel.exportPanel.canSelectNone : false
                    onClicked: panel.exportPanel.selectNoneCommand.execute()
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
                checked: panel.exportPanel ? panel.exportPanel.format === index : index === 0
                onClicked: panel.exportPanel.setFormatCommand.execute(index)
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }
    Card {
        objectName: "hostExportPdfOptions"
        width: parent.width
        visible: panel.exportPanel ? panel.exportPanel.isPdf && panel.exportPanel.showOptions : false

        RadioOption {
            objectName: "hostExportPdfLocal"
            text: Tr.t("HostExportPdfLocal")
            checked: panel.exportPanel ? panel.exportPanel.firstOptionOff : true
            onClicked: panel.exportPanel.firstOptionOff = true
        }
        RadioOption {
            objectName: "hostExportPdfHost"
            text: Tr.t("HostExportPdfHost")
            checked: panel.exportPanel ? !panel.exportPanel.firstOptionOff : false
            onClicked: panel.exportPanel.firstOptionOff = false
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
        visible: panel.exportPanel ? panel.exportPanel.isWorkbook && panel.exportPanel.showOptions : false

        // Each pair of choices in a column of its own: radio buttons exclude each other
        // within their parent.
        Column {
            width: parent.width
            spacing: 8

            RadioOption {
                objectName: "hostExportColumns"
                text: Tr.t("HostExportColumnsAsCells")
                checked: panel.exportPanel ? panel.exportPanel.secondOptionOff : true
                onClicked: panel.exportPanel.secondOptionOff = true
            }
            RadioOption {
                objectName: "hostExportWholeLines"
                text: Tr.t("HostExportWholeLines")
                checked: panel.exportPanel ? !panel.exportPanel.secondOptionOff : false
                onClicked: panel.exportPanel.secondOptionOff = false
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
                checked: panel.exportPanel ? panel.exportPanel.exportFlag1 : true
                onClicked: panel.exportPanel.exportFlag1 = true
            }
            RadioOption {
                objectName: "hostExportOneSheet"
                text: Tr.t("HostExportOneSheet")
                checked: panel.exportPanel ? !panel.exportPanel.exportFlag1 : false
                onClicked: panel.exportPanel.exportFlag1 = false
            }
        }
        CheckOption {
            objectName: "hostExportRepeatHeader"
            leftPadding: 26
            text: Tr.t("HostExportRepeatHeader")
            enabled: panel.exportPanel ? panel.exportPanel.exportFlag1 : false
            checked: panel.exportPanel ? panel.exportPanel.exportFlag2 : false
            onToggled: panel.exportPanel.exportFlag2 = checked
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
        visible: panel.exportPanel ? panel.exportPanel.isText && panel.exportPanel.showOptions : false

        CheckOption {
            objectName: "hostExportFormFeeds"
            text: Tr.t("HostExportFormFeeds")
            checked: panel.exportPanel ? panel.exportPanel.exportFlag3 : true
            onToggled: panel.exportPanel.exportFlag3 = checked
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
            text: panel.exportPanel ? panel.exportPanel.targetFolder : ""
            onTextEdited: panel.exportPanel.targetFolder = text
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
        text: panel.exportPanel ? panel.exportPanel.outputNamePreview : ""
    }
    Flow {
        width: parent.width
        spacing: 18

        CheckOption {
            objectName: "hostExportOverwrite"
            text: Tr.t("HostExportOverwrite")
            checked: panel.exportPanel ? panel.exportPanel.exportFlag4 : false
            onToggled: panel.exportPanel.exportFlag4 = checked
        }
        CheckOption {
            objectName: "hostExportShowOptions"
            text: Tr.t("HostExportShowOptions")
            checked: panel.exportPanel ? panel.exportPanel.showOptions : true
            onToggled: panel.exportPanel.showOptions = checked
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
            text: panel.exportPanel ? panel.exportPanel.ftpUser : ""
            onTextEdited: panel.exportPanel.ftpUser = text
        }
        TextBox {
            objectName: "hostExportFtpPassword"
            Layout.fillWidth: true
            password: true
            placeholderText: Tr.t("HostExportFtpPasswordWatermark")
            text: panel.exportPanel ? panel.exportPanel.ftpPassword : ""
            onTextEdited: panel.exportPanel.ftpPassword = text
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
                text: panel.exportPanel ? panel.exportPanel.progressText : ""
            }
            ValueText {
                objectName: "hostExportElapsed"
                text: panel.exportPanel ? panel.exportPanel.elapsedText : ""
            }
        }
        BodyText {
            objectName: "hostExportProgressDetail"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.WordWrap
            muted: true
            text: panel.exportPanel ? panel.exportPanel.progressDetail : ""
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
            text: panel.exportPanel ? panel.exportPanel.selectionSummary : ""
        }
        Item {
            Layout.fillWidth: true
            visible: !panel.exportPanel || panel.exportPanel.selectionSummary === ""
        }
        SubtleButton {
            objectName: "hostExportCancel"
            iconKey: "IconStop"
            text: Tr.t("HostExportCancel")
            visible: panel.busy
            onClicked: panel.exportPanel.cancelCommand.execute()
        }
        AccentButton {
            id: exportButton

            objectName: "hostExportExport"
            iconKey: "IconExport"
            text: Tr.t("HostExportExport")
            enabled: panel.exportPanel ? panel.exportPanel.canExport : false
            toolTip: panel.exportPanel ? panel.exportPanel.validationText : ""
            onClicked: panel.exportPanel.exportCommand.execute()
        }
    }
    BodyText {
        objectName: "hostExportValidation"
        width: parent.width
        wrapMode: Text.WordWrap
        muted: true
        visible: panel.exportPanel ? panel.exportPanel.hasVisibleItems && !panel.exportPanel.canExport && !panel.busy
                                   : false
        text: panel.exportPanel ? panel.exportPanel.validationText : ""
    }
    BodyText {
        objectName: "hostExportStatus"
        width: parent.width
        wrapMode: Text.WordWrap
        text: panel.exportPanel ? panel.exportPanel.status : ""
    }
}
