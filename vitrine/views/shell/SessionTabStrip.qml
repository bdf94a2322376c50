pragma ComponentBehavior: Bound
import QtQuick
import Bridge

// The session tabs, wrapping onto further rows when they do not fit: a tab selects its
// session, its close button closes it. The main view shows the strip while more than one tab
// is open:
//
//   SessionTabStrip { viewModel: root; visible: root.isSessionTabStripVisible }
Rectangle {
    id: strip

    property MainViewModel viewModel: null

    implicitHeight: tabs.implicitHeight + 6
    color: Theme.res.ThemePageBrush

    Flow {
        id: tabs

        objectName: "sessionTabs"
        x: 8
        y: 4
        width: parent.width - 16
        spacing: 2

        Repeater {
            model: strip.viewModel ? strip.viewModel.sessions : null

            delegate: TabItem {
                required property SessionTab item
                required property int index

                objectName: "sessionTab" + index
                // Clicking a tab leaves the keyboard with the terminal.
                focusPolicy: Qt.NoFocus
                text: Tr.message(item.displayName)
                selected: item.isSelected
                connected: item.isConnected
                closable: true
                closeToolTip: Tr.t("SessionTabCloseTip")
                onClicked: strip.viewModel.selectSessionCommand.execute(item)
                onCloseRequested: strip.viewModel.closeSessionCommand.execute(item)
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.res.ThemeBorderBrush
    }
}
