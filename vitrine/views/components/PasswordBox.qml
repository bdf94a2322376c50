import QtQuick
import Bridge

// A text box whose characters show as the mask U+25CF.
TextBox {
    password: true
    passwordCharacter: "\u25CF"
}
