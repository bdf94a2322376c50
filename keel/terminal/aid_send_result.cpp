/*
 * Formats an attention key's outcome as one line of diagnostic text, spelling the two flags out as
 * true or false.
 */
#include "keel/terminal/aid_send_result.h"

namespace keel {

namespace {
QString Bool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

QString AidSendResult::ToString() const
{
    return QStringLiteral("AidSendResult { Sent = %1, KeyboardLocked = %2, FieldCheck = %3 }")
        .arg(Bool(m_sent), Bool(m_keyboardLocked), m_fieldCheck.ToString());
}

} // namespace keel
