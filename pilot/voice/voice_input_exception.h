#pragma once
// The one failure through which voice input and the model download report something the
// user should read: a message, an optional technical detail and the failure that caused it.

#include "pilot/pilot_export.h"
#include "platform/errors.h"
#include "platform/message_source.h"

namespace pilot {

class PILOT_EXPORT VoiceInputException final : public platform::Error, public platform::IMessageSource {
public:
    // The error text is the message's key. A null detail means there is none.
    explicit VoiceInputException(platform::LocalizedMessage error = platform::LocalizedMessage::Empty(),
        QString detail = QString(), std::shared_ptr<const platform::Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "VoiceInputException"; }

    const platform::LocalizedMessage& Error() const noexcept { return m_error; }
    const QString& Detail() const noexcept { return m_detail; }
    platform::LocalizedMessage UserMessage() const override { return m_error; }

private:
    platform::LocalizedMessage m_error;
    QString m_detail;
};

} // namespace pilot
