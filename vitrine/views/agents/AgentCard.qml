pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// One agent of the list as a card: its badge, name and description, the button of the
// window's card menu, its tables as chips, the facts (provider, when it changed, the answer
// mode, the set-up step) and the footer's open and edit buttons. The window does what they ask.
Rectangle {
    id: card

    required property AgentListItem item
    // The agents window, which does what its buttons ask.
    required property var window

    objectName: "agentCard_" + item.id
    width: 422
    implicitHeight: column.implicitHeight + 36
    radius: 12
    color: Theme.res.ThemeSurfaceBrush
    border.width: 1
    border.color: Theme.res.ThemeBorderBrush

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: card.width - 36
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Rectangle {
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                radius: 10
                color: card.item.tintBrush

                Icon {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    key: "IconAgents"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Heading {
                    objectName: "agentCardName"
                    Layout.fillWidth: true
                    level: 3
                    wrapMode: Text.WordWrap
                    text: card.item.name
                }
                BodyText {
                    objectName: "agentCardDescription"
                    Layout.fillWidth: true
                    muted: true
                    visible: text !== ""
                    wrapMode: Text.Wrap
                    text: card.item.description
                }
            }
            IconButton {
                id: menuButton
                objectName: "agentCardMenuButton"
                Layout.alignment: Qt.AlignTop
                iconKey: "IconChevronDown"
                toolTip: Tr.t("AgentsWindow.Card.Menu")
                onClicked: card.window.openCardMenu(card.item, menuButton)
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 6
            visible: card.item.tables.length > 0

            Repeater {
                model: card.item.tables

                delegate: TableChip {
                    required property var modelData

                    text: modelData.text
                    colorIndex: modelData.colorIndex
                    unavailable: modelData.unavailable
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 14

            Fact {
                objectName: "agentCardProvider"
                iconKey: card.item.usesApiProvider ? "IconAiSettings" : "IconTool"
                text: card.item.providerLabel
            }
            Fact {
                iconKey: "IconHistory"
                text: card.item.modifiedText
            }
            Fact {
                visible: card.item.usesSecondAnswerMode
                iconKey: "IconTable"
                text: Tr.t("AgentsWindow.Card.AnswerMode")
            }
            Fact {
                objectName: "agentCardSetupStep"
                visible: card.item.isIncomplete
                iconKey: "IconSettings"
                text: card.item.setupStepText
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            PrimaryButton {
                objectName: "agentCardOpen"
                visible: card.item.isValid
                iconKey: "IconChat"
                text: Tr.t("AgentsWindow.Card.OpenChat")
                onClicked: card.window.openChat(card.item)
            }
            SubtleButton {
                objectName: "agentCardFinishSetup"
                visible: card.item.isIncomplete
                iconKey: "IconSettings"
                text: Tr.t("AgentsWindow.Card.FinishSetup")
                onClicked: card.window.editAgent(card.item)
            }
            SubtleButton {
                objectName: "agentCardEdit"
                visible: !card.item.isIncomplete
                iconKey: "IconSettings"
                text: Tr.t("AgentsWindow.Card.Edit")
                onClicked: card.window.editAgent(card.item)
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }

    component Fact: Row {
        property string iconKey: ""
        property alias text: label.text

        spacing: 5

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            key: parent.iconKey
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.res.ThemeMutedTextBrush
        }
    }
}
