import QtQuick
import QtQuick.Templates as T
import Bridge

// A text box of several lines (statements, prompts, logs) in the colours of TextBox. Put it
// in a Flickable or ScrollView when the text may outgrow it. Tab moves the focus on rather than
// typing a tab; Ctrl+Enter runs the default action of the panel around it (a statement).
T.TextArea {
    id: control

    property bool monospace: false
    readonly property string stateSuffix: activeFocus ? "Focused" : hovered ? "PointerOver" : ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding, 240)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding, 80)
    leftPadding: 10
    rightPadding: 10
    topPadding: 8
    bottomPadding: 8
    wrapMode: TextEdit.Wrap
    selectByMouse: true
    font.family: monospace ? Theme.monoFamily : Theme.fontFamily
    font.pixelSize: monospace ? 12 : 13
    color: enabled ? Theme.res.ThemeTextBrush : Theme.res.ThemeDisabledTextBrush
    selectionColor: Theme.res.AccentColor
    selectedTextColor: Theme.res.ThemeOnAccentBrush
    placeholderTextColor: Theme.res.ThemeMutedTextBrush

    function runDefaultAction() {
        for (let up = control.parent; up; up = up.parent) {
            if (typeof up.runDefaultAction === "function")
                return up.runDefaultAction();
        }
        return false;
    }

    Keys.onTabPressed: event => {
        const next = control.nextItemInFocusChain(true);
        if (next && next !== control)
            next.forceActiveFocus(Qt.TabFocusReason);
    }
    Keys.onBacktabPressed: event => {
        const previous = control.nextItemInFocusChain(false);
        if (previous && previous !== control)
            previous.forceActiveFocus(Qt.BacktabFocusReason);
    }
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier))
            event.accepted = control.runDefaultAction();
    }

    Text {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        visible: !control.length && !control.preeditText
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        radius: 6
        color: Theme.res["TextBoxBackground" + control.stateSuffix]
        border.width: control.activeFocus ? 1.5 : 1
        border.color: Theme.res["TextBoxBorderBrush" + control.stateSuffix]
        opacity: control.enabled ? 1.0 : 0.55
    }
}
