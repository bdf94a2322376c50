import QtQuick
import QtQuick.Templates as T
import Bridge

// The centre of the workspace window: the diagram of the model's tables on a surface the size
// of the canvas, scaled by the zoom level inside a scroll area. From the bottom up: the dot
// grid, the relations with the line of a relation being dragged, and a card per table in view.
// Every position handed to the view model is in the surface's own, unscaled coordinates.
Item {
    id: root

    required property DataModelWorkspaceViewModel viewModel

    readonly property real zoom: viewModel.layout.zoomLevel
    // The view on the surface, in whole units and within the surface.
    readonly property real shownLeft: Math.max(0, Math.floor(flickable.contentX / zoom))
    readonly property real shownTop: Math.max(0, Math.floor(flickable.contentY / zoom))
    readonly property real shownWidth: Math.max(0, Math.min(viewModel.diagram.canvasWidth - shownLeft,
                                                            Math.ceil(flickable.width / zoom) + 1))
    readonly property real shownHeight: Math.max(0, Math.min(viewModel.diagram.canvasHeight - shownTop,
                                                             Math.ceil(flickable.height / zoom) + 1))
    // One wheel notch.
    readonly property int wheelNotch: 120

    // Ctrl+wheel: one zoom step per notch, the surface point under the pointer staying there.
    function zoomAt(surfaceX, surfaceY, angleDelta) {
        const steps = Math.trunc(angleDelta / wheelNotch) || Math.sign(angleDelta);
        if (steps === 0)
            return;
        const viewX = surfaceX * zoom - flickable.contentX;
        const viewY = surfaceY * zoom - flickable.contentY;
        for (let i = 0; i < Math.abs(steps); ++i) {
            if (steps > 0)
                viewModel.layout.zoomInCommand.execute();
            else
                viewModel.layout.zoomOutCommand.execute();
        }
        const z = viewModel.layout.zoomLevel;
        flickable.contentX = Math.max(0, Math.min(surfaceX * z - viewX, flickable.contentWidth - flickable.width));
        flickable.contentY = Math.max(0, Math.min(surfaceY * z - viewY, flickable.contentHeight - flickable.height));
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.res.ThemePageBrush
    }

    Column {
        objectName: "diagramEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 8
        visible: !root.viewModel.diagram.hasTables

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            key: "IconDiagram"
            opacity: 0.6
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Tr.t("Workspace.Diagram.EmptyTitle")
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.res.ThemeTextBrush
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Tr.t("Workspace.Diagram.EmptyText")
            font.family: Theme.fontFamily
            font.pointSize: 9.375
            color: Theme.res.ThemeMutedTextBrush
        }
    }

    Flickable {
        id: flickable

        objectName: "diagramFlickable"
        anchors.fill: parent
        visible: root.viewModel.diagram.hasTables
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: root.viewModel.diagram.canvasWidth * root.zoom
        contentHeight: root.viewModel.diagram.canvasHeight * root.zoom

        T.ScrollBar.vertical: ThinScrollBar {}
        T.ScrollBar.horizontal: ThinScrollBar {}

        Item {
            id: surface

            objectName: "diagramSurface"
            width: root.viewModel.diagram.canvasWidth
            height: root.viewModel.diagram.canvasHeight
            scale: root.zoom
            transformOrigin: Item.TopLeft

            // The two drawn layers cover the part of the surface in view, not all of it: a
            // big model's surface is thousands of points across.
            DiagramCanvasControl {
                x: root.shownLeft
                y: root.shownTop
                width: root.shownWidth
                height: root.shownHeight
            }

            TableDiagramControl {
                objectName: "diagramRelations"
                x: root.shownLeft
                y: root.shownTop
                width: root.shownWidth
                height: root.shownHeight
                relations: root.viewModel.diagram.relations
                preview: root.viewModel.diagram.linkPreview
            }

            // A press on the surface selects the relation under it, or clears the selection.
            MouseArea {
                objectName: "diagramSurfaceArea"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPressed: mouse => {
                    const hit = root.viewModel.diagram.selectRelationAt(mouse.x, mouse.y);
                    if (hit && mouse.button === Qt.RightButton)
                        relationMenu.popup(this, mouse.x, mouse.y);
                }
            }

            Item {
                id: nodeLayer

                objectName: "diagramNodeLayer"
                anchors.fill: parent

                // A card for every table whose place is in view (and for one made before
                // while it is still near the view): a big model costs the cards seen.
                Repeater {
                    model: DiagramCardsModel {
                        objectName: "diagramCards"
                        tables: root.viewModel.diagram.tables
                        view: Qt.rect(flickable.contentX / root.zoom, flickable.contentY / root.zoom,
                                      flickable.width / root.zoom, flickable.height / root.zoom)
                    }

                    delegate: TableNodeView {
                        required property QtObject item

                        objectName: "tableNode_" + item.name
                        x: item.x
                        y: item.y
                        node: item
                        workspace: root.viewModel
                        surface: nodeLayer
                        menus: cardMenus
                    }
                }
            }

            WheelHandler {
                acceptedModifiers: Qt.ControlModifier
                target: null
                onWheel: event => {
                    root.zoomAt(point.position.x, point.position.y, event.angleDelta.y);
                    event.accepted = true;
                }
            }
        }
    }

    TableNodeMenus {
        id: cardMenus

        objectName: "cardMenus"
        workspace: root.viewModel
    }

    MenuPopup {
        id: relationMenu

        objectName: "relationMenu"

        MenuRow {
            objectName: "relationMenuKind0"
            text: root.viewModel.diagram.relationKindNames.length > 0 ? root.viewModel.diagram.relationKindNames[0] : ""
            onTriggered: root.viewModel.diagram.setRelationInnerCommand.execute()
        }
        MenuRow {
            objectName: "relationMenuKind1"
            text: root.viewModel.diagram.relationKindNames.length > 1 ? root.viewModel.diagram.relationKindNames[1] : ""
            onTriggered: root.viewModel.diagram.setRelationLeftOuterCommand.execute()
        }
        MenuLine {}
        MenuRow {
            objectName: "relationMenuDelete"
            text: Tr.t("Workspace.Diagram.DeleteRelation")
            icon.name: "IconDelete"
            onTriggered: root.viewModel.diagram.deleteSelectedCommand.execute()
        }
    }
}
