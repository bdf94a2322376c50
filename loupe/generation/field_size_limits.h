#pragma once
// The largest field each program language declares. The display and print files take the
// file's fields by reference, so a number or a text the program's language cannot hold makes a
// program its compiler refuses: the generator refuses the request first, naming the field.

#include "loupe/generation/generation_records.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QString>

namespace loupe {

struct FieldSizeLimits {
    // The language as the host's manuals name it, shown in the message.
    const char* language;
    // Digits of a packed or zoned number, and of those the decimals.
    qint32 digits;
    qint32 decimals;
    // Positions of a character field.
    qint32 characters;
};

class LOUPE_EXPORT FieldSizeCheck {
public:
    // clang-format off
    static constexpr const char* DigitsKey     = "Generation.TooManyDigits";     // {0} field, {1} digits, {2} language, {3} limit
    static constexpr const char* DecimalsKey   = "Generation.TooManyDecimals";   // {0} field, {1} decimals, {2} language, {3} limit
    static constexpr const char* CharactersKey = "Generation.TooManyCharacters"; // {0} field, {1} length, {2} language, {3} limit
    // clang-format on

    // RPG III: 30 digits, 9 decimals, 256 positions.
    static constexpr FieldSizeLimits OlderRpg{"RPG III", 30, 9, 256};
    // ILE RPG, fixed and free: 63 digits, 65535 positions.
    static constexpr FieldSizeLimits IleRpg{"ILE RPG", 63, 63, 65535};
    // OPM COBOL: 18 digits.
    static constexpr FieldSizeLimits OpmCobol{"OPM COBOL", 18, 18, 32767};
    // ILE COBOL without ARITH(*EXTEND63), as the program is compiled: 31 digits.
    static constexpr FieldSizeLimits IleCobol{"ILE COBOL", 31, 31, 32767};
    // ILE C's decimal(n,p): 63 digits.
    static constexpr FieldSizeLimits IleC{"ILE C", 63, 63, 32767};

    // The first field of the file the language cannot declare, as a message; empty when all fit.
    static platform::LocalizedMessage Check(const GenerationTable& table, const FieldSizeLimits& limits);
};

} // namespace loupe
