#pragma once
// The records of one agent run's conversation with the model: who said what, and the tokens
// it cost.

#include "pilot/pilot_export.h"

#include <QString>

namespace pilot {

enum class ConversationRole : qint32 {
    Goal = 0,        // the user's question
    ModelTurn = 1,   // a decision of the model, written back as JSON
    Observation = 2, // the formatted result of an executed statement
    Rejection = 3,   // a policy rejection or an execution error
};

class PILOT_EXPORT ConversationMessage {
public:
    ConversationMessage(ConversationRole role, QString text, QString callId = QStringLiteral(""));

    ConversationRole Role() const { return m_role; }
    const QString& Text() const { return m_text; }
    // The decision the message belongs to; carried along unchanged.
    const QString& CallId() const { return m_callId; }

    bool operator==(const ConversationMessage& other) const = default;
    QString ToString() const;

private:
    ConversationRole m_role;
    QString m_text;
    QString m_callId;
};

// Input and output tokens, added field by field.
struct PILOT_EXPORT TokenUsage {
    qint64 InputTokens = 0;
    qint64 OutputTokens = 0;

    TokenUsage Add(const TokenUsage& other) const
    {
        return TokenUsage{InputTokens + other.InputTokens, OutputTokens + other.OutputTokens};
    }
    friend TokenUsage operator+(const TokenUsage& a, const TokenUsage& b) { return a.Add(b); }
    bool operator==(const TokenUsage& other) const = default;
    QString ToString() const;
};

} // namespace pilot
