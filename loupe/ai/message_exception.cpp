/*
 * Builds failures around a localized message and turns caught failures back into messages for the
 * user. The captured-failure overloads of ToMessage rethrow the pointer to recover its type and
 * hand a std::exception to the given converter or to the plain overload. That overload prefers a
 * carried message and otherwise wraps FailureText in a generic one.
 */
#include "loupe/ai/message_exception.h"

namespace loupe {

using platform::LocalizedMessage;

namespace {

// Runs inside the base-class initializer, so an empty message is refused before any part of the
// exception is built.
const LocalizedMessage& RequireKey(const LocalizedMessage& message)
{
    if (message.IsEmpty())
        throw platform::ArgumentError(QStringLiteral("A message failure needs a message with a key."));
    return message;
}

} // namespace

MessageException::MessageException(const LocalizedMessage& message, std::shared_ptr<const platform::Error> inner)
    : platform::InvalidOperationError(RequireKey(message).Key(), std::move(inner))
    , m_message(message)
{
}

MessageException::MessageException()
    : platform::InvalidOperationError(QStringLiteral("The operation failed."))
{
}

MessageException::MessageException(QString text, std::shared_ptr<const platform::Error> inner)
    : platform::InvalidOperationError(std::move(text), std::move(inner))
{
}

namespace ExceptionMessages {

QString FailureText(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const platform::Error*>(&failure))
        return error->Message();
    return QString::fromUtf8(failure.what());
}

LocalizedMessage ToMessage(const std::exception& failure)
{
    // A cross-cast: IMessageSource is not derived from std::exception, so the dynamic type
    // decides. A default-constructed MessageException matches but carries no key, so it falls
    // through to Ai.UnexpectedError with "The operation failed." as its argument.
    if (const auto* source = dynamic_cast<const platform::IMessageSource*>(&failure)) {
        LocalizedMessage message = source->UserMessage();
        if (!message.IsEmpty())
            return message;
    }
    return LocalizedMessage::Create(QStringLiteral("Ai.UnexpectedError"), {FailureText(failure)});
}

LocalizedMessage ToMessage(
    const std::exception_ptr& failure, const std::function<LocalizedMessage(const std::exception&)>& toMessage)
{
    if (!failure)
        throw platform::ArgumentNullError(QStringLiteral("failure"));
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return toMessage(e);
    } catch (...) {
        return LocalizedMessage::Create(QStringLiteral("Ai.UnexpectedError"), {QStringLiteral("unknown failure")});
    }
}

LocalizedMessage ToMessage(const std::exception_ptr& failure)
{
    return ToMessage(failure, [](const std::exception& e) { return ToMessage(e); });
}

} // namespace ExceptionMessages

} // namespace loupe
