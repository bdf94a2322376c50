pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Bridge

// The panels the workspace window lays over its columns, each shown while its view model asks:
// the host sign-in, the DDS import, the report options, a message, the host operations and the
// host diagnostics. File choices go back to the window, which owns the pickers.
Item {
    id: overlays

    required property DataModelWorkspaceViewModel viewModel
    required property WorkspaceWindowActions actions
    readonly property WorkspaceOperationsViewModel operations: viewModel.operations

    signal importFileRequested()
    signal exportPdfRequested()
    signal exportResultRequested()

    function run(command, parameter) {
        if (command && command.canExecute)
            command.execute(parameter);
    }

    // A panel that opens takes the keyboard, so that typing, Enter and Escape reach it and
    // nothing behind the dim.
    function shown(panel) {
        if (panel.visible)
            Qt.callLater(() => {
                if (panel.visible)
                    panel.takeKeyboard();
            });
    }

    // --- Host sign-in
    OverlayPanel {
        id: credentialsPanel

        objectName: "workspaceCredentials"
        // Over every other panel: an operation of one of them may ask for it.
        z: 2
        onVisibleChanged: overlays.shown(credentialsPanel)
        anchors.fill: parent
        visible: overlays.viewModel.host.isCredentialPromptOpen
        title: Tr.t("WorkspaceWindow.Credentials.Title")
        closeToolTip: Tr.t("WorkspaceWindow.Close")
        panelWidth: 420
        focusItem: credentialUser
        defaultActions: [credentialConfirm]
        onCloseRequested: overlays.run(overlays.viewModel.host.cancelCredentialsCommand)

        Column {
            width: parent.width
            spacing: 8

            BodyText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: Tr.t("WorkspaceWindow.Credentials.Text")
            }
            NoticeBox {
                width: parent.width
                kind: "warning"
                text: Tr.t("WorkspaceWindow.Credentials.Unencrypted")
            }
            LabelledField {
                width: parent.width
                label: Tr.t("WorkspaceWindow.Credentials.User")
                TextBox {
                    id: credentialUser

                    objectName: "workspaceHostUser"
                    width: parent.width
                    text: overlays.viewModel.host.hostUser
                    onTextEdited: overlays.viewModel.host.hostUser = text
                }
            }
            LabelledField {
                width: parent.width
                label: Tr.t("WorkspaceWindow.Credentials.Password")
                TextBox {
                    objectName: "workspaceHostPassword"
                    width: parent.width
                    password: true
                    passwordCharacter: "\u2022"
                    text: overlays.viewModel.host.hostPassword
                    onTextEdited: overlays.viewModel.host.hostPassword = text
                }
            }
            Row {
                spacing: 8
                PrimaryButton {
                    id: credentialConfirm

                    objectName: "workspaceConfirmCredentials"
                    text: Tr.t("WorkspaceWindow.Credentials.Confirm")
                    enabled: overlays.viewModel.host.canUseHost
                    onClicked: overlays.run(overlays.viewModel.host.confirmCredentialsCommand)
                }
                SubtleButton {
                    text: Tr.t("WorkspaceWindow.Cancel")
                    onClicked: overlays.run(overlays.viewModel.host.cancelCredentialsCommand)
                }
            }
        }
    }

    // --- DDS import
    OverlayPanel {
        id: importPanel

        objectName: "workspaceImport"
        onVisibleChanged: overlays.shown(importPanel)
        anchors.fill: parent
        visible: overlays.viewModel.host.isImportPanelOpen
        title: Tr.t("WorkspaceWindow.Import.Title")
        closeToolTip: Tr.t("WorkspaceWindow.Close")
        panelWidth: 480
        defaultActions: [importFromHost]
        onCloseRequested: overlays.run(overlays.viewModel.host.closeImportPanelCommand)

        Column {
            width: parent.width
            spacing: 8

            BodyText {
                width: parent.width
                wrapMode: Text.WordWrap
                muted: true
                text: Tr.t("WorkspaceWindow.Import.Text")
            }
            Row {
                width: parent.width
                spacing: 8
                LabelledField {
                    width: (parent.width - 16) / 3
                    label: Tr.t("WorkspaceWindow.Import.Library")
                    TextBox {
                        width: parent.width
                        text: overlays.viewModel.host.importLibrary
                        onTextEdited: overlays.viewModel.host.importLibrary = text
                    }
                }
                LabelledField {
                    width: (parent.width - 16) / 3
                    label: Tr.t("WorkspaceWindow.Import.File")
                    TextBox {
                        width: parent.width
                        text: overlays.viewModel.host.importSourceFile
                        onTextEdited: overlays.viewModel.host.importSourceFile = text
                    }
                }
                LabelledField {
                    width: (parent.width - 16) / 3
                    label: Tr.t("WorkspaceWindow.Import.Member")
                    TextBox {
                        width: parent.width
                        text: overlays.viewModel.host.importMember
                        onTextEdited: overlays.viewModel.host.importMember = text
                    }
                }
            }
            Row {
                spacing: 8
                PrimaryButton {
                    id: importFromHost

                    text: Tr.t("WorkspaceWindow.Import.FromHost")
                    enabled: overlays.viewModel.host.hasImportMember
                    onClicked: overlays.run(overlays.viewModel.host.importFromHostCommand)
                }
                SubtleButton {
                    objectName: "workspaceImportFile"
                    text: Tr.t("WorkspaceWindow.Import.FromFile")
                    onClicked: overlays.importFileRequested()
                }
                SubtleButton {
                    text: Tr.t("WorkspaceWindow.Close")
                    onClicked: overlays.run(overlays.viewModel.host.closeImportPanelCommand)
                }
            }
        }
    }

    // --- Report options
    OverlayPanel {
        id: reportOptionsPanel

        objectName: "workspaceReportOptions"
        onVisibleChanged: overlays.shown(reportOptionsPanel)
        anchors.fill: parent
        visible: overlays.viewModel.report.isReportOptionsOpen
        title: Tr.t("WorkspaceWindow.Report.Title")
        closeToolTip: Tr.t("WorkspaceWindow.Close")
        panelWidth: 440
        defaultActions: [reportExport]
        onCloseRequested: overlays.run(overlays.viewModel.report.hideReportOptionsCommand)

        Column {
            width: parent.width
            spacing: 8

            LabelledField {
                width: parent.width
                label: Tr.t("WorkspaceWindow.Report.PageFormat")
                DropDown {
                    width: parent.width
                    model: overlays.viewModel.report.pageFormatOptions.map(option => Tr.t(option.nameKey))
                    currentIndex: {
                        const options = overlays.viewModel.report.pageFormatOptions;
                        for (let i = 0; i < options.length; ++i) {
                            if (options[i].format === overlays.viewModel.report.reportPageFormat)
                                return i;
                        }
                        return -1;
                    }
                    onActivated: index => overlays.viewModel.report.reportPageFormat
                                          = overlays.viewModel.report.pageFormatOptions[index].format
                }
            }
            CheckOption {
                text: Tr.t("WorkspaceWindow.Report.Landscape")
                checked: overlays.viewModel.report.reportLandscape
                onToggled: overlays.viewModel.report.reportLandscape = checked
            }
            CheckOption {
                text: Tr.t("WorkspaceWindow.Report.FitToPage")
                checked: overlays.viewModel.report.reportFitToPage
                onToggled: overlays.viewModel.report.reportFitToPage = checked
            }
            CheckOption {
                text: Tr.t("WorkspaceWindow.Report.Monochrome")
                checked: overlays.viewModel.report.reportMonochrome
                onToggled: overlays.viewModel.report.reportMonochrome = checked
            }
            CheckOption {
                text: Tr.t("WorkspaceWindow.Report.Fields")
                checked: overlays.viewModel.report.reportIncludeFields
                onToggled: overlays.viewModel.report.reportIncludeFields = checked
            }
            CheckOption {
                text: Tr.t("WorkspaceWindow.Report.ModelReport")
                checked: overlays.viewModel.report.reportIncludeModelReport
                onToggled: overlays.viewModel.report.reportIncludeModelReport = checked
            }
            CheckOption {
                text: Tr.t("WorkspaceWindow.Report.Query")
                checked: overlays.viewModel.report.reportIncludeQuery
                onToggled: overlays.viewModel.report.reportIncludeQuery = checked
            }
            CheckOption {
                text: Tr.t("WorkspaceWindow.Report.Findings")
                checked: overlays.viewModel.report.reportIncludeFindings
                onToggled: overlays.viewModel.report.reportIncludeFindings = checked
            }
            Row {
                spacing: 8
                PrimaryButton {
                    id: reportExport

                    objectName: "workspaceExportPdf"
                    text: Tr.t("WorkspaceWindow.Report.Export")
                    onClicked: overlays.exportPdfRequested()
                }
                SubtleButton {
                    text: Tr.t("WorkspaceWindow.Close")
                    onClicked: overlays.run(overlays.viewModel.report.hideReportOptionsCommand)
                }
            }
        }
    }

    // --- Message
    OverlayPanel {
        id: messagePanel

        objectName: "workspaceMessage"
        z: 1
        onVisibleChanged: overlays.shown(messagePanel)
        anchors.fill: parent
        visible: overlays.viewModel.host.isMessageOpen
        title: overlays.viewModel.host.messageTitle
        closeToolTip: Tr.t("WorkspaceWindow.Close")
        panelWidth: 560
        defaultActions: [messageClose]
        onCloseRequested: overlays.run(overlays.viewModel.host.closeMessageCommand)

        Column {
            width: parent.width
            spacing: 8

            BodyText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: overlays.viewModel.host.messageBody
            }
            Repeater {
                model: overlays.viewModel.host.messageLines

                delegate: Text {
                    required property string modelData

                    width: parent ? parent.width : 0
                    wrapMode: Text.WrapAnywhere
                    font.family: Theme.monoFamily
                    font.pixelSize: 12
                    color: Theme.res.ThemeTextBrush
                    text: modelData
                }
            }
            PrimaryButton {
                id: messageClose

                text: Tr.t("WorkspaceWindow.Close")
                onClicked: overlays.run(overlays.viewModel.host.closeMessageCommand)
            }
        }
    }

    // --- Host operations
    OverlayPanel {
        id: operationsPanel

        objectName: "workspaceOperations"
        onVisibleChanged: overlays.shown(operationsPanel)
        anchors.fill: parent
        visible: overlays.viewModel.host.isOperationsVisible
        title: Tr.t("WorkspaceWindow.Operations.Title")
        closeToolTip: Tr.t("WorkspaceWindow.Close")
        panelWidth: 860
        closable: overlays.operations.isIdle
        onCloseRequested: overlays.run(overlays.viewModel.host.hideOperationsCommand)

        Column {
            width: parent.width
            spacing: 8

            BodyText {
                width: parent.width
                wrapMode: Text.WordWrap
                color: overlays.operations.canRun ? Theme.res.ThemeTextBrush : Theme.res.ToneRed
                text: overlays.operations.blockingText
            }
            Repeater {
                model: overlays.operations.hasFindings ? overlays.operations.findings : []

                delegate: BodyText {
                    required property string modelData

                    width: parent ? parent.width : 0
                    wrapMode: Text.WordWrap
                    text: modelData
                }
            }
            Row {
                spacing: 12
                CheckOption {
                    text: Tr.t("WorkspaceWindow.Operations.WriteSource")
                    checked: overlays.operations.writeSource
                    onToggled: overlays.operations.writeSource = checked
                }
                CheckOption {
                    text: Tr.t("WorkspaceWindow.Operations.Replace")
                    checked: overlays.operations.confirmed
                    onToggled: overlays.operations.confirmed = checked
                }
            }
            Row {
                spacing: 8
                PrimaryButton {
                    objectName: "workspaceOperationsRun"
                    text: Tr.t("WorkspaceWindow.Operations.Run")
                    enabled: overlays.operations.runOperationsCommand.canExecute
                    onClicked: overlays.run(overlays.operations.runOperationsCommand)
                }
                SubtleButton {
                    visible: overlays.operations.isBusy
                    text: Tr.t("WorkspaceWindow.Cancel")
                    onClicked: overlays.run(overlays.operations.cancelCommand)
                }
                BodyText {
                    anchors.verticalCenter: parent.verticalCenter
                    muted: true
                    text: overlays.operations.sourceKindText
                }
            }
            BodyText {
                objectName: "workspaceOperationsStatus"
                width: parent.width
                wrapMode: Text.WordWrap
                text: overlays.operations.status
            }
            Rectangle {
                width: parent.width
                height: resultColumn.implicitHeight + 16
                visible: overlays.operations.hasResultMessage
                radius: 6
                color: overlays.operations.resultSucceeded ? Theme.res.ToneTealWash : Theme.res.ToneAmberWash

                Column {
                    id: resultColumn

                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 4
                    RowLayout {
                        width: parent.width
                        BodyText {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: overlays.operations.resultMessage
                        }
                        FlatButton {
                            text: "\u00D7"
                            toolTip: Tr.t("WorkspaceWindow.Operations.ClearResult")
                            onClicked: overlays.run(overlays.operations.clearResultCommand)
                        }
                    }
                    Text {
                        width: parent.width
                        visible: overlays.operations.hasResultDetail
                        wrapMode: Text.WrapAnywhere
                        font.family: Theme.monoFamily
                        font.pixelSize: 11
                        color: Theme.res.ThemeTextBrush
                        text: overlays.operations.resultDetail
                    }
                }
            }

            Heading {
                level: 3
                text: overlays.operations.sourceMemberText
            }
            MultiLineTextBox {
                width: parent.width
                height: 140
                readOnly: true
                monospace: true
                text: overlays.operations.reportText
            }
            Row {
                spacing: 8
                BodyText {
                    anchors.verticalCenter: parent.verticalCenter
                    muted: true
                    text: overlays.operations.summaryText
                }
                SubtleButton {
                    text: Tr.t("WorkspaceWindow.Copy")
                    onClicked: overlays.actions.copyOperationsReport()
                }
            }

            Heading {
                level: 3
                text: overlays.operations.sourceObjectText
            }
            MultiLineTextBox {
                width: parent.width
                height: 110
                readOnly: true
                monospace: true
                text: overlays.operations.queryText
            }
            Row {
                spacing: 8
                SubtleButton {
                    text: Tr.t("WorkspaceWindow.Copy")
                    onClicked: overlays.actions.copyOperationsQuery()
                }
                SubtleButton {
                    text: Tr.t("WorkspaceWindow.Operations.RunQuery")
                    enabled: overlays.operations.runQueryCommand.canExecute
                    onClicked: overlays.run(overlays.operations.runQueryCommand)
                }
                SubtleButton {
                    objectName: "workspaceExportRows"
                    text: Tr.t("WorkspaceWindow.Operations.ExportRows")
                    enabled: overlays.operations.hasResults
                    onClicked: overlays.exportResultRequested()
                }
            }

            // The result rows: a header of the columns, then each row; no cell below 90.
            Flickable {
                id: resultFlick

                objectName: "workspaceResultGrid"
                width: parent.width
                height: Math.min(contentHeight, 260)
                visible: overlays.operations.hasResults
                clip: true
                contentWidth: resultGrid.width
                contentHeight: resultGrid.height
                boundsBehavior: Flickable.StopAtBounds

                readonly property real cellWidth: Math.max(90, overlays.operations.columns.length > 0
                                                           ? (width - 2) / overlays.operations.columns.length : 90)

                Column {
                    id: resultGrid

                    readonly property real cellWidth: resultFlick.cellWidth

                    Row {
                        Repeater {
                            model: overlays.operations.columns

                            delegate: Rectangle {
                                required property string modelData

                                objectName: "workspaceResultHeader"
                                width: resultGrid.cellWidth
                                height: 26
                                color: Theme.res.ThemeSubtleBrush
                                border.width: 1
                                border.color: Theme.res.ThemeBorderBrush
                                Text {
                                    anchors.fill: parent
                                    anchors.margins: 4
                                    elide: Text.ElideRight
                                    verticalAlignment: Text.AlignVCenter
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    color: Theme.res.ThemeTextBrush
                                    text: parent.modelData
                                }
                            }
                        }
                    }
                    Repeater {
                        model: overlays.operations.rows

                        delegate: Row {
                            id: resultRow

                            required property int index

                            Repeater {
                                model: overlays.operations.columns.length

                                delegate: Rectangle {
                                    required property int index

                                    width: resultGrid.cellWidth
                                    height: 24
                                    color: "transparent"
                                    border.width: 1
                                    border.color: Theme.res.ThemeBorderBrush
                                    Text {
                                        anchors.fill: parent
                                        anchors.margins: 4
                                        elide: Text.ElideRight
                                        verticalAlignment: Text.AlignVCenter
                                        font.pixelSize: 12
                                        color: Theme.res.ThemeTextBrush
                                        text: {
                                            const rows = overlays.operations.rows;
                                            return rows.data(rows.index(resultRow.index, parent.index));
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // --- Host diagnostics
    OverlayPanel {
        id: diagnosticsPanel

        objectName: "workspaceDiagnostics"
        onVisibleChanged: overlays.shown(diagnosticsPanel)
        anchors.fill: parent
        visible: overlays.viewModel.host.isDiagnosticsVisible
        title: Tr.t("WorkspaceWindow.Diagnostics.Title")
        closeToolTip: Tr.t("WorkspaceWindow.Close")
        panelWidth: 640
        onCloseRequested: overlays.run(overlays.viewModel.host.hideDiagnosticsCommand)

        Column {
            width: parent.width
            spacing: 8

            BodyText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: overlays.viewModel.status
            }
            Repeater {
                model: overlays.viewModel.host.hasHostLog ? overlays.viewModel.host.hostLog : []

                delegate: Text {
                    required property string modelData

                    width: parent ? parent.width : 0
                    wrapMode: Text.WrapAnywhere
                    font.family: Theme.monoFamily
                    font.pixelSize: 12
                    color: Theme.res.ThemeTextBrush
                    text: modelData
                }
            }
            BodyText {
                width: parent.width
                visible: overlays.viewModel.host.hasHostReply
                wrapMode: Text.WrapAnywhere
                muted: true
                text: overlays.viewModel.host.hostReplyText
            }
            Row {
                spacing: 8
                SubtleButton {
                    objectName: "workspaceCopyHostLog"
                    text: Tr.t("WorkspaceWindow.Copy")
                    onClicked: overlays.actions.copyHostLog()
                }
                PrimaryButton {
                    text: Tr.t("WorkspaceWindow.Close")
                    onClicked: overlays.run(overlays.viewModel.host.hideDiagnosticsCommand)
                }
            }
        }
    }
}
