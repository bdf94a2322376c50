import QtQuick

// The connection mark of the status bar: two dots stacked in one cell, the green one shown
// while connected and the grey one otherwise.
Item {
    id: mark

    property bool connected: false
    property real diameter: 9

    implicitWidth: diameter
    implicitHeight: diameter

    Dot {
        anchors.centerIn: parent
        diameter: mark.diameter
        color: "#3FBF6D"
        visible: mark.connected
    }
    Dot {
        anchors.centerIn: parent
        diameter: mark.diameter
        color: "#8A8A8A"
        visible: !mark.connected
    }
}
