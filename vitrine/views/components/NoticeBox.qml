import QtQuick
import Bridge

// A result box: "success" (green), "warning" (amber) or "error" (red) border on a faint wash
// of the same colour, with a wrapped message and optional further content below it. In a
// panel it scrolls into view when it appears or says something new, so that an outcome shows
// where the user is looking.
Rectangle {
    id: box

    function revealSoon() {
        if (box.visible)
            Qt.callLater(box.reveal);
    }
    function reveal() {
        for (let up = box.parent; up; up = up.parent) {
            if (typeof up.reveal === "function" && typeof up.takeKeyboard === "function") {
                if (box.visible)
                    up.reveal(box);
                return;
            }
        }
    }

    onVisibleChanged: box.revealSoon()
    onTextChanged: box.revealSoon()

    property string text: ""
    property string kind: "success"
    default property alias content: body.data
    readonly property bool isError: kind === "error"
    readonly property bool isWarning: kind === "warning"

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 20
    radius: 6
    color: isError ? "#22C0392B" : isWarning ? "#22B7791F" : "#222E7D32"
    border.width: 1
    border.color: isError ? "#C0392B" : isWarning ? "#B7791F" : "#2E7D32"

    Column {
        id: column
        x: 12
        y: 10
        width: box.width - 24
        spacing: 6

        Text {
            width: parent.width
            visible: box.text !== ""
            text: box.text
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.res.ThemeTextBrush
        }
        Column {
            id: body
            width: parent.width
            spacing: 4
        }
    }
}
