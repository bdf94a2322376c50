pragma ComponentBehavior: Bound
import QtQuick
import Bridge

// One on-screen key bar: its buttons (KeyBarButton values), each pressed through the root
// view model on the selected session. Where the row is narrower than the buttons want, each
// gives up its padding in the same measure so that the bar keeps one row; only when even
// their labels do not fit side by side do they wrap onto further rows, whole. The buttons
// take no keyboard focus, so typing goes on in the terminal after a press:
//
//   KeyBar { viewModel: root; buttons: root.upperKeyBarButtons; enabled: session.isConnected }
Rectangle {
    id: keyBar

    property MainViewModel viewModel: null
    property var buttons: []

    // The buttons' natural and smallest widths added up, and the room of one row.
    property real naturalWidth: 0
    property real smallestWidth: 0
    readonly property real room: width - 16 - row.spacing * Math.max(0, repeater.count - 1)
    // 1: natural widths; below 1: the share of each button's padding it keeps.
    readonly property real keep: naturalWidth <= room || smallestWidth >= room || naturalWidth <= smallestWidth
                                 ? 1 : Math.max(0, (room - smallestWidth) / (naturalWidth - smallestWidth))

    function measure() {
        let natural = 0;
        let smallest = 0;
        for (let i = 0; i < repeater.count; ++i) {
            const button = repeater.itemAt(i);
            if (button) {
                natural += button.implicitWidth;
                smallest += button.smallestWidth;
            }
        }
        keyBar.naturalWidth = natural;
        keyBar.smallestWidth = smallest;
    }

    implicitHeight: row.implicitHeight + 8
    color: Theme.res.ThemeSurfaceBrush

    Flow {
        id: row

        x: 8
        y: 4
        width: parent.width - 16
        spacing: 4

        Repeater {
            id: repeater

            model: keyBar.buttons
            onCountChanged: keyBar.measure()

            delegate: KeyButton {
                required property var modelData

                width: Math.floor(smallestWidth + (implicitWidth - smallestWidth) * keyBar.keep)
                focusPolicy: Qt.NoFocus
                // The button's texts are read in the current language; Tr.language reads them again.
                text: { Tr.language; return modelData.label; }
                keyText: { Tr.language; return modelData.hasTooltip ? modelData.tooltip : ""; }
                onImplicitWidthChanged: Qt.callLater(keyBar.measure)
                onClicked: keyBar.viewModel.executeKeyBarButtonCommand.execute(modelData)
            }
        }
    }
}
