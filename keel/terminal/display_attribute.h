#pragma once
// One 5250 display attribute byte (0x20 to 0x3F) and what it looks like, read from a fixed
// 32-entry style table. An attribute byte occupies a screen position of its own; the screen
// buffer uses IsValid to tell attribute bytes from characters.

#include "keel/terminal/display_attribute_style.h"
#include "keel/terminal/terminal_core_export.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT DisplayAttribute {
public:
    static constexpr uint8_t FirstValue = 0x20;
    static constexpr uint8_t LastValue = 0x3F;

    // Default-constructed is Default (0x20): an attribute never holds a byte outside its range.
    constexpr DisplayAttribute() = default;
    // ArgumentOutOfRangeError (carrying the byte) for a byte outside 0x20 to 0x3F.
    explicit DisplayAttribute(uint8_t value);

    static constexpr bool IsValid(uint8_t b) { return b >= FirstValue && b <= LastValue; }
    // 0x20: green, nothing else.
    static constexpr DisplayAttribute Default() { return {}; }

    // Indexed by Value - 0x20.
    static const std::array<DisplayAttributeStyle, 32>& Styles();

    constexpr uint8_t Value() const { return m_value; }
    const DisplayAttributeStyle& Style() const { return Styles()[m_value - FirstValue]; }
    ScreenColor Color() const { return Style().Color(); }
    bool Reverse() const { return Style().Reverse(); }
    bool Underline() const { return Style().Underline(); }
    bool Blink() const { return Style().Blink(); }
    bool ColumnSeparator() const { return Style().ColumnSeparator(); }
    bool NonDisplay() const { return Style().NonDisplay(); }

    constexpr bool operator==(const DisplayAttribute&) const = default;

    // Value in decimal, then the six style properties.
    QString ToString() const;

private:
    uint8_t m_value = FirstValue;
};

KEEL_TERMINAL_CORE_EXPORT size_t qHash(const DisplayAttribute& attribute, size_t seed = 0) noexcept;

} // namespace keel

template <>
struct std::hash<keel::DisplayAttribute> {
    size_t operator()(const keel::DisplayAttribute& a) const noexcept { return keel::qHash(a); }
};
