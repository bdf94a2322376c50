import QtQuick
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
// Built in parts (buildInParts, the desktop window's start-up): the menu bar and the splash
// first; the terminal and the rest once the window has drawn them (makeRest), the rest made
// between frames, so the page answers the keyboard before it is whole. Elsewhere every part is
// made at once.
//
// The keyboard goes where the user looks: to the topmost open panel, else to the terminal of
// the selected tab. It is placed again after loading, after the splash, whenever a panel
// shows or hides and whenever another tab is selected or a tab closes; the terminal commands
// of the menus give it back to the terminal. The request is posted so that the input and
// layout work under way finish first.
Item {
    id: page

    property MainViewModel viewModel: null
    // True under the desktop lifetime, where separate windows (about, protocol trace) open;
    // elsewhere those functions explain that they need a desktop window.
    property bool hasDesktopWindows: false
    // Opens links: open(address) returns false when the address cannot be opened. Tests put
    // a recorder in its place.
    property var launcher: LinkLauncher
    // Whether the parts after the menu bar and the splash wait for makeRest.
    property bool buildInParts: false
    readonly property bool restMade: page.rest !== null
    property bool restRequested: false
    // The components of those parts (MainViewRest.qml), in a file of their own so that the
    // first part waits only for its own types: loaded at once when the page is made whole,
    // else on the engine's loader thread once the first part is drawn.
    property Component restComponent: null
    property QtObject rest: null

    function makeRest() {
        page.restRequested = true;
        menuBar.makeRest();
        if (page.restComponent === null) {
            page.restComponent = Qt.createComponent("MainViewRest.qml",
                                                    page.buildInParts ? Component.Asynchronous
                                                                      : Component.PreferSynchronous,
                                                    page);
            page.restComponent.statusChanged.connect(page.completeRest);
        }
        page.completeRest();
    }

    // Makes the rest's components once they are asked for and their types have loaded.
    function completeRest() {
        const loaded = page.restComponent;
        if (page.rest !== null || !page.restRequested || loaded === null || loaded.status === Component.Loading)
            return;
        if (loaded.status !== Component.Ready) {
            console.warn("The main view's parts cannot be made:", loaded.errorString());
            return;
        }
        page.rest = loaded.createObject(page, { page: page });
    }

    readonly property TerminalSessionViewModel session: viewModel ? viewModel.currentTerminal : null
    readonly property TerminalControl terminal: terminalLoader.item

    function focusWhereSeenSoon() {
        Qt.callLater(page.focusWhereSeen);
    }

    // The panels over the terminal, the topmost first: the page's own cards and the places'.
    function overlays() {
        const found = [sessionEndCardPart.item, failureCardPart.item, updateCardPart.item].filter(card => card);
        for (let i = 0; i < places.count; ++i) {
            const place = places.itemAt(i);
            if (place && place.item)
                found.push(place.item);
        }
        const layer = overlay => overlay.parent === terminalArea ? overlay.z : overlay.parent.z;
        return found.sort((a, b) => layer(b) - layer(a));
    }

    function focusWhereSeen() {
        for (const overlay of page.overlays()) {
            if (overlay.visible) {
                overlay.takeKeyboard();
                return;
            }
        }
        page.focusTerminal();
    }

    function focusTerminal() {
        if (page.terminal)
            page.terminal.forceActiveFocus();
    }

    // Shown in the status bar and over the terminal of the selected session, as a key and its
    // arguments, so that a language switch says it again.
    function showNotice(key, args) {
        if (page.session)
            page.session.showNotice(key, args === undefined ? [] : args);
    }

    function openLink(address) {
        if (!page.launcher.open(address))
            page.showNotice("LinkOpenFailed", [address]);
    }

    function closeSplashAndFocus() {
        if (page.viewModel)
            page.viewModel.closeSplashCommand.execute();
        page.focusWhereSeenSoon();
    }

    function copyTerminal() {
        if (page.terminal)
            page.terminal.copy();
        page.focusWhereSeenSoon();
    }

    function pasteTerminal() {
        if (page.terminal)
            page.terminal.paste();
        page.focusWhereSeenSoon();
    }

    function selectAllTerminal() {
        if (page.terminal)
            page.terminal.selectAll();
        page.focusWhereSeenSoon();
    }

    function clearTerminalSelection() {
        if (page.terminal)
            page.terminal.clearSelection();
        page.focusWhereSeenSoon();
    }

    function resetTerminalZoom() {
        if (page.terminal)
            page.terminal.resetZoom();
        page.focusWhereSeenSoon();
    }

    // Modal over the page's window, not awaited.
    function openAboutWindow() {
        if (!page.hasDesktopWindows) {
            page.showNotice("NeedsDesktopWindow");
            return;
        }
        DesktopWindows.openAbout(page.Window.window, undefined, page.viewModel ? page.viewModel.productLinkAddress : "");
    }

    // The separate window of a registered panel (the protocol trace: a new one each time).
    function openPanelWindow(panel) {
        if (!page.viewModel || !page.session)
            return;
        if (!page.hasDesktopWindows) {
            page.showNotice("NeedsDesktopWindow");
            return;
        }
        DesktopWindows.openPanelWindow(page.Window.window, page.viewModel.panels, panel);
    }

    Component.onCompleted: {
        if (!page.buildInParts)
            page.makeRest();
        page.focusWhereSeenSoon();
    }

    Connections {
        target: page.viewModel

        function onIsAnyPanelOpenChanged() {
            page.focusWhereSeenSoon();
        }
        function onSelectedSessionChanged() {
            page.focusWhereSeenSoon();
        }
    }
    // A tab closed without changing the selection.
    Connections {
        target: page.viewModel ? page.viewModel.sessions : null

        function onRowsRemoved() {
            page.focusWhereSeenSoon();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.res.ThemePageBrush
    }

    // The bars above the terminal and below it, top to bottom; a hidden one takes no room.
    // Columns and anchors rather than a layout: the first part then needs no layout types.
    Column {
        id: upperBars

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right

        MainMenuBar {
            id: menuBar

            objectName: "mainMenuBar"
            width: parent.width
            viewModel: page.viewModel
            entriesDeferred: page.buildInParts
            onCopyRequested: page.copyTerminal()
            onPasteRequested: page.pasteTerminal()
            onSelectAllRequested: page.selectAllTerminal()
            onClearSelectionRequested: page.clearTerminalSelection()
            onResetTerminalZoomRequested: page.resetTerminalZoom()
            onPanelWindowRequested: panel => page.openPanelWindow(panel)
            onAboutRequested: page.openAboutWindow()
            onLinkRequested: address => page.openLink(address)
            onMenuClosed: page.focusWhereSeenSoon()
        }
        PagePart {
            width: parent.width
            visible: page.viewModel ? page.viewModel.isSessionTabStripVisible : false
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.sessionTabStrip : null
        }
        PagePart {
            width: parent.width
            visible: page.viewModel ? page.viewModel.isUpperKeyBarVisible : false
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.upperKeyBar : null
        }
    }

    // The terminal and the panels over it.
    Item {
        id: terminalArea

        objectName: "terminalArea"
        anchors.top: upperBars.bottom
        anchors.bottom: lowerBars.top
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true

        // Made only with a session to show, so the control never has to take an empty
        // emulator from a missing one; in parts, once the first part is drawn (its first
        // picture is a whole window of pixels, and the splash covers it then).
        Loader {
            id: terminalLoader

            anchors.fill: parent
            active: page.session !== null && (page.restRequested || !page.buildInParts)
            onLoaded: page.focusWhereSeenSoon()

            sourceComponent: TerminalControl {
                objectName: "terminal"
                session: page.session
                paletteName: page.viewModel.paletteName
                guideMode: page.viewModel.guideMode
                zoom: page.viewModel.zoom
                minimumFontSize: page.viewModel.minimumFontSize
            }
        }

        // The panels over the terminal, one place each for every view and card the
        // features registered, in their layers (a higher one covers a lower one): the page
        // names none of them. Each view gets its view model, which follows the selected tab.
        // A view is made the first time it shows and kept from then on, so starting makes
        // none of the panels; a card decides itself when it shows and is made at once.
        Repeater {
            id: places

            model: page.viewModel && page.restMade ? page.viewModel.panels.places : []

            delegate: Loader {
                id: place

                required property PanelPlace modelData

                function loadOnFirstShow() {
                    if (place.source.toString() !== "" || !place.modelData.isShown)
                        return;
                    place.setSource(place.modelData.source, { viewModel: place.modelData.viewModel,
                                                              objectName: place.modelData.name });
                }

                anchors.fill: parent
                z: modelData.layer
                visible: modelData.isShown
                Component.onCompleted: place.loadOnFirstShow()
                // A view made while another panel shows: the keyboard may move to it.
                onLoaded: page.focusWhereSeenSoon()

                Connections {
                    target: place.modelData

                    function onIsShownChanged() {
                        place.loadOnFirstShow();
                    }
                }

                Binding {
                    target: place.item
                    property: "viewModel"
                    value: place.modelData.viewModel
                    when: place.item !== null
                }
                Connections {
                    target: place.item
                    ignoreUnknownSignals: true

                    function onCloseRequested() {
                        place.modelData.close();
                    }
                    function onLinkRequested(address) {
                        page.openLink(address);
                    }
                    function onVisibleChanged() {
                        page.focusWhereSeenSoon();
                    }
                }
            }
        }
        // The cards take their layer from their part (see overlays()).
        PagePart {
            id: updateCardPart

            z: 15
            anchors.fill: parent
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.updateCard : null
        }
        PagePart {
            id: failureCardPart

            z: 1000
            anchors.fill: parent
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.failureCard : null
        }
        PagePart {
            id: sessionEndCardPart

            z: 1010
            anchors.fill: parent
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.sessionEndCard : null
        }
        // A settings or profile file that could not be read at start: the user learns
        // that the defaults are in use and where the old file was kept.
        PagePart {
            z: 1020
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            visible: page.viewModel ? page.viewModel.hasStartupNotice : false
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.startupNotice : null
        }
    }

    Column {
        id: lowerBars

        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right

        PagePart {
            width: parent.width
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.pageFooter : null
        }
        PagePart {
            width: parent.width
            visible: page.viewModel ? page.viewModel.isLowerKeyBarVisible : false
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.functionKeyBar : null
        }
        PagePart {
            width: parent.width
            visible: page.viewModel ? page.viewModel.isLowerKeyBarVisible : false
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.lowerKeyBar : null
        }
        PagePart {
            width: parent.width
            made: page.restMade
            between: page.buildInParts

            sourceComponent: page.rest ? page.rest.statusBar : null
        }
    }

    Splash {
        objectName: "splash"
        anchors.fill: parent
        visible: page.viewModel ? page.viewModel.isSplashVisible : false
        caption: page.viewModel ? Tr.message(page.viewModel.productText) : ""
        onDismissed: page.closeSplashAndFocus()
    }
}
