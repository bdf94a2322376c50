#pragma once
// The outcome of one agent run, as the run loop builds it: the decision that ended the run,
// the final statement and its result, what the run cost, the numbers of the answer that
// nothing backs, why the run did not end cleanly, and the whole conversation.

#include "pilot/pilot_export.h"
#include "pilot/runtime/agent_decision.h"
#include "pilot/runtime/conversation_message.h"
#include "pilot/runtime/query_result_table.h"

#include "platform/localized_message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace pilot {

class PILOT_EXPORT AgentRunResult {
public:
    AgentRunResult(AgentDecision decision, std::optional<QueryResultTable> resultTable, QString finalStatement,
        qint32 stepCount, TokenUsage tokens, QString modelName, std::chrono::nanoseconds duration,
        QStringList unverifiedValues, platform::LocalizedMessage error, QList<ConversationMessage> messages);

    const AgentDecision& Decision() const { return m_decision; }
    // The result of the final statement; none when the run has none.
    const std::optional<QueryResultTable>& ResultTable() const { return m_resultTable; }
    // As executed, row limit applied; empty when none ran.
    const QString& FinalStatement() const { return m_finalStatement; }
    // Statements the loop executed (the final statement not counted).
    qint32 StepCount() const { return m_stepCount; }
    const TokenUsage& Tokens() const { return m_tokens; }
    const QString& ModelName() const { return m_modelName; }
    std::chrono::nanoseconds Duration() const { return m_duration; }
    // Numbers written in the answer that neither the question nor the result backs.
    const QStringList& UnverifiedValues() const { return m_unverifiedValues; }
    const platform::LocalizedMessage& Error() const { return m_error; }
    const QList<ConversationMessage>& Messages() const { return m_messages; }

    bool IsAnswered() const { return m_decision.Kind() == AgentDecisionKind::FinalAnswer; }
    bool GaveUp() const { return m_decision.Kind() == AgentDecisionKind::GiveUp; }
    // No unverified value, and a display answer or an answer that is not blank.
    bool HasAnswer() const;

    bool operator==(const AgentRunResult& other) const = default;
    QString ToString() const;

private:
    AgentDecision m_decision;
    std::optional<QueryResultTable> m_resultTable;
    QString m_finalStatement;
    qint32 m_stepCount;
    TokenUsage m_tokens;
    QString m_modelName;
    std::chrono::nanoseconds m_duration;
    QStringList m_unverifiedValues;
    platform::LocalizedMessage m_error;
    QList<ConversationMessage> m_messages;
};

} // namespace pilot
