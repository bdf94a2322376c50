import QtQuick

// The tick of a checked box of 18 x 18: (4.5, 9.5) to (7.5, 12.5) to (13.5, 6), two bars turned
// about their left ends. Rectangles rather than a Shape, which cost about a millisecond a box
// to make.
Item {
    id: tick

    property color color

    implicitWidth: 18
    implicitHeight: 18

    Rectangle {
        x: 4.5
        y: 8.5
        width: 4.6
        height: 2
        radius: 1
        antialiasing: true
        transformOrigin: Item.Left
        rotation: 45
        color: tick.color
    }
    Rectangle {
        x: 7.1
        y: 11.5
        width: 9.2
        height: 2
        radius: 1
        antialiasing: true
        transformOrigin: Item.Left
        rotation: -47.3
        color: tick.color
    }
}
