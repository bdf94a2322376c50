import QtQuick
import QtQuick.Templates as T
import Bridge

// The themed tool tip of the components: declared inside a control, it shows its text above
// that control after a short delay while `shown` holds.
T.ToolTip {
    id: tip

    property bool shown: false

    visible: shown && text.length > 0
    delay: 600
    x: parent ? (parent.width - width) / 2 : 0
    y: -height - 4
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    implicitWidth: Math.min(contentItem.implicitWidth + leftPadding + rightPadding, 320)
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    font.family: Theme.fontFamily
    font.pixelSize: 11

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Theme.res.ThemeTextBrush
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        color: Theme.res.ThemeRaisedBrush
        border.color: Theme.res.ThemeBorderBrush
        border.width: 1
        radius: 6
    }
}
