#pragma once
// The failure of a session-automation step: an InvalidOperationError that carries the user's
// message as a LocalizedMessage, so that the panel that shows it says it in the language in use
// when it shows it (the view models' DescribeResult reads the message). The error's own text is
// the message's diagnostic form, for logs.

#include "keel/automation/automation_export.h"
#include "platform/errors.h"
#include "platform/localized_message.h"
#include "platform/message_source.h"

namespace keel {

class KEEL_AUTOMATION_EXPORT SessionAutomationError : public platform::InvalidOperationError,
                                                      public platform::IMessageSource {
public:
    explicit SessionAutomationError(platform::LocalizedMessage message)
        : InvalidOperationError(message.ToString())
        , m_message(std::move(message))
    {
    }
    const char* TypeName() const noexcept override { return "SessionAutomationError"; }
    platform::LocalizedMessage UserMessage() const override { return m_message; }

private:
    platform::LocalizedMessage m_message;
};

} // namespace keel
