/*
 * Builds, compares and prints the two history records. Both comparisons go through the fields one
 * by one, with texts handed to SameText and the time to SameTime, and a run's comparison reaches
 * its statements through StoredQueryStep's own operator. A new field has to be added to the
 * constructor, the comparison and the text form alike, or two differing records would compare
 * equal.
 */
#include "pilot/history/stored_agent_run.h"

#include "pilot/agents/record_support.h"

namespace pilot {

using detail::RecordText;
using detail::SameText;

StoredQueryStep::StoredQueryStep(QString sql, qint32 rowCount, qint64 durationMs, bool failed, QString error)
    : m_sql(std::move(sql))
    , m_rowCount(rowCount)
    , m_durationMs(durationMs)
    , m_failed(failed)
    , m_error(std::move(error))
{
}

// The duration counts too: the same statement timed at 12 ms and at 15 ms gives two unequal steps.
bool StoredQueryStep::operator==(const StoredQueryStep& other) const
{
    return SameText(m_sql, other.m_sql) && m_rowCount == other.m_rowCount && m_durationMs == other.m_durationMs
        && m_failed == other.m_failed && SameText(m_error, other.m_error);
}

QString StoredQueryStep::ToString() const
{
    return RecordText("StoredQueryStep")
        .Add("Sql", m_sql)
        .Add("RowCount", m_rowCount)
        .Add("DurationMs", m_durationMs)
        .Add("Failed", m_failed)
        .Add("Error", m_error)
        .Done();
}

// Stores the arguments as they come, without checking them. The first five are all strings, so the
// compiler does not notice when two of them are swapped.
StoredAgentRun::StoredAgentRun(QString id, QString agentId, QString agentName, QString user, QString host,
    QDateTime askedAt, QString question, bool byVoice, QString answer, OptionalList<StoredQueryStep> queries,
    AgentModelProvider provider, QString model, qint64 inputTokens, qint64 outputTokens, qint64 durationMs,
    RunRating rating)
    : m_id(std::move(id))
    , m_agentId(std::move(agentId))
    , m_agentName(std::move(agentName))
    , m_user(std::move(user))
    , m_host(std::move(host))
    , m_askedAt(std::move(askedAt))
    , m_question(std::move(question))
    , m_byVoice(byVoice)
    , m_answer(std::move(answer))
    , m_queries(std::move(queries))
    , m_provider(provider)
    , m_model(std::move(model))
    , m_inputTokens(inputTokens)
    , m_outputTokens(outputTokens)
    , m_durationMs(durationMs)
    , m_rating(rating)
{
}

// Compares the content and not just the id: a run and its copy with another rating share the id
// but are unequal. Compare Id() to find the same run again.
bool StoredAgentRun::operator==(const StoredAgentRun& other) const
{
    return SameText(m_id, other.m_id) && SameText(m_agentId, other.m_agentId)
        && SameText(m_agentName, other.m_agentName) && SameText(m_user, other.m_user) && SameText(m_host, other.m_host)
        && detail::SameTime(m_askedAt, other.m_askedAt) && SameText(m_question, other.m_question)
        && m_byVoice == other.m_byVoice && SameText(m_answer, other.m_answer) && m_queries == other.m_queries
        && m_provider == other.m_provider && SameText(m_model, other.m_model) && m_inputTokens == other.m_inputTokens
        && m_outputTokens == other.m_outputTokens && m_durationMs == other.m_durationMs && m_rating == other.m_rating;
}

// The two enums are printed as their numbers, so a Helpful rating appears as 1.
QString StoredAgentRun::ToString() const
{
    return RecordText("StoredAgentRun")
        .Add("Id", m_id)
        .Add("AgentId", m_agentId)
        .Add("AgentName", m_agentName)
        .Add("User", m_user)
        .Add("Host", m_host)
        .Add("AskedAt", m_askedAt)
        .Add("Question", m_question)
        .Add("ByVoice", m_byVoice)
        .Add("Answer", m_answer)
        .AddList("Queries", m_queries)
        .Add("Provider", qint64(m_provider))
        .Add("Model", m_model)
        .Add("InputTokens", m_inputTokens)
        .Add("OutputTokens", m_outputTokens)
        .Add("DurationMs", m_durationMs)
        .Add("Rating", qint64(m_rating))
        .Done();
}

} // namespace pilot
