import QtQuick
import Bridge

// The single page of the application: the terminal of the selected session tab with the bars
// around it and every panel laid over it. The root view model is its data context.
//
//   MainView { viewModel: root; hasDesktopWindows: true }
Item {
    id: page

    property MainViewModel viewModel: null
    // True under the desktop lifetime, where separate windows (about, protocol trace) open;
    // elsewhere those functions explain that they need a desktop window.
    property bool hasDesktopWindows: false

    Rectangle {
        anchors.fill: parent
        color: Theme.res.ThemePageBrush
    }
}
