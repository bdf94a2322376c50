import QtQuick
import Bridge

// A veil over a whole panel while it works: it takes every click and shows a card with a
// large pulsing dot, the progress text, the elapsed time, the status and, while cancelling is
// possible, a cancel button. Give it the panel as parent so that it covers the panel whole.
//
//   BusyVeil {
//       parent: panel; busy: vm.isBusy; progressText: vm.activityLabel; elapsedText: vm.elapsedText
//       statusText: vm.status; canCancel: vm.isAnalyzing; onCancelRequested: vm.cancelCommand.execute()
//   }
Rectangle {
    id: veil

    property bool busy: false
    property string progressText: ""
    property string elapsedText: ""
    property string statusText: ""
    property bool canCancel: false

    signal cancelRequested()

    anchors.fill: parent
    visible: busy
    z: 100
    color: Theme.res.ThemeOverlayBrush

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(420, veil.width - 32)
        height: column.implicitHeight + 36
        radius: 12
        color: Theme.res.ThemeSurfaceBrush
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush

        Column {
            id: column
            x: 18
            y: 18
            width: card.width - 36
            spacing: 10

            BusyPulse {
                anchors.horizontalCenter: parent.horizontalCenter
                diameter: 28
                running: veil.busy
            }
            BodyText {
                objectName: "busyVeilProgress"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.weight: Font.DemiBold
                text: veil.progressText
            }
            ValueText {
                objectName: "busyVeilElapsed"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: veil.elapsedText !== ""
                text: veil.elapsedText
            }
            BodyText {
                objectName: "busyVeilStatus"
                width: parent.width
                visible: veil.statusText !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                muted: true
                text: veil.statusText
            }
            SubtleButton {
                objectName: "busyVeilCancel"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: veil.canCancel
                iconKey: "IconStop"
                text: Tr.t("AnalysisPanel.Cancel")
                onClicked: veil.cancelRequested()
            }
        }
    }
}
