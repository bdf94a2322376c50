#pragma once
// The failure of a session-automation step: an InvalidOperationError that carries the user's
// message as a LocalizedMessage, so that the panel that shows it can show it in the language
// in use when it shows it (ViewModelBase::DescribeResult reads the message).

#include "keel/terminal/localized_message.h"
#include "keel/terminal/message_source.h"
#include "platform/errors.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

class VITRINE_EXPORT SessionAutomationError : public platform::InvalidOperationError, public keel::IMessageSource {
public:
    // `text` is the message's text as translated when the failure was made.
    SessionAutomationError(keel::LocalizedMessage message, const QString& text)
        : InvalidOperationError(text)
        , m_message(std::move(message))
    {
    }
    const char* TypeName() const noexcept override { return "SessionAutomationError"; }
    keel::LocalizedMessage UserMessage() const override { return m_message; }

private:
    keel::LocalizedMessage m_message;
};

} // namespace vitrine
