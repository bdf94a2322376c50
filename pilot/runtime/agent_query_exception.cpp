/*
 * Turns a failed statement into two texts built from the same detail and message: a localized one
 * for the user and a plain one for the model.
 */
#include "pilot/runtime/agent_query_exception.h"

namespace pilot {

// The base class comes first and m_detail is declared before m_error, so both Message() and
// m_detail are ready when m_error takes them as arguments.
AgentQueryException::AgentQueryException(QString detail, QString message, std::shared_ptr<const platform::Error> inner)
    : platform::Error(message.isNull() ? QStringLiteral("") : message, std::move(inner))
    , m_detail(detail.isNull() ? QStringLiteral("") : std::move(detail))
    , m_error(platform::LocalizedMessage::Create(QString::fromLatin1(FailedKey), {m_detail, Message()}))
{
}

QString AgentQueryException::ModelText() const
{
    if (m_detail.isEmpty())
        return Message();
    return QStringLiteral("Failure: ") + m_detail + QStringLiteral(" / Database: ") + Message();
}

} // namespace pilot
