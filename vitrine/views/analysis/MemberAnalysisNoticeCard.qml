import QtQuick
import Bridge

// The notice of the member analysis panel that its session must be connected first: a small
// card over the terminal, shown while `viewModel` asks for it, closed by its button.
//
//   MemberAnalysisNoticeCard { anchors.fill: parent; viewModel: root.currentMemberAnalysis }
OverlayPanel {
    id: card

    required property MemberAnalysisViewModel viewModel

    visible: viewModel ? viewModel.isConnectHintVisible : false
    closable: false
    panelWidth: 460
    focusItem: okButton

    Heading {
        width: parent.width
        level: 2
        text: Tr.t("MemberAnalysisNotice.Title")
    }
    Item {
        width: parent.width
        height: 8
    }
    BodyText {
        objectName: "memberAnalysisNoticeHint"
        width: parent.width
        wrapMode: Text.Wrap
        text: card.viewModel ? card.viewModel.hintText : ""
    }
    AccentButton {
        id: okButton

        objectName: "memberAnalysisNoticeClose"
        text: Tr.t("MemberAnalysisNotice.Close")
        onClicked: card.viewModel.hideConnectHintCommand.execute()
    }
}
