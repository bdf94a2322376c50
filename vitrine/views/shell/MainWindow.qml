import QtQuick
import QtQuick.Controls
import Bridge

// The desktop window: the main view over the root view model, titled after the connected
// session and coloured by the theme the root applies. The icon is set by the start-up.
// Closing it while sessions are connected asks the user first.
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

    // Closing with connected sessions asks first; agreeing closes the window for good.
    onClosing: close => {
        if (window.viewModel && !window.viewModel.confirmWindowClose())
            close.accepted = false;
    }

    Connections {
        target: window.viewModel

        function onWindowCloseConfirmed() {
            window.close();
        }
    }

    MainView {
        objectName: "mainView"
        anchors.fill: parent
        viewModel: window.viewModel
        hasDesktopWindows: true
    }
}
