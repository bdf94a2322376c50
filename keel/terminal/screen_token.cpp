/*
 * Formats a token as text.
 */
#include "keel/terminal/screen_token.h"

namespace keel {

QString ScreenToken::ToString() const
{
    // Key and caption share one arg call, so a "%1" in the caption stays literal.
    return QStringLiteral("ScreenToken { Row = %1, Column = %2, Length = %3, Key = %4, Text = %5 }")
        .arg(m_row)
        .arg(m_column)
        .arg(m_length)
        .arg(QLatin1String(AidKeyMap::Name(m_key)), m_text);
}

} // namespace keel
