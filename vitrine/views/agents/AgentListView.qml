pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Bridge

// The list view of the agents window: title and actions, the filters and the search, the AI
// set-up notice, the template gallery while there is no agent, the load errors, the agents as
// cards with a new-agent tile after them, and the panel's status.
ScrollView {
    id: view

    // The agents window, which does what its buttons ask.
    required property var window
    readonly property AgentPanelViewModel panel: window.viewModel

    contentWidth: availableWidth
    clip: true
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    ColumnLayout {
        x: 28
        width: view.availableWidth - 56
        spacing: 16

        Item {
            Layout.preferredHeight: 8
        }

        // Title row.
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ColumnLayout {
                Layout.fillWidth: true
                Layout.maximumWidth: 820
                spacing: 4

                Heading {
                    Layout.fillWidth: true
                    level: 1
                    wrapMode: Text.WordWrap
                    text: Tr.t("AgentsWindow.List.Title")
                }
                BodyText {
                    Layout.fillWidth: true
                    muted: true
                    wrapMode: Text.WordWrap
                    text: Tr.t("AgentsWindow.List.Subtitle")
                }
            }
            Item {
                Layout.fillWidth: true
            }
            SubtleButton {
                objectName: "agentsImport"
                iconKey: "IconImport"
                text: Tr.t("AgentsWindow.List.Import")
                onClicked: view.window.importAgent()
            }
            PrimaryButton {
                objectName: "agentsNew"
                iconKey: "IconPlus"
                text: Tr.t("AgentsWindow.List.New")
                onClicked: view.window.newAgent()
            }
            SubtleButton {
                objectName: "agentsListClose"
                text: Tr.t("AgentsWindow.Close")
                onClicked: view.window.closeWindow()
            }
        }

        // Filters and search.
        Flow {
            Layout.fillWidth: true
            spacing: 8

            FilterButton {
                objectName: "agentsFilterAll"
                filter: AgentPanelViewModel.All
                current: view.panel.isAllFilter
                text: view.panel.countText
            }
            FilterButton {
                objectName: "agentsFilterChanged"
                filter: AgentPanelViewModel.Changed
                current: view.panel.isChangedFilter
                text: Tr.t("AgentsWindow.List.FilterChanged")
            }
            FilterButton {
                objectName: "agentsFilterIncomplete"
                filter: AgentPanelViewModel.Incomplete
                current: view.panel.isIncompleteFilter
                text: view.panel.filterSummary
            }
            TextBox {
                objectName: "agentsSearch"
                width: 260
                placeholderText: Tr.t("AgentsWindow.List.Search")
                text: view.panel.searchText
                onTextEdited: view.panel.searchText = text
            }
            DropDown {
                objectName: "agentsLibrary"
                width: 180
                // The first entry stands for every library.
                model: [Tr.t("AgentsWindow.List.AllLibraries")].concat(view.panel.libraries)
                currentIndex: Math.max(0, view.panel.libraries.indexOf(view.panel.libraryFilter) + 1)
                onActivated: index => view.panel.libraryFilter = index > 0 ? view.panel.libraries[index - 1] : ""
            }
        }

        // AI set-up notice.
        NoticeBox {
            objectName: "agentsAiSetupNotice"
            Layout.fillWidth: true
            visible: view.panel.requiresAiSetup
            kind: "warning"
            text: Tr.t("AgentsWindow.AiSetup.Heading") + "\n" + view.panel.aiSetupText

            SubtleButton {
                objectName: "agentsAiSetupOpen"
                iconKey: "IconAiSettings"
                text: Tr.t("AgentsWindow.AiSetup.Open")
                onClicked: view.window.openAiSettings(null)
            }
        }

        // Template gallery, while no agent is loaded.
        Card {
            objectName: "agentsTemplateGallery"
            Layout.fillWidth: true
            visible: view.panel.isEmpty
            title: Tr.t("AgentsWindow.Gallery.Heading")
            iconKey: "IconAgents"

            BodyText {
                width: Math.min(620, parent.width)
                wrapMode: Text.WordWrap
                text: Tr.t("AgentsWindow.Gallery.Text")
            }
            PrimaryButton {
                objectName: "agentsCreateSample"
                text: Tr.t("AgentsWindow.Gallery.Create")
                onClicked: view.window.run(view.panel.createFromTemplateCommand)
            }
        }

        NoticeBox {
            objectName: "agentsError"
            Layout.fillWidth: true
            visible: view.panel.hasErrorMessage
            kind: "error"
            text: view.panel.errorMessage
        }

        // The agents, a new-agent tile after them.
        Flow {
            objectName: "agentCards"
            Layout.fillWidth: true
            spacing: 18

            Repeater {
                model: view.panel.agents

                delegate: AgentCard {
                    window: view.window
                }
            }
            Rectangle {
                objectName: "agentsNewTile"
                width: 422
                height: 190
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: Theme.res.ThemeBorderBrush

                FlatButton {
                    anchors.centerIn: parent
                    iconKey: "IconPlus"
                    fontSize: 14
                    text: Tr.t("AgentsWindow.List.New")
                    onClicked: view.window.newAgent()
                }
            }
        }

        BodyText {
            objectName: "agentsStatus"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            text: view.panel.statusMessage
        }

        Item {
            Layout.preferredHeight: 16
        }
    }

    component FilterButton: FlatButton {
        required property int filter
        property bool current: false

        fontSize: 13
        semiBold: current
        textColor: current ? Theme.res.BrandAccentTextBrush : Theme.res.ThemeMutedTextBrush
        onClicked: view.window.run(view.panel.setListFilterCommand, filter)
    }
}
