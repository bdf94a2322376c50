pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// The SQL data access panel over the terminal: sign in to a profile's database, run a
// read-only statement, page and sort the result, export it through a save picker. Everything
// it shows and does belongs to `viewModel`; closing the panel leaves as a signal:
//
//   DataAccessPanel {
//       anchors.fill: parent
//       visible: root.isDataAccessOpen
//       viewModel: root.dataAccess
//       onCloseRequested: root.closeDataAccessCommand.execute()
//   }
OverlayPanel {
    id: panel

    required property DataAccessViewModel viewModel
    readonly property bool busy: viewModel ? viewModel.isBusy : false

    // Asks for the file, then exports the shown result into it (0 workbook, 1 JSON).
    function exportAs(format) {
        if (!panel.viewModel)
            return;
        exportPicker.format = format;
        exportPicker.selectedFile = exportPicker.currentFolder + "/" + panel.viewModel.exportFileName(format);
        exportPicker.open();
    }

    title: Tr.t("DataAccessTitle")
    closeToolTip: Tr.t("DataAccessClose")
    panelWidth: 960
    closable: !panel.busy
    focusItem: profile
    defaultActions: [dataAccessRunButton, dataAccessConnectButton]

    SaveFileDialog {
        id: exportPicker

        property int format: 0

        objectName: "dataAccessExportPicker"
        title: Tr.t("DataAccessExportPickerTitle")
        acceptLabel: Tr.t("DataAccessExportSave")
        currentFolder: panel.viewModel ? panel.viewModel.exportFolder() : ""
        defaultSuffix: format === 1 ? "json" : "xlsx"
        nameFilters: [format === 1 ? Tr.t("FilePicker.Json") : Tr.t("FilePicker.Workbook")]
        // The folder as well: a name typed after changing folder belongs in that folder.
        onAccepted: panel.viewModel.exportToFile(selectedFile, currentFolder, format)
    }

    // The badge and the actions.
    RowLayout {
        width: parent.width
        spacing: 8

        Pill {
            id: badge

            objectName: "dataAccessBadge"
            visible: panel.viewModel ? panel.viewModel.isReadOnlyBuild : false
            tone: "teal"
            text: Tr.t("DataAccessReadOnlyBadge")

            HoverHandler {
                id: badgeHover
            }
            ToolTipBubble {
                text: Tr.t("DataAccessReadOnlyBadgeTip")
                shown: badgeHover.hovered
            }
        }
        Item {
            Layout.fillWidth: true
        }
        SubtleButton {
            objectName: "dataAccessExportWorkbook"
            iconKey: "IconExport"
            text: Tr.t("DataAccessExportWorkbook")
            enabled: panel.viewModel ? panel.viewModel.canExport : false
            onClicked: panel.exportAs(0)
        }
        SubtleButton {
            objectName: "dataAccessExportJson"
            iconKey: "IconExport"
            text: Tr.t("DataAccessExportJson")
            enabled: panel.viewModel ? panel.viewModel.canExport : false
            onClicked: panel.exportAs(1)
        }
        SubtleButton {
            objectName: "dataAccessCancel"
            iconKey: "IconStop"
            text: Tr.t("DataAccessCancel")
            visible: panel.busy
            onClicked: panel.viewModel.cancelCommand.execute()
        }
        AccentButton {
            id: dataAccessRunButton
            objectName: "dataAccessRun"
            iconKey: "IconPlay"
            text: Tr.t("DataAccessRun")
            enabled: panel.viewModel ? panel.viewModel.canRun : false
            onClicked: panel.viewModel.runCommand.execute()
        }
    }

    // The status, with the running time while busy.
    RowLayout {
        width: parent.width
        spacing: 8

        BusyPulse {
            visible: panel.busy
            running: panel.busy
        }
        BodyText {
            objectName: "dataAccessStatus"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: panel.viewModel ? Tr.message(panel.viewModel.status) : ""
        }
        ValueText {
            objectName: "dataAccessElapsed"
            visible: panel.busy
            text: panel.viewModel ? panel.viewModel.elapsedText : ""
        }
    }

    // Sign-in.
    Card {
        objectName: "dataAccessSignIn"
        width: parent.width
        title: Tr.t("DataAccessProfile")
        iconKey: "IconDataAccess"

        RowLayout {
            width: parent.width
            spacing: 8

            DropDown {
                id: profile

                objectName: "dataAccessProfile"
                Layout.fillWidth: true
                model: panel.viewModel ? panel.viewModel.profiles : null
                textRole: "name"
                enabled: panel.viewModel ? !panel.viewModel.isConnected && !panel.busy : false
                currentIndex: {
                    model; // read again once a new model has settled
                    return panel.viewModel ? panel.viewModel.selectedProfileIndex : -1;
                }
                onActivated: index => panel.viewModel.selectedProfileIndex = index
            }
            AccentButton {
                id: dataAccessConnectButton
                objectName: "dataAccessConnect"
                iconKey: "IconConnect"
                text: Tr.t("DataAccessConnect")
                enabled: panel.viewModel ? panel.viewModel.canConnect : false
                onClicked: panel.viewModel.connectCommand.execute()
            }
            SubtleButton {
                objectName: "dataAccessDisconnect"
                iconKey: "IconDisconnect"
                text: Tr.t("DataAccessDisconnect")
                enabled: panel.viewModel ? panel.viewModel.isConnected && !panel.busy : false
                onClicked: panel.viewModel.disconnectCommand.execute()
            }
        }
        BodyText {
            objectName: "dataAccessConnectWaits"
            width: parent.width
            muted: true
            visible: text.length > 0
            text: panel.viewModel ? Tr.message(panel.viewModel.connectWaitsFor) : ""
        }
        BodyText {
            objectName: "dataAccessConnection"
            width: parent.width
            muted: true
            // Worded on reading, so it is read again in a new language.
            text: { Tr.language; return panel.viewModel ? panel.viewModel.connectionSummary : ""; }
        }
        // What the driver does not keep of read-only, for as long as it is connected.
        NoticeBox {
            objectName: "dataAccessReadOnlyNotice"
            width: parent.width
            kind: "error"
            visible: panel.dataAccess ? panel.dataAccess.readOnlyNotice.length > 0 : false
            text: panel.dataAccess ? panel.dataAccess.readOnlyNotice : ""
        }
        // The settings of the sign-in, folded away to give the result the room; they fold
        // by themselves once connected and open again when the connection ends.
        Expander {
            id: signInSettings

            objectName: "dataAccessSignInSettings"
            width: parent.width
            title: Tr.t("DataAccess.SignInSettings")
            expanded: true

            Connections {
                target: panel.viewModel
                function onIsConnectedChanged() {
                    signInSettings.expanded = !panel.viewModel.isConnected;
                }
            }

            GridLayout {
                // Label and field, or two boxes, a row: four columns would cut the longer
                // Spanish texts at the panel's width.
                width: parent.width
                columns: 2
                columnSpacing: 10
                rowSpacing: 8
                enabled: panel.viewModel ? !panel.viewModel.isConnected && !panel.busy : false

                TextBox {
                    objectName: "dataAccessUser"
                    Layout.fillWidth: true
                    placeholderText: Tr.t("DataAccessUserWatermark")
                    text: panel.viewModel ? panel.viewModel.user : ""
                    onTextEdited: panel.viewModel.user = text
                }
                TextBox {
                    objectName: "dataAccessPassword"
                    Layout.fillWidth: true
                    password: true
                    placeholderText: Tr.t("DataAccessPasswordWatermark")
                    text: panel.viewModel ? panel.viewModel.password : ""
                    onTextEdited: panel.viewModel.password = text
                }
                CheckOption {
                    id: remember

                    objectName: "dataAccessRemember"
                    Layout.columnSpan: 2
                    text: Tr.t("DataAccessRemember")
                    checked: panel.viewModel ? panel.viewModel.rememberPassword : false
                    onToggled: panel.viewModel.rememberPassword = checked

                    ToolTipBubble {
                        text: Tr.t("DataAccessRememberTip")
                        shown: remember.hovered
                    }
                }
                FieldLabel {
                    text: Tr.t("DataAccessPort")
                }
                TextBox {
                    id: port

                    objectName: "dataAccessPort"
                    implicitWidth: 90
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: panel.viewModel ? panel.viewModel.portText : ""
                    onTextEdited: panel.viewModel.portText = text

                    ToolTipBubble {
                        text: Tr.t("DataAccessPortTip")
                        shown: port.hovered
                    }
                }
                FieldLabel {
                    text: Tr.t("DataAccessLibrary")
                }
                TextBox {
                    id: library

                    objectName: "dataAccessLibrary"
                    Layout.fillWidth: true
                    placeholderText: Tr.t("DataAccessLibraryWatermark")
                    text: panel.viewModel ? panel.viewModel.library : ""
                    onTextEdited: panel.viewModel.library = text

                    ToolTipBubble {
                        text: Tr.t("DataAccessLibraryTip")
                        shown: library.hovered
                    }
                }
                FieldLabel {
                    text: Tr.t("DataAccessProvider")
                }
                DropDown {
                    objectName: "dataAccessProvider"
                    Layout.fillWidth: true
                    model: [Tr.t("DataAccessProviderHost"), Tr.t("DataAccessProviderDsn")]
                    // Read again when the list is rebuilt in another language.
                    currentIndex: {
                        model;
                        return panel.viewModel ? panel.viewModel.providerIndex : 0;
                    }
                    onActivated: index => panel.viewModel.providerIndex = index
                }
                FieldLabel {
                    text: Tr.t("DataAccessOptions")
                }
                TextBox {
                    objectName: "dataAccessOptions"
                    Layout.fillWidth: true
                    placeholderText: Tr.t("DataAccessOptionsWatermark")
                    text: panel.viewModel ? panel.viewModel.options : ""
                    onTextEdited: panel.viewModel.options = text
                }
            }
        }
        // A setting that would help after a failed connect.
        NoticeBox {
            objectName: "dataAccessSuggestion"
            width: parent.width
            kind: "error"
            visible: panel.viewModel ? panel.viewModel.hasSuggestedOptions : false
            text: Tr.t("DataAccessSuggestion") + ": " + (panel.viewModel ? panel.viewModel.suggestedOptions : "")

            FlatButton {
                text: Tr.t("DataAccessApplySuggestion")
                semiBold: true
                onClicked: panel.viewModel.applySuggestedOptionsCommand.execute()
            }
        }
    }

    // The statement and what the check says of it.
    FieldLabel {
        text: Tr.t("DataAccessStatement")
    }
    MultiLineTextBox {
        objectName: "dataAccessSql"
        width: parent.width
        monospace: true
        text: panel.viewModel ? panel.viewModel.sql : ""
        onTextChanged: if (panel.viewModel && text !== panel.viewModel.sql) panel.viewModel.sql = text
    }
    NoticeBox {
        objectName: "dataAccessSqlMessage"
        width: parent.width
        kind: "error"
        visible: panel.viewModel ? panel.viewModel.hasSqlMessage : false
        text: panel.viewModel ? panel.viewModel.sqlMessage : ""
    }
    NoticeBox {
        objectName: "dataAccessWriteWarning"
        width: parent.width
        kind: "error"
        visible: panel.viewModel ? panel.viewModel.showWriteWarning : false
        text: Tr.t("DataAccessWriteWarning")
    }
    Expander {
        objectName: "dataAccessHistory"
        width: parent.width
        title: Tr.t("DataAccessHistory")
        visible: panel.viewModel ? panel.viewModel.history.length > 0 : false

        Repeater {
            model: panel.viewModel ? panel.viewModel.history : []

            delegate: FlatButton {
                required property string modelData
                required property int index

                objectName: "dataAccessHistory" + index
                width: parent ? parent.width : 0
                text: modelData
                onClicked: panel.viewModel.selectHistoryEntryCommand.execute(modelData)
            }
        }
    }

    // More pages on request.
    RowLayout {
        width: parent.width
        visible: panel.viewModel ? panel.viewModel.hasMoreRows : false
        spacing: 10

        BodyText {
            objectName: "dataAccessMoreRowsText"
            Layout.fillWidth: true
            muted: true
            text: Tr.format("DataAccessMoreRows", [panel.viewModel ? panel.viewModel.rowCount : 0])
        }
        SubtleButton {
            objectName: "dataAccessLoadMore"
            text: Tr.t("DataAccessLoadMore")
            enabled: !panel.busy
            onClicked: panel.viewModel.loadMoreRowsCommand.execute()
        }
    }
    // The result, sorted by a header click.
    ResultGrid {
        objectName: "dataAccessGrid"
        width: parent.width
        // Down to the foot of the view: a tall window, or the sign-in folded, gives it rows.
        height: panel.roomBelow(y, 300)
        result: panel.viewModel ? panel.viewModel.result : null
    }
    Text {
        objectName: "dataAccessError"
        width: parent.width
        visible: panel.viewModel ? panel.viewModel.hasErrorMessage : false
        text: panel.viewModel ? panel.viewModel.errorMessage : ""
        wrapMode: Text.WordWrap
        font.family: Theme.monoFamily
        font.pixelSize: 12
        color: Theme.res.ToneRed
    }
}
