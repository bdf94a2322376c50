import QtQuick
import QtQuick.Window

Window {
    width: 900
    height: 640
    minimumWidth: 560
    minimumHeight: 380
    visible: true
    title: Qt.application.displayName

    Rectangle {
        anchors.fill: parent
        color: "#101418"
        Text {
            anchors.centerIn: parent
            text: Qt.application.displayName
            color: "#7fd1c7"
            font.pixelSize: 48
        }
    }
}
