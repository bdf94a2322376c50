/*
 * Gives a screen cell its text form and a hash built from the same four values that equality
 * compares.
 */
#include "keel/terminal/screen_cell.h"

#include "keel/terminal/record_text.h"

#include <QHashFunctions>

namespace keel {

QString ScreenCell::ToString() const
{
    using record_text::Bool;
    return QStringLiteral("ScreenCell { Character = %1, Attribute = %2, IsAttributePosition = %3, Underline = %4 }")
        .arg(QString(m_character), m_attribute.ToString(), Bool(m_isAttributePosition), Bool(m_underline));
}

// Cells that compare equal must hash equal, so a member added to equality may be left out here but
// not the reverse.
size_t qHash(const ScreenCell& cell, size_t seed) noexcept
{
    return qHashMulti(seed, cell.Character(), cell.Attribute().Value(), cell.IsAttributePosition(), cell.Underline());
}

} // namespace keel
