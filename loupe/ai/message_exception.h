#pragma once
// The failure of the AI services, the answer parser, the client factory and the source
// generators: an invalid operation that carries one user-facing message. ExceptionMessages
// turns any failure into a message, using the carried one where there is one.

#include "loupe/loupe_export.h"
#include "platform/localized_message.h"
#include "platform/message_source.h"

#include "platform/errors.h"

#include <exception>
#include <functional>

namespace loupe {

class LOUPE_EXPORT MessageException : public platform::InvalidOperationError, public platform::IMessageSource {
public:
    // The message must have a key (ArgumentError otherwise); the failure's text is that key.
    explicit MessageException(
        const platform::LocalizedMessage& message, std::shared_ptr<const platform::Error> inner = {});
    // A plain failure that carries the empty message.
    MessageException();
    explicit MessageException(QString text, std::shared_ptr<const platform::Error> inner = {});

    const char* TypeName() const noexcept override { return "MessageException"; }
    const platform::LocalizedMessage& Message() const noexcept { return m_message; }
    platform::LocalizedMessage UserMessage() const override { return m_message; }

private:
    platform::LocalizedMessage m_message;
};

namespace ExceptionMessages {

// The carried message when the failure is a message source with a key, else Ai.UnexpectedError
// with the failure's own text.
LOUPE_EXPORT platform::LocalizedMessage ToMessage(const std::exception& failure);
// The same for a captured failure; a null one is an ArgumentNullError.
LOUPE_EXPORT platform::LocalizedMessage ToMessage(const std::exception_ptr& failure);
// `toMessage` of the captured failure; a null one is an ArgumentNullError, one that is no
// std::exception gives Ai.UnexpectedError.
LOUPE_EXPORT platform::LocalizedMessage ToMessage(const std::exception_ptr& failure,
    const std::function<platform::LocalizedMessage(const std::exception&)>& toMessage);
// The failure's own text: the message of our errors, what() of any other.
QString FailureText(const std::exception& failure);

} // namespace ExceptionMessages

} // namespace loupe
