import QtQuick
import Bridge

// The start-up splash over the whole page: the application's mark and the product text on a
// white card. A press anywhere dismisses it:
//
//   Splash { anchors.fill: parent; visible: root.isSplashVisible; caption: Tr.message(root.productText)
//            onDismissed: view.closeSplashAndFocus() }
Rectangle {
    id: splash

    property string caption: ""

    signal dismissed()

    color: "#F2000000"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: splash.dismissed()
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 32)
        height: 200
        radius: 16
        color: "#FFFFFF"

        Column {
            anchors.centerIn: parent
            spacing: 18

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                key: "IconApplication"
                width: 72
                height: 72
            }
            Text {
                objectName: "splashCaption"
                anchors.horizontalCenter: parent.horizontalCenter
                text: splash.caption
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: "#4A5568"
            }
        }
    }
}
