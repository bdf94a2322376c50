#pragma once
// What a key press means on the terminal: an attention key sent to the host as an AID, or a
// local editing action the screen control carries out on the emulator. The screen control
// asks TryGetTerminalKey first and GetAction only when that gives nothing; a press that maps
// to either is consumed, so its text (the "+" of the keypad Add key, say) is never typed.
//
// Keys are Qt key codes with the event's modifiers. Only Shift, Control and the keypad flag
// are examined; Alt and Meta never are.

#include "keel/terminal/terminal_key.h"
#include "vitrine/vitrine_export.h"

#include <Qt>

#include <cstdint>
#include <optional>

namespace vitrine {

enum class TerminalKeyAction : int32_t {
    None = 0,
    Tab = 1,
    Backtab = 2,
    Backspace = 3,
    FieldExit = 4,
    Reset = 5,
    CursorLeft = 6,
    CursorRight = 7,
    CursorUp = 8,
    CursorDown = 9,
    FirstInputField = 10,
    FieldPlus = 11,
    FieldMinus = 12,
    Dup = 13,
    ToggleInsert = 14,
    DeleteChar = 15,
    EraseToEndOfField = 16,
    Copy = 17,
    Paste = 18,
    SelectAll = 19,
};

class VITRINE_EXPORT TerminalKeyMap {
public:
    TerminalKeyMap() = delete;

    // F1-F12 (plus 12 with Shift, so Shift+F3 is F15), F13-F24, Return and keypad Enter,
    // Pause (Clear), Page Up (roll down), Page Down (roll up), Help.
    static std::optional<keel::TerminalKey> TryGetTerminalKey(int key, Qt::KeyboardModifiers modifiers);
    // The editing action of the key; None when it has none.
    static TerminalKeyAction GetAction(int key, Qt::KeyboardModifiers modifiers);
};

} // namespace vitrine
