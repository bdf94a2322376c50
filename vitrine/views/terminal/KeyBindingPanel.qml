pragma ComponentBehavior: Bound
import QtQuick
import Bridge

// The keyboard help over the terminal: the keyboard drawn row by row, each cap with its label
// and what it does on its own, and all its functions in the tool tip. The view model's groups
// are the rows of the key-binding catalogue (KeyBindingGroup values); the diagram shrinks to
// fit a narrow panel. The catalogue's texts are computed when read and carry no change signal, so each
// binding reads Tr.language to be read again after a language switch. Closing is the root
// view model's, so it leaves as closeRequested:
//
//   KeyBindingPanel {
//       anchors.fill: parent
//       viewModel: keyBindingHelp         // KeyBindingHelpViewModel
//       onCloseRequested: root.closeKeyBindingHelpCommand.execute()
//   }
OverlayPanel {
    id: panel

    required property KeyBindingHelpViewModel viewModel

    title: Tr.t("KeyHelpTitle")
    closable: false
    panelWidth: 760

    BodyText {
        width: parent.width
        muted: true
        wrapMode: Text.WordWrap
        text: Tr.t("KeyHelpSubtitle")
    }

    Item {
        id: fit

        readonly property real factor: diagram.implicitWidth > 0 ? Math.min(1, width / diagram.implicitWidth) : 1

        width: parent.width
        implicitHeight: diagram.implicitHeight * factor

        Column {
            id: diagram

            objectName: "keyBindingDiagram"
            spacing: 6
            scale: fit.factor
            transformOrigin: Item.TopLeft

            Repeater {
                objectName: "keyBindingGroups"
                model: panel.viewModel ? panel.viewModel.groups : []

                delegate: Column {
                    id: group

                    required property var modelData
                    required property int index

                    objectName: "keyBindingGroup" + index
                    spacing: 4
                    topPadding: title.visible && index > 0 ? 6 : 0

                    FieldLabel {
                        id: title
                        visible: text !== ""
                        text: { Tr.language; return group.modelData.title; }
                    }
                    Row {
                        spacing: 4

                        Repeater {
                            objectName: "keyBindingCaps" + group.index
                            model: group.modelData.keys

                            delegate: Rectangle {
                                id: cap

                                required property var modelData
                                required property int index

                                objectName: "keyCap" + group.index + "_" + index
                                width: modelData.pixelWidth
                                height: 50
                                radius: 5
                                color: modelData.hasPlainAction ? Theme.res.ThemeRaisedBrush : Theme.res.ThemeSurfaceBrush
                                border.width: 1
                                border.color: capHover.hovered ? Theme.res.ToneTeal : Theme.res.ThemeBorderBrush

                                HoverHandler {
                                    id: capHover
                                }
                                ToolTipBubble {
                                    text: { Tr.language; return cap.modelData.toolTip; }
                                    shown: capHover.hovered
                                }
                                Text {
                                    objectName: "keyCapLabel"
                                    x: 5
                                    y: 4
                                    width: parent.width - 10
                                    text: { Tr.language; return cap.modelData.label; }
                                    elide: Text.ElideRight
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: 9
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    color: Theme.res.ThemeTextBrush
                                }
                                Text {
                                    objectName: "keyCapAction"
                                    x: 4
                                    y: 20
                                    width: parent.width - 8
                                    height: parent.height - 22
                                    visible: cap.modelData.hasPlainAction
                                    text: { Tr.language; return cap.modelData.plainAction; }
                                    // Up to three lines, the face a little smaller where even
                                    // they are too few, so that the whole action shows.
                                    wrapMode: Text.WordWrap
                                    maximumLineCount: 3
                                    elide: Text.ElideRight
                                    fontSizeMode: Text.Fit
                                    minimumPixelSize: 7
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 9
                                    lineHeight: 0.9
                                    color: Theme.res.ToneTeal
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    BodyText {
        width: parent.width
        muted: true
        wrapMode: Text.WordWrap
        text: Tr.t("KeyHelpFootnote")
    }

    SubtleButton {
        objectName: "keyBindingClose"
        text: Tr.t("KeyHelpClose")
        onClicked: panel.closeRequested()
    }
}
