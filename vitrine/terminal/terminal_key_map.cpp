#include "vitrine/terminal/terminal_key_map.h"

namespace vitrine {

using keel::AidKeyMap;
using keel::TerminalKey;

std::optional<TerminalKey> TerminalKeyMap::TryGetTerminalKey(int key, Qt::KeyboardModifiers modifiers)
{
    // A desktop keyboard has twelve function keys; Shift reaches the upper twelve.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        const int number = key - Qt::Key_F1 + 1;
        return AidKeyMap::FunctionKey(modifiers.testFlag(Qt::ShiftModifier) ? number + 12 : number);
    }
    if (key >= Qt::Key_F13 && key <= Qt::Key_F24)
        return AidKeyMap::FunctionKey(key - Qt::Key_F13 + 13);

    // clang-format off
    switch (key) {
    case Qt::Key_Return:   return TerminalKey::Enter;
    case Qt::Key_Enter:    return TerminalKey::Enter; // the keypad's Enter
    case Qt::Key_Pause:    return TerminalKey::Clear;
    case Qt::Key_PageUp:   return TerminalKey::PageUp;
    case Qt::Key_PageDown: return TerminalKey::PageDown;
    case Qt::Key_Help:     return TerminalKey::Help;
    default:               return std::nullopt;
    }
    // clang-format on
}

TerminalKeyAction TerminalKeyMap::GetAction(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ControlModifier)) {
        // clang-format off
        switch (key) {
        case Qt::Key_Insert: return TerminalKeyAction::Copy;
        case Qt::Key_A:      return TerminalKeyAction::SelectAll;
        case Qt::Key_C:      return TerminalKeyAction::Copy;
        case Qt::Key_D:      return TerminalKeyAction::Dup;
        case Qt::Key_E:      return TerminalKeyAction::FieldExit;
        case Qt::Key_V:      return TerminalKeyAction::Paste;
        default:             break; // Control+Left is still the cursor move
        }
        // clang-format on
    }

    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Plus and minus are Field+ and Field- on the keypad only: Shift+= on the main block
    // arrives as the same Key_Plus and must type its "+".
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // clang-format off
    switch (key) {
    case Qt::Key_Backspace: return TerminalKeyAction::Backspace;
    case Qt::Key_Tab:       return shift ? TerminalKeyAction::Backtab : TerminalKeyAction::Tab;
    case Qt::Key_Backtab:   return TerminalKeyAction::Backtab; // what Qt sends for Shift+Tab
    case Qt::Key_Escape:    return TerminalKeyAction::Reset;
    case Qt::Key_End:       return TerminalKeyAction::EraseToEndOfField;
    case Qt::Key_Home:      return TerminalKeyAction::FirstInputField;
    case Qt::Key_Left:      return TerminalKeyAction::CursorLeft;
    case Qt::Key_Right:     return TerminalKeyAction::CursorRight;
    case Qt::Key_Up:        return TerminalKeyAction::CursorUp;
    case Qt::Key_Down:      return TerminalKeyAction::CursorDown;
    case Qt::Key_Insert:    return shift ? TerminalKeyAction::Paste : TerminalKeyAction::ToggleInsert;
    case Qt::Key_Delete:    return TerminalKeyAction::DeleteChar;
    case Qt::Key_Plus:      return keypad ? TerminalKeyAction::FieldPlus : TerminalKeyAction::None;
    case Qt::Key_Minus:     return keypad ? TerminalKeyAction::FieldMinus : TerminalKeyAction::None;
    default:                return TerminalKeyAction::None;
    }
    // clang-format on
}

} // namespace vitrine
