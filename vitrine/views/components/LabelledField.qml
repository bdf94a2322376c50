import QtQuick
import Bridge

// A translated label above a control: the control is the field's child and takes its width.
//
//   LabelledField { width: 200; label: someLabel; TextBox { width: parent.width } }
Column {
    property alias label: caption.text

    spacing: 4

    FieldLabel {
        id: caption
        width: parent.width
    }
}
