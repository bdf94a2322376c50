#pragma once
// One call to the model: the system prompt and the conversation so far. The conversation is
// the runner's own list, shared (Qt's lists copy on write); a client reads it during the call
// and keeps nothing of it.

#include "pilot/pilot_export.h"
#include "pilot/runtime/conversation_message.h"

#include <QList>
#include <QString>

namespace pilot {

class PILOT_EXPORT ModelRequest {
public:
    ModelRequest(QString systemPrompt, QList<ConversationMessage> messages)
        : m_systemPrompt(std::move(systemPrompt))
        , m_messages(std::move(messages))
    {
    }

    const QString& SystemPrompt() const { return m_systemPrompt; }
    const QList<ConversationMessage>& Messages() const { return m_messages; }

private:
    QString m_systemPrompt;
    QList<ConversationMessage> m_messages;
};

} // namespace pilot
