import QtQuick
import QtQuick.Controls
import Bridge

// The desktop window: the main view over the root view model, titled after the connected
// session and coloured by the theme the root applies. The icon is set by the start-up.
ApplicationWindow {
    id: window

    property MainViewModel viewModel: null

    width: 900
    height: 640
    minimumWidth: 560
    minimumHeight: 380
    visible: true
    title: window.viewModel ? window.viewModel.windowTitleText : ""
    color: Theme.res.ThemePageBrush

    MainView {
        objectName: "mainView"
        anchors.fill: parent
        viewModel: window.viewModel
        hasDesktopWindows: true
    }
}
