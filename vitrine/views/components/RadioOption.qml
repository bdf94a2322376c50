import QtQuick
import QtQuick.Templates as T
import Bridge

// A radio button with its label; checked it shows the accent ring and a dot
// (RadioButtonChecked* resources).
T.RadioButton {
    id: control

    readonly property string stateSuffix: down ? "Pressed" : hovered ? "PointerOver" : ""

    spacing: 8
    padding: 0
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding, 24)
    font.family: Theme.fontFamily
    font.pixelSize: 13

    indicator: Rectangle {
        x: control.leftPadding
        y: (control.height - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: 9
        color: control.checked ? Theme.res["RadioButtonCheckedFill" + control.stateSuffix] : Theme.res.ThemeInputBrush
        border.width: 1.5
        border.color: control.checked ? Theme.res["RadioButtonCheckedStroke" + control.stateSuffix]
                                      : control.visualFocus ? Theme.res.ToneTeal
                                                            : control.hovered ? Theme.res.TextBoxBorderBrushPointerOver
                                                                              : Theme.res.ThemeBorderBrush
        opacity: control.enabled ? 1.0 : 0.5

        // The focus shows around the box whether it is checked or not.
        Rectangle {
            objectName: "focusMark"
            anchors.centerIn: parent
            width: parent.width + 6
            height: parent.height + 6
            radius: 11
            visible: control.visualFocus
            color: "transparent"
            border.width: 1.5
            border.color: Theme.res.ToneTeal
        }

        Rectangle {
            anchors.centerIn: parent
            visible: control.checked
            width: 8
            height: 8
            radius: 4
            color: Theme.res["RadioButtonCheckedDot" + control.stateSuffix]
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.enabled ? Theme.res.ThemeTextBrush : Theme.res.ThemeDisabledTextBrush
        verticalAlignment: Text.AlignVCenter
        // A long option takes another line rather than losing its end.
        wrapMode: Text.Wrap
    }
}
