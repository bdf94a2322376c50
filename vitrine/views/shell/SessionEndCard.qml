import QtQuick
import Bridge

// The question before an action ends a connected session: what ends, with the host named,
// the action's own button and the way back, which holds the keyboard so that Enter or a
// stray key never ends a session. It shows itself while the question is open:
//
//   SessionEndCard { anchors.fill: parent; confirmation: root.sessionEndConfirmation }
OverlayPanel {
    id: card

    property SessionEndConfirmation confirmation: null
    readonly property bool isOpen: confirmation ? confirmation.isOpen : false

    visible: isOpen
    title: confirmation ? confirmation.title : ""
    closable: false
    panelWidth: 480
    // The way back holds the keyboard, so that Enter or a stray key never ends a session.
    focusItem: keep

    Keys.onEscapePressed: card.confirmation.cancelCommand.execute()

    BodyText {
        objectName: "sessionEndText"
        width: parent.width
        wrapMode: Text.WordWrap
        text: card.confirmation ? card.confirmation.text : ""
    }

    Flow {
        width: parent.width
        spacing: 10
        layoutDirection: Qt.RightToLeft

        AccentButton {
            objectName: "sessionEndAccept"
            text: card.confirmation ? card.confirmation.acceptText : ""
            onClicked: card.confirmation.acceptCommand.execute()
        }
        SubtleButton {
            id: keep

            objectName: "sessionEndKeep"
            text: Tr.t("ConfirmKeepSession")
            onClicked: card.confirmation.cancelCommand.execute()
            Keys.onReturnPressed: card.confirmation.cancelCommand.execute()
            Keys.onEscapePressed: card.confirmation.cancelCommand.execute()
        }
    }
}
