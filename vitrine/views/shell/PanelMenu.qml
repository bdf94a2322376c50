import QtQuick
import QtQuick.Templates as T
import Bridge

// A menu of the menu bar made of the panel registry's entries (PanelMenuItem), in their order,
// with a line before each new group. An entry is enabled always, while the selected session
// is connected, or while its screen has a command line; choosing it asks for it:
//
//   PanelMenu { title: Tr.t("MenuTools"); entries: root.panels.toolsMenu; connected: session.isConnected
//               onEntryChosen: entry => bar.run(entry) }
MenuPopup {
    id: menu

    property list<PanelMenuItem> entries
    property bool connected: false
    property bool hasCommandLine: false
    // Whether the rows wait until the menu first opens or makeRows() is called, whichever
    // comes first (for a menu whose entries have no shortcuts).
    property bool rowsDeferred: false
    property bool rowsWanted: !rowsDeferred

    signal entryChosen(PanelMenuItem entry)

    // The entries the items were made from, and the lines made among them (held here, so that
    // the garbage collector keeps them while the closed menu's view does not hold them yet).
    property var madeFrom: []
    property var madeLines: []

    function isMadeFromEntries() {
        if (menu.madeFrom.length !== menu.entries.length)
            return false;
        for (let i = 0; i < menu.entries.length; ++i) {
            if (menu.madeFrom[i] !== menu.entries[i])
                return false;
        }
        return true;
    }

    function makeRows() {
        menu.rowsWanted = true;
        menu.rebuild();
    }

    // The items follow the entries; what the menu held before is dropped. The same entries
    // again (the first binding gives them while the menu is made) make nothing again.
    function rebuild() {
        if (!menu.rowsWanted || menu.isMadeFromEntries())
            return;
        while (menu.count > 0) {
            const item = menu.itemAt(0);
            const action = item.action ?? null;
            menu.removeItem(item);
            if (action)
                action.destroy();
        }
        const made = [];
        const lines = [];
        for (let i = 0; i < menu.entries.length; ++i) {
            const entry = menu.entries[i];
            made.push(entry);
            if (entry.startsGroup) {
                const line = lineComponent.createObject(null);
                lines.push(line);
                menu.addItem(line);
            }
            menu.addAction(actionComponent.createObject(menu, { entry: entry }));
        }
        menu.madeFrom = made;
        menu.madeLines = lines;
    }

    // A list is filled entry by entry: the menu is made again once it is whole.
    onEntriesChanged: Qt.callLater(menu.rebuild)
    Component.onCompleted: menu.rebuild()
    onAboutToShow: {
        menu.makeRows();
        menu.markRowsMade();
    }

    Component {
        id: actionComponent

        T.Action {
            required property PanelMenuItem entry

            objectName: entry.name
            text: Tr.t(entry.textKey)
            icon.name: entry.iconKey
            shortcut: entry.shortcut
            enabled: entry.enabling === 0 || (entry.enabling === 1 ? menu.connected : menu.hasCommandLine)
            onTriggered: menu.entryChosen(entry)
        }
    }
    Component {
        id: lineComponent

        MenuLine {}
    }
}
