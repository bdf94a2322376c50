import QtQuick
import QtQuick.Templates as T
import Bridge

// A drop-down list in the theme's input colours (ComboBox* resources). Takes the model,
// textRole and valueRole of a combo box.
T.ComboBox {
    id: control

    // Closed, Enter is the panel's default action, as in any other field of a form.
    function runDefaultAction() {
        for (let up = control.parent; up; up = up.parent) {
            if (typeof up.runDefaultAction === "function")
                return up.runDefaultAction();
        }
        return false;
    }

    Keys.onReturnPressed: event => event.accepted = control.popup.visible ? false : control.runDefaultAction()
    Keys.onEnterPressed: event => event.accepted = control.popup.visible ? false : control.runDefaultAction()

    readonly property string stateSuffix: down || popup.visible ? "Pressed" : hovered ? "PointerOver" : ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 34
    leftPadding: 10
    rightPadding: 10 + indicator.width + spacing
    spacing: 6
    font.family: Theme.fontFamily
    font.pixelSize: 13

    delegate: T.ItemDelegate {
        id: option

        required property var model
        required property int index

        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 30
        leftPadding: 10
        rightPadding: 10
        text: control.textRole ? (Array.isArray(control.model) ? model.modelData[control.textRole]
                                                               : model[control.textRole])
                               : model.modelData
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        font: control.font

        contentItem: Text {
            text: option.text
            font.family: option.font.family
            font.pixelSize: option.font.pixelSize
            font.weight: control.currentIndex === option.index ? Font.DemiBold : Font.Normal
            color: Theme.res.ThemeTextBrush
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            radius: 4
            color: option.highlighted ? Theme.res.ThemeSubtleBrush : "transparent"
        }
    }

    indicator: Icon {
        x: control.width - width - 10
        y: (control.height - height) / 2
        width: 14
        height: 14
        key: "IconChevronDown"
        opacity: control.enabled ? 1.0 : 0.4
    }

    // The widest entry's text, so that the list shows every entry whole even where the box
    // itself is narrower. Measured when the entries change, not in a binding (the measuring
    // changes what it reads).
    property real entriesWidth: 0

    function measureEntries() {
        let widest = 0;
        for (let i = 0; i < control.count; ++i) {
            entryMetrics.text = control.textAt(i);
            widest = Math.max(widest, entryMetrics.advanceWidth);
        }
        control.entriesWidth = Math.ceil(widest);
    }

    onCountChanged: measureEntries()
    onModelChanged: measureEntries()
    onFontChanged: measureEntries()
    Component.onCompleted: measureEntries()

    TextMetrics {
        id: entryMetrics
        font.family: control.font.family
        font.pixelSize: control.font.pixelSize
        font.weight: Font.DemiBold
    }

    // The chosen entry cut short by the box's width shows whole while the pointer rests on it.
    readonly property alias toolTipText: bubble.text

    ToolTipBubble {
        id: bubble
        text: shownText.truncated ? control.displayText : ""
        shown: control.hovered && !control.popup.visible
    }

    contentItem: Text {
        id: shownText
        text: control.displayText
        font: control.font
        color: control.enabled ? Theme.res.ThemeTextBrush : Theme.res.ThemeDisabledTextBrush
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 160
        radius: 6
        color: Theme.res["ComboBoxBackground" + control.stateSuffix]
        border.width: control.visualFocus ? 1.5 : 1
        border.color: control.visualFocus ? Theme.res.ComboBoxBorderBrushPressed
                                          : Theme.res["ComboBoxBorderBrush" + control.stateSuffix]
        opacity: control.enabled ? 1.0 : 0.55
    }

    popup: T.Popup {
        y: control.height + 4
        // Entries, padding and the scroll bar's room; the model is read for its changes.
        width: Math.max(control.width, control.entriesWidth + 36)
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        padding: 4

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0

            T.ScrollBar.vertical: ThinScrollBar {}
        }

        background: Rectangle {
            radius: 8
            color: Theme.res.ThemeSurfaceBrush
            border.width: 1
            border.color: Theme.res.ThemeBorderBrush
        }
    }
}
