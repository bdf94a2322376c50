import QtQuick
import QtQuick.Layouts
import Bridge

// One table card of the workspace diagram. Dragging the header moves the node (one undo step
// per drag, snapped to the grid, kept inside the surface); dragging from a field row draws a
// relation to the row it is dropped on; the card and its rows have context menus. Positions go
// to the view model in the unscaled coordinates of `surface`, the node layer of the diagram.
Rectangle {
    id: card

    // A loupe::TableNode of the workspace's diagram.
    required property QtObject node
    required property DataModelWorkspaceViewModel workspace
    required property Item surface
    // The menus every card shares (TableNodeMenus); a card makes none of its own.
    property Item menus: null

    // The node width of the diagram; a move keeps the whole card on the surface.
    readonly property real nodeWidth: 210
    readonly property real headerHeight: 34
    readonly property real rowHeight: 26

    property bool isDragging: false
    property bool hasMoved: false
    property point grabOffset: Qt.point(0, 0)
    property bool isLinking: false

    readonly property bool ready: node !== null && workspace !== null && surface !== null
    // The rows shown; their list is read only where a press needs a row's name.
    readonly property int rowCount: node ? node.visibleRowCount : 0

    width: nodeWidth
    height: node ? node.height : headerHeight
    radius: 8
    color: Theme.res.ThemeRaisedBrush
    border.width: node && node.isHighlighted ? 2 : 1
    border.color: node && node.isHighlighted ? Theme.res.BrandAccentBrush : Theme.res.ThemeBorderBrush

    function surfacePoint(area, mouse) {
        return area.mapToItem(card.surface, mouse.x, mouse.y);
    }

    // --- moving the node

    function beginMove(area, mouse) {
        if (!ready || mouse.button !== Qt.LeftButton)
            return;
        workspace.diagram.selectTable(node);
        const p = surfacePoint(area, mouse);
        grabOffset = Qt.point(p.x - node.x, p.y - node.y);
        isDragging = true;
        hasMoved = false;
    }

    function continueMove(area, mouse) {
        if (!ready || !isDragging)
            return;
        const p = surfacePoint(area, mouse);
        if (!hasMoved) {
            hasMoved = true;
            workspace.document.recordUndoSnapshot();
        }
        const x = Math.min(p.x - grabOffset.x, Math.max(surface.width - nodeWidth, 0));
        const y = Math.min(p.y - grabOffset.y, Math.max(surface.height - node.height, 0));
        workspace.diagram.moveTableTo(node, x, y);
    }

    // A release or a lost grab: the move so far stays, as its one undo step.
    function endMove() {
        isDragging = false;
    }

    // --- dragging a relation from a row

    // The position of the row among the rows shown, -1 when it is not shown (any more).
    function rowIndexOf(index, fieldName) {
        const shown = node ? node.visibleRows : [];
        return index >= 0 && index < shown.length && shown[index].name === fieldName ? index : -1;
    }

    function beginLink(area, mouse, index, fieldName) {
        if (!ready || mouse.button !== Qt.LeftButton)
            return false;
        const row = rowIndexOf(index, fieldName);
        if (row < 0)
            return false;
        isLinking = true;
        workspace.diagram.startLinkDrag(node, row);
        return true;
    }

    function continueLink(area, mouse) {
        if (!ready || !isLinking)
            return;
        const p = surfacePoint(area, mouse);
        workspace.diagram.updateLinkDrag(p.x, p.y);
    }

    function endLink(area, mouse) {
        if (!ready || !isLinking)
            return;
        isLinking = false;
        const p = surfacePoint(area, mouse);
        workspace.diagram.completeLinkDragAt(p.x, p.y);
    }

    // A lost grab relates nothing.
    function cancelLink() {
        if (!isLinking)
            return;
        isLinking = false;
        if (workspace)
            workspace.diagram.cancelLinkDrag();
    }

    function addEntryList(kind, fieldName) {
        if (ready)
            workspace.entryEditor.addEntryGroupList(kind, fieldName === undefined ? "" : fieldName);
    }

    function openNodeMenu(area, mouse) {
        if (!ready)
            return;
        workspace.diagram.selectTable(node);
        if (menus)
            menus.openNodeMenu(node, area, mouse.x, mouse.y);
    }

    // Under the header and the rows: the node's menu on a right press anywhere else.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: mouse => card.openNodeMenu(this, mouse)
    }

    Item {
        id: header

        objectName: "nodeHeader"
        x: 1
        y: 1
        width: parent.width - 2
        height: card.headerHeight - 1

        // The tint, swatch, name and the toggle's eye are one drawn picture: a card is made
        // for every table in view whenever a model opens.
        TableNodeHeaderControl {
            objectName: "nodeHeaderPicture"
            anchors.fill: parent
            node: card.node
            zoom: card.workspace ? card.workspace.layout.zoomLevel : 1
            textRight: (badge.active ? badge.x : toggle.x) - 6
            toggleShade: toggleArea.pressed ? Theme.res.ThemeBorderBrush
                       : toggleArea.containsMouse ? Theme.res.ThemeSubtleBrush : "transparent"
        }

        MouseArea {
            id: headerArea

            objectName: "nodeHeaderArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            preventStealing: true
            cursorShape: card.isDragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            onPressed: mouse => {
                if (mouse.button === Qt.RightButton)
                    card.openNodeMenu(this, mouse);
                else
                    card.beginMove(this, mouse);
            }
            onPositionChanged: mouse => card.continueMove(this, mouse)
            onReleased: card.endMove()
            onCanceled: card.endMove()
        }

        // Its badge and tool tip made only when wanted.
        Loader {
            id: badge

            anchors.right: toggle.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            active: card.node ? card.node.isPrimary : false
            sourceComponent: Pill {
                objectName: "nodePrimaryBadge"
                text: Tr.t("Workspace.Diagram.PrimaryBadge")
                tone: "teal"
            }
        }
        // Over the eye the picture draws, and its shade under a pointer or a press.
        Item {
            id: toggle

            objectName: "nodeSelectedFieldsToggle"
            x: parent.width - 4 - width
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22

            MouseArea {
                id: toggleArea

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: if (card.ready) card.workspace.diagram.toggleShowSelectedFields(card.node)
            }
            Loader {
                active: toggleArea.containsMouse
                sourceComponent: ToolTipBubble {
                    parent: toggle
                    text: Tr.t("Workspace.Node.SelectedFieldsToolTip")
                    shown: true
                }
            }
        }
    }

    // The rows are drawn by one control and handled by one area: an item tree per row made
    // a card, and so opening a model, several times dearer.
    TableNodeRowsControl {
        id: rowPicture

        objectName: "nodeRows"
        y: card.headerHeight
        width: parent.width
        height: card.rowCount * card.rowHeight
        node: card.node
        zoom: card.workspace ? card.workspace.layout.zoomLevel : 1
        hoveredRow: rowArea.containsMouse ? rowArea.rowAt(rowArea.mouseY) : -1
    }

    MouseArea {
        id: rowArea

        objectName: "nodeRowArea"
        anchors.fill: rowPicture
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.CrossCursor

        // The shown row at a height of the area, -1 past the last.
        function rowAt(y) {
            const row = Math.floor(y / card.rowHeight);
            return row >= 0 && row < card.rowCount ? row : -1;
        }

        onPressed: mouse => {
            const row = rowAt(mouse.y);
            if (row < 0)
                return;
            const name = card.node.visibleRows[row].name;
            if (mouse.button === Qt.RightButton) {
                if (card.menus)
                    card.menus.openRowMenu(card.node, name, this, mouse.x, mouse.y);
            } else {
                card.beginLink(this, mouse, row, name);
            }
        }
        onPositionChanged: mouse => card.continueLink(this, mouse)
        onReleased: mouse => card.endLink(this, mouse)
        onCanceled: card.cancelLink()
    }

    // The strip under the rows while some are hidden, made only while it shows.
    Loader {
        objectName: "nodeFooter"
        active: card.node ? card.node.hiddenRowCount > 0 : false
        visible: active
        y: card.headerHeight + card.rowCount * card.rowHeight
        width: parent.width
        height: card.rowHeight

        sourceComponent: Item {
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 4

                Text {
                    objectName: "nodeHiddenRows"
                    Layout.fillWidth: true
                    text: Tr.format("Workspace.Node.HiddenRows", [card.node ? card.node.hiddenRowCount : 0])
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.italic: true
                    color: Theme.res.ThemeMutedTextBrush
                }
                FlatButton {
                    objectName: "nodeShowAllFields"
                    text: card.node && card.node.showSelectedOnly ? Tr.t("Workspace.Node.ShowAllFields")
                                                                  : Tr.t("Workspace.Node.ShowSelectedFields")
                    fontSize: 11
                    onClicked: if (card.ready) card.workspace.diagram.toggleShowSelectedFields(card.node)
                }
            }
        }
    }
}
