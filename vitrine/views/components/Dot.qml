import QtQuick

// A round mark: a status dot (14 px) or a large avatar disc (46 px), optionally ringed.
Rectangle {
    property real diameter: 14
    property real ringWidth: 0
    property color ringColor: "transparent"

    implicitWidth: diameter
    implicitHeight: diameter
    width: diameter
    height: diameter
    radius: diameter / 2
    border.width: ringWidth
    border.color: ringColor
}
