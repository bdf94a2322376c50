import QtQuick
import QtQuick.Templates as T
import Bridge

// A one-line text box in the theme's input colours (TextBox* resources), with a watermark
// (placeholderText) and a password mode that masks what is typed.
T.TextField {
    id: control

    property bool password: false
    property bool monospace: false
    readonly property string stateSuffix: activeFocus ? "Focused" : hovered ? "PointerOver" : ""

    // Wide enough for what it holds or its watermark, and never a sliver.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding,
                            contentWidth + leftPadding + rightPadding, 160)
    implicitHeight: 34
    leftPadding: 10
    rightPadding: 10
    topPadding: 8
    bottomPadding: 8
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    echoMode: password ? TextInput.Password : TextInput.Normal
    passwordCharacter: "\u2022"
    font.family: monospace ? Theme.monoFamily : Theme.fontFamily
    font.pixelSize: 13
    color: enabled ? Theme.res.ThemeTextBrush : Theme.res.ThemeDisabledTextBrush
    selectionColor: Theme.res.AccentColor
    selectedTextColor: Theme.res.ThemeOnAccentBrush
    placeholderTextColor: Theme.res.ThemeMutedTextBrush

    // Shown while the pointer rests on the box; a placeholder cut short by the box's width
    // shows whole in it too.
    property string toolTip: ""
    // What the tool tip shows.
    readonly property alias toolTipText: bubble.text

    ToolTipBubble {
        id: bubble
        text: placeholder.visible && placeholder.truncated
              ? (control.toolTip !== "" ? control.placeholderText + "\n" + control.toolTip : control.placeholderText)
              : control.toolTip
        shown: control.hovered
    }

    Text {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        visible: !control.length && !control.preeditText
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 6
        color: Theme.res["TextBoxBackground" + control.stateSuffix]
        border.width: control.activeFocus ? 1.5 : 1
        border.color: Theme.res["TextBoxBorderBrush" + control.stateSuffix]
        opacity: control.enabled ? 1.0 : 0.55
    }
}
