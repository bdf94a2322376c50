import QtQuick
import QtQuick.Templates as T
import Bridge

// A bordered row shown while there is a summary to tell: a one-character mark (the expanded
// mark or the collapsed one), the summary and a dismiss button; below it, while details
// exist, a label and a read-only scrollable box with the details. In a panel it scrolls into
// view when it appears or tells something new, as a NoticeBox does, so that the result of a
// button at the foot of the form shows where the user is.
//
//   MessageBox {
//       summary: vm.resultBannerText; details: vm.errorDetail; expanded: !vm.isResultSuccess
//       onDismissRequested: vm.dismissResultCommand.execute()
//   }
Rectangle {
    id: box

    property string summary: ""
    property string details: ""
    // Picks the mark: "!" for something that went wrong, "✓" otherwise.
    property bool expanded: false

    signal dismissRequested()

    function revealSoon() {
        if (box.visible)
            Qt.callLater(box.reveal);
    }
    function reveal() {
        for (let up = box.parent; up; up = up.parent) {
            if (typeof up.reveal === "function" && typeof up.takeKeyboard === "function") {
                if (box.visible)
                    up.reveal(box);
                return;
            }
        }
    }

    onVisibleChanged: box.revealSoon()
    onSummaryChanged: box.revealSoon()

    visible: summary !== ""
    implicitHeight: column.implicitHeight + 16
    radius: 6
    color: expanded ? "#22C0392B" : "#222E7D32"
    border.width: 1
    border.color: expanded ? "#C0392B" : "#2E7D32"

    Column {
        id: column
        x: 10
        y: 8
        width: box.width - 20
        spacing: 6

        Row {
            width: parent.width
            spacing: 8

            Text {
                id: mark
                objectName: "messageBoxMark"
                anchors.verticalCenter: parent.verticalCenter
                text: box.expanded ? "!" : "\u2713"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
                color: box.expanded ? Theme.res.ToneRed : Theme.res.ToneGreen
            }
            Text {
                objectName: "messageBoxSummary"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - mark.width - dismiss.width - 16
                text: box.summary
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.res.ThemeTextBrush
            }
            SubtleButton {
                id: dismiss
                objectName: "messageBoxDismiss"
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.t("AnalysisPanel.Dismiss")
                onClicked: box.dismissRequested()
            }
        }
        FieldLabel {
            visible: box.details !== ""
            width: parent.width
            text: Tr.t("AnalysisPanel.DetailsLabel")
        }
        Flickable {
            id: detailScroller
            visible: box.details !== ""
            width: parent.width
            height: Math.min(detailText.implicitHeight, 140)
            contentWidth: width
            contentHeight: detailText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            T.ScrollBar.vertical: ThinScrollBar {}

            MultiLineTextBox {
                id: detailText
                objectName: "messageBoxDetails"
                width: detailScroller.width - 10
                readOnly: true
                monospace: true
                text: box.details
            }
        }
    }
}
