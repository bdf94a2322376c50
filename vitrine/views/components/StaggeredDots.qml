import QtQuick
import Bridge

// Three dots breathing in turn: each brightens and dims over two seconds, the second and
// third starting 0.7 s and 1.4 s after the first.
Row {
    id: dots

    property bool running: true
    property color color: Theme.res.ThemeMutedTextBrush
    property real diameter: 7

    spacing: 5

    Repeater {
        model: 3

        Dot {
            id: dot

            required property int index

            diameter: dots.diameter
            color: dots.color
            opacity: 0.3

            SequentialAnimation {
                running: dots.running && dots.visible
                PauseAnimation { duration: 700 * dot.index }
                SequentialAnimation {
                    loops: Animation.Infinite
                    NumberAnimation { target: dot; property: "opacity"; from: 0.3; to: 1.0; duration: 1000 }
                    NumberAnimation { target: dot; property: "opacity"; from: 1.0; to: 0.3; duration: 1000 }
                }
            }
        }
    }
}
