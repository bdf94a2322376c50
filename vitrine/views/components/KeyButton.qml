import QtQuick
import QtQuick.Templates as T
import Bridge

// One button of an on-screen key bar: a short label, the key it sends in the tool tip.
T.Button {
    id: control

    property string keyText: ""

    // The padding gives way when the bar makes the button narrower than it wants, down to
    // the smallest width that still shows the whole label.
    readonly property real labelWidth: Math.ceil(label.implicitWidth)
    readonly property real smallestWidth: labelWidth + 6
    leftPadding: Math.max(3, Math.min(10, (width - labelWidth) / 2))
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    implicitWidth: Math.max(40, labelWidth + 20)
    implicitHeight: 28
    font.family: Theme.fontFamily
    font.pixelSize: 11
    font.weight: Font.DemiBold

    contentItem: Text {
        id: label

        text: control.text
        font: control.font
        color: control.enabled ? Theme.res.ThemeTextBrush : Theme.res.ThemeDisabledTextBrush
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 5
        color: control.down ? Theme.res.ToneTealWash
                            : control.hovered ? Theme.res.ThemeSubtleBrush : Theme.res.ThemeRaisedBrush
        border.width: 1
        border.color: control.down ? Theme.res.ToneTealMuted : Theme.res.ThemeBorderBrush
    }

    // A label cut short shows whole here, before what the key does.
    ToolTipBubble {
        text: label.truncated ? (control.keyText !== "" ? control.text + "\n" + control.keyText : control.text)
                              : control.keyText
        shown: control.hovered
    }
}
