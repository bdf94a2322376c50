/*
 * Stores the parts of a conversation message and renders messages and token counts as record text
 * for display.
 */
#include "pilot/runtime/conversation_message.h"

#include "pilot/agents/record_support.h"

namespace pilot {

ConversationMessage::ConversationMessage(ConversationRole role, QString text, QString callId)
    : m_role(role)
    , m_text(std::move(text))
    , m_callId(std::move(callId))
{
}

QString ConversationMessage::ToString() const
{
    // The role is passed as its number, so a Rejection goes in as 3.
    return detail::RecordText("ConversationMessage")
        .Add("Role", qint64(m_role))
        .Add("Text", m_text)
        .Add("CallId", m_callId)
        .Done();
}

QString TokenUsage::ToString() const
{
    return detail::RecordText("TokenUsage").Add("InputTokens", InputTokens).Add("OutputTokens", OutputTokens).Done();
}

} // namespace pilot
