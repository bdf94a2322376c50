import QtQuick
import QtQuick.Templates as T
import Bridge

// A selectable row of a navigation or item list in the brand colours: tinted with an
// accent bar while selected, washed under the pointer, ruled off below when `separator`.
T.AbstractButton {
    id: row

    property bool selected: false
    property string detail: ""
    property string iconKey: ""
    property bool separator: true

    implicitWidth: 240
    implicitHeight: detail !== "" ? 48 : 36
    leftPadding: 12
    rightPadding: 12

    contentItem: Item {
        Row {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 10

            Icon {
                visible: row.iconKey !== ""
                key: row.iconKey
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (row.iconKey !== "" ? 28 : 0)
                spacing: 2

                Text {
                    width: parent.width
                    text: row.text
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: row.selected ? Font.DemiBold : Font.Normal
                    color: row.selected ? Theme.res.BrandAccentTextBrush : Theme.res.ThemeTextBrush
                }
                Text {
                    width: parent.width
                    visible: row.detail !== ""
                    text: row.detail
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    color: Theme.res.ThemeMutedTextBrush
                }
            }
        }
    }

    background: Rectangle {
        color: row.selected ? Theme.res.BrandTintBrush : row.hovered ? Theme.res.BrandWashBrush : "transparent"

        Rectangle {
            width: 2
            height: parent.height
            visible: row.selected
            color: Theme.res.BrandAccentBrush
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            visible: row.separator
            color: Theme.res.BrandLineBrush
        }
    }
}
