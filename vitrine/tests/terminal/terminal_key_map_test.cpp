// Key events as Qt delivers them from a desktop keyboard, and what the terminal makes of them.

#include "vitrine/terminal/terminal_key_map.h"

#include <gtest/gtest.h>

#include <variant>

using keel::TerminalKey;
using vitrine::TerminalKeyAction;
using vitrine::TerminalKeyMap;

namespace {

using Meaning = std::variant<std::monostate, TerminalKey, TerminalKeyAction>;

// Short names keep each row of the case table on one line, and they combine with | into one set of
// flags. This None is the empty modifier set, not TerminalKeyAction::None, which is written in
// full wherever it is meant.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers Meta = Qt::MetaModifier;
// Plus arrives as Key_Plus from both key blocks, so this flag tells them apart: with Keypad the
// table expects FieldPlus, with Shift alone it expects nothing.
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;

// As the screen control asks: the attention key first, the editing action only without one.
Meaning MeaningOf(int key, Qt::KeyboardModifiers modifiers)
{
    // The result is empty for a key that is not an attention key. When it holds one, the editing
    // action is not asked for at all, so a press has one meaning at most.
    if (const auto terminalKey = TerminalKeyMap::TryGetTerminalKey(key, modifiers))
        return *terminalKey;
    const TerminalKeyAction action = TerminalKeyMap::GetAction(key, modifiers);
    // No action becomes std::monostate, so a press without a meaning has a single form. Returned
    // as an action it would be described as "action None" and would not match the "nothing" of the
    // expected rows.
    if (action == TerminalKeyAction::None)
        return std::monostate();
    return action;
}

// clang-format off
const char* const ActionNames[] = {
    "None", "Tab", "Backtab", "Backspace", "FieldExit", "Reset", "CursorLeft", "CursorRight", "CursorUp",
    "CursorDown", "FirstInputField", "FieldPlus", "FieldMinus", "Dup", "ToggleInsert", "DeleteChar",
    "EraseToEndOfField", "Copy", "Paste", "SelectAll",
};
// clang-format on

std::string Describe(const Meaning& meaning)
{
    // get_if gives null when the variant holds another alternative, so the checks fall through in
    // turn. The prefixes keep the two enums apart even where both have a value of the same name.
    if (const auto* key = std::get_if<TerminalKey>(&meaning))
        return std::string("key ") + keel::AidKeyMap::Name(*key);
    // The enum value is the index, so ActionNames must list the names in enumerator order and grow
    // with the enum. An action past its end would read outside the array; a wrong order would show
    // the wrong name in a failure.
    if (const auto* action = std::get_if<TerminalKeyAction>(&meaning))
        return std::string("action ") + ActionNames[size_t(*action)];
    return "nothing";
}

// The press text only labels the row in a failure message; the lookup sees nothing but the key and
// the modifiers.
struct KeyCase {
    const char* press;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Converts implicitly from either enum or from std::monostate, which is why the rows can mix
    // K::F1, A::Tab and std::monostate().
    Meaning expected;
};

TEST(TerminalKeyMapTest, DesktopKeyEventsMapToAttentionKeysAndEditingActions)
{
    using A = TerminalKeyAction;
    using K = TerminalKey;
    // Rows with two modifiers fix which one wins. Shift+Insert pastes and Ctrl+Insert copies, so
    // Ctrl+Shift+Insert expecting Copy means that Ctrl is decided first. In the same way
    // Ctrl+Alt+V still pastes, while Alt+C without Ctrl has no meaning.
    const KeyCase cases[] = {
        // Function keys: Shift reaches F13-F24; Control and Alt are not looked at.
        {"F1", Qt::Key_F1, None, K::F1},
        {"Shift+F1", Qt::Key_F1, Shift, K::F13},
        {"Shift+F3", Qt::Key_F3, Shift, K::F15},
        {"Shift+F12", Qt::Key_F12, Shift, K::F24},
        {"Ctrl+F1", Qt::Key_F1, Ctrl, K::F1},
        {"Alt+F1", Qt::Key_F1, Alt, K::F1},
        {"Ctrl+Shift+F3", Qt::Key_F3, Ctrl | Shift, K::F15},
        {"F13", Qt::Key_F13, None, K::F13},
        {"Shift+F13", Qt::Key_F13, Shift, K::F13},
        {"F24", Qt::Key_F24, None, K::F24},
        {"F25", Qt::Key_F25, None, std::monostate()},
        // The other attention keys, whatever the modifiers.
        {"Return", Qt::Key_Return, None, K::Enter},
        {"keypad Enter", Qt::Key_Enter, Keypad, K::Enter},
        {"Ctrl+Shift+Return", Qt::Key_Return, Ctrl | Shift, K::Enter},
        {"Pause", Qt::Key_Pause, None, K::Clear},
        {"Ctrl+Pause", Qt::Key_Pause, Ctrl, K::Clear},
        {"Page Up", Qt::Key_PageUp, None, K::PageUp},
        {"Page Down", Qt::Key_PageDown, None, K::PageDown},
        {"keypad Page Down", Qt::Key_PageDown, Keypad | Shift, K::PageDown},
        {"Help", Qt::Key_Help, None, K::Help},
        // Field movement: Qt sends Shift+Tab as Backtab, with Shift still set.
        {"Tab", Qt::Key_Tab, None, A::Tab},
        {"Ctrl+Tab", Qt::Key_Tab, Ctrl, A::Tab},
        {"Shift+Tab", Qt::Key_Backtab, Shift, A::Backtab},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Ctrl | Shift, A::Backtab},
        {"Tab with Shift set", Qt::Key_Tab, Shift, A::Backtab},
        {"Home", Qt::Key_Home, None, A::FirstInputField},
        {"keypad Home", Qt::Key_Home, Keypad, A::FirstInputField},
        // Editing keys.
        {"Backspace", Qt::Key_Backspace, None, A::Backspace},
        {"Shift+Backspace", Qt::Key_Backspace, Shift, A::Backspace},
        {"Escape", Qt::Key_Escape, None, A::Reset},
        {"Ctrl+Escape", Qt::Key_Escape, Ctrl, A::Reset},
        {"End", Qt::Key_End, None, A::EraseToEndOfField},
        {"Delete", Qt::Key_Delete, None, A::DeleteChar},
        {"keypad Delete", Qt::Key_Delete, Keypad, A::DeleteChar},
        {"Insert", Qt::Key_Insert, None, A::ToggleInsert},
        {"keypad Insert", Qt::Key_Insert, Keypad, A::ToggleInsert},
        {"Shift+Insert", Qt::Key_Insert, Shift, A::Paste},
        {"Ctrl+Insert", Qt::Key_Insert, Ctrl, A::Copy},
        {"Ctrl+Shift+Insert", Qt::Key_Insert, Ctrl | Shift, A::Copy},
        // Cursor keys, with or without the keypad flag (macOS sets it on the arrows).
        {"Left", Qt::Key_Left, None, A::CursorLeft},
        {"Right", Qt::Key_Right, None, A::CursorRight},
        {"Up", Qt::Key_Up, None, A::CursorUp},
        {"Down", Qt::Key_Down, None, A::CursorDown},
        {"Ctrl+Left", Qt::Key_Left, Ctrl, A::CursorLeft},
        {"keypad Down", Qt::Key_Down, Keypad, A::CursorDown},
        // Field+ and Field- only on the keypad; the main block's plus and minus type.
        {"keypad Add", Qt::Key_Plus, Keypad, A::FieldPlus},
        {"Shift+keypad Add", Qt::Key_Plus, Keypad | Shift, A::FieldPlus},
        {"keypad Subtract", Qt::Key_Minus, Keypad, A::FieldMinus},
        {"Shift+= (plus of the main block)", Qt::Key_Plus, Shift, std::monostate()},
        {"minus of the main block", Qt::Key_Minus, None, std::monostate()},
        {"keypad Multiply", Qt::Key_Asterisk, Keypad, std::monostate()},
        {"keypad 5", Qt::Key_5, Keypad, std::monostate()},
        // Control letters; everything else types.
        {"Ctrl+A", Qt::Key_A, Ctrl, A::SelectAll},
        {"Ctrl+Shift+A", Qt::Key_A, Ctrl | Shift, A::SelectAll},
        {"Ctrl+C", Qt::Key_C, Ctrl, A::Copy},
        {"Ctrl+D", Qt::Key_D, Ctrl, A::Dup},
        {"Ctrl+E", Qt::Key_E, Ctrl, A::FieldExit},
        {"Ctrl+V", Qt::Key_V, Ctrl, A::Paste},
        {"Ctrl+Alt+V", Qt::Key_V, Ctrl | Alt, A::Paste},
        {"Ctrl+B", Qt::Key_B, Ctrl, std::monostate()},
        {"A", Qt::Key_A, None, std::monostate()},
        {"Shift+C", Qt::Key_C, Shift, std::monostate()},
        {"Alt+C", Qt::Key_C, Alt, std::monostate()},
        {"Meta+V", Qt::Key_V, Meta, std::monostate()},
        {"Space", Qt::Key_Space, None, std::monostate()},
        {"Print Screen", Qt::Key_Print, None, std::monostate()},
    };
    // Both sides are compared as text, so a mismatch reads like "action Tab" against "nothing".
    // EXPECT lets the loop go on, and one run shows every wrong row.
    for (const KeyCase& c : cases)
        EXPECT_EQ(Describe(MeaningOf(c.key, c.modifiers)), Describe(c.expected)) << c.press;
}

