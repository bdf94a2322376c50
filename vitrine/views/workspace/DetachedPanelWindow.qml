pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Bridge

// The bottom panel of the data-model workspace in a window of its own. It only builds its
// frame and one content host, PanelHost; the workspace window opens it with its title and view
// model, and loads the panel's pages into the host (all their state is the view model's).
Window {
    id: window

    required property DataModelWorkspaceViewModel viewModel
    // The content host: the opener loads the panel into it (setSource).
    readonly property Loader panelHost: host

    objectName: "detachedPanelWindow"
    width: 900
    height: 420
    minimumWidth: 480
    minimumHeight: 220
    color: Theme.res.ThemePageBrush

    Rectangle {
        anchors.fill: parent
        color: Theme.res.ThemeSurfaceBrush
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush

        Loader {
            id: host

            objectName: "detachedPanelHost"
            anchors.fill: parent
            anchors.margins: 8
        }
    }
}
