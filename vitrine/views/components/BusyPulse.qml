import QtQuick
import Bridge

// A dot that pulses while something runs: full opacity, down to a quarter half-way through
// the period, and back, for as long as `running` holds.
Dot {
    id: dot

    property bool running: true
    property int period: 1200

    color: Theme.res.ToneTeal

    SequentialAnimation on opacity {
        running: dot.running && dot.visible
        loops: Animation.Infinite
        alwaysRunToEnd: true
        NumberAnimation { from: 1.0; to: 0.25; duration: dot.period / 2 }
        NumberAnimation { from: 0.25; to: 1.0; duration: dot.period / 2 }
    }
}
