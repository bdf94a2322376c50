import QtQuick
import Bridge

// One table of an agent: a dot in its category colour and its name; a table the chat could
// not find on the host is struck through.
Rectangle {
    id: chip

    property string text: ""
    property int colorIndex: 0
    property bool unavailable: false

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24
    radius: 12
    color: Theme.res.ThemeSubtleBrush
    border.width: 1
    border.color: Theme.res.ThemeBorderBrush

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: CategoryPalette.solid(chip.colorIndex)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.family: Theme.monoFamily
            font.pixelSize: 11
            font.strikeout: chip.unavailable
            color: chip.unavailable ? Theme.res.ThemeMutedTextBrush : Theme.res.ThemeTextBrush
            text: chip.text
        }
    }
}
