import QtQuick
import Bridge

// A measured value (a count, a time, a host name) in a monospaced face with a soft shadow:
// the theme's green, or its amber when highlighted (tones readable on the theme's
// backgrounds); `small` gives the 10 px variant of the 12 px default.
Text {
    property bool small: false
    property bool highlight: false

    elide: Text.ElideRight
    font.family: Theme.monoFamily
    font.pixelSize: small ? 10 : 12
    color: highlight ? Theme.res.ToneAmber : Theme.res.ToneGreen
    style: Text.Raised
    styleColor: "#59000000"
}
