import QtQuick
import QtQuick.Templates as T
import Bridge

// One button of an on-screen key bar: a short label, the key it sends in the tool tip.
T.Button {
    id: control

    property string keyText: ""

    leftPadding: 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    implicitWidth: Math.max(40, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 28
    font.family: Theme.fontFamily
    font.pixelSize: 11
    font.weight: Font.DemiBold

    contentItem: Text {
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

    ToolTipBubble {
        text: control.keyText
        shown: control.hovered
    }
}
