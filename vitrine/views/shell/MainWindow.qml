import QtQuick
import Bridge

// The desktop window's page: the main view over the root view model. The window itself is
// made by the start-up, which shows the splash in it before this page exists; the page titles
// the window after the connected session, colours it by the theme the root applies, and asks
// the user first when the window closes over a changed document or connected sessions. The
// page is built in parts: what answers the keyboard first, the rest after (makeRest).
Item {
    id: page

    property MainViewModel viewModel: null
    readonly property QtObject window: Window.window

    anchors.fill: parent

    Binding {
        target: page.window
        when: page.window !== null
        property: "title"
        value: page.viewModel ? page.viewModel.windowTitleText : ""
    }
    Binding {
        target: page.window
        when: page.window !== null
        property: "color"
        value: Theme.res.ThemePageBrush
    }

    // Closing over a changed document or connected sessions asks first; once all is agreed the
    // window closes for good.
    Connections {
        target: page.window

        function onClosing(close) {
            if (page.viewModel && !page.viewModel.confirmWindowClose())
                close.accepted = false;
        }
    }

    Connections {
        target: page.viewModel

        function onWindowCloseConfirmed() {
            page.window.close();
        }

        function onUnsavedDocumentShown(panel) {
            DesktopWindows.openPanelWindow(page.window, page.viewModel.panels, panel);
        }
    }

    // The start-up calls it once the window has drawn the page's first part.
    function makeRest() {
        mainView.makeRest();
    }

    MainView {
        id: mainView

        objectName: "mainView"
        anchors.fill: parent
        viewModel: page.viewModel
        hasDesktopWindows: true
        buildInParts: true
    }
}
