/*
 * Builds the text form and the hash of a style, both from all six properties, so equal styles
 * print and hash alike.
 */
#include "keel/terminal/display_attribute_style.h"

#include "keel/terminal/record_text.h"

#include <QHashFunctions>

namespace keel {

QString DisplayAttributeStyle::ToString() const
{
    using record_text::Bool;
    return QStringLiteral("DisplayAttributeStyle { Color = %1, Reverse = %2, Underline = %3, Blink = %4, "
                          "ColumnSeparator = %5, NonDisplay = %6 }")
        .arg(keel::ToString(m_color), Bool(m_reverse), Bool(m_underline), Bool(m_blink), Bool(m_columnSeparator),
            Bool(m_nonDisplay));
}

size_t qHash(const DisplayAttributeStyle& s, size_t seed) noexcept
{
    // These are the same six values that operator== compares; a property added to one must not
    // contradict the other.
    return qHashMulti(
        seed, int32_t(s.Color()), s.Reverse(), s.Underline(), s.Blink(), s.ColumnSeparator(), s.NonDisplay());
}

} // namespace keel
