import QtQuick
import Bridge

// A translated label above a control: the control is the field's child and takes its width.
//
//   LabelledField { width: 200; label: someLabel; TextBox { width: parent.width } }
Column {
    property alias label: caption.text
    // The width the label needs in one line, the least a layout should give the field.
    readonly property real labelWidth: caption.implicitWidth

    spacing: 4

    FieldLabel {
        id: caption
        width: parent.width
    }
}
