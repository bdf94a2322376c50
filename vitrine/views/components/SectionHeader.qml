import QtQuick
import Bridge

// The small capitals heading of a group of settings, ruled off below.
Item {
    id: header

    property string text: ""

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 12 + 4 + 1

    Text {
        id: label
        y: 12
        width: parent.width
        text: header.text
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.6
        color: Theme.res.ThemeMutedTextBrush
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.res.ThemeBorderBrush
    }
}
