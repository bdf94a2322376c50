pragma ComponentBehavior: Bound
import QtQuick
import Bridge

// One on-screen key bar: its buttons (KeyBarButton values) wrap onto further rows when the
// page is narrow, and each is pressed through the root view model on the selected session.
// The buttons take no keyboard focus, so typing goes on in the terminal after a press:
//
//   KeyBar { viewModel: root; buttons: root.upperKeyBarButtons; enabled: session.isConnected }
Rectangle {
    id: keyBar

    property MainViewModel viewModel: null
    property var buttons: []

    implicitHeight: row.implicitHeight + 8
    color: Theme.res.ThemeSurfaceBrush

    Flow {
        id: row

        x: 8
        y: 4
        width: parent.width - 16
        spacing: 4

        Repeater {
            model: keyBar.buttons

            delegate: KeyButton {
                required property var modelData

                focusPolicy: Qt.NoFocus
                // The button's texts are read in the current language; Tr.language reads them again.
                text: { Tr.language; return modelData.label; }
                keyText: { Tr.language; return modelData.hasTooltip ? modelData.tooltip : ""; }
                onClicked: keyBar.viewModel.executeKeyBarButtonCommand.execute(modelData)
            }
        }
    }
}
