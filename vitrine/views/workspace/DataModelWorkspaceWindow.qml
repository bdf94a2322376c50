import QtQml
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import Bridge

// The data-model workspace of one session tab in its own window: menus, toolbar, the host's
// tables on the left, the diagram in the centre, the editors on the right, the bottom panel
// (docked here or detached into a DetachedPanelWindow; its pages are one component loaded in
// whichever window holds it, their state the view model's), the status bar and the overlays.
// Opened by the shell over the tab's view model (one window per tab), which then prepares it.
// The files and the clipboard go through WorkspaceWindowActions.
ApplicationWindow {
    id: root

    required property DataModelWorkspaceViewModel viewModel
    readonly property WorkspaceOperationsViewModel operations: viewModel.operations
    // As the markup asks on opening; a normal window is fitted to the screen instead.
    property int initialState: Qt.WindowMaximized
    property Window detachedWindow: null
    property bool isClosing: false
    property bool opened: false
    readonly property alias actions: fileActions
    // What waits for the answer to the unsaved-changes question (null while none is asked),
    // and what waits for the save picker that the answer Save opened.
    property var pendingAction: null
    property var afterSaveAs: null
    // The diagram keeps at least this much of the centre column's height.
    readonly property real leastDiagramHeight: 180
    readonly property Item bottomHost: dockedPanel.item ? dockedPanel.item.bottomHost : null

    function run(command, parameter) {
        if (command && command.canExecute)
            command.execute(parameter);
    }

    // A picker for the file, its suggested name in its folder.
    function ask(picker, name) {
        if (name !== "")
            picker.selectedFile = picker.currentFolder + "/" + name;
        picker.open();
    }

    // A changed document is never dropped unasked: the action waits for Save (and runs once
    // the document is written), Discard or Cancel.
    function whenSaved(action) {
        if (!root.viewModel.document.isModified) {
            action();
            return;
        }
        root.pendingAction = action;
    }
    function answerSave() {
        const action = root.pendingAction;
        root.pendingAction = null;
        if (!action)
            return;
        if (!fileActions.save()) {
            root.afterSaveAs = action;
            root.saveAs();
        } else if (!root.viewModel.document.isModified) {
            action();
        }
    }
    function answerDiscard() {
        const action = root.pendingAction;
        root.pendingAction = null;
        if (action)
            action();
    }
    function answerCancel() {
        root.pendingAction = null;
        root.viewModel.document.cancelQuit();
    }
    // The program quitting over the changed document asks the same question; its answer goes
    // back to the program (a new question replaces one still open). A closed window that is
    // not yet gone leaves it to the one shown.
    function askBeforeQuit() {
        if (!root.viewModel.document.isQuitAsked || root.isClosing)
            return;
        root.pendingAction = null;
        root.whenSaved(() => root.viewModel.document.agreeToQuit());
    }

    function newDocument() {
        root.whenSaved(() => root.run(root.viewModel.document.newDocumentCommand));
    }
    function openDocument() {
        root.whenSaved(() => root.ask(openPicker, ""));
    }
    function openRecent(path) {
        root.whenSaved(() => fileActions.openRecent(path));
    }
    function save() {
        if (!fileActions.save())
            root.saveAs();
    }
    function saveAs() {
        root.ask(savePicker, fileActions.suggestedDocumentName());
    }
    function importDdsFile() {
        root.ask(ddsPicker, "");
    }
    function exportPdf() {
        root.ask(reportPicker, fileActions.suggestedReportName());
    }
    function exportResultRows() {
        root.ask(resultPicker, fileActions.suggestedResultName());
    }

    function toggleDetach() {
        if (root.detachedWindow)
            root.detachedWindow.close();
        else
            root.detachBottomPanel();
    }

    function detachBottomPanel() {
        if (root.detachedWindow)
            return;
        const made = detachedComponent.createObject(root, {
            viewModel: root.viewModel,
            transientParent: root
        });
        if (!made)
            return;
        made.title = Qt.binding(() => Tr.t("WorkspaceWindow.Detached.Title"));
        // The panel is made anew in the window that holds it; its state is the view model's.
        made.panelHost.setSource(Qt.resolvedUrl("WorkspaceBottomPanel.qml"), { viewModel: root.viewModel, docked: false });
        if (made.panelHost.item)
            made.panelHost.item.detachToggled.connect(root.toggleDetach);
        root.detachedWindow = made;
        root.viewModel.layout.isBottomPanelDetached = true;
        root.viewModel.layout.isBottomPanelVisible = false;
        made.x = root.x + Math.max(0, (root.width - made.width) / 2);
        made.y = root.y + Math.max(0, (root.height - made.height) / 2);
        made.show();
    }

    // The detached window closed: the panel comes back here, unless this window goes too.
    function reattachBottomPanel(closed) {
        if (root.detachedWindow !== closed)
            return;
        root.detachedWindow = null;
        closed.destroy();
        if (root.isClosing)
            return;
        root.viewModel.layout.isBottomPanelDetached = false;
        root.viewModel.layout.isBottomPanelVisible = true;
    }

    function closeWindow() {
        root.close();
    }

    function showAbout() {
        DesktopWindows.openAbout(root);
    }

    function showLeftPanelAndFocus() {
        root.run(root.viewModel.layout.showLeftPanelCommand);
        Qt.callLater(() => {
            if (tableFilterBox.visible)
                tableFilterBox.forceActiveFocus();
        });
    }

    // A splitter let go: the sizes it changed are the view model's to keep.
    function storeColumns() {
        if (root.viewModel.layout.isLeftPanelVisible)
            root.viewModel.layout.leftPanelWidth = leftColumn.width;
        if (root.viewModel.layout.isRightPanelVisible)
            root.viewModel.layout.rightPanelWidth = rightColumn.width;
        leftColumn.SplitView.preferredWidth = Qt.binding(() => root.viewModel.layout.leftColumnWidth);
        rightColumn.SplitView.preferredWidth = Qt.binding(() => root.viewModel.layout.rightColumnWidth);
    }
    function storeBottomRow() {
        if (root.viewModel.layout.isBottomPanelVisible)
            root.viewModel.layout.bottomPanelHeight = bottomRow.height;
        bottomRow.SplitView.preferredHeight = Qt.binding(() => root.viewModel.layout.bottomRowHeight);
    }

    function onOpened() {
        if (root.opened)
            return;
        root.opened = true;
        if (root.initialState === Qt.WindowNoState)
            fileActions.fitToWorkingArea(root);
        else if (root.initialState === Qt.WindowMaximized)
            root.showMaximized();
        if (root.viewModel.layout.isBottomPanelDetached)
            root.detachBottomPanel();
    }

    function onClosed() {
        root.isClosing = true;
        const detached = root.detachedWindow;
        root.detachedWindow = null;
        if (detached) {
            detached.close();
            detached.destroy();
        }
    }

    objectName: "dataModelWorkspaceWindow"
    width: 1500
    height: 920
    minimumWidth: 1000
    minimumHeight: 600
    title: viewModel.document.documentTitle
    color: Theme.res.ThemePageBrush
    font.family: Theme.fontFamily

    onVisibleChanged: {
        if (visible)
            root.onOpened();
        else
            root.onClosed();
    }
    onClosing: root.onClosed()
    Component.onCompleted: root.askBeforeQuit()

    Connections {
        target: root.viewModel.document

        function onQuitAsked() {
            root.askBeforeQuit();
        }
    }

    WorkspaceWindowActions {
        id: fileActions

        viewModel: root.viewModel
    }

    // After the window's first frame, while the user chooses a file: what every first open
    // would pay otherwise (the first glyphs of the cards' and rows' pictures). Once a window.
    Connections {
        id: firstFrame

        target: root

        function onFrameSwapped() {
            firstFrame.enabled = false;
            Qt.callLater(fileActions.prepareDrawing);
        }
    }

    Component {
        id: detachedComponent

        DetachedPanelWindow {
            id: detached

            onVisibleChanged: {
                if (!visible)
                    root.reattachBottomPanel(detached);
            }
        }
    }

    // --- Pickers -------------------------------------------------------------------------

    FileDialog {
        id: openPicker

        objectName: "workspaceOpenPicker"
        title: Tr.t("WorkspaceWindow.Picker.Open")
        fileMode: FileDialog.OpenFile
        nameFilters: [Tr.t("WorkspaceWindow.Picker.DocumentType") + " (" + fileActions.documentPattern() + ")"]
        onAccepted: fileActions.openDocument(selectedFile)
    }
    SaveFileDialog {
        id: savePicker

        acceptLabel: Tr.t("WorkspaceWindow.Picker.SaveButton")
        objectName: "workspaceSavePicker"
        title: Tr.t("WorkspaceWindow.Picker.SaveAs")
        defaultSuffix: fileActions.documentPattern().substring(2)
        nameFilters: [Tr.t("WorkspaceWindow.Picker.DocumentType") + " (" + fileActions.documentPattern() + ")"]
        onAccepted: {
            const action = root.afterSaveAs;
            root.afterSaveAs = null;
            if (!fileActions.saveAs(selectedFile))
                root.viewModel.document.cancelQuit();
            else if (action)
                action();
        }
        onRejected: {
            root.afterSaveAs = null;
            root.viewModel.document.cancelQuit();
        }
    }
    FileDialog {
        id: ddsPicker

        objectName: "workspaceDdsPicker"
        title: Tr.t("WorkspaceWindow.Picker.Dds")
        fileMode: FileDialog.OpenFile
        onAccepted: fileActions.importDds(selectedFile)
    }
    SaveFileDialog {
        id: reportPicker

        acceptLabel: Tr.t("WorkspaceWindow.Picker.SaveButton")
        objectName: "workspaceReportPicker"
        title: Tr.t("WorkspaceWindow.Picker.Report")
        defaultSuffix: "pdf"
        nameFilters: [Tr.t("FilePicker.Pdf")]
        onAccepted: fileActions.exportPdf(selectedFile)
    }
    SaveFileDialog {
        id: resultPicker

        acceptLabel: Tr.t("WorkspaceWindow.Picker.SaveButton")
        objectName: "workspaceResultPicker"
        title: Tr.t("WorkspaceWindow.Picker.Result")
        defaultSuffix: "xlsx"
        nameFilters: [Tr.t("FilePicker.Workbook")]
        onAccepted: fileActions.exportResultRows(selectedFile)
    }

    // --- Key bindings ------------------------------------------------------------------------

    Shortcut { sequence: "Ctrl+N"; onActivated: root.newDocument() }
    Shortcut { sequence: "Ctrl+P"; onActivated: root.run(root.viewModel.report.showReportOptionsCommand) }
    Shortcut { sequences: [StandardKey.Undo]; onActivated: root.run(root.viewModel.document.undoCommand) }
    Shortcut { sequences: [StandardKey.Redo]; onActivated: root.run(root.viewModel.document.redoCommand) }
    Shortcut { sequences: [StandardKey.Delete]; onActivated: root.run(root.viewModel.diagram.deleteSelectedCommand) }
    Shortcut { sequences: [StandardKey.ZoomIn]; onActivated: root.run(root.viewModel.layout.zoomInCommand) }
    Shortcut { sequences: [StandardKey.ZoomOut]; onActivated: root.run(root.viewModel.layout.zoomOutCommand) }
    Shortcut { sequence: "Ctrl+0"; onActivated: root.run(root.viewModel.layout.resetZoomCommand) }
    Shortcut { sequence: "Ctrl+1"; onActivated: root.run(root.viewModel.layout.toggleLeftPanelCommand) }
    Shortcut { sequence: "Ctrl+2"; onActivated: root.run(root.viewModel.layout.toggleBottomPanelCommand) }
    Shortcut { sequence: "Ctrl+3"; onActivated: root.run(root.viewModel.layout.toggleRightPanelCommand) }
    Shortcut { sequence: "F11"; onActivated: root.run(root.viewModel.layout.toggleFocusModeCommand) }

    // --- Menus -------------------------------------------------------------------------------

    menuBar: T.MenuBar {
        id: bar

        implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
        leftPadding: 4

        delegate: T.MenuBarItem {
            id: barItem

            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: 30
            leftPadding: 10
            rightPadding: 10
            font.family: Theme.fontFamily
            font.pixelSize: 12
            contentItem: Text {
                text: barItem.text
                font: barItem.font
                color: Theme.res.ThemeTextBrush
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 4
                color: barItem.highlighted ? Theme.res.ThemeSubtleBrush : "transparent"
            }
        }
        contentItem: Row {
            Repeater {
                model: bar.contentModel
            }
        }
        background: Rectangle {
            color: Theme.res.ThemeSurfaceBrush
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.res.ThemeBorderBrush
            }
        }

        MenuPopup {
            id: fileMenu

            objectName: "workspaceMenuFile"
            title: Tr.t("WorkspaceWindow.Menu.File")

            T.Action {
                objectName: "workspaceMenuNew"
                text: Tr.t("WorkspaceWindow.Menu.New")
                shortcut: "Ctrl+N"
                onTriggered: root.newDocument()
            }
            T.Action {
                objectName: "workspaceMenuOpen"
                text: Tr.t("WorkspaceWindow.Menu.Open")
                shortcut: "Ctrl+O"
                onTriggered: root.openDocument()
            }
            MenuPopup {
                id: recentMenu

                objectName: "workspaceMenuRecent"
                title: Tr.t("WorkspaceWindow.Menu.Recent")
                enabled: root.viewModel.document.hasRecentFiles

                // By rows: an open moves one item instead of making the list again.
                Instantiator {
                    model: root.viewModel.document.recentFilesModel

                    delegate: T.Action {
                        required property string path

                        text: path
                        onTriggered: {
                            fileMenu.dismiss();
                            root.openRecent(path);
                        }
                    }
                    onObjectAdded: (index, object) => recentMenu.insertAction(index, object)
                    onObjectRemoved: (index, object) => recentMenu.removeAction(object)
                }
            }
            T.Action {
                objectName: "workspaceMenuImport"
                text: Tr.t("WorkspaceWindow.Menu.Import")
                onTriggered: root.run(root.viewModel.host.openImportPanelCommand)
            }
            MenuLine {}
            T.Action {
                objectName: "workspaceMenuSave"
                text: Tr.t("WorkspaceWindow.Menu.Save")
                shortcut: "Ctrl+S"
                onTriggered: root.save()
            }
            T.Action {
                objectName: "workspaceMenuSaveAs"
                text: Tr.t("WorkspaceWindow.Menu.SaveAs")
                onTriggered: root.saveAs()
            }
            T.Action {
                objectName: "workspaceMenuReport"
                text: Tr.t("WorkspaceWindow.Menu.Report")
                enabled: root.viewModel.diagram.hasTables
                onTriggered: root.run(root.viewModel.report.showReportOptionsCommand)
            }
            MenuLine {}
            T.Action {
                objectName: "workspaceMenuClose"
                text: Tr.t("WorkspaceWindow.Menu.Close")
                onTriggered: root.closeWindow()
            }
        }

        MenuPopup {
            objectName: "workspaceMenuEdit"
            title: Tr.t("WorkspaceWindow.Menu.Edit")

            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.Undo")
                enabled: root.viewModel.document.canUndo
                onTriggered: root.run(root.viewModel.document.undoCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.Redo")
                enabled: root.viewModel.document.canRedo
                onTriggered: root.run(root.viewModel.document.redoCommand)
            }
            MenuLine {}
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.IncludeAll")
                enabled: root.viewModel.entryEditor.hasEntries
                onTriggered: root.run(root.viewModel.entryEditor.includeAllEntriesCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.ExcludeAll")
                enabled: root.viewModel.entryEditor.hasEntries
                onTriggered: root.run(root.viewModel.entryEditor.excludeAllEntriesCommand)
            }
            MenuLine {}
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.DeleteSelected")
                onTriggered: root.run(root.viewModel.diagram.deleteSelectedCommand)
            }
        }

        MenuPopup {
            objectName: "workspaceMenuView"
            title: Tr.t("WorkspaceWindow.Menu.View")

            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.LeftPanel")
                checkable: true
                checked: root.viewModel.layout.isLeftPanelVisible
                onTriggered: root.run(root.viewModel.layout.toggleLeftPanelCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.BottomPanel")
                checkable: true
                checked: root.viewModel.layout.isBottomPanelVisible
                onTriggered: root.run(root.viewModel.layout.toggleBottomPanelCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.RightPanel")
                checkable: true
                checked: root.viewModel.layout.isRightPanelVisible
                onTriggered: root.run(root.viewModel.layout.toggleRightPanelCommand)
            }
            T.Action {
                objectName: "workspaceMenuDetach"
                text: root.viewModel.layout.detachButtonText
                onTriggered: root.toggleDetach()
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.FocusMode")
                checkable: true
                checked: root.viewModel.layout.allPanelsHidden
                onTriggered: root.run(root.viewModel.layout.toggleFocusModeCommand)
            }
            MenuLine {}
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.ZoomIn")
                onTriggered: root.run(root.viewModel.layout.zoomInCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.ZoomOut")
                onTriggered: root.run(root.viewModel.layout.zoomOutCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.ResetZoom")
                onTriggered: root.run(root.viewModel.layout.resetZoomCommand)
            }
        }

        MenuPopup {
            objectName: "workspaceMenuModel"
            title: Tr.t("WorkspaceWindow.Menu.Model")

            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.RunChecks")
                enabled: root.viewModel.diagram.hasTables
                onTriggered: root.run(root.viewModel.checks.runChecksCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.OpenLibrary")
                enabled: root.viewModel.host.canRunHostAction
                onTriggered: root.run(root.viewModel.host.openLibraryCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.AutoLayout")
                enabled: root.viewModel.diagram.hasTables
                onTriggered: root.run(root.viewModel.diagram.autoLayoutCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.Reset")
                onTriggered: root.run(root.viewModel.host.resetWorkspaceCommand)
            }
            MenuLine {}
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.PrepareOperations")
                enabled: root.viewModel.diagram.hasTables
                onTriggered: root.run(root.viewModel.host.prepareOperationsCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.RunAsModel")
                enabled: root.viewModel.diagram.hasTables
                onTriggered: root.run(root.viewModel.host.runOperationsAsLogicalFileCommand)
            }
            T.Action {
                text: Tr.t("WorkspaceWindow.Menu.RunAsLegacy")
                enabled: root.viewModel.diagram.hasTables
                onTriggered: root.run(root.viewModel.host.runOperationsAsSqlViewCommand)
            }
        }

        MenuPopup {
            objectName: "workspaceMenuHelp"
            title: Tr.t("WorkspaceWindow.Menu.Help")

            T.Action {
                objectName: "workspaceMenuAbout"
                text: Tr.t("WorkspaceWindow.Menu.About")
                onTriggered: root.showAbout()
            }
        }
    }

    // --- Toolbar -----------------------------------------------------------------------------

    header: Rectangle {
        implicitHeight: toolbar.implicitHeight + 12
        color: Theme.res.ThemeSurfaceBrush

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.res.ThemeBorderBrush
        }

        Flow {
            id: toolbar

            objectName: "workspaceToolbar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 6

            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.Left")
                toolTip: Tr.t("WorkspaceWindow.Toolbar.LeftTip")
                onClicked: root.run(root.viewModel.layout.toggleLeftPanelCommand)
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.Bottom")
                toolTip: Tr.t("WorkspaceWindow.Toolbar.BottomTip")
                onClicked: root.run(root.viewModel.layout.toggleBottomPanelCommand)
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.Right")
                toolTip: Tr.t("WorkspaceWindow.Toolbar.RightTip")
                onClicked: root.run(root.viewModel.layout.toggleRightPanelCommand)
            }
            SubtleButton {
                objectName: "workspaceFocusMode"
                text: root.viewModel.layout.focusModeButtonText
                onClicked: root.run(root.viewModel.layout.toggleFocusModeCommand)
            }
            SubtleButton {
                objectName: "workspaceNew"
                text: Tr.t("WorkspaceWindow.Toolbar.New")
                onClicked: root.newDocument()
            }
            SubtleButton {
                objectName: "workspaceOpen"
                text: Tr.t("WorkspaceWindow.Toolbar.Open")
                onClicked: root.openDocument()
            }
            SubtleButton {
                id: recentButton

                objectName: "workspaceRecent"
                text: Tr.t("WorkspaceWindow.Toolbar.Recent")
                enabled: root.viewModel.document.hasRecentFiles
                onClicked: recentPopup.popup(recentButton, 0, recentButton.height)

                // The toolbar's own list: the menu bar's submenu opens only inside its menu.
                MenuPopup {
                    id: recentPopup

                    objectName: "workspaceRecentPopup"

                    Instantiator {
                        model: root.viewModel.document.recentFilesModel

                        delegate: T.Action {
                            required property string path

                            text: path
                            onTriggered: root.openRecent(path)
                        }
                        onObjectAdded: (index, object) => recentPopup.insertAction(index, object)
                        onObjectRemoved: (index, object) => recentPopup.removeAction(object)
                    }
                }
            }
            SubtleButton {
                objectName: "workspaceSave"
                text: Tr.t("WorkspaceWindow.Toolbar.Save")
                onClicked: root.save()
            }
            SubtleButton {
                objectName: "workspaceSaveAs"
                text: Tr.t("WorkspaceWindow.Toolbar.SaveAs")
                onClicked: root.saveAs()
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.Undo")
                enabled: root.viewModel.document.canUndo
                onClicked: root.run(root.viewModel.document.undoCommand)
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.Redo")
                enabled: root.viewModel.document.canRedo
                onClicked: root.run(root.viewModel.document.redoCommand)
            }
            TextBox {
                objectName: "workspaceLibrary"
                width: 130
                placeholderText: Tr.t("WorkspaceWindow.Toolbar.Library")
                toolTip: Tr.t("WorkspaceWindow.Toolbar.LibraryTip")
                text: root.viewModel.library
                onEditingFinished: root.viewModel.library = text
                Keys.onReturnPressed: {
                    root.viewModel.library = text;
                    root.run(root.viewModel.host.openLibraryCommand);
                }
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.OpenLibrary")
                enabled: root.viewModel.host.canRunHostAction
                onClicked: root.run(root.viewModel.host.openLibraryCommand)
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.AutoLayout")
                enabled: root.viewModel.diagram.hasTables
                onClicked: root.run(root.viewModel.diagram.autoLayoutCommand)
            }
            SubtleButton {
                objectName: "workspaceRunChecks"
                text: Tr.t("WorkspaceWindow.Toolbar.Checks")
                enabled: root.viewModel.diagram.hasTables
                onClicked: root.run(root.viewModel.checks.runChecksCommand)
            }
            Pill {
                visible: root.viewModel.checks.checksCurrent
                tone: root.viewModel.checks.hasErrors ? "red" : root.viewModel.checks.warningCount > 0 ? "amber" : "green"
                text: root.viewModel.checks.hasErrors ? Tr.t("WorkspaceWindow.Toolbar.ChecksFailed")
                                               : Tr.t("WorkspaceWindow.Toolbar.ChecksPassed")
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.Prepare")
                enabled: root.viewModel.diagram.hasTables
                onClicked: root.run(root.viewModel.host.prepareOperationsCommand)
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.Report")
                enabled: root.viewModel.diagram.hasTables
                onClicked: root.run(root.viewModel.report.showReportOptionsCommand)
            }
            PrimaryButton {
                text: Tr.t("WorkspaceWindow.Toolbar.Run")
                enabled: root.viewModel.host.runOperationsCommand.canExecute
                onClicked: root.run(root.viewModel.host.runOperationsCommand)
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.RunAsModel")
                enabled: root.viewModel.host.runOperationsAsLogicalFileCommand.canExecute
                onClicked: root.run(root.viewModel.host.runOperationsAsLogicalFileCommand)
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Toolbar.RunAsLegacy")
                enabled: root.viewModel.host.runOperationsAsSqlViewCommand.canExecute
                onClicked: root.run(root.viewModel.host.runOperationsAsSqlViewCommand)
            }
            BodyText {
                height: 34
                verticalAlignment: Text.AlignVCenter
                muted: true
                text: root.viewModel.summaryText
            }
            BodyText {
                objectName: "workspaceStatusLine"
                height: 34
                verticalAlignment: Text.AlignVCenter
                text: root.viewModel.statusLine
            }
            BusyPulse {
                visible: root.viewModel.host.isBusy
            }
            SubtleButton {
                visible: root.viewModel.host.isBusy
                text: Tr.t("WorkspaceWindow.Cancel")
                onClicked: root.run(root.viewModel.host.cancelHostOperationCommand)
            }
        }
    }

    // --- Status bar --------------------------------------------------------------------------

    footer: Rectangle {
        implicitHeight: 30
        color: Theme.res.ThemeSurfaceBrush

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 6

            FlatButton {
                text: "\u2212"
                toolTip: Tr.t("WorkspaceWindow.Status.ZoomOut")
                onClicked: root.run(root.viewModel.layout.zoomOutCommand)
            }
            BodyText {
                objectName: "workspaceZoomText"
                text: root.viewModel.layout.zoomText
            }
            FlatButton {
                text: "+"
                toolTip: Tr.t("WorkspaceWindow.Status.ZoomIn")
                onClicked: root.run(root.viewModel.layout.zoomInCommand)
            }
            FlatButton {
                text: Tr.t("WorkspaceWindow.Status.ResetZoom")
                toolTip: root.viewModel.layout.zoomToolTip
                onClicked: root.run(root.viewModel.layout.resetZoomCommand)
            }
            BodyText {
                visible: root.viewModel.host.isBusy
                muted: true
                text: root.viewModel.host.progressText
            }
            FlatButton {
                visible: root.viewModel.host.isBusy
                text: Tr.t("WorkspaceWindow.Cancel")
                onClicked: root.run(root.viewModel.host.cancelHostOperationCommand)
            }
            BodyText {
                objectName: "workspaceStatus"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: root.viewModel.status
            }
        }
    }

    // --- The five columns --------------------------------------------------------------------

    SplitView {
        id: columns

        objectName: "workspaceColumns"
        anchors.fill: parent
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 6
            color: T.SplitHandle.pressed ? Theme.res.AccentColor : Theme.res.ThemeBorderBrush
        }

        onResizingChanged: {
            if (!resizing)
                root.storeColumns();
        }

        // Column 0: the host's tables, or a narrow strip while hidden.
        Rectangle {
            id: leftColumn

            objectName: "workspaceLeftColumn"
            SplitView.preferredWidth: root.viewModel.layout.leftColumnWidth
            SplitView.minimumWidth: root.viewModel.layout.isLeftPanelVisible ? 160 : 40
            SplitView.maximumWidth: root.viewModel.layout.isLeftPanelVisible ? 900 : 40
            color: Theme.res.ThemeSurfaceBrush

            FlatButton {
                objectName: "workspaceShowLeft"
                visible: !root.viewModel.layout.isLeftPanelVisible
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                text: "\u203A"
                toolTip: Tr.t("WorkspaceWindow.Left.Show")
                onClicked: root.showLeftPanelAndFocus()
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 6
                visible: root.viewModel.layout.isLeftPanelVisible

                RowLayout {
                    Layout.fillWidth: true
                    Heading {
                        Layout.fillWidth: true
                        level: 3
                        elide: Text.ElideRight
                        text: Tr.t("WorkspaceWindow.Left.Title")
                    }
                    FlatButton {
                        text: "\u2039"
                        toolTip: Tr.t("WorkspaceWindow.Left.Hide")
                        onClicked: root.run(root.viewModel.layout.toggleLeftPanelCommand)
                    }
                }
                BodyText {
                    Layout.fillWidth: true
                    muted: true
                    wrapMode: Text.WordWrap
                    text: root.viewModel.host.hostTablesText
                }
                TextBox {
                    id: tableFilterBox

                    objectName: "TableFilterBox"
                    Layout.fillWidth: true
                    placeholderText: Tr.t("WorkspaceWindow.Left.Filter")
                    text: root.viewModel.host.hostTableFilter
                    onTextEdited: root.viewModel.host.hostTableFilter = text
                }
                ListView {
                    objectName: "workspaceHostTables"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: root.viewModel.host.hasHostTables
                    clip: true
                    spacing: 2
                    model: root.viewModel.host.filteredHostTables

                    delegate: Rectangle {
                        id: hostRow

                        required property QtObject item

                        width: ListView.view.width
                        height: 40
                        radius: 4
                        color: hostRow.item.isInModel ? Theme.res.ThemeSubtleBrush : "transparent"

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 4
                            anchors.rightMargin: 4
                            spacing: 6

                            Rectangle {
                                width: 4
                                Layout.fillHeight: true
                                Layout.topMargin: 6
                                Layout.bottomMargin: 6
                                radius: 2
                                color: hostRow.item.colorIndex > 0 ? CategoryPalette.solid(hostRow.item.colorIndex)
                                                                   : "transparent"
                            }
                            Column {
                                Layout.fillWidth: true
                                Text {
                                    width: parent.width
                                    elide: Text.ElideRight
                                    font.family: Theme.monoFamily
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    color: Theme.res.ThemeTextBrush
                                    text: hostRow.item.tableName
                                }
                                Text {
                                    width: parent.width
                                    elide: Text.ElideRight
                                    font.pixelSize: 11
                                    color: Theme.res.ThemeMutedTextBrush
                                    text: hostRow.item.tableText
                                }
                            }
                            Pill {
                                visible: hostRow.item.isInModel
                                tone: "teal"
                                text: Tr.t("WorkspaceWindow.Left.InModel")
                            }
                            Pill {
                                visible: hostRow.item.isMissingOnHost
                                tone: "red"
                                text: Tr.t("WorkspaceWindow.Left.Missing")
                            }
                            FlatButton {
                                text: "+"
                                toolTip: Tr.t("WorkspaceWindow.Left.Add")
                                enabled: hostRow.item.canAdd
                                visible: !hostRow.item.isInModel
                                onClicked: root.run(root.viewModel.host.addTableFromHostCommand, hostRow.item)
                            }
                            FlatButton {
                                text: "\u00D7"
                                toolTip: Tr.t("WorkspaceWindow.Left.Remove")
                                visible: hostRow.item.isInModel
                                onClicked: root.run(root.viewModel.diagram.removeTableForCommand, hostRow.item)
                            }
                        }
                    }
                }
                Item {
                    Layout.fillHeight: true
                    visible: !root.viewModel.host.hasHostTables
                }
                Heading {
                    level: 3
                    visible: suggestionList.count > 0
                    text: Tr.t("WorkspaceWindow.Left.Suggestions")
                }
                // Found only while the column shows them, and made only as far as they are seen.
                ListView {
                    id: suggestionList

                    objectName: "workspaceSuggestions"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(contentHeight, 180)
                    visible: count > 0
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.viewModel.layout.isLeftPanelVisible ? root.viewModel.diagram.relationSuggestions : []

                    delegate: FlatButton {
                        required property var modelData

                        width: ListView.view.width
                        text: modelData.displayText
                        toolTip: modelData.description
                        onClicked: root.run(root.viewModel.diagram.applySuggestionCommand, modelData)
                    }
                }
            }
        }

        // Column 2: the diagram above the bottom panel.
        SplitView {
            id: rows

            objectName: "workspaceRows"
            SplitView.fillWidth: true
            orientation: Qt.Vertical

            handle: Rectangle {
                objectName: "BottomSplitter"
                implicitHeight: 6
                color: T.SplitHandle.pressed ? Theme.res.AccentColor : Theme.res.ThemeBorderBrush
            }

            onResizingChanged: {
                if (!resizing)
                    root.storeBottomRow();
            }

            Item {
                objectName: "workspaceCentre"
                SplitView.fillHeight: true
                SplitView.minimumHeight: root.leastDiagramHeight

                BodyText {
                    objectName: "workspaceEmptyState"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 40, 420)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    muted: true
                    visible: !root.viewModel.diagram.hasTables
                    text: Tr.t("WorkspaceWindow.Centre.Empty")
                }
                WorkspaceDiagram {
                    objectName: "workspaceDiagram"
                    anchors.fill: parent
                    visible: root.viewModel.diagram.hasTables
                    viewModel: root.viewModel
                }
            }

            // Row 2: the bottom panel, its tab strip alone while hidden; gone while detached.
            Rectangle {
                id: bottomRow

                objectName: "workspaceBottomRow"
                visible: !root.viewModel.layout.isBottomPanelDetached
                SplitView.preferredHeight: root.viewModel.layout.bottomRowHeight
                SplitView.minimumHeight: 38
                // A stored height never takes the diagram's room: in a low window it gives way.
                SplitView.maximumHeight: root.viewModel.layout.isBottomPanelVisible
                                         ? Math.max(38, Math.min(900, rows.height - root.leastDiagramHeight)) : 38
                color: Theme.res.ThemeSurfaceBrush

                // Made only here while docked, so that the pages live in one window.
                Loader {
                    id: dockedPanel

                    objectName: "workspaceDockedPanel"
                    anchors.fill: parent
                    active: !root.viewModel.layout.isBottomPanelDetached
                    sourceComponent: WorkspaceBottomPanel {
                        viewModel: root.viewModel
                        onDetachToggled: root.toggleDetach()
                    }
                }
            }
        }

        // Column 4: the editors.
        Rectangle {
            id: rightColumn

            objectName: "workspaceRightColumn"
            SplitView.preferredWidth: root.viewModel.layout.rightColumnWidth
            SplitView.minimumWidth: root.viewModel.layout.isRightPanelVisible ? 160 : 40
            SplitView.maximumWidth: root.viewModel.layout.isRightPanelVisible ? 900 : 40
            color: Theme.res.ThemeSurfaceBrush

            FlatButton {
                visible: !root.viewModel.layout.isRightPanelVisible
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                text: "\u2039"
                toolTip: Tr.t("WorkspaceWindow.Right.Show")
                onClicked: root.run(root.viewModel.layout.toggleRightPanelCommand)
            }

            WorkspaceEditors {
                anchors.fill: parent
                visible: root.viewModel.layout.isRightPanelVisible
                viewModel: root.viewModel
            }
        }
    }

    WorkspaceOverlays {
        anchors.fill: parent
        viewModel: root.viewModel
        actions: fileActions
        onImportFileRequested: root.importDdsFile()
        onExportPdfRequested: root.exportPdf()
        onExportResultRequested: root.exportResultRows()
    }

    // --- The unsaved-changes question
    OverlayPanel {
        id: unsavedQuestion

        objectName: "workspaceUnsavedQuestion"
        anchors.fill: parent
        visible: root.pendingAction !== null
        title: Tr.t("WorkspaceWindow.Unsaved.Title")
        closeToolTip: Tr.t("WorkspaceWindow.Cancel")
        panelWidth: 440
        focusItem: unsavedSave
        defaultActions: [unsavedSave]
        onCloseRequested: root.answerCancel()
        onVisibleChanged: {
            if (visible)
                Qt.callLater(() => unsavedQuestion.takeKeyboard());
        }

        BodyText {
            width: parent.width
            wrapMode: Text.WordWrap
            text: Tr.format("WorkspaceWindow.Unsaved.Text", [root.viewModel.document.fileDisplayName])
        }
        Row {
            spacing: 8
            PrimaryButton {
                id: unsavedSave

                objectName: "workspaceUnsavedSave"
                text: Tr.t("WorkspaceWindow.Unsaved.Save")
                onClicked: root.answerSave()
            }
            SubtleButton {
                objectName: "workspaceUnsavedDiscard"
                text: Tr.t("WorkspaceWindow.Unsaved.Discard")
                onClicked: root.answerDiscard()
            }
            SubtleButton {
                objectName: "workspaceUnsavedCancel"
                text: Tr.t("WorkspaceWindow.Cancel")
                onClicked: root.answerCancel()
            }
        }
    }
}
