import QtQuick
import QtQuick.Layouts
import Bridge

// The workspace's bottom panel: the strip of its five tabs (badges and warning marks), the
// detach or attach button, the hide button while docked, and BottomHost, which holds the
// pages. Made in whichever window holds the panel, docked or detached; its state is the view
// model's.
Item {
    id: panel

    required property DataModelWorkspaceViewModel viewModel
    // Docked in the workspace window (it can hide there), or in a window of its own.
    property bool docked: true
    readonly property Item bottomHost: host

    signal detachToggled()

    implicitHeight: 220

    // The pages' copies go to the clipboard from here, in whichever window the panel is.
    WorkspaceWindowActions {
        id: copies

        viewModel: panel.viewModel
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.preferredHeight: 38
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            spacing: 4

            // The tabs scroll sideways in a narrow window; the buttons stay in view.
            Flickable {
                objectName: "workspaceBottomTabs"
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                contentWidth: tabRow.implicitWidth
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Row {
                    id: tabRow

                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Repeater {
                        model: panel.viewModel.pages.tabs

                        delegate: TabItem {
                            id: tab

                            required property QtObject item

                            selected: tab.item.isSelected
                            text: tab.item.title + (tab.item.hasBadge ? "  " + tab.item.badgeText : "")
                                                 + (tab.item.isWarning ? " \u26A0" : "")
                            onClicked: panel.viewModel.pages.showPageCommand.execute(tab.item)
                        }
                    }
                }
            }
            FlatButton {
                objectName: "workspaceDetach"
                text: panel.viewModel.layout.detachButtonText
                onClicked: panel.detachToggled()
            }
            FlatButton {
                visible: panel.docked
                text: panel.viewModel.layout.isBottomPanelVisible ? "\u2304" : "\u2303"
                toolTip: Tr.t("WorkspaceWindow.Bottom.Hide")
                onClicked: panel.viewModel.layout.toggleBottomPanelCommand.execute()
            }
        }
        Loader {
            id: host

            objectName: "BottomHost"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !panel.docked || panel.viewModel.layout.isBottomPanelVisible
            sourceComponent: WorkspaceBottomPages {
                viewModel: panel.viewModel
                onCopyModelReportRequested: copies.copyModelReport()
                onCopyQueryTextRequested: copies.copyQueryText()
            }
        }
    }
}
