import QtQuick
import Bridge

// A thin progress bar: `value` from 0 to 1, or a sweeping segment while `indeterminate`.
Rectangle {
    id: strip

    property real value: 0
    property bool indeterminate: false

    implicitWidth: 200
    implicitHeight: 4
    radius: height / 2
    color: Theme.res.ThemeSubtleBrush
    clip: true

    Rectangle {
        visible: !strip.indeterminate
        width: strip.width * Math.max(0, Math.min(1, strip.value))
        height: parent.height
        radius: parent.radius
        color: Theme.res.ToneTeal
    }

    Rectangle {
        id: sweep
        visible: strip.indeterminate
        width: strip.width * 0.3
        height: parent.height
        radius: parent.radius
        color: Theme.res.ToneTeal
        transform: Translate {
            id: shift
            x: -sweep.width
        }

        NumberAnimation {
            target: shift
            property: "x"
            from: -sweep.width
            to: strip.width
            duration: 2400
            loops: Animation.Infinite
            running: strip.indeterminate && strip.visible
        }
    }
}
