import QtQuick
import Bridge

// The main view's parts after its first (the menu bar, the terminal and the splash): the tab
// strip, the key bars, the footer, the status bar, the cards and the start-up notice, one
// component each for the main view's PageParts. In a file of its own so that the page's first
// part waits only for its own types; the main view loads this once its first part is drawn.
QtObject {
    id: rest

    required property MainView page

    readonly property Component sessionTabStrip: SessionTabStrip {
        objectName: "sessionTabStrip"
        visible: rest.page.viewModel ? rest.page.viewModel.isSessionTabStripVisible : false
        viewModel: rest.page.viewModel
    }

    readonly property Component upperKeyBar: KeyBar {
        objectName: "upperKeyBar"
        visible: rest.page.viewModel ? rest.page.viewModel.isUpperKeyBarVisible : false
        enabled: rest.page.session ? rest.page.session.isConnected : false
        viewModel: rest.page.viewModel
        buttons: rest.page.viewModel ? rest.page.viewModel.upperKeyBarButtons : []
    }

    readonly property Component updateCard: UpdateCard {
        objectName: "updateCard"
        onVisibleChanged: rest.page.focusWhereSeenSoon()
        updateCheck: rest.page.viewModel ? rest.page.viewModel.updateCheck : null
        onLinkRequested: address => rest.page.openLink(address)
    }

    readonly property Component failureCard: FailureCard {
        objectName: "failureCard"
        onVisibleChanged: rest.page.focusWhereSeenSoon()
        session: rest.page.session
    }

    readonly property Component sessionEndCard: SessionEndCard {
        objectName: "sessionEndCard"
        onVisibleChanged: rest.page.focusWhereSeenSoon()
        confirmation: rest.page.viewModel ? rest.page.viewModel.sessionEndConfirmation : null
    }

    // A settings or profile file that could not be read at start: the user learns that the
    // defaults are in use and where the old file was kept.
    readonly property Component startupNotice: NoticeBox {
        objectName: "startupNotice"
        visible: rest.page.viewModel ? rest.page.viewModel.hasStartupNotice : false
        kind: "error"
        text: rest.page.viewModel ? Tr.message(rest.page.viewModel.startupNotice) : ""

        FlatButton {
            objectName: "startupNoticeDismiss"
            text: Tr.t("StartupNoticeDismiss")
            semiBold: true
            focusPolicy: Qt.NoFocus
            onClicked: {
                rest.page.viewModel.dismissStartupNoticeCommand.execute();
                rest.page.focusWhereSeenSoon();
            }
        }
    }

    readonly property Component pageFooter: PageFooter {
        objectName: "pageFooter"
        productText: rest.page.viewModel ? Tr.message(rest.page.viewModel.productText) : ""
        linkAddress: rest.page.viewModel ? rest.page.viewModel.productLinkAddress : ""
        onLinkRequested: address => rest.page.openLink(address)
    }

    readonly property Component functionKeyBar: KeyBar {
        objectName: "functionKeyBar"
        visible: rest.page.viewModel ? rest.page.viewModel.isLowerKeyBarVisible : false
        enabled: rest.page.session ? rest.page.session.isConnected : false
        viewModel: rest.page.viewModel
        buttons: rest.page.viewModel ? rest.page.viewModel.functionKeyBarButtons : []
    }

    readonly property Component lowerKeyBar: KeyBar {
        objectName: "lowerKeyBar"
        visible: rest.page.viewModel ? rest.page.viewModel.isLowerKeyBarVisible : false
        enabled: rest.page.session ? rest.page.session.isConnected : false
        viewModel: rest.page.viewModel
        buttons: rest.page.viewModel ? rest.page.viewModel.lowerKeyBarButtons : []
    }

    readonly property Component statusBar: StatusBar {
        objectName: "statusBar"
        session: rest.page.session
        updateCheck: rest.page.viewModel ? rest.page.viewModel.updateCheck : null
    }
}
