import QtQuick
import Bridge

// A title: level 1 for a window or panel (20), 2 for a card (16), 3 for a group (14).
Text {
    property int level: 2

    elide: Text.ElideRight
    font.family: Theme.fontFamily
    font.pixelSize: level <= 1 ? 20 : level === 2 ? 16 : 14
    font.weight: Font.DemiBold
    color: Theme.res.ThemeTextBrush
}
