import QtQuick
import QtQuick.Templates as T
import Bridge

// A slim scroll bar whose handle shows while scrolling or under the pointer.
T.ScrollBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    minimumSize: 0.1
    visible: policy !== T.ScrollBar.AlwaysOff && size < 1.0

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: control.pressed ? Theme.res.ThemeMutedTextBrush : Theme.res.ThemeBorderBrush
        opacity: control.active || control.hovered ? 1.0 : 0.5

        Behavior on opacity {
            NumberAnimation { duration: 150 }
        }
    }
}
