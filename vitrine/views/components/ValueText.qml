import QtQuick
import Bridge

// A measured value (a count, a time, a host name) in a monospaced face with a soft shadow:
// teal, or amber when highlighted; `small` gives the 10 px variant of the 12 px default.
Text {
    property bool small: false
    property bool highlight: false

    elide: Text.ElideRight
    font.family: Theme.monoFamily
    font.pixelSize: small ? 10 : 12
    color: highlight ? "#F0A830" : "#5DCAA5"
    style: Text.Raised
    styleColor: "#59000000"
}
