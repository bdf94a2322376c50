/*
 * Stores the finished outcome of a run, decides whether it holds an answer fit to show, and writes
 * it out as text.
 */
#include "pilot/runtime/agent_run_result.h"

#include "pilot/agents/record_support.h"

namespace pilot {

AgentRunResult::AgentRunResult(AgentDecision decision, std::optional<QueryResultTable> resultTable,
    QString finalStatement, qint32 stepCount, TokenUsage tokens, QString modelName, std::chrono::nanoseconds duration,
    QStringList unverifiedValues, platform::LocalizedMessage error, QList<ConversationMessage> messages)
    : m_decision(std::move(decision))
    , m_resultTable(std::move(resultTable))
    , m_finalStatement(std::move(finalStatement))
    , m_stepCount(stepCount)
    , m_tokens(tokens)
    , m_modelName(std::move(modelName))
    , m_duration(duration)
    , m_unverifiedValues(std::move(unverifiedValues))
    , m_error(std::move(error))
    , m_messages(std::move(messages))
{
}

bool AgentRunResult::HasAnswer() const
{
    // One unverified number is enough to withhold the answer, whatever its text says.
    if (!m_unverifiedValues.isEmpty())
        return false;
    // Either text will do: a blank display answer beside an answer of "42" still counts, while two
    // blank ones do not.
    return !m_decision.DisplayAnswer().trimmed().isEmpty() || !m_decision.Answer().trimmed().isEmpty();
}

QString AgentRunResult::ToString() const
{
    // The conversation appears only as a count, such as [7 items], and a missing table as null.
    // The duration is cut to whole milliseconds, so 1.9 ms shows as 1.
    return detail::RecordText("AgentRunResult")
        .Raw("Decision", m_decision.ToString())
        .Raw("ResultTable", m_resultTable ? m_resultTable->ToString() : QStringLiteral("null"))
        .Add("FinalStatement", m_finalStatement)
        .Add("StepCount", m_stepCount)
        .Raw("Tokens", m_tokens.ToString())
        .Add("ModelName", m_modelName)
        .Add("Duration", qint64(std::chrono::duration_cast<std::chrono::milliseconds>(m_duration).count()))
        .Raw("UnverifiedValues", m_unverifiedValues.join(QStringLiteral(", ")))
        .Add("Error", m_error.ToString())
        .Raw("Messages", QStringLiteral("[%1 items]").arg(m_messages.size()))
        .Add("IsAnswered", IsAnswered())
        .Add("GaveUp", GaveUp())
        .Add("HasAnswer", HasAnswer())
        .Done();
}

} // namespace pilot
