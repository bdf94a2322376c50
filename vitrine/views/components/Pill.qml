import QtQuick
import Bridge

// A small fully rounded label in one of the theme's tones: "teal", "violet", "amber",
// "green", "red", or "neutral".
Rectangle {
    id: pill

    property string text: ""
    property string tone: "neutral"
    readonly property string family: ({ teal: "Teal", violet: "Violet", amber: "Amber", green: "Green", red: "Red" })[tone] || ""

    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: family ? Theme.res["Tone" + family + "Wash"] : Theme.res.ThemeSubtleBrush
    border.width: 1
    border.color: family ? Theme.res["Tone" + family + "Muted"] : Theme.res.ThemeBorderBrush

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: pill.family ? Theme.res["Tone" + pill.family] : Theme.res.ThemeMutedTextBrush
    }
}
