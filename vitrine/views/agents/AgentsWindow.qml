import QtQml
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import Bridge

// The data agents of one session tab in their own window: the header, the voice tip, and one
// of the panel's three views at a time (the list of agents, the chat with one, the editor of
// one). Opened by the shell over the tab's AgentPanelViewModel (one window per tab), which
// then reloads its list. The pickers hand their files to AgentsWindowActions; questions go
// through DesktopWindows' modal confirmation, the AI settings through its modal dialog.
ApplicationWindow {
    id: root

    required property AgentPanelViewModel viewModel
    readonly property alias actions: windowActions
    // As the markup asks on opening; a normal window is fitted to the screen instead.
    property int initialState: Qt.WindowMaximized
    property bool opened: false
    // The agent the card menu and the export picker act on.
    property AgentListItem menuItem: null
    property AgentListItem exportItem: null
    // The panel's open chat and editor, or null.
    readonly property AgentChatViewModel chat: root.viewModel.chat ? root.viewModel.chat : null
    readonly property AgentEditorViewModel editor: root.viewModel.editor ? root.viewModel.editor : null
    // The answer the workbook picker saves.
    property AgentMessageViewModel exportMessage: null

    function run(command, parameter) {
        if (command && command.canExecute)
            command.execute(parameter);
    }

    // The AI settings dialog, one at a time; `then` runs once it has closed and the settings
    // were read again.
    function openAiSettings(then) {
        if (!windowActions.beginAiSettings())
            return;
        const shown = DesktopWindows.openNewAiSettings(root, () => {
            windowActions.endAiSettings();
            if (then)
                then();
        });
        if (!shown)
            windowActions.endAiSettings();
    }

    function openChat(item) {
        if (!item)
            return;
        // The AI settings first when the agent's service cannot answer; the chat opens only
        // once they can.
        if (windowActions.requiresAiSetupFor(item)) {
            root.openAiSettings(() => {
                if (!windowActions.requiresAiSetupFor(item))
                    root.startChat(item);
            });
            return;
        }
        root.startChat(item);
    }
    function startChat(item) {
        root.run(root.viewModel.openChatCommand, item);
    }
    function editAgent(item) {
        if (item)
            root.run(root.viewModel.editAgentCommand, item);
    }
    function newAgent() {
        root.run(root.viewModel.newAgentCommand);
    }

    function openCardMenu(item, button) {
        root.menuItem = item;
        cardMenu.popup(button, 0, button.height);
    }

    function importAgent() {
        importPicker.open();
    }
    function exportAgent(item) {
        if (!item)
            return;
        root.exportItem = item;
        exportPicker.selectedFile = exportPicker.currentFolder + "/" + windowActions.suggestedAgentFileName(item);
        exportPicker.open();
    }
    function deleteAgent(item) {
        if (!item)
            return;
        DesktopWindows.confirm(root, Tr.t("AgentsWindow.Delete.Title"), Tr.format("AgentsWindow.Delete.Question", [item.name]),
                               Tr.t("AgentsWindow.Delete.Confirm"), confirmed => {
            if (confirmed)
                root.run(root.viewModel.deleteAgentCommand, item);
        });
    }

    function closeWindow() {
        root.close();
    }

    // Unsaved changes in the editor are dropped only when the user says so; then `then` runs.
    function whenEditorLeft(then) {
        if (!root.editor || !root.editor.hasChanges) {
            then();
            return;
        }
        DesktopWindows.confirm(root, Tr.t("AgentsWindow.Discard.Title"), Tr.t("AgentsWindow.Discard.Question"),
                               Tr.t("AgentsWindow.Discard.Confirm"), confirmed => {
            if (confirmed)
                then();
        });
    }
    function closeAsking() {
        root.whenEditorLeft(() => root.closeWindow());
    }
    function leaveEditor() {
        root.whenEditorLeft(() => root.run(root.viewModel.cancelEditCommand));
    }
    // At the last step the next button saves; before it, it only moves on.
    function editorNext() {
        if (!root.editor)
            return;
        if (root.editor.step >= 7)
            root.run(root.viewModel.saveEditCommand);
        else
            root.run(root.editor.nextStepCommand);
    }
    function selectEditorSection(section) {
        if (root.editor)
            root.editor.catalogSection = section;
    }
    function backToList() {
        root.run(root.viewModel.backToListCommand);
    }
    function editChatAgent() {
        windowActions.editChatAgent();
    }

    function exportAnswer(message) {
        if (!root.chat || !message)
            return;
        root.exportMessage = message;
        answerPicker.selectedFile = answerPicker.currentFolder + "/" + windowActions.suggestedAnswerName(message);
        answerPicker.open();
    }
    function exportAllAnswers() {
        if (root.chat)
            answersFolderPicker.open();
    }
    function copyResultTable(message) {
        windowActions.copyResultTable(message);
    }

    // Escape goes to what is open over the window first (a menu, a picker), then closes it.
    function handleEscape() {
        // An open menu closes first, then a recording is cancelled; otherwise the window closes.
        if (cardMenu.opened) {
            cardMenu.close();
            return;
        }
        const chatView = chatHost.item;
        if (chatView && chatView.cancelRecording())
            return;
        root.closeAsking();
    }
    function toggleRecording() {
        const chatView = chatHost.item;
        if (chatView)
            chatView.toggleRecording();
    }

    function onOpened() {
        if (root.opened)
            return;
        root.opened = true;
        if (root.initialState === Qt.WindowNoState)
            windowActions.fitToWorkingArea(root);
        else if (root.initialState === Qt.WindowMaximized)
            root.showMaximized();
    }

    objectName: "agentsWindow"
    width: 1440
    height: 900
    minimumWidth: 1000
    minimumHeight: 620
    title: Tr.t("AgentsWindow.Title")
    color: Theme.res.ThemePageBrush
    onVisibleChanged: if (visible) Qt.callLater(root.onOpened)

    // The AI settings open by themselves when the panel asks for their set-up.
    Connections {
        target: root.viewModel
        function onShowAiSetupNoticeChanged() {
            if (root.viewModel.showAiSetupNotice)
                root.openAiSettings(null);
        }
    }

    // A picker open over the window takes its own Escape.
    Shortcut {
        sequence: "Escape"
        enabled: !importPicker.visible && !exportPicker.visible && !answerPicker.visible && !answersFolderPicker.visible
        onActivated: root.handleEscape()
    }
    // Push-to-talk anywhere in the window; input methods may take the keys for themselves, the
    // microphone button does the same.
    Shortcut {
        sequences: ["Ctrl+Space"]
        context: Qt.WindowShortcut
        onActivated: root.toggleRecording()
    }
    onClosing: {
        if (chatHost.item)
            chatHost.item.stopVoice();
    }

    AgentsWindowActions {
        id: windowActions
        panel: root.viewModel
    }

    FileDialog {
        id: importPicker

        objectName: "agentImportPicker"
        title: Tr.t("AgentsWindow.Picker.Import")
        fileMode: FileDialog.OpenFile
        nameFilters: [Tr.t("AgentsWindow.Picker.AgentFiles") + " (" + windowActions.agentFilePattern() + ")"]
        onAccepted: windowActions.importAgent(selectedFile)
    }
    SaveFileDialog {
        id: exportPicker

        objectName: "agentExportPicker"
        title: Tr.t("AgentsWindow.Picker.Export")
        defaultSuffix: windowActions.agentFilePattern().substring(2)
        nameFilters: [Tr.t("AgentsWindow.Picker.AgentFiles") + " (" + windowActions.agentFilePattern() + ")"]
        onAccepted: {
            const item = root.exportItem;
            root.exportItem = null;
            windowActions.exportAgent(item, selectedFile);
        }
        onRejected: root.exportItem = null
    }

    SaveFileDialog {
        id: answerPicker

        objectName: "agentAnswerPicker"
        title: Tr.t("AgentsWindow.Picker.Workbook")
        defaultSuffix: "xlsx"
        nameFilters: [Tr.t("AgentsWindow.Picker.WorkbookType") + " (*.xlsx)"]
        onAccepted: {
            const message = root.exportMessage;
            root.exportMessage = null;
            windowActions.exportAnswer(message, selectedFile);
        }
        onRejected: root.exportMessage = null
    }
    FolderDialog {
        id: answersFolderPicker

        objectName: "agentAnswersFolderPicker"
        title: Tr.t("AgentsWindow.Picker.Workbooks")
        // The dialog of our own (no desktop one) leaves the choice in its current folder.
        onAccepted: windowActions.exportAllAnswers(selectedFolder.toString() !== "" ? selectedFolder : currentFolder)
    }

    Component {
        id: chatComponent

        AgentChatView {
            chat: root.chat
            window: root
        }
    }
    Component {
        id: editorComponent

        AgentEditorView {
            editor: root.editor
            window: root
        }
    }

    MenuPopup {
        id: cardMenu

        objectName: "agentCardMenu"

        MenuRow {
            objectName: "agentMenuOpenChat"
            enabled: root.menuItem !== null && root.menuItem.isValid
            icon.name: "IconChat"
            text: Tr.t("AgentsWindow.Card.OpenChat")
            onTriggered: root.openChat(root.menuItem)
        }
        MenuRow {
            objectName: "agentMenuHistory"
            icon.name: "IconHistory"
            text: Tr.t("AgentsWindow.Card.History")
            onTriggered: windowActions.showHistoryInfo(root.menuItem)
        }
        MenuRow {
            objectName: "agentMenuDuplicate"
            icon.name: "IconCopy"
            text: Tr.t("AgentsWindow.Card.Duplicate")
            onTriggered: root.run(root.viewModel.duplicateAgentCommand, root.menuItem)
        }
        MenuRow {
            objectName: "agentMenuExport"
            icon.name: "IconExport"
            text: Tr.t("AgentsWindow.Card.Export")
            onTriggered: root.exportAgent(root.menuItem)
        }
        MenuRow {
            objectName: "agentMenuDelete"
            icon.name: "IconDelete"
            text: Tr.t("AgentsWindow.Card.Delete")
            onTriggered: root.deleteAgent(root.menuItem)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header bar.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52
            color: Theme.res.ThemeSurfaceBrush

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 12
                spacing: 10

                Icon {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    key: "IconAgents"
                }
                Heading {
                    objectName: "agentsWindowTitle"
                    Layout.fillWidth: true
                    level: 2
                    elide: Text.ElideRight
                    text: root.viewModel.title
                }
                IconButton {
                    objectName: "agentsHeaderClose"
                    iconKey: "IconClose"
                    toolTip: Tr.t("AgentsWindow.Close")
                    onClicked: root.closeAsking()
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.res.ThemeBorderBrush
            }
        }

        // Voice tip.
        Rectangle {
            objectName: "agentsVoiceTip"
            Layout.fillWidth: true
            visible: root.viewModel.showVoiceTip
            implicitHeight: tipRow.implicitHeight + 20
            color: Theme.res.ToneTealWash

            // Placed by hand: wrapped texts in a row layout make it lay out again and again.
            Item {
                id: tipRow
                x: 18
                y: 10
                width: parent.width - 30
                implicitHeight: Math.max(tipTexts.implicitHeight, tipDismiss.implicitHeight)

                Icon {
                    width: 18
                    height: 18
                    key: "IconMicrophone"
                }
                Column {
                    id: tipTexts
                    x: 28
                    width: tipRow.width - x - tipDismiss.width - 10
                    spacing: 2

                    Heading {
                        width: parent.width
                        level: 3
                        wrapMode: Text.WordWrap
                        text: Tr.t("AgentsWindow.VoiceTip.Heading")
                    }
                    BodyText {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: Tr.t("AgentsWindow.VoiceTip.Text")
                    }
                }
                SubtleButton {
                    id: tipDismiss
                    objectName: "agentsVoiceTipDismiss"
                    anchors.right: parent.right
                    text: Tr.t("AgentsWindow.VoiceTip.Dismiss")
                    onClicked: root.run(root.viewModel.dismissVoiceTipCommand)
                }
            }
        }

        AgentListView {
            objectName: "agentListView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.viewModel.isListMode
            window: root
        }
        Loader {
            id: chatHost
            objectName: "agentChatHost"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: active
            active: root.chat !== null && root.viewModel.isChatMode === true
            sourceComponent: chatComponent
        }
        Loader {
            objectName: "agentEditorHost"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: active
            active: root.editor !== null && root.viewModel.isEditorMode === true
            sourceComponent: editorComponent
        }
    }
}
