pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import Bridge

// The file analysis panel over the terminal: a local folder of source files scanned into a
// list, one main file and the included others, what to ask, the request with its estimate and
// preview, and the answer with its result files and Word document. Everything belongs to
// `viewModel`, the application's one file analysis view model; closing leaves as a signal:
//
//   FileAnalysisPanel {
//       anchors.fill: parent
//       visible: root.isFileAnalysisOpen
//       viewModel: root.fileAnalysis
//       onCloseRequested: root.closeFileAnalysisCommand.execute()
//   }
//
// The browse button opens `folderPicker`: anything with open() that hands its choice to
// takeFolder(url). It is a FolderDialog by default; tests put their own in its place.
OverlayPanel {
    id: panel

    required property FileAnalysisViewModel viewModel
    property var folderPicker: defaultFolderPicker
    readonly property bool busy: viewModel ? viewModel.isBusy : false
    readonly property bool hasAnswer: viewModel ? viewModel.hasGeneratedSource || viewModel.answerSummary !== "" : false

    // The picker's choice: a local folder becomes the panel's folder and is scanned.
    function takeFolder(url) {
        const address = url.toString();
        if (!address.startsWith("file://"))
            return;
        panel.viewModel.folder = decodeURIComponent(address.substring(7));
        panel.viewModel.scanFolderCommand.execute();
    }

    title: Tr.t("FileAnalysisPanel.Title")
    closeToolTip: Tr.t("FileAnalysisPanel.CloseTip")
    panelWidth: 960
    closable: !panel.busy
    focusItem: folderBox
    defaultActions: [fileAnalysisScanButton]

    FolderDialog {
        id: defaultFolderPicker

        objectName: "fileAnalysisFolderPicker"
        title: Tr.t("FileAnalysisPanel.PickFolder")
        onAccepted: panel.takeFolder(selectedFolder)
    }

    // 1. The restart of the whole panel.
    RowLayout {
        width: parent.width
        spacing: 8

        BodyText {
            Layout.fillWidth: true
            muted: true
            wrapMode: Text.Wrap
            text: Tr.t("FileAnalysisPanel.Intro")
        }
        SubtleButton {
            objectName: "fileAnalysisReset"
            iconKey: "IconRefresh"
            text: Tr.t("FileAnalysisPanel.Reset")
            toolTip: Tr.t("FileAnalysisPanel.ResetTip")
            enabled: !panel.busy
            onClicked: panel.viewModel.resetCommand.execute()
        }
    }

    // 2. What went right or wrong last, 3. the status.
    MessageBox {
        objectName: "fileAnalysisMessage"
        width: parent.width
        summary: panel.viewModel ? Tr.message(panel.viewModel.resultBannerText) : ""
        details: panel.viewModel ? panel.viewModel.errorDetail : ""
        expanded: panel.viewModel ? !panel.viewModel.isResultSuccess : false
        onDismissRequested: panel.viewModel.dismissResultCommand.execute()
    }
    BodyText {
        objectName: "fileAnalysisStatus"
        width: parent.width
        visible: !panel.busy && text !== ""
        wrapMode: Text.Wrap
        text: panel.viewModel ? Tr.message(panel.viewModel.status) : ""
    }

    // 4. The folder.
    Card {
        width: parent.width
        title: Tr.t("FileAnalysisPanel.FolderHeading")
        iconKey: "IconFolder"

        FieldLabel {
            text: Tr.t("FileAnalysisPanel.FolderLabel")
        }
        RowLayout {
            width: parent.width
            spacing: 8

            TextBox {
                id: folderBox

                objectName: "fileAnalysisFolder"
                Layout.fillWidth: true
                text: panel.viewModel ? panel.viewModel.folder : ""
                onTextEdited: panel.viewModel.folder = text
            }
            SubtleButton {
                objectName: "fileAnalysisBrowse"
                iconKey: "IconFolderOpen"
                text: Tr.t("FileAnalysisPanel.Browse")
                enabled: !panel.busy
                onClicked: panel.folderPicker.open()
            }
            PrimaryButton {
                id: fileAnalysisScanButton
                objectName: "fileAnalysisScan"
                iconKey: "IconSearch"
                text: Tr.t("FileAnalysisPanel.Scan")
                enabled: !panel.busy
                onClicked: panel.viewModel.scanFolderCommand.execute()
            }
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: Tr.t("FileAnalysisPanel.FolderNote")
        }
    }

    // 5. The loaded files.
    Card {
        id: filesCard

        objectName: "fileAnalysisFiles"
        width: parent.width
        visible: panel.viewModel ? panel.viewModel.hasFiles : false
        title: Tr.t("FileAnalysisPanel.FilesHeading")
        iconKey: "IconFile"

        BodyText {
            objectName: "fileAnalysisFilesSummary"
            width: parent.width
            wrapMode: Text.Wrap
            text: panel.viewModel ? panel.viewModel.filesSummaryText : ""
        }
        LabelledField {
            width: Math.min(parent.width, 420)
            label: Tr.t("FileAnalysisPanel.MainFileLabel")

            DropDown {
                objectName: "fileAnalysisMainFile"
                width: parent.width
                model: panel.viewModel ? panel.viewModel.mainFileChoices.map(f => ({ name: f.displayText })) : []
                textRole: "name"
                currentIndex: panel.viewModel ? panel.viewModel.mainFileChoices.indexOf(panel.viewModel.selectedFile) : -1
                displayText: panel.viewModel && panel.viewModel.selectedFile ? panel.viewModel.selectedFile.displayText
                                                                          : Tr.t("FileAnalysisPanel.NoMainFile")
                onActivated: index => panel.viewModel.selectedFile = panel.viewModel.mainFileChoices[index]
            }
        }
        RowLayout {
            width: parent.width
            spacing: 8

            FieldLabel {
                Layout.preferredWidth: 300
                leftPadding: 32
                text: Tr.t("FileAnalysisPanel.ColumnFile")
            }
            FieldLabel {
                Layout.preferredWidth: 260
                text: Tr.t("FileAnalysisPanel.ColumnKind")
            }
            FieldLabel {
                Layout.fillWidth: true
                text: Tr.t("FileAnalysisPanel.ColumnLines")
            }
        }
        Repeater {
            model: panel.viewModel ? panel.viewModel.files : null

            delegate: RowLayout {
                id: fileRow

                required property var item
                required property int index

                objectName: "fileAnalysisFile" + index
                width: filesCard.contentWidth
                spacing: 8

                CheckOption {
                    objectName: "fileAnalysisFileIncluded" + fileRow.index
                    Layout.preferredWidth: 300
                    text: fileRow.item.fileName
                    font.weight: panel.viewModel && panel.viewModel.selectedFile === fileRow.item ? Font.DemiBold : Font.Normal
                    checked: fileRow.item.isSelected
                    onToggled: fileRow.item.isSelected = checked
                }
                DropDown {
                    objectName: "fileAnalysisFileKind" + fileRow.index
                    Layout.preferredWidth: 260
                    model: fileRow.item.kindOptions
                    textRole: "label"
                    currentIndex: fileRow.item.kindOptions.findIndex(o => o.value === fileRow.item.kind)
                    onActivated: index => fileRow.item.kind = fileRow.item.kindOptions[index].value
                }
                ValueText {
                    Layout.fillWidth: true
                    text: fileRow.item.lineCountText
                }
                IconButton {
                    objectName: "fileAnalysisFileRemove" + fileRow.index
                    iconKey: "IconDelete"
                    iconSize: 14
                    toolTip: Tr.t("FileAnalysisPanel.RemoveFileTip")
                    enabled: !panel.busy
                    onClicked: panel.viewModel.removeFileCommand.execute(fileRow.item)
                }
            }
        }
        Row {
            spacing: 8

            SubtleButton {
                objectName: "fileAnalysisSelectAll"
                iconKey: "IconSelectAll"
                text: Tr.t("FileAnalysisPanel.SelectAll")
                onClicked: panel.viewModel.selectAllFilesCommand.execute(true)
            }
            SubtleButton {
                objectName: "fileAnalysisSelectNone"
                iconKey: "IconClearSelection"
                text: Tr.t("FileAnalysisPanel.SelectNone")
                onClicked: panel.viewModel.selectAllFilesCommand.execute(false)
            }
        }
        Rectangle {
            width: parent.width
            visible: panel.viewModel ? panel.viewModel.hasSelectionHints : false
            height: hints.implicitHeight + 16
            radius: 6
            color: Theme.res.ToneAmberWash
            border.width: 1
            border.color: Theme.res.ToneAmber

            BodyText {
                id: hints

                objectName: "fileAnalysisHints"
                x: 10
                y: 8
                width: parent.width - 20
                wrapMode: Text.Wrap
                text: panel.viewModel ? Tr.message(panel.viewModel.selectionHintsText) : ""
            }
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: Tr.t("FileAnalysisPanel.FilesNote")
        }
    }

    // 6. What to ask, 7. the request.
    AnalysisOutputCard {
        width: parent.width
        analysis: panel.viewModel
    }
    AnalysisRequestCard {
        width: parent.width
        analysis: panel.viewModel
    }
    AnalysisDiagramCard {
        width: parent.width
        analysis: panel.viewModel
    }

    // 8. The answer.
    Card {
        objectName: "fileAnalysisResults"
        width: parent.width
        visible: panel.hasAnswer
        title: Tr.t("FileAnalysisPanel.ResultsHeading")
        iconKey: "IconSuccess"

        RowLayout {
            width: parent.width
            spacing: 8

            FieldLabel {
                Layout.fillWidth: true
                text: Tr.t("FileAnalysisPanel.ExportLabel")
            }
            SubtleButton {
                objectName: "fileAnalysisExport"
                iconKey: "IconExport"
                text: Tr.t("FileAnalysisPanel.Export")
                toolTip: Tr.t("FileAnalysisPanel.ExportTip")
                enabled: !panel.busy
                onClicked: panel.viewModel.exportDocumentCommand.execute()
            }
        }
        BodyText {
            objectName: "fileAnalysisSummary"
            width: parent.width
            wrapMode: Text.Wrap
            text: panel.viewModel ? panel.viewModel.answerSummary : ""
        }
        ValueText {
            objectName: "fileAnalysisUsage"
            width: parent.width
            small: true
            text: panel.viewModel ? Tr.message(panel.viewModel.usageText) : ""
        }
        Repeater {
            model: panel.viewModel ? panel.viewModel.findings : []

            delegate: Rectangle {
                id: finding

                required property var modelData
                required property int index

                width: parent ? parent.width : 0
                height: findingText.implicitHeight + 16
                radius: 6
                color: Theme.res.ThemeRaisedBrush
                border.width: 1
                border.color: Theme.res.ThemeBorderBrush

                Column {
                    id: findingText

                    x: 10
                    y: 8
                    width: parent.width - 20
                    spacing: 2

                    BodyText {
                        objectName: "fileAnalysisFindingTitle" + finding.index
                        width: parent.width
                        wrapMode: Text.Wrap
                        font.weight: Font.DemiBold
                        text: finding.modelData.severity + " · " + finding.modelData.title
                    }
                    BodyText {
                        width: parent.width
                        visible: text !== ""
                        muted: true
                        text: finding.modelData.location
                    }
                    BodyText {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: finding.modelData.description
                    }
                }
            }
        }
        FieldLabel {
            text: Tr.t("FileAnalysisPanel.GeneratedLabel")
        }
        Flickable {
            id: sourceScroller

            width: parent.width
            height: Math.min(sourceText.implicitHeight, 240)
            contentWidth: width
            contentHeight: sourceText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            T.ScrollBar.vertical: ThinScrollBar {}

            MultiLineTextBox {
                id: sourceText

                objectName: "fileAnalysisGenerated"
                width: sourceScroller.width - 10
                readOnly: true
                monospace: true
                text: panel.viewModel ? panel.viewModel.generatedSource : ""
            }
        }
        FieldLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: Tr.t("FileAnalysisPanel.SaveLabel")
        }
        RowLayout {
            width: parent.width
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            SubtleButton {
                objectName: "fileAnalysisClose"
                text: Tr.t("FileAnalysisPanel.Close")
                toolTip: Tr.t("FileAnalysisPanel.CloseTip")
                enabled: !panel.busy
                onClicked: panel.closeRequested()
            }
            AccentButton {
                objectName: "fileAnalysisSave"
                iconKey: "IconSave"
                text: Tr.t("FileAnalysisPanel.Save")
                toolTip: Tr.t("FileAnalysisPanel.SaveTip")
                enabled: !panel.busy
                onClicked: panel.viewModel.saveResultCommand.execute()
            }
        }
    }

    // 9. Over everything while the panel works.
    BusyVeil {
        objectName: "fileAnalysisVeil"
        parent: panel
        busy: panel.busy
        progressText: panel.viewModel ? Tr.message(panel.viewModel.activityLabel) : ""
        elapsedText: panel.viewModel ? panel.viewModel.elapsedText : ""
        statusText: panel.viewModel ? Tr.message(panel.viewModel.status) : ""
        canCancel: panel.viewModel ? panel.viewModel.isAnalyzing : false
        onCancelRequested: panel.viewModel.cancelCommand.execute()
    }
}
