#pragma once
// The two-byte field format word (FFW) of a 5250 input field, as the host sent it in its
// start-of-field order, with its bits decoded (IBM 5250 Functions Reference, SA21-9247:
// start of field order). The high bits of the first byte and bit 0x10 of the second are
// carried but not interpreted.

#include "keel/terminal/terminal_core_export.h"
#include <QString>

#include <cstdint>

namespace keel {

// Field shift / edit type: the low three bits of the first FFW byte. Which characters each
// shift accepts is the emulator's rule.
enum class FieldShift : int32_t {
    Alphanumeric = 0,
    AlphabeticOnly = 1,
    NumericShift = 2,
    NumericOnly = 3,
    Katakana = 4,
    DigitsOnly = 5,
    FeatureInput = 6,
    SignedNumeric = 7,
};

// Field exit adjustment: the low three bits of the second FFW byte; 1 to 4 read as None.
enum class FieldAdjust : int32_t {
    None = 0,
    RightAdjustZeroFill = 5,
    RightAdjustBlankFill = 6,
    MandatoryFill = 7,
};

KEEL_TERMINAL_CORE_EXPORT QString ToString(FieldShift shift);
KEEL_TERMINAL_CORE_EXPORT QString ToString(FieldAdjust adjust);

class KEEL_TERMINAL_CORE_EXPORT FieldFormatWord {
public:
    constexpr FieldFormatWord(uint8_t first, uint8_t second)
        : m_first(first)
        , m_second(second)
    {
    }

    constexpr uint8_t First() const { return m_first; }
    constexpr uint8_t Second() const { return m_second; }

    // The operator may not type into the field.
    constexpr bool Bypass() const { return (m_first & 0x20) != 0; }
    constexpr bool DupEnable() const { return (m_first & 0x10) != 0; }
    // The modified data tag (MDT).
    constexpr bool Modified() const { return (m_first & 0x08) != 0; }
    constexpr FieldShift Shift() const { return FieldShift(m_first & 0x07); }
    constexpr bool AutoEnter() const { return (m_second & 0x80) != 0; }
    constexpr bool FieldExitRequired() const { return (m_second & 0x40) != 0; }
    constexpr bool Monocase() const { return (m_second & 0x20) != 0; }
    constexpr bool MandatoryEnter() const { return (m_second & 0x08) != 0; }
    constexpr FieldAdjust Adjust() const
    {
        const int bits = m_second & 0x07;
        return bits >= 5 ? FieldAdjust(bits) : FieldAdjust::None;
    }
    constexpr bool RightAdjust() const
    {
        return Adjust() == FieldAdjust::RightAdjustZeroFill || Adjust() == FieldAdjust::RightAdjustBlankFill;
    }
    constexpr bool SignedNumeric() const { return Shift() == FieldShift::SignedNumeric; }
    constexpr bool AcceptsInput() const { return !Bypass(); }

    // A copy with the MDT bit set or cleared; the second byte is unchanged.
    constexpr FieldFormatWord WithModified(bool modified) const
    {
        return {uint8_t(modified ? (m_first | 0x08) : (m_first & ~0x08)), m_second};
    }

    constexpr bool operator==(const FieldFormatWord&) const = default;

    QString ToString() const;

private:
    uint8_t m_first;
    uint8_t m_second;
};

} // namespace keel
