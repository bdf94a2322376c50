import QtQuick
import Bridge

// The label above or beside a form field.
Text {
    elide: Text.ElideRight
    opacity: 0.8
    font.family: Theme.fontFamily
    font.pixelSize: 12
    font.weight: Font.DemiBold
    color: Theme.res.ThemeTextBrush
}
