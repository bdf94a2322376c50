/*
 * On a watched signal, reads the shown message through one callback and clears it through the
 * other only if it matches.
 */
#include "vitrine/toolkit/message_leaves.h"

namespace vitrine {

MessageLeaves::MessageLeaves(QObject* panel, Read read, Clear clear)
    : QObject(panel)
    , m_read(std::move(read))
    , m_clear(std::move(clear))
{
}

void MessageLeaves::LeaveIf(const QStringList& keys)
{
    const platform::LocalizedMessage shown = m_read();
    if (!shown.IsEmpty() && keys.contains(shown.Key()))
        m_clear();
}

void MessageLeaves::LeaveIfNoted()
{
    const platform::LocalizedMessage shown = m_read();
    if (!shown.IsEmpty() && shown == m_noted) {
        // Forgotten before clearing, so a signal that m_clear sets off finds no noted message.
        m_noted = platform::LocalizedMessage();
        m_clear();
    }
}

} // namespace vitrine
