import QtQml
import QtQuick
import QtQuick.Templates as T
import Bridge

// The menu bar of the main view: Session, Edit, View, Tools and Help. Session and Tools list
// the entries of the panel registry (PanelMenu); what the root view model does is called on
// it directly; what needs the page (the terminal control, separate windows, links) leaves as a
// request for the main view to carry out:
//
//   MainMenuBar {
//       viewModel: root
//       onCopyRequested: view.copyTerminal()
//       onLinkRequested: address => view.openLink(address)
//   }
T.MenuBar {
    id: bar

    property MainViewModel viewModel: null
    // The Edit, View, Help and Tools menus' entries wait for makeRest(), or for their menu's
    // first opening: the page's first part answers without them (the shortcuts of their
    // entries are taken by the bar meanwhile).
    property bool entriesDeferred: false
    readonly property TerminalSessionViewModel session: viewModel ? viewModel.currentTerminal : null
    readonly property bool connected: session ? session.isConnected : false
    readonly property bool hasCommandLine: session ? session.hasCommandLine : false
    readonly property bool hasProductLinks: viewModel ? viewModel.hasProductLinks : false

    signal copyRequested()
    signal pasteRequested()
    signal selectAllRequested()
    signal clearSelectionRequested()
    signal resetTerminalZoomRequested()
    signal panelWindowRequested(string panel)
    signal aboutRequested()
    signal linkRequested(string address)
    // A menu closed, whichever way; the page places the keyboard again.
    signal menuClosed()

    function makeRest() {
        toolsMenu.makeRows();
        editMenu.makeEntries();
        viewMenu.makeEntries();
        helpMenu.makeEntries();
    }

    function run(command, parameter) {
        if (command)
            command.execute(parameter);
    }

    // A menu entry of the registry: its command, its panel's window, or the page's request.
    function choose(entry) {
        if (entry.windowPanel !== "")
            bar.panelWindowRequested(entry.windowPanel);
        else if (entry.request === "resetTerminalZoom")
            bar.resetTerminalZoomRequested();
        else
            bar.run(entry.command);
    }

    function paletteName(index) {
        return viewModel ? viewModel.paletteNames[index] ?? "" : "";
    }

    function openHelpLink(index) {
        if (viewModel)
            linkRequested(viewModel.helpLinkAddresses[index]);
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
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

    // Alt and the first letter of a menu's title opens that menu, in either language (the
    // titles' first letters differ in both).
    Instantiator {
        model: bar.menus

        delegate: Shortcut {
            id: access

            required property var modelData
            required property int index

            sequence: "Alt+" + modelData.title.charAt(0)
            onActivated: {
                const item = bar.itemAt(access.index);
                if (item)
                    item.triggered();
            }

            property Connections closing: Connections {
                target: access.modelData

                function onClosed() {
                    bar.menuClosed();
                }
            }
        }
    }

    // The shortcuts of the Edit and View menus' entries until those are made; then their
    // actions take them (two grabs of one sequence would leave it ambiguous, and dead).
    Shortcut {
        sequence: "Ctrl+C"
        enabled: !editMenu.entriesMade
        onActivated: bar.copyRequested()
    }
    Shortcut {
        sequence: "Ctrl+V"
        enabled: !editMenu.entriesMade
        onActivated: bar.pasteRequested()
    }
    Shortcut {
        sequence: "Ctrl+A"
        enabled: !editMenu.entriesMade
        onActivated: bar.selectAllRequested()
    }
    Shortcut {
        sequence: "Ctrl++"
        enabled: !viewMenu.entriesMade
        onActivated: bar.run(bar.viewModel.zoomInCommand)
    }
    Shortcut {
        sequence: "Ctrl+-"
        enabled: !viewMenu.entriesMade
        onActivated: bar.run(bar.viewModel.zoomOutCommand)
    }

    T.ActionGroup {
        id: themeGroup
    }
    T.ActionGroup {
        id: paletteGroup
    }
    T.ActionGroup {
        id: guideGroup
    }
    T.ActionGroup {
        id: languageGroup
    }

    // Session and Tools hold the panels' entries, as their features registered them, among
    // the shell's own.
    PanelMenu {
        objectName: "menuSession"
        title: Tr.t("MenuSession")
        entries: bar.viewModel ? bar.viewModel.panels.sessionMenu : []
        connected: bar.connected
        hasCommandLine: bar.hasCommandLine
        onEntryChosen: entry => bar.choose(entry)
    }

    MenuPopup {
        id: editMenu

        objectName: "menuEdit"
        title: Tr.t("MenuEdit")
        entriesDeferred: bar.entriesDeferred

        deferredEntries: Component {
            MenuEntries {
                T.Action {
                    objectName: "menuCopy"
                    text: Tr.t("MenuCopy")
                    icon.name: "IconCopy"
                    shortcut: "Ctrl+C"
                    onTriggered: bar.copyRequested()
                }
                T.Action {
                    objectName: "menuPaste"
                    text: Tr.t("MenuPaste")
                    icon.name: "IconPaste"
                    shortcut: "Ctrl+V"
                    onTriggered: bar.pasteRequested()
                }
                T.Action {
                    objectName: "menuSelectAll"
                    text: Tr.t("MenuSelectAll")
                    icon.name: "IconSelectAll"
                    shortcut: "Ctrl+A"
                    onTriggered: bar.selectAllRequested()
                }
                MenuLine {}
                T.Action {
                    objectName: "menuClearSelection"
                    text: Tr.t("MenuClearSelection")
                    icon.name: "IconClearSelection"
                    onTriggered: bar.clearSelectionRequested()
                }
            }
        }
    }

    MenuPopup {
        id: viewMenu

        objectName: "menuView"
        title: Tr.t("MenuView")
        entriesDeferred: bar.entriesDeferred

        deferredEntries: Component {
            MenuEntries {
                // The check marks follow the view model; a toggle always changes its flag.
                T.Action {
                    objectName: "menuUpperKeyBar"
                    text: Tr.t("MenuUpperKeyBar")
                    checkable: true
                    checked: bar.viewModel ? bar.viewModel.isUpperKeyBarVisible : false
                    onTriggered: bar.run(bar.viewModel.toggleUpperKeyBarCommand)
                }
                T.Action {
                    objectName: "menuLowerKeyBars"
                    text: Tr.t("MenuLowerKeyBars")
                    checkable: true
                    checked: bar.viewModel ? bar.viewModel.isLowerKeyBarVisible : false
                    onTriggered: bar.run(bar.viewModel.toggleLowerKeyBarsCommand)
                }
                T.Action {
                    objectName: "menuAlarm"
                    text: Tr.t("MenuAlarm")
                    checkable: true
                    checked: bar.session ? bar.session.isAlarmEnabled : false
                    onTriggered: bar.run(bar.viewModel.toggleAlarmCommand)
                }
                T.Action {
                    objectName: "menuMinimumFont"
                    text: Tr.t("MenuMinimumFont")
                    checkable: true
                    checked: bar.viewModel ? bar.viewModel.hasMinimumFontSize : false
                    onTriggered: bar.run(bar.viewModel.toggleMinimumFontSizeCommand)
                }
                MenuLine {}
                T.Action {
                    objectName: "menuZoomIn"
                    text: Tr.t("MenuZoomIn")
                    icon.name: "IconZoomIn"
                    shortcut: "Ctrl++"
                    onTriggered: bar.run(bar.viewModel.zoomInCommand)
                }
                T.Action {
                    objectName: "menuZoomOut"
                    text: Tr.t("MenuZoomOut")
                    icon.name: "IconZoomOut"
                    shortcut: "Ctrl+-"
                    onTriggered: bar.run(bar.viewModel.zoomOutCommand)
                }
                T.Action {
                    objectName: "menuResetZoom"
                    text: Tr.t("MenuResetZoom")
                    icon.name: "IconZoomReset"
                    onTriggered: bar.run(bar.viewModel.resetZoomCommand)
                }
                MenuLine {}
                MenuPopup {
                    objectName: "menuTheme"
                    title: Tr.t("MenuTheme")

                    T.Action {
                        objectName: "menuTheme0"
                        text: Tr.t("ThemeMidnight")
                        T.ActionGroup.group: themeGroup
                        checkable: true
                        checked: bar.viewModel ? bar.viewModel.isTheme0 : false
                        onTriggered: bar.run(bar.viewModel.selectThemeCommand, 0)
                    }
                    T.Action {
                        objectName: "menuTheme1"
                        text: Tr.t("ThemeGraphite")
                        T.ActionGroup.group: themeGroup
                        checkable: true
                        checked: bar.viewModel ? bar.viewModel.isTheme1 : false
                        onTriggered: bar.run(bar.viewModel.selectThemeCommand, 1)
                    }
                    T.Action {
                        objectName: "menuTheme2"
                        text: Tr.t("ThemeDaylight")
                        T.ActionGroup.group: themeGroup
                        checkable: true
                        checked: bar.viewModel ? bar.viewModel.isTheme2 : false
                        onTriggered: bar.run(bar.viewModel.selectThemeCommand, 2)
                    }
                }
                // The built-in palettes in their order, each with a swatch of its screen colour.
                MenuPopup {
                    objectName: "menuPalette"
                    title: Tr.t("MenuPalette")

                    T.Action {
                        objectName: "menuPalette0"
                        text: bar.paletteName(0)
                        icon.color: "#33FF66"
                        T.ActionGroup.group: paletteGroup
                        checkable: true
                        checked: bar.viewModel ? bar.viewModel.paletteName === text : false
                        onTriggered: bar.run(bar.viewModel.selectPaletteCommand, text)
                    }
                    T.Action {
                        objectName: "menuPalette1"
                        text: bar.paletteName(1)
                        icon.color: "#FFB000"
                        T.ActionGroup.group: paletteGroup
                        checkable: true
                        checked: bar.viewModel ? bar.viewModel.paletteName === text : false
                        onTriggered: bar.run(bar.viewModel.selectPaletteCommand, text)
                    }
                    T.Action {
                        objectName: "menuPalette2"
                        text: bar.paletteName(2)
                        icon.color: "#E8E8E8"
                        T.ActionGroup.group: paletteGroup
                        checkable: true
                        checked: bar.viewModel ? bar.viewModel.paletteName === text : false
                        onTriggered: bar.run(bar.viewModel.selectPaletteCommand, text)
                    }
                    T.Action {
                        objectName: "menuPalette3"
                        text: bar.paletteName(3)
                        icon.color: "#F2EFE4"
                        T.ActionGroup.group: paletteGroup
                        checkable: true
                        checked: bar.viewModel ? bar.viewModel.paletteName === text : false
                        onTriggered: bar.run(bar.viewModel.selectPaletteCommand, text)
                    }
                }
                MenuLine {}
                T.Action {
                    objectName: "menuGuideNone"
                    text: Tr.t("MenuGuideNone")
                    icon.name: "IconGuideOff"
                    T.ActionGroup.group: guideGroup
                    checkable: true
                    checked: bar.viewModel ? bar.viewModel.isGuideModeOff : false
                    onTriggered: bar.run(bar.viewModel.setGuideModeCommand, 0)
                }
                T.Action {
                    objectName: "menuGuideRuler"
                    text: Tr.t("MenuGuideRuler")
                    icon.name: "IconGuideRuler"
                    T.ActionGroup.group: guideGroup
                    checkable: true
                    checked: bar.viewModel ? bar.viewModel.isGuideModeRuler : false
                    onTriggered: bar.run(bar.viewModel.setGuideModeCommand, 1)
                }
            }
        }
    }

    PanelMenu {
        id: toolsMenu

        objectName: "menuTools"
        title: Tr.t("MenuTools")
        rowsDeferred: bar.entriesDeferred
        entries: bar.viewModel ? bar.viewModel.panels.toolsMenu : []
        connected: bar.connected
        hasCommandLine: bar.hasCommandLine
        onEntryChosen: entry => bar.choose(entry)
    }

    MenuPopup {
        id: helpMenu

        objectName: "menuHelp"
        title: Tr.t("MenuHelp")
        entriesDeferred: bar.entriesDeferred

        deferredEntries: Component {
            MenuEntries {
                MenuPopup {
                    objectName: "menuLanguage"
                    title: Tr.t("MenuLanguage")

                    T.Action {
                        objectName: "menuLanguage0"
                        text: Tr.t("LanguageEnglish")
                        icon.name: "IconFlagEnglish"
                        T.ActionGroup.group: languageGroup
                        checkable: true
                        checked: bar.viewModel ? bar.viewModel.isLanguage0 : false
                        onTriggered: bar.run(bar.viewModel.selectLanguageCommand, 0)
                    }
                    T.Action {
                        objectName: "menuLanguage1"
                        text: Tr.t("LanguageSpanish")
                        icon.name: "IconFlagSpanish"
                        T.ActionGroup.group: languageGroup
                        checkable: true
                        checked: bar.viewModel ? bar.viewModel.isLanguage1 : false
                        onTriggered: bar.run(bar.viewModel.selectLanguageCommand, 1)
                    }
                }
                MenuLine {}
                // The product's own pages show only once the settings name its web address.
                MenuRow {
                    visible: bar.hasProductLinks
                    action: T.Action {
                        objectName: "menuHelpLink0"
                        text: Tr.t("MenuHelpGuide")
                        icon.name: "IconDocumentation"
                        onTriggered: bar.openHelpLink(0)
                    }
                }
                T.Action {
                    objectName: "menuHelpLink1"
                    text: Tr.t("MenuHelpKnowledge")
                    icon.name: "IconWebsite"
                    onTriggered: bar.openHelpLink(1)
                }
                MenuRow {
                    visible: bar.hasProductLinks
                    action: T.Action {
                        objectName: "menuHelpLink2"
                        text: Tr.t("MenuHelpReleaseNotes")
                        icon.name: "IconVersion"
                        onTriggered: bar.openHelpLink(2)
                    }
                }
                MenuLine {
                    visible: bar.hasProductLinks
                }
                MenuRow {
                    visible: bar.hasProductLinks
                    action: T.Action {
                        objectName: "menuHelpLink3"
                        text: Tr.t("MenuHelpReportProblem")
                        icon.name: "IconReportIssue"
                        onTriggered: bar.openHelpLink(3)
                    }
                }
                MenuLine {}
                T.Action {
                    objectName: "menuCheckUpdates"
                    text: Tr.t("MenuCheckUpdates")
                    icon.name: "IconUpdateCheck"
                    enabled: bar.viewModel && bar.viewModel.updateCheck ? bar.viewModel.updateCheck.checkCommand.canExecute : false
                    onTriggered: bar.run(bar.viewModel.updateCheck.checkCommand)
                }
                MenuLine {}
                T.Action {
                    objectName: "menuAbout"
                    text: Tr.t("MenuAbout")
                    icon.name: "IconAbout"
                    onTriggered: bar.aboutRequested()
                }
            }
        }
    }
}
