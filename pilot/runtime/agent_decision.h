#pragma once
// One parsed decision of the model in an agent run: run a statement, give the final answer
// (with an optional final statement), or give up. Texts are never null (empty when the
// decision does not carry them); the two lists may be absent.

#include "pilot/pilot_export.h"

#include <QList>
#include <QString>

#include <optional>

namespace pilot {

enum class AgentDecisionKind : qint32 {
    RunStatement = 0,
    FinalAnswer = 1,
    GiveUp = 2,
};

class PILOT_EXPORT AgentDecision {
public:
    explicit AgentDecision(AgentDecisionKind kind, QString statement = QStringLiteral(""),
        QString purpose = QStringLiteral(""), QString answer = QStringLiteral(""),
        QString displayAnswer = QStringLiteral(""), QString finalStatement = QStringLiteral(""),
        std::optional<QList<QString>> notes = std::nullopt, QString explanation = QStringLiteral(""),
        QString reason = QStringLiteral(""), std::optional<QList<QString>> suggestions = std::nullopt,
        QString callId = QStringLiteral(""));

    AgentDecisionKind Kind() const { return m_kind; }
    // Run statement.
    const QString& Statement() const { return m_statement; }
    const QString& Purpose() const { return m_purpose; }
    // Final answer: the full answer, a short one for display, the statement whose result goes
    // with the answer, notes and an explanation.
    const QString& Answer() const { return m_answer; }
    const QString& DisplayAnswer() const { return m_displayAnswer; }
    const QString& FinalStatement() const { return m_finalStatement; }
    const std::optional<QList<QString>>& Notes() const { return m_notes; }
    const QString& Explanation() const { return m_explanation; }
    // Give up.
    const QString& Reason() const { return m_reason; }
    const std::optional<QList<QString>>& Suggestions() const { return m_suggestions; }
    const QString& CallId() const { return m_callId; }

    const QList<QString>& NoteList() const;
    const QList<QString>& SuggestionList() const;

    bool operator==(const AgentDecision& other) const;
    QString ToString() const;

private:
    AgentDecisionKind m_kind;
    QString m_statement;
    QString m_purpose;
    QString m_answer;
    QString m_displayAnswer;
    QString m_finalStatement;
    std::optional<QList<QString>> m_notes;
    QString m_explanation;
    QString m_reason;
    std::optional<QList<QString>> m_suggestions;
    QString m_callId;
};

} // namespace pilot
