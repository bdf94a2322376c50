/*
 * Turns a base colour into its member name, or into a decimal number when the value is none of the
 * seven.
 */
#include "keel/terminal/screen_color.h"

namespace keel {

QString ToString(ScreenColor color)
{
    // clang-format off
    switch (color) {
    // Without a default label, a value such as 7 leaves the switch and comes back as "7".
    case ScreenColor::Green:     return QStringLiteral("Green");
    case ScreenColor::White:     return QStringLiteral("White");
    case ScreenColor::Red:       return QStringLiteral("Red");
    case ScreenColor::Turquoise: return QStringLiteral("Turquoise");
    case ScreenColor::Yellow:    return QStringLiteral("Yellow");
    case ScreenColor::Pink:      return QStringLiteral("Pink");
    case ScreenColor::Blue:      return QStringLiteral("Blue");
    }
    // clang-format on
    return QString::number(int32_t(color));
}

} // namespace keel
