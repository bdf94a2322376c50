#pragma once
// The failure of a session-automation step: an InvalidOperationError that carries the user's
// message as a LocalizedMessage, so that the panel that shows it can show it in the language
// in use when it shows it (ViewModelBase::DescribeResult reads the message).

#include "platform/errors.h"
#include "platform/localized_message.h"
#include "platform/message_source.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

class VITRINE_EXPORT SessionAutomationError : public platform::InvalidOperationError, public platform::IMessageSource {
public:
    // `text` is the message's text as translated when the failure was made.
    SessionAutomationError(platform::LocalizedMessage message, const QString& text)
        : InvalidOperationError(text)
        , m_message(std::move(message))
    {
    }
    const char* TypeName() const noexcept override { return "SessionAutomationError"; }
    platform::LocalizedMessage UserMessage() const override { return m_message; }

private:
    platform::LocalizedMessage m_message;
};

} // namespace vitrine
