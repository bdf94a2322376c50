pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Bridge

// The protocol trace of one session: its records newest first, the hex dump of the selected
// one and a summary line. Opened (not modal) by DesktopWindows.openProtocolTrace over a
// ProtocolTraceViewModel; closing it stops the view model from following the session.
Window {
    id: window

    property ProtocolTraceViewModel viewModel: null

    width: 900
    height: 620
    minimumWidth: 560
    minimumHeight: 380
    title: Tr.t("TraceWindowTitle")
    color: Theme.res.ThemePageBrush

    onClosing: {
        if (window.viewModel)
            window.viewModel.detach();
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            CheckOption {
                objectName: "traceFollowNewest"
                text: Tr.t("TraceFollowNewest")
                enabled: window.viewModel !== null
                checked: window.viewModel ? window.viewModel.followNewest : false
                onToggled: {
                    if (window.viewModel)
                        window.viewModel.followNewest = checked;
                }
            }
            SubtleButton {
                objectName: "traceClear"
                text: Tr.t("TraceClear")
                iconKey: "IconDelete"
                enabled: window.viewModel !== null && window.viewModel.clearCommand.canExecute
                onClicked: window.viewModel.clearCommand.execute()
            }
            BodyText {
                objectName: "traceSummary"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                muted: true
                text: window.viewModel ? window.viewModel.summaryText : ""
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 3
            radius: 8
            color: Theme.res.ThemeSurfaceBrush
            border.width: 1
            border.color: Theme.res.ThemeBorderBrush
            clip: true

            ListView {
                id: list

                objectName: "traceEntries"
                anchors.fill: parent
                anchors.margins: 1
                model: window.viewModel ? window.viewModel.entries : null
                currentIndex: window.viewModel ? window.viewModel.selectedIndex : -1
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                ScrollBar.vertical: ThinScrollBar {}

                delegate: Rectangle {
                    id: row

                    required property int index
                    required property string text
                    required property bool outbound

                    width: ListView.view.width
                    height: 22
                    color: row.ListView.isCurrentItem ? Theme.res.BrandTintBrush
                                                  : hover.hovered ? Theme.res.BrandWashBrush : "transparent"

                    HoverHandler {
                        id: hover
                    }
                    TapHandler {
                        onTapped: window.viewModel.selectedIndex = row.index
                    }
                    Text {
                        x: 10
                        width: parent.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.text
                        elide: Text.ElideRight
                        font.family: Theme.monoFamily
                        font.pixelSize: 12
                        color: row.ListView.isCurrentItem ? Theme.res.BrandAccentTextBrush
                                                          : row.outbound ? Theme.res.ToneTeal : Theme.res.ThemeTextBrush
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 2
            radius: 8
            color: Theme.res.ThemeInputBrush
            border.width: 1
            border.color: Theme.res.ThemeBorderBrush
            clip: true

            Flickable {
                id: dumpView

                anchors.fill: parent
                anchors.margins: 10
                contentWidth: dump.implicitWidth
                contentHeight: dump.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ThinScrollBar {}
                ScrollBar.horizontal: ThinScrollBar {}

                TextEdit {
                    id: dump

                    objectName: "traceDump"
                    readOnly: true
                    selectByMouse: true
                    text: window.viewModel ? window.viewModel.selectedEntryText : ""
                    font.family: Theme.monoFamily
                    font.pixelSize: 12
                    color: Theme.res.ThemeTextBrush
                    selectionColor: Theme.res.BrandTintBrush
                    selectedTextColor: Theme.res.ThemeTextBrush
                }
            }
        }
    }
}