// The case table only samples the function keys; this walks through the whole range and takes the
// expected key from AidKeyMap, so the two maps have to agree on each number.
TEST(TerminalKeyMapTest, EveryFunctionKeyReachesItsOwnAid)
{
    for (int n = 1; n <= 12; ++n) {
        // Relies on Qt numbering its function keys without gaps: n = 3 gives Key_F1 + 2, which is
        // Key_F3. The sum is a plain int, hence the cast.
        const auto key = Qt::Key(Qt::Key_F1 + n - 1);
        EXPECT_EQ(TerminalKeyMap::TryGetTerminalKey(key, None), keel::AidKeyMap::FunctionKey(n)) << "F" << n;
        // Shift adds twelve: for n = 3, Shift+F3 has to give function key 15.
        EXPECT_EQ(TerminalKeyMap::TryGetTerminalKey(key, Shift), keel::AidKeyMap::FunctionKey(n + 12))
            << "Shift+F" << n;
        // A keyboard with its own F13 to F24 must not be shifted a second time. For n = 3 the key
        // is F15, and with Shift held it stays 15 instead of becoming 27.
        EXPECT_EQ(TerminalKeyMap::TryGetTerminalKey(Qt::Key_F13 + n - 1, Shift), keel::AidKeyMap::FunctionKey(n + 12))
            << "F" << n + 12;
    }
}

} // namespace
