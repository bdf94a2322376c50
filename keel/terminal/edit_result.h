#pragma once
// The outcome of typing one character into the screen. The screen control turns every value
// other than Ok into a notice.

#include "keel/terminal/terminal_core_export.h"
#include <QString>

#include <cstdint>

namespace keel {

enum class EditResult : int32_t {
    Ok = 0,                // stored (or, for a text, all of it typed)
    KeyboardLocked = 1,    // nothing changed
    NotInputField = 2,     // the cursor is not in an input field; nothing changed
    CharacterRejected = 3, // the field's shift does not take the character; nothing changed
    // No position left, nothing changed; also after the character filled the last position of a
    // field that requires field exit (that character is stored).
    FieldFull = 4,
    InsertFull = 5, // insert mode and the field's last position is taken; nothing changed
    // The session's code page has no byte for the character, which would otherwise reach the
    // host as something else; nothing changed.
    NotInCodePage = 6,
};

// "Ok", "KeyboardLocked", ...
KEEL_TERMINAL_CORE_EXPORT QString ToString(EditResult result);

} // namespace keel
