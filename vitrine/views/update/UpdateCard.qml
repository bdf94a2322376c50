import QtQuick
import QtQuick.Layouts
import Bridge

// The update check card: the installed and the offered version, the check's status and
// progress, the check-at-start-up setting, and skip, details, close and download. It shows
// itself while the update check is open and does what the update check view model offers;
// the two links leave as linkRequested(address) for the main view to open (and to tell the
// user when an address cannot be opened):
//
//   UpdateCard {
//       anchors.fill: parent
//       updateCheck: root.updateCheck
//       onLinkRequested: address => view.openLink(address)
//   }
OverlayPanel {
    id: card

    property UpdateCheckViewModel updateCheck: null
    readonly property bool hasUpdate: updateCheck ? updateCheck.hasUpdate : false
    readonly property bool isChecking: updateCheck ? updateCheck.isChecking : false

    signal linkRequested(string address)

    visible: updateCheck ? updateCheck.isOpen : false
    title: Tr.t("UpdateTitle")
    closable: false
    panelWidth: 520
    focusItem: closeButton

    GridLayout {
        width: parent.width
        columns: 2
        columnSpacing: 16
        rowSpacing: 6

        BodyText {
            muted: true
            text: Tr.t("UpdateInstalledVersion")
        }
        ValueText {
            objectName: "updateInstalledVersion"
            Layout.fillWidth: true
            text: card.updateCheck ? card.updateCheck.currentVersionText : ""
        }
        BodyText {
            visible: card.hasUpdate
            muted: true
            text: Tr.t("UpdateLatestVersion")
        }
        ValueText {
            objectName: "updateLatestVersion"
            Layout.fillWidth: true
            visible: card.hasUpdate
            highlight: true
            text: card.updateCheck ? card.updateCheck.latestVersionText : ""
        }
    }

    // Nothing to ask until the settings name an update source.
    BodyText {
        objectName: "updateNoSource"
        width: parent.width
        visible: card.updateCheck ? !card.updateCheck.hasSource : false
        muted: true
        wrapMode: Text.WordWrap
        text: Tr.t("UpdateNoSource")
    }
    BodyText {
        objectName: "updateStatus"
        width: parent.width
        visible: text !== ""
        wrapMode: Text.WordWrap
        text: card.updateCheck ? Tr.message(card.updateCheck.status) : ""
    }
    ProgressStrip {
        objectName: "updateProgress"
        width: parent.width
        visible: card.isChecking
        indeterminate: true
    }
    BodyText {
        objectName: "updateAvailableNote"
        width: parent.width
        visible: card.hasUpdate
        wrapMode: Text.WordWrap
        text: Tr.t("UpdateAvailableNote")
    }

    CheckOption {
        id: checkAtStartup

        objectName: "updateCheckAtStartup"
        enabled: card.updateCheck ? card.updateCheck.hasSource : false
        text: Tr.t("UpdateCheckAtStartup")
        checked: card.updateCheck ? card.updateCheck.checkAtStartup : false
        // Stores exactly what the box shows; a partly checked box counts as clear.
        onClicked: card.updateCheck.checkAtStartup = checkState === Qt.Checked

        ToolTipBubble {
            text: Tr.t("UpdateCheckAtStartupTip")
            shown: checkAtStartup.hovered
        }
    }

    Flow {
        width: parent.width
        spacing: 10

        // A required version cannot be skipped, so the button shows only for an optional one.
        SubtleButton {
            objectName: "updateSkip"
            text: Tr.t("UpdateSkipVersion")
            visible: card.hasUpdate && !card.updateCheck.isRequired
            enabled: !card.isChecking
            onClicked: card.updateCheck.skipCommand.execute()
        }
        SubtleButton {
            objectName: "updateOpenLink"
            text: Tr.t("UpdateOpenLink")
            visible: card.updateCheck ? card.updateCheck.hasResultLink : false
            onClicked: card.linkRequested(card.updateCheck.getResultLink())
        }
        SubtleButton {
            id: closeButton

            objectName: "updateClose"
            text: Tr.t("UpdateClose")
            onClicked: card.updateCheck.closeCommand.execute()
        }
        AccentButton {
            objectName: "updateDownload"
            text: Tr.t("UpdateDownload")
            visible: card.hasUpdate
            onClicked: card.linkRequested(card.updateCheck.getPlatformDownloadLink())
        }
    }
}
