import QtQuick
import QtQuick.Templates as T
import Bridge

// A number box with a step down and a step up button, in the theme's input colours; typed
// values are held to the range.
T.SpinBox {
    id: control

    implicitWidth: 140
    implicitHeight: 34
    leftPadding: 10
    rightPadding: 10 + up.implicitIndicatorWidth + down.implicitIndicatorWidth
    editable: true
    font.family: Theme.fontFamily
    font.pixelSize: 13

    validator: IntValidator {
        bottom: Math.min(control.from, control.to)
        top: Math.max(control.from, control.to)
    }

    contentItem: TextInput {
        text: control.displayText
        font: control.font
        color: control.enabled ? Theme.res.ThemeTextBrush : Theme.res.ThemeDisabledTextBrush
        selectionColor: Theme.res.AccentColor
        selectedTextColor: Theme.res.ThemeOnAccentBrush
        horizontalAlignment: Qt.AlignLeft
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: Qt.ImhDigitsOnly
        selectByMouse: true
    }

    down.indicator: Item {
        x: control.width - width * 2 - 4
        height: control.height
        implicitWidth: 26
        implicitHeight: 34

        Text {
            anchors.centerIn: parent
            text: "\u2212"
            font.family: Theme.fontFamily
            font.pixelSize: 15
            color: control.down.pressed ? Theme.res.ToneTeal : Theme.res.ThemeTextBrush
            opacity: control.value > control.from ? 1.0 : 0.4
        }
    }

    up.indicator: Item {
        x: control.width - width - 4
        height: control.height
        implicitWidth: 26
        implicitHeight: 34

        Text {
            anchors.centerIn: parent
            text: "+"
            font.family: Theme.fontFamily
            font.pixelSize: 15
            color: control.up.pressed ? Theme.res.ToneTeal : Theme.res.ThemeTextBrush
            opacity: control.value < control.to ? 1.0 : 0.4
        }
    }

    background: Rectangle {
        radius: 6
        color: Theme.res.ThemeInputBrush
        border.width: control.activeFocus ? 1.5 : 1
        border.color: control.activeFocus ? Theme.res.AccentColor : Theme.res.ThemeBorderBrush
    }
}
