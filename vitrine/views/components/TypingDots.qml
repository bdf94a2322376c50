import QtQuick
import Bridge

// Four dots that fade in one after another within each second and all drop back together,
// the sign that an answer is being written.
Row {
    id: dots

    property bool running: true
    property color color: Theme.res.ToneTeal
    property real diameter: 6
    // Start and end of each dot's fade, as shares of the second.
    readonly property var cues: [[0.05, 0.30], [0.25, 0.50], [0.45, 0.70], [0.65, 0.90]]

    spacing: 4

    Repeater {
        model: 4

        Dot {
            id: dot

            required property int index
            readonly property var cue: dots.cues[index]

            diameter: dots.diameter
            color: dots.color
            opacity: 0

            SequentialAnimation on opacity {
                running: dots.running && dots.visible
                loops: Animation.Infinite
                PropertyAction { value: 0 }
                PauseAnimation { duration: 1000 * dot.cue[0] }
                NumberAnimation { from: 0; to: 1; duration: 1000 * (dot.cue[1] - dot.cue[0]) }
                PauseAnimation { duration: 1000 * (1 - dot.cue[1]) }
            }
        }
    }
}
