import QtQuick
import Bridge

// Running text of panels and cards (12.5 px; 9.375 pt is the same size at 96 dpi).
Text {
    property bool muted: false

    elide: wrapMode === Text.NoWrap ? Text.ElideRight : Text.ElideNone
    font.family: Theme.fontFamily
    font.pointSize: 9.375
    color: muted ? Theme.res.ThemeMutedTextBrush : Theme.res.ThemeTextBrush
}
