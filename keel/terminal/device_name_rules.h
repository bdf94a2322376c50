#pragma once
// The display device name a user may request: at most 10 characters, a letter first, then
// letters, digits and the special characters of IBM i object names.

#include "keel/terminal/terminal_core_export.h"
#include "platform/localized_message.h"

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT DeviceNameRules {
public:
    static constexpr int MaximumLength = 10;

    // Trimmed and upper-cased; empty for null, empty or white space.
    static QString Normalize(const QString& name);
    // Empty when acceptable, else what is wrong (too long, not a letter first, a bad character).
    static platform::LocalizedMessage Validate(const QString& name);
    static bool IsAllowedCharacter(QChar c);

    static constexpr const char* TooLongKey = "DeviceNameTooLong";
    static constexpr const char* MustStartWithLetterKey = "DeviceNameMustStartWithLetter";
    static constexpr const char* InvalidCharacterKey = "DeviceNameInvalidCharacter";
};

} // namespace keel
