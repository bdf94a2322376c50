import QtQuick
import Bridge

// A message bubble of a conversation: one's own in the brand accent with the tail corner at
// the bottom right, the other side's raised with it at the bottom left.
Item {
    id: bubble

    property string text: ""
    property bool mine: false
    property real maxWidth: 420
    readonly property color fill: mine ? Theme.res.BrandAccentBrush : Theme.res.ThemeRaisedBrush

    implicitWidth: Math.min(label.implicitWidth, maxWidth - 28) + 28
    implicitHeight: label.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: bubble.fill
    }
    // The tail corner: a small-radius square over the large rounded one.
    Rectangle {
        width: 14
        height: 14
        radius: 4
        anchors.bottom: parent.bottom
        anchors.right: bubble.mine ? parent.right : undefined
        anchors.left: bubble.mine ? undefined : parent.left
        color: bubble.fill
    }
    Text {
        id: label
        x: 14
        y: 10
        width: bubble.width - 28
        text: bubble.text
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: bubble.mine ? Theme.res.BrandOnAccentBrush : Theme.res.ThemeTextBrush
    }
}
