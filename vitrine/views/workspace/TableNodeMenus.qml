pragma ComponentBehavior: Bound
import QtQuick
import Bridge

// The card menu and the row menu of the diagram's tables: one of each for all the cards, opened
// over the card (or row) that asked, acting on its node. Many cards cost no menus of their own.
Item {
    id: menus

    required property DataModelWorkspaceViewModel workspace
    // The node the open menu acts on.
    property QtObject node: null
    readonly property bool ready: node !== null && workspace !== null
    readonly property alias colorMenu: colorMenu

    function openNodeMenu(forNode, area, x, y) {
        menus.node = forNode;
        nodeMenu.popup(area, x, y);
    }

    function openRowMenu(forNode, fieldName, area, x, y) {
        menus.node = forNode;
        rowMenu.fieldName = fieldName;
        rowMenu.popup(area, x, y);
    }

    function addEntryList(kind, fieldName) {
        if (menus.workspace)
            menus.workspace.entryEditor.addEntryGroupList(kind, fieldName === undefined ? "" : fieldName);
    }

    MenuPopup {
        id: nodeMenu

        objectName: "nodeMenu"

        MenuRow {
            objectName: "nodeMenuSetPrimary"
            text: Tr.t("Workspace.Node.SetPrimary")
            onTriggered: if (menus.ready) menus.workspace.diagram.setPrimaryTableCommand.execute(menus.node)
        }
        MenuRow {
            objectName: "nodeMenuIncludeAll"
            text: Tr.t("Workspace.Node.IncludeAllEntries")
            onTriggered: if (menus.ready) menus.workspace.entryEditor.includeAllEntriesCommand.execute()
        }
        MenuRow {
            objectName: "nodeMenuSelectedFields"
            text: menus.node && menus.node.showSelectedOnly ? Tr.t("Workspace.Node.ShowAllFields")
                                                          : Tr.t("Workspace.Node.ShowSelectedFields")
            onTriggered: if (menus.ready) menus.workspace.diagram.toggleShowSelectedFields(menus.node)
        }
        MenuPopup {
            id: colorMenu

            objectName: "nodeColorMenu"
            title: Tr.t("Workspace.Node.Color")

            MenuRow {
                id: swatchRow

                height: 34
                implicitHeight: 34
                contentItem: Row {
                    spacing: 4

                    Repeater {
                        model: CategoryPalette.count

                        delegate: Rectangle {
                            id: swatch

                            required property int index
                            readonly property int colorIndex: index + 1

                            objectName: "nodeColorSwatch" + colorIndex
                            width: 20
                            height: 20
                            radius: 4
                            color: CategoryPalette.solid(colorIndex)
                            border.width: menus.node && menus.node.colorIndex === colorIndex ? 2 : 1
                            border.color: menus.node && menus.node.colorIndex === colorIndex ? Theme.res.ThemeTextBrush
                                                                                           : Theme.res.ThemeBorderBrush

                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    if (menus.ready)
                                        menus.workspace.diagram.setTableColor(menus.node, swatch.colorIndex);
                                    nodeMenu.dismiss();
                                }
                            }
                        }
                    }
                }
            }
        }
        MenuLine {}
        MenuRow {
            objectName: "nodeMenuRemove"
            text: Tr.t("Workspace.Node.Remove")
            icon.name: "IconDelete"
            onTriggered: if (menus.ready) menus.workspace.diagram.removeTableCommand.execute(menus.node)
        }
    }

    MenuPopup {
        id: rowMenu

        objectName: "nodeRowMenu"

        // The field of the row the menu was opened on.
        property string fieldName: ""

        MenuRow {
            objectName: "rowMenuAddSelect"
            text: Tr.t("Workspace.Node.AddSelectList")
            onTriggered: menus.addEntryList(0, rowMenu.fieldName)
        }
        MenuRow {
            objectName: "rowMenuAddOmit"
            text: Tr.t("Workspace.Node.AddOmitList")
            onTriggered: menus.addEntryList(1, rowMenu.fieldName)
        }
    }
}
