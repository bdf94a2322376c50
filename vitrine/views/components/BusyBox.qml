import QtQuick
import QtQuick.Layouts
import Bridge

// A bordered row shown while something runs: a pulsing dot, the progress text, the elapsed
// time and, when the box has one (showCancel) and cancelling is possible, a cancel button.
//
//   BusyBox {
//       busy: vm.isBusy; progressText: vm.status; elapsedText: vm.elapsedText
//       showCancel: true; canCancel: vm.isAnalyzing; onCancelRequested: vm.cancelCommand.execute()
//   }
Rectangle {
    id: box

    property bool busy: false
    property string progressText: ""
    property string elapsedText: ""
    property bool showCancel: false
    property bool canCancel: false

    signal cancelRequested()

    visible: busy
    implicitHeight: Math.max(row.implicitHeight, 32) + 12
    radius: 6
    color: Theme.res.ThemeRaisedBrush
    border.width: 1
    border.color: Theme.res.ThemeBorderBrush

    RowLayout {
        id: row
        x: 10
        width: box.width - 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        BusyPulse {
            running: box.busy
        }
        BodyText {
            objectName: "busyBoxProgress"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: box.progressText
        }
        ValueText {
            objectName: "busyBoxElapsed"
            visible: box.elapsedText !== ""
            text: box.elapsedText
        }
        SubtleButton {
            objectName: "busyBoxCancel"
            visible: box.showCancel && box.canCancel
            iconKey: "IconStop"
            text: Tr.t("AnalysisPanel.Cancel")
            onClicked: box.cancelRequested()
        }
    }
}
