import QtQuick
import QtQuick.Templates as T
import Bridge

// A check box with its label; checked it fills with the accent (CheckBoxChecked* and
// CheckBoxCheckGlyph* resources). A partly checked box shows a bar.
T.CheckBox {
    id: control

    readonly property string stateSuffix: down ? "Pressed" : hovered ? "PointerOver" : ""
    readonly property bool filled: checkState !== Qt.Unchecked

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
        radius: 4
        color: control.filled ? Theme.res["CheckBoxCheckedBackground" + control.stateSuffix] : Theme.res.ThemeInputBrush
        border.width: control.filled ? 0 : 1.5
        border.color: control.visualFocus ? Theme.res.ToneTeal
                                          : control.hovered ? Theme.res.TextBoxBorderBrushPointerOver
                                                            : Theme.res.ThemeBorderBrush
        opacity: control.enabled ? 1.0 : 0.5

        // The focus shows around the box whether it is checked or not.
        Rectangle {
            objectName: "focusMark"
            anchors.centerIn: parent
            width: parent.width + 6
            height: parent.height + 6
            radius: 6
            visible: control.visualFocus
            color: "transparent"
            border.width: 1.5
            border.color: Theme.res.ToneTeal
        }

        CheckTick {
            anchors.fill: parent
            visible: control.checkState === Qt.Checked
            color: Theme.res["CheckBoxCheckGlyph" + control.stateSuffix]
        }
        Rectangle {
            anchors.centerIn: parent
            visible: control.checkState === Qt.PartiallyChecked
            width: 9
            height: 2
            radius: 1
            color: Theme.res["CheckBoxCheckGlyph" + control.stateSuffix]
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
