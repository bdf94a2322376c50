import QtQuick
import Bridge

// The footer strip of the main view: the product and its version, and the product's web
// address as a link, which leaves as linkRequested(address) for the main view to open.
Rectangle {
    id: footer

    property string productText: ""
    property string linkAddress: ""

    signal linkRequested(string address)

    implicitHeight: 24
    color: Theme.res.ThemePageBrush

    Row {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        BodyText {
            objectName: "footerProduct"
            anchors.verticalCenter: parent.verticalCenter
            muted: true
            text: footer.productText
        }
        // Only with an address to go to.
        FlatButton {
            objectName: "footerLink"
            anchors.verticalCenter: parent.verticalCenter
            visible: footer.linkAddress !== ""
            focusPolicy: Qt.NoFocus
            fontSize: 11
            textColor: Theme.res.ToneTeal
            text: footer.linkAddress
            toolTip: footer.linkAddress
            onClicked: footer.linkRequested(footer.linkAddress)
        }
    }
}
