import QtQuick
import Bridge

// The card of a failed connect attempt of `session`: what failed, what happened, the
// technical text (selectable, to copy into a report) and what to try. It shows itself while
// the session has a failure and dismisses it through the session's command:
//
//   FailureCard { anchors.fill: parent; session: root.currentTerminal }
//
// The failure's texts are translated when read; reading Tr.language reads them again after a
// language switch.
OverlayPanel {
    id: card

    property TerminalSessionViewModel session: null

    visible: session ? session.hasFailure : false
    title: Tr.t("FailureCardTitle")
    closable: false
    panelWidth: 560
    focusItem: dismiss

    Row {
        width: parent.width
        spacing: 10

        Icon {
            key: "IconError"
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
        }
        Heading {
            objectName: "failureTitle"
            width: parent.width - 30
            level: 3
            wrapMode: Text.WordWrap
            text: { Tr.language; return card.session ? card.session.failureTitle : ""; }
        }
    }
    BodyText {
        objectName: "failureDetail"
        width: parent.width
        wrapMode: Text.WordWrap
        text: { Tr.language; return card.session ? card.session.failureDetail : ""; }
    }

    Rectangle {
        width: parent.width
        implicitHeight: technical.implicitHeight + 20
        radius: 6
        color: Theme.res.ThemeRaisedBrush
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush

        Column {
            id: technical
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 4

            FieldLabel {
                text: Tr.t("FailureCardDetails")
            }
            TextEdit {
                objectName: "failureTechnicalDetails"
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: card.session ? card.session.failureTechnicalDetails : ""
                font.family: Theme.monoFamily
                font.pixelSize: 11
                color: Theme.res.ThemeMutedTextBrush
                selectionColor: Theme.res.AccentColor
                selectedTextColor: Theme.res.ThemeOnAccentBrush
            }
        }
    }

    Column {
        width: parent.width
        spacing: 4

        FieldLabel {
            text: Tr.t("FailureCardHint")
        }
        BodyText {
            objectName: "failureHint"
            width: parent.width
            wrapMode: Text.WordWrap
            text: { Tr.language; return card.session ? card.session.failureHint : ""; }
        }
    }

    AccentButton {
        id: dismiss

        objectName: "failureDismiss"
        text: Tr.t("FailureCardDismiss")
        onClicked: card.session.dismissFailureCommand.execute()
    }
}
