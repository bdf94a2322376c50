import QtQuick
import QtQuick.Templates as T
import Bridge

// The line between groups of a menu popup.
T.MenuSeparator {
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    // A hidden line takes no room in its menu.
    height: visible ? implicitHeight : 0
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8

    contentItem: Rectangle {
        implicitWidth: 200
        implicitHeight: 1
        color: Theme.res.ThemeBorderBrush
    }
}
