#pragma once
// The failure that ends an agent run: an invalid agent, an unusable model reply or a failed
// model call. The message shown is Error(); ReplyExcerpt() lets the user see what the model
// wrote. The exception's own message is the error's key.

#include "pilot/pilot_export.h"

#include "platform/errors.h"
#include "platform/localized_message.h"
#include "platform/message_source.h"

#include <QString>

namespace pilot {

class PILOT_EXPORT AgentRunException : public platform::Error, public platform::IMessageSource {
public:
    explicit AgentRunException(platform::LocalizedMessage error = platform::LocalizedMessage::Empty(),
        QString replyExcerpt = QStringLiteral(""), std::shared_ptr<const platform::Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "AgentRunException"; }

    const platform::LocalizedMessage& Error() const { return m_error; }
    // What the model wrote, cut to a preview; empty when the raiser had none.
    const QString& ReplyExcerpt() const { return m_replyExcerpt; }
    platform::LocalizedMessage UserMessage() const override { return m_error; }

private:
    platform::LocalizedMessage m_error;
    QString m_replyExcerpt;
};

} // namespace pilot
