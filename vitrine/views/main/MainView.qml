import QtQuick
import QtQuick.Layouts
import Bridge

// The single page of the application: the terminal of the selected session tab with the bars
// around it and every panel laid over it. The root view model is its data context.
//
//   MainView { viewModel: root; hasDesktopWindows: true }
//
// From the top: the menu bar, the session tabs (with more than one open), the upper key bar;
// from the bottom: the status bar, the lower key bars, the footer; the terminal fills the
// rest, with the panels over it in drawing order and the splash over everything. The page
// keeps no state of its own: a new selected tab re-targets the terminal, the status bar and
// the panels through their bindings.
//
// Keyboard focus belongs to the terminal whenever no panel is open: after loading, after the
// splash, after each terminal command of the menus and when the last panel closes. The
// request is posted so that the input and layout work under way finish first.
Item {
    id: page

    property MainViewModel viewModel: null
    // True under the desktop lifetime, where separate windows (about, protocol trace) open;
    // elsewhere those functions explain that they need a desktop window.
    property bool hasDesktopWindows: false
    // Opens links: open(address) returns false when the address cannot be opened. Tests put
    // a recorder in its place.
    property var launcher: LinkLauncher

    readonly property TerminalSessionViewModel session: viewModel ? viewModel.currentTerminal : null
    readonly property TerminalControl terminal: terminalLoader.item

    function focusTerminalSoon() {
        Qt.callLater(page.focusTerminal);
    }

    function focusTerminal() {
        if (page.terminal)
            page.terminal.forceActiveFocus();
    }

    // Shown in the status bar and over the terminal of the selected session.
    function showNotice(text) {
        if (page.session)
            page.session.notice = text;
    }

    function openLink(address) {
        if (!page.launcher.open(address))
            page.showNotice(Tr.format("LinkOpenFailed", [address]));
    }

    function closeSplashAndFocus() {
        if (page.viewModel)
            page.viewModel.closeSplashCommand.execute();
        page.focusTerminalSoon();
    }

    function copyTerminal() {
        if (page.terminal)
            page.terminal.copy();
        page.focusTerminalSoon();
    }

    function pasteTerminal() {
        if (page.terminal)
            page.terminal.paste();
        page.focusTerminalSoon();
    }

    function selectAllTerminal() {
        if (page.terminal)
            page.terminal.selectAll();
        page.focusTerminalSoon();
    }

    function clearTerminalSelection() {
        if (page.terminal)
            page.terminal.clearSelection();
        page.focusTerminalSoon();
    }

    function resetTerminalZoom() {
        if (page.terminal)
            page.terminal.resetZoom();
        page.focusTerminalSoon();
    }

    // Modal over the page's window, not awaited.
    function openAboutWindow() {
        if (!page.hasDesktopWindows) {
            page.showNotice(Tr.t("NeedsDesktopWindow"));
            return;
        }
        DesktopWindows.openAbout(page.Window.window);
    }

    // A new window each time, over a new view of the selected session's trace.
    function openProtocolTraceWindow() {
        if (!page.viewModel || !page.session)
            return;
        if (!page.hasDesktopWindows) {
            page.showNotice(Tr.t("NeedsDesktopWindow"));
            return;
        }
        DesktopWindows.openProtocolTrace(page.Window.window, page.session.createProtocolTraceViewModel());
    }

    Component.onCompleted: page.focusTerminalSoon()

    Connections {
        target: page.viewModel

        function onIsAnyPanelOpenChanged() {
            if (!page.viewModel.isAnyPanelOpen)
                page.focusTerminalSoon();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.res.ThemePageBrush
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MainMenuBar {
            objectName: "mainMenuBar"
            Layout.fillWidth: true
            viewModel: page.viewModel
            onCopyRequested: page.copyTerminal()
            onPasteRequested: page.pasteTerminal()
            onSelectAllRequested: page.selectAllTerminal()
            onClearSelectionRequested: page.clearTerminalSelection()
            onResetTerminalZoomRequested: page.resetTerminalZoom()
            onProtocolTraceRequested: page.openProtocolTraceWindow()
            onAboutRequested: page.openAboutWindow()
            onLinkRequested: address => page.openLink(address)
        }
        SessionTabStrip {
            objectName: "sessionTabStrip"
            Layout.fillWidth: true
            visible: page.viewModel ? page.viewModel.isSessionTabStripVisible : false
            viewModel: page.viewModel
        }
        KeyBar {
            objectName: "upperKeyBar"
            Layout.fillWidth: true
            visible: page.viewModel ? page.viewModel.isUpperKeyBarVisible : false
            enabled: page.session ? page.session.isConnected : false
            viewModel: page.viewModel
            buttons: page.viewModel ? page.viewModel.upperKeyBarButtons : []
        }

        // The terminal and the panels over it.
        Item {
            id: terminalArea

            objectName: "terminalArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // Made only with a session to show, so the control never has to take an empty
            // emulator from a missing one.
            Loader {
                id: terminalLoader

                anchors.fill: parent
                active: page.session !== null
                onLoaded: page.focusTerminalSoon()

                sourceComponent: TerminalControl {
                    objectName: "terminal"
                    emulator: page.session.terminal
                    screenVersion: page.session.screenVersion
                    keyCommand: page.session.sendKeyCommand
                    paletteName: page.viewModel.paletteName
                    guideMode: page.viewModel.guideMode
                    zoom: page.viewModel.zoom
                    minimumFontSize: page.viewModel.minimumFontSize
                    notice: page.session.notice
                    onNoticeChanged: page.session.notice = notice
                    isInsertMode: page.session.isInsertMode
                    onIsInsertModeChanged: page.session.isInsertMode = isInsertMode
                    onScreenEdited: page.session.refreshStatus()
                }
            }

            ConnectionPanel {
                objectName: "connectionPanel"
                anchors.fill: parent
                visible: page.viewModel ? page.viewModel.isConnectionPanelOpen : false
                profileForm: page.viewModel ? page.viewModel.profileForm : null
                session: page.session
                canConnect: page.viewModel ? page.viewModel.canConnect : false
                language: page.viewModel ? page.viewModel.language : 0
                onConnectRequested: page.viewModel.connectCommand.execute()
                onCloseRequested: page.viewModel.closeConnectionPanelCommand.execute()
                onLanguageSelected: language => page.viewModel.selectLanguageCommand.execute(language)
            }
            UpdateCard {
                objectName: "updateCard"
                anchors.fill: parent
                updateCheck: page.viewModel ? page.viewModel.updateCheck : null
                onLinkRequested: address => page.openLink(address)
            }
            KeyBindingPanel {
                objectName: "keyBindingPanel"
                anchors.fill: parent
                visible: page.viewModel ? page.viewModel.isKeyBindingHelpOpen : false
                groups: page.viewModel ? page.viewModel.keyBindingGroups : []
                onCloseRequested: page.viewModel.closeKeyBindingHelpCommand.execute()
            }
            AiSettingsPanel {
                objectName: "aiSettingsPanel"
                anchors.fill: parent
                visible: page.viewModel ? page.viewModel.isAiSettingsOpen : false
                aiSettings: page.viewModel ? page.viewModel.aiSettings : null
                onCloseRequested: page.viewModel.closeAiSettingsCommand.execute()
                onLinkRequested: address => page.openLink(address)
            }
            FailureCard {
                objectName: "failureCard"
                anchors.fill: parent
                session: page.session
            }
            // A settings or profile file that could not be read at start: the user learns
            // that the defaults are in use and where the old file was kept.
            NoticeBox {
                objectName: "startupNotice"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 8
                visible: page.viewModel ? page.viewModel.hasStartupNotice : false
                kind: "error"
                text: page.viewModel ? page.viewModel.startupNotice : ""

                FlatButton {
                    objectName: "startupNoticeDismiss"
                    text: Tr.t("StartupNoticeDismiss")
                    semiBold: true
                    focusPolicy: Qt.NoFocus
                    onClicked: {
                        page.viewModel.dismissStartupNoticeCommand.execute();
                        if (!page.viewModel.isAnyPanelOpen)
                            page.focusTerminalSoon();
                    }
                }
            }
        }

        PageFooter {
            objectName: "pageFooter"
            Layout.fillWidth: true
            productText: page.viewModel ? page.viewModel.productText : ""
            linkAddress: page.viewModel ? page.viewModel.productLinkAddress : ""
            onLinkRequested: address => page.openLink(address)
        }
        KeyBar {
            objectName: "functionKeyBar"
            Layout.fillWidth: true
            visible: page.viewModel ? page.viewModel.isLowerKeyBarVisible : false
            enabled: page.session ? page.session.isConnected : false
            viewModel: page.viewModel
            buttons: page.viewModel ? page.viewModel.functionKeyBarButtons : []
        }
        KeyBar {
            objectName: "lowerKeyBar"
            Layout.fillWidth: true
            visible: page.viewModel ? page.viewModel.isLowerKeyBarVisible : false
            enabled: page.session ? page.session.isConnected : false
            viewModel: page.viewModel
            buttons: page.viewModel ? page.viewModel.lowerKeyBarButtons : []
        }
        StatusBar {
            objectName: "statusBar"
            Layout.fillWidth: true
            session: page.session
            updateCheck: page.viewModel ? page.viewModel.updateCheck : null
        }
    }

    Splash {
        objectName: "splash"
        anchors.fill: parent
        visible: page.viewModel ? page.viewModel.isSplashVisible : false
        caption: page.viewModel ? page.viewModel.productText : ""
        onDismissed: page.closeSplashAndFocus()
    }
}
