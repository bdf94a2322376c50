import QtQuick
import Bridge

// The status pill of the status bar: an outlined rounded label in a fixed signal colour
// ("neutral" grey, "green" or "amber") that reads on every theme.
Rectangle {
    id: pill

    property string text: ""
    property string status: "neutral"
    readonly property color signalColor: status === "green" ? Theme.res.ToneGreen
                                       : status === "amber" ? Theme.res.ToneAmber : Theme.res.ThemeMutedTextBrush

    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: signalColor

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: pill.signalColor
    }
}
