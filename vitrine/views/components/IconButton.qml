import QtQuick
import QtQuick.Templates as T
import Bridge

// A square button showing only an icon; its meaning goes into the tool tip.
T.Button {
    id: control

    property string iconKey: ""
    property int iconSize: 16
    property string toolTip: ""

    padding: 6
    implicitWidth: iconSize + leftPadding + rightPadding
    implicitHeight: iconSize + topPadding + bottomPadding

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Item {
        implicitWidth: control.iconSize
        implicitHeight: control.iconSize

        Icon {
            anchors.centerIn: parent
            key: control.iconKey
            width: control.iconSize
            height: control.iconSize
            opacity: control.enabled ? 1.0 : 0.4
        }
    }

    background: Rectangle {
        radius: 6
        color: control.down ? Theme.res.ThemeBorderBrush
                            : control.hovered ? Theme.res.ThemeSubtleBrush : "transparent"
        border.width: control.visualFocus ? 1 : 0
        border.color: Theme.res.ToneTeal
    }

    ToolTipBubble {
        text: control.toolTip
        shown: control.hovered
    }
}
