import QtQuick
import Bridge

// A bordered panel card with an optional title, headed by an icon when iconKey is set;
// children stack in a column inside the padding. A raised card sits on a surface rather
// than on the page.
Rectangle {
    id: card

    property string title: ""
    property string iconKey: ""
    property bool raised: false
    property int padding: 14
    property int spacing: 8
    default property alias content: body.data
    readonly property real contentWidth: width - 2 * padding

    implicitWidth: Math.max(body.implicitWidth, heading.implicitWidth) + 2 * padding
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: raised ? Theme.res.ThemeRaisedBrush : Theme.res.ThemeSurfaceBrush
    border.width: 1
    border.color: Theme.res.ThemeBorderBrush

    Column {
        id: column
        x: card.padding
        y: 12
        width: card.contentWidth
        spacing: card.spacing

        Item {
            id: heading
            visible: card.title !== ""
            width: parent.width
            implicitWidth: headingLabel.x + headingLabel.implicitWidth
            implicitHeight: Math.max(headingLabel.implicitHeight, headingIcon.visible ? headingIcon.height : 0)
            height: implicitHeight

            Icon {
                id: headingIcon
                visible: card.iconKey !== ""
                key: card.iconKey
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: headingLabel
                x: headingIcon.visible ? headingIcon.width + 8 : 0
                width: parent.width - x
                text: card.title
                // A narrow card takes a second line for its title.
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.res.ThemeTextBrush
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: card.spacing
        }
    }
}
