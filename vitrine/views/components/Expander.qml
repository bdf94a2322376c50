import QtQuick
import QtQuick.Templates as T
import Bridge

// A titled group that folds its content away; the chevron turns when it opens.
Column {
    id: expander

    property string title: ""
    property bool expanded: false
    default property alias content: body.data

    spacing: 0

    T.AbstractButton {
        id: header

        width: expander.width
        implicitWidth: row.implicitWidth + leftPadding + rightPadding
        implicitHeight: 34
        leftPadding: 12
        rightPadding: 12
        onClicked: expander.expanded = !expander.expanded

        contentItem: Item {
            Row {
                id: row
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Icon {
                    key: "IconChevronRight"
                    width: 14
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    rotation: expander.expanded ? 90 : 0

                    Behavior on rotation {
                        NumberAnimation { duration: 120 }
                    }
                }
                Text {
                    text: expander.title
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.res.ThemeTextBrush
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        background: Rectangle {
            radius: 6
            color: header.down ? Theme.res.ThemeSubtleBrush
                               : header.hovered ? Theme.res.ThemeSubtleBrush : Theme.res.ThemeRaisedBrush
            border.width: 1
            border.color: header.visualFocus ? Theme.res.ToneTeal : Theme.res.ThemeBorderBrush
        }
    }

    Item {
        width: expander.width
        height: expander.expanded ? body.implicitHeight + 8 + 8 : 0
        visible: expander.expanded
        clip: true

        Column {
            id: body
            x: 12
            y: 8
            width: parent.width - 24
            spacing: 8
        }
    }
}
