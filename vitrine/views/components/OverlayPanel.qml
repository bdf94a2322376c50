import QtQuick
import QtQuick.Templates as T
import Bridge

// A tool panel laid over the terminal: a translucent backdrop that takes every click, and a
// bordered card with a title, a close button and scrollable content. Without a title and
// close button the card has no header row.
//
// The keyboard works alike in every panel: Escape closes it (a closable one), Enter runs the
// first of its defaultActions that is shown and enabled (a box of several lines keeps Enter
// for its new line and passes Ctrl+Enter on), and the item that takes the focus scrolls into
// view. A panel that opens again starts at the top. Lists and grids take the height the
// window gives (roomBelow).
Rectangle {
    id: overlay

    property string title: ""
    property string closeToolTip: ""
    property bool closable: true
    // Escape closes the panel, also one without a close button (its menu entry opens it again).
    property bool escapeCloses: true
    property real panelWidth: 640
    // What gets the keyboard when the panel is the one the user sees (takeKeyboard); the panel
    // itself without one, so that its keys (Escape) still reach it.
    property Item focusItem: null
    // The buttons Enter presses, the first one shown and enabled (the form's main action
    // before the one that prepares it).
    property list<Item> defaultActions
    default property alias content: body.data
    signal closeRequested()

    // The default action, or null when none is shown and enabled.
    function defaultAction() {
        for (let i = 0; i < overlay.defaultActions.length; ++i) {
            const action = overlay.defaultActions[i];
            if (action && action.visible && action.enabled)
                return action;
        }
        return null;
    }

    // Presses the default action; false when there is none to press.
    function runDefaultAction() {
        const action = overlay.defaultAction();
        if (!action)
            return false;
        action.clicked();
        return true;
    }

    function contains(item) {
        for (let up = item; up; up = up.parent) {
            if (up === body)
                return true;
        }
        return false;
    }

    // Scrolls the content so that the item, one of the content's, is in view (its top first
    // when it is taller than the view).
    function reveal(item) {
        const top = item.mapToItem(body, 0, 0).y;
        if (top < scroller.contentY || item.height > scroller.height)
            scroller.contentY = Math.max(0, Math.min(top, scroller.contentHeight - scroller.height));
        else if (top + item.height > scroller.contentY + scroller.height)
            scroller.contentY = top + item.height - scroller.height;
    }

    // The height for a list or grid at `top` of the content (its y): down to the foot of
    // the view, at least most of a tall view (scrolled to, it fills the view), and never
    // less than `least`. A tall window gives it the room.
    function roomBelow(top, least) {
        return Math.max(least, scroller.height - top - 4, scroller.height * 0.6);
    }

    // The focus item, else the first control of the content, else the panel itself.
    function takeKeyboard() {
        if (overlay.focusItem && overlay.focusItem.visible && overlay.focusItem.enabled) {
            overlay.focusItem.forceActiveFocus();
            return;
        }
        const first = body.nextItemInFocusChain(true);
        if (first && overlay.contains(first))
            first.forceActiveFocus(Qt.TabFocusReason);
        else
            overlay.forceActiveFocus();
    }

    color: Theme.res.ThemeOverlayBrush

    Keys.onEscapePressed: event => {
        event.accepted = overlay.escapeCloses;
        if (overlay.escapeCloses)
            overlay.closeRequested();
    }
    Keys.onReturnPressed: event => event.accepted = overlay.runDefaultAction()
    Keys.onEnterPressed: event => event.accepted = overlay.runDefaultAction()

    // Tab may move the focus below the fold; the view follows it.
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: {
        if (overlay.visible && overlay.focusedItem && overlay.contains(overlay.focusedItem))
            overlay.reveal(overlay.focusedItem);
    }
    onVisibleChanged: {
        if (overlay.visible)
            scroller.contentY = 0;
    }

    // The backdrop takes the pointer too: nothing it covers (a panel below) is hovered or shows
    // its tool tip through it.
    MouseArea {
        objectName: "overlayBackdrop"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: card
        // Hung from the top, not centred: a line that comes or goes below a button moves
        // nothing above it.
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        width: Math.min(overlay.panelWidth, overlay.width - 32)
        height: Math.min(header.height + body.implicitHeight + 40, overlay.height - 32)
        radius: 12
        color: Theme.res.ThemeSurfaceBrush
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush

        Item {
            id: header
            x: 16
            y: 12
            width: card.width - 32
            height: visible ? 32 : 0
            visible: overlay.title !== "" || overlay.closable

            Heading {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (closeButton.visible ? closeButton.width + 8 : 0)
                level: 2
                text: overlay.title
            }
            IconButton {
                id: closeButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: overlay.closable
                iconKey: "IconClose"
                iconSize: 14
                toolTip: overlay.closeToolTip
                onClicked: overlay.closeRequested()
            }
        }

        Flickable {
            id: scroller
            objectName: "overlayScroller"
            x: 16
            anchors.top: header.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            width: card.width - 32
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            T.ScrollBar.vertical: ThinScrollBar {}

            Column {
                id: body
                width: scroller.width - 10
                spacing: 10
            }
        }
    }
}
