#include "keel/terminal/display_attribute.h"

#include "keel/terminal/record_text.h"
#include "platform/errors.h"

#include <QHashFunctions>

namespace keel {
namespace {

constexpr bool o = false;
constexpr bool X = true;
constexpr ScreenColor Grn = ScreenColor::Green;
constexpr ScreenColor Wht = ScreenColor::White;
constexpr ScreenColor Red = ScreenColor::Red;
constexpr ScreenColor Trq = ScreenColor::Turquoise;
constexpr ScreenColor Yel = ScreenColor::Yellow;
constexpr ScreenColor Pnk = ScreenColor::Pink;
constexpr ScreenColor Blu = ScreenColor::Blue;

// Display attribute bytes of a 5250 colour display (IBM 5250 Functions Reference, SA21-9247:
// display attributes). The non-display bytes keep their colour and underline.
// clang-format off
constexpr std::array<DisplayAttributeStyle, 32> StyleTable = {{
    // colour, reverse, underline, blink, column separator, non-display
    {Grn, o, o, o, o, o}, // 0x20
    {Grn, X, o, o, o, o}, // 0x21
    {Wht, o, o, o, o, o}, // 0x22
    {Wht, X, o, o, o, o}, // 0x23
    {Grn, o, X, o, o, o}, // 0x24
    {Grn, X, X, o, o, o}, // 0x25
    {Wht, o, X, o, o, o}, // 0x26
    {Grn, o, X, o, o, X}, // 0x27 non-display
    {Red, o, o, o, o, o}, // 0x28
    {Red, X, o, o, o, o}, // 0x29
    {Red, o, o, X, o, o}, // 0x2A
    {Red, X, o, X, o, o}, // 0x2B
    {Red, o, X, o, o, o}, // 0x2C
    {Red, X, X, o, o, o}, // 0x2D
    {Red, o, X, X, o, o}, // 0x2E
    {Red, o, X, o, o, X}, // 0x2F non-display
    {Trq, o, o, o, X, o}, // 0x30
    {Trq, X, o, o, X, o}, // 0x31
    {Yel, o, o, o, X, o}, // 0x32
    {Yel, X, o, o, X, o}, // 0x33
    {Trq, o, X, o, o, o}, // 0x34
    {Trq, X, X, o, o, o}, // 0x35
    {Yel, o, X, o, o, o}, // 0x36
    {Yel, o, X, o, o, X}, // 0x37 non-display
    {Pnk, o, o, o, o, o}, // 0x38
    {Pnk, X, o, o, o, o}, // 0x39
    {Blu, o, o, o, o, o}, // 0x3A
    {Blu, X, o, o, o, o}, // 0x3B
    {Pnk, o, X, o, o, o}, // 0x3C
    {Pnk, X, X, o, o, o}, // 0x3D
    {Blu, o, X, o, o, o}, // 0x3E
    {Blu, o, X, o, o, X}, // 0x3F non-display
}};
// clang-format on

} // namespace

DisplayAttribute::DisplayAttribute(uint8_t value)
    : m_value(value)
{
    if (!IsValid(value))
        throw platform::ArgumentOutOfRangeError(QStringLiteral("value"), QString::number(value),
            QStringLiteral("A display attribute is a byte from 0x20 to 0x3F."));
}

const std::array<DisplayAttributeStyle, 32>& DisplayAttribute::Styles()
{
    return StyleTable;
}

QString DisplayAttribute::ToString() const
{
    using record_text::Bool;
    return QStringLiteral("DisplayAttribute { Value = %1, Color = %2, Reverse = %3, Underline = %4, Blink = %5, "
                          "ColumnSeparator = %6, NonDisplay = %7 }")
        .arg(int(m_value))
        .arg(keel::ToString(Color()), Bool(Reverse()), Bool(Underline()), Bool(Blink()), Bool(ColumnSeparator()),
            Bool(NonDisplay()));
}

size_t qHash(const DisplayAttribute& attribute, size_t seed) noexcept
{
    return ::qHash(attribute.Value(), seed);
}

} // namespace keel
