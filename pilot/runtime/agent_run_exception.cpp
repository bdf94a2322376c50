/*
 * Builds the run's failure: the base initializer reads the error's key before the member
 * initializer moves the error away.
 */
#include "pilot/runtime/agent_run_exception.h"

namespace pilot {

AgentRunException::AgentRunException(
    platform::LocalizedMessage error, QString replyExcerpt, std::shared_ptr<const platform::Error> inner)
    : platform::Error(error.Key(), std::move(inner))
    , m_error(std::move(error))
    , m_replyExcerpt(replyExcerpt.isNull() ? QStringLiteral("") : std::move(replyExcerpt))
{
}

} // namespace pilot
