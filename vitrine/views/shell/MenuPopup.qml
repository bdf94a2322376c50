import QtQuick
import QtQuick.Templates as T
import Bridge

// A menu of the main view's menu bar, or a submenu of one, in the colour theme. Its actions
// name their icon by key in icon.name; an action with icon.color set shows a swatch of that
// colour instead. An item that is not visible takes no room (MenuRow, MenuLine); the menu is
// as wide as its widest entry.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 0
    padding: 4
    overlap: 1
    // Modal without a dim: a press outside an open menu closes it and goes no further, so a
    // click meant for the menu never lands on the key bar under it.
    modal: true
    dim: false

    delegate: MenuRow {}

    // The rows show what they hold from the menu's first opening on (MenuRow).
    function markRowsMade() {
        for (let i = 0; i < control.count; ++i) {
            const row = control.itemAt(i);
            if (row && row.contentMade === false)
                row.contentMade = true;
        }
    }

    // Entries made on the menu's first opening, or by makeEntries(), rather than with it: a
    // component of MenuEntries. While entriesDeferred is false they are made with the menu.
    property Component deferredEntries: null
    property bool entriesDeferred: false
    readonly property bool entriesMade: control.madeEntries !== null
    property QtObject madeEntries: null

    function makeEntries() {
        if (control.madeEntries !== null || control.deferredEntries === null)
            return;
        const made = control.deferredEntries.createObject(control);
        if (made === null) {
            console.warn("The entries of the menu cannot be made:", control.deferredEntries.errorString());
            return;
        }
        const entries = made.entries;
        for (let i = 0; i < entries.length; ++i) {
            const entry = entries[i];
            if (typeof entry.dismiss === "function")
                control.addMenu(entry);
            else if (typeof entry.trigger === "function")
                control.addAction(entry);
            else
                control.addItem(entry);
        }
        control.madeEntries = made;
    }

    Component.onCompleted: {
        if (!control.entriesDeferred)
            control.makeEntries();
    }
    onAboutToShow: {
        control.makeEntries();
        control.markRowsMade();
    }

    contentItem: ListView {
        // As wide as its widest entry in the current language, so that no entry is cut.
        implicitWidth: {
            let widest = 0;
            for (let i = 0; i < control.count; ++i) {
                const item = control.itemAt(i);
                if (item && item.visible)
                    widest = Math.max(widest, item.implicitWidth);
            }
            return widest;
        }
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Rectangle {
        implicitWidth: 230
        radius: 6
        color: Theme.res.ThemeRaisedBrush
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush
    }
}
