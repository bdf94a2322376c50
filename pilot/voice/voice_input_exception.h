#pragma once
// The one failure through which voice input and the model download report something the
// user should read: a message, an optional technical detail and the failure that caused it.

#include "keel/terminal/message_source.h"
#include "pilot/pilot_export.h"
#include "platform/errors.h"

namespace pilot {

class PILOT_EXPORT VoiceInputException final : public platform::Error, public keel::IMessageSource {
public:
    // The error text is the message's key. A null detail means there is none.
    explicit VoiceInputException(keel::LocalizedMessage error = keel::LocalizedMessage::Empty(),
        QString detail = QString(), std::shared_ptr<const platform::Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "VoiceInputException"; }

    const keel::LocalizedMessage& Error() const noexcept { return m_error; }
    const QString& Detail() const noexcept { return m_detail; }
    keel::LocalizedMessage UserMessage() const override { return m_error; }

private:
    keel::LocalizedMessage m_error;
    QString m_detail;
};

} // namespace pilot
