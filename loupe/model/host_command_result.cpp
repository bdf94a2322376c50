/*
 * Stores a command's answer and classifies it on demand by looking up its message identifier.
 * Nothing derived is kept, so equality rests on the three stored values.
 */
#include "loupe/model/host_command_result.h"

#include "loupe/model/check_command_text.h"
#include "loupe/model/record_text.h"

namespace loupe {

HostCommandResult::HostCommandResult(bool succeeded, QString messageId, QString response)
    : m_succeeded(succeeded)
    , m_messageId(messageId.isNull() ? QStringLiteral("") : std::move(messageId))
    , m_response(response.isNull() ? QStringLiteral("") : std::move(response))
{
}

const HostCommandResult& HostCommandResult::Empty()
{
    // One shared instance, built on first use; the null texts passed here are stored as empty
    // ones.
    static const HostCommandResult empty(true, QString(), QString());
    return empty;
}

bool HostCommandResult::IsDenied() const
{
    // The success flag is not consulted: an accepted command whose reply held a listed identifier
    // would also count as denied. IsMissing works likewise.
    return CheckCommandText::AuthorityMessageIds().contains(m_messageId);
}

bool HostCommandResult::IsMissing() const
{
    return CheckCommandText::NotFoundMessageIds().contains(m_messageId);
}

QString HostCommandResult::ToString() const
{
    return detail::RecordText("HostCommandResult",
        {{"Succeeded", detail::BoolText(m_succeeded)}, {"MessageId", m_messageId}, {"Response", m_response},
            {"IsDenied", detail::BoolText(IsDenied())}, {"IsMissing", detail::BoolText(IsMissing())}});
}

} // namespace loupe
