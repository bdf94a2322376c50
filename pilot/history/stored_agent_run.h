/*
 * Defines the value type of a run, that of its statements and the rating a run carries. Fields are
 * filled by the constructor and read through getters. A change goes through a With method, which
 * copies the run, replaces one field and returns the copy, so whoever holds the original sees no
 * difference. Such calls can be chained, as in
 * run.WithAnswer(text).WithRating(RunRating::Helpful), at the price of one copy of the run for
 * each call.
 */
#pragma once
// One agent run as the history keeps it: who asked what, of which agent, against which host,
// what the agent answered, its final statement, what the run cost and how the user rated the
// answer. Immutable values; AgentHistoryStore writes each as one JSON line.

#include "pilot/agents/agent_definition.h"
#include "pilot/agents/agent_enums.h"
#include "pilot/pilot_export.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pilot {

// The numbers are written out and the width is fixed, so reordering the names leaves their values
// unchanged.
enum class RunRating : qint32 {
    None = 0,
    Helpful = 1,
    Unhelpful = 2,
};

// One statement of a run.
class PILOT_EXPORT StoredQueryStep {
public:
    // The defaults describe a statement that succeeded with no rows. Nothing ties failed to error,
    // so a caller recording a failure sets both. Being explicit, the constructor keeps a plain
    // string from turning into a step unnoticed.
    explicit StoredQueryStep(QString sql, qint32 rowCount = 0, qint64 durationMs = 0, bool failed = false,
        QString error = QStringLiteral(""));

    const QString& Sql() const { return m_sql; }
    qint32 RowCount() const { return m_rowCount; }
    qint64 DurationMs() const { return m_durationMs; }
    bool Failed() const { return m_failed; }
    const QString& Error() const { return m_error; }

    bool operator==(const StoredQueryStep& other) const;
    QString ToString() const;

private:
    QString m_sql;
    qint32 m_rowCount;
    qint64 m_durationMs;
    bool m_failed;
    QString m_error;
};

class PILOT_EXPORT StoredAgentRun {
public:
    // Everything up to the question is required. The defaults describe a typed question with no
    // answer, no token counts and no rating yet, and with an absent list of statements instead of
    // an empty one.
    StoredAgentRun(QString id, QString agentId, QString agentName, QString user, QString host, QDateTime askedAt,
        QString question, bool byVoice = false, QString answer = QStringLiteral(""),
        OptionalList<StoredQueryStep> queries = std::nullopt,
        AgentModelProvider provider = AgentModelProvider::GlobalSetting, QString model = QStringLiteral(""),
        qint64 inputTokens = 0, qint64 outputTokens = 0, qint64 durationMs = 0, RunRating rating = RunRating::None);

    // The getters returning references point into this run. A reference taken from a temporary, as
    // in run.WithModel(name).Answer(), dangles once the statement ends, so copy the value there.
    const QString& Id() const { return m_id; }
    const QString& AgentId() const { return m_agentId; }
    const QString& AgentName() const { return m_agentName; }
    const QString& User() const { return m_user; }
    const QString& Host() const { return m_host; }
    // When the question was asked; it also picks the run's period file.
    const QDateTime& AskedAt() const { return m_askedAt; }
    const QString& Question() const { return m_question; }
    bool ByVoice() const { return m_byVoice; }
    const QString& Answer() const { return m_answer; }
    // May hold no list at all, so test it before going through the steps.
    const OptionalList<StoredQueryStep>& Queries() const { return m_queries; }
    AgentModelProvider Provider() const { return m_provider; }
    const QString& Model() const { return m_model; }
    qint64 InputTokens() const { return m_inputTokens; }
    qint64 OutputTokens() const { return m_outputTokens; }
    qint64 DurationMs() const { return m_durationMs; }
    RunRating Rating() const { return m_rating; }

    // clang-format off
    StoredAgentRun WithId(QString v) const { auto c = *this; c.m_id = std::move(v); return c; }
    // The run itself stays as it is; a call whose result is dropped has no effect.
    StoredAgentRun WithAgentId(QString v) const { auto c = *this; c.m_agentId = std::move(v); return c; }
    StoredAgentRun WithAgentName(QString v) const { auto c = *this; c.m_agentName = std::move(v); return c; }
    StoredAgentRun WithUser(QString v) const { auto c = *this; c.m_user = std::move(v); return c; }
    StoredAgentRun WithHost(QString v) const { auto c = *this; c.m_host = std::move(v); return c; }
    // A copy with another time may belong to another period file than the original.
    StoredAgentRun WithAskedAt(QDateTime v) const { auto c = *this; c.m_askedAt = std::move(v); return c; }
    StoredAgentRun WithQuestion(QString v) const { auto c = *this; c.m_question = std::move(v); return c; }
    StoredAgentRun WithByVoice(bool v) const { auto c = *this; c.m_byVoice = v; return c; }
    StoredAgentRun WithAnswer(QString v) const { auto c = *this; c.m_answer = std::move(v); return c; }
    // Replaces the whole list. To add a step, copy the present list, append to it and pass the
    // result.
    StoredAgentRun WithQueries(OptionalList<StoredQueryStep> v) const { auto c = *this; c.m_queries = std::move(v); return c; }
    StoredAgentRun WithProvider(AgentModelProvider v) const { auto c = *this; c.m_provider = v; return c; }
    StoredAgentRun WithModel(QString v) const { auto c = *this; c.m_model = std::move(v); return c; }
    StoredAgentRun WithInputTokens(qint64 v) const { auto c = *this; c.m_inputTokens = v; return c; }
    StoredAgentRun WithOutputTokens(qint64 v) const { auto c = *this; c.m_outputTokens = v; return c; }
    StoredAgentRun WithDurationMs(qint64 v) const { auto c = *this; c.m_durationMs = v; return c; }
    StoredAgentRun WithRating(RunRating v) const { auto c = *this; c.m_rating = v; return c; }
    // clang-format on

    bool operator==(const StoredAgentRun& other) const;
    // Defined through operator==, so the two cannot disagree when a field is added.
    bool operator!=(const StoredAgentRun& other) const { return !(*this == other); }
    QString ToString() const;

private:
    QString m_id;
    QString m_agentId;
    QString m_agentName;
    QString m_user;
    QString m_host;
    QDateTime m_askedAt;
    QString m_question;
    bool m_byVoice;
    QString m_answer;
    OptionalList<StoredQueryStep> m_queries;
    AgentModelProvider m_provider;
    QString m_model;
    qint64 m_inputTokens;
    qint64 m_outputTokens;
    qint64 m_durationMs;
    RunRating m_rating;
};

} // namespace pilot
