/*
 * Maps a caught failure to a localized message through a chain of type tests in which the first
 * match returns. Failures of the HTTP layer go on to a second choice by their kind, and whatever
 * matches no test ends in the unexpected-error message. The exception_ptr overload leads back to
 * the same chain. Since the tests match base classes too, their order is part of the result.
 */
#include "loupe/ai/ai_error_classifier.h"

#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/ai/message_exception.h"
#include "loupe/ai/messages_api_errors.h"

namespace loupe {

using platform::LocalizedMessage;

namespace {

// Casting a pointer makes a mismatch give null instead of throwing std::bad_cast. Classes derived
// from T match as well.
template <typename T>
bool Is(const std::exception& failure)
{
    return dynamic_cast<const T*>(&failure) != nullptr;
}

LocalizedMessage FromRequestError(const HttpRequestError& error)
{
    switch (error.Kind()) {
    case HttpRequestErrorKind::NameResolution:
        return LocalizedMessage::Create(QStringLiteral("Ai.HostNotFound"));
    case HttpRequestErrorKind::Connection:
        return LocalizedMessage::Create(QStringLiteral("Ai.ConnectFailed"));
    case HttpRequestErrorKind::SecureConnection:
        return LocalizedMessage::Create(QStringLiteral("Ai.SecureConnectionFailed"));
    case HttpRequestErrorKind::ProxyTunnel:
        return LocalizedMessage::Create(QStringLiteral("Ai.ProxyFailed"));
    // Also takes kinds added to the enum later, so a new kind is reported as a general network
    // failure until it gets its own case.
    default:
        return LocalizedMessage::Create(QStringLiteral("Ai.NetworkFailure"));
    }
}

} // namespace

LocalizedMessage AiErrorClassifier::ToMessage(const std::exception& failure)
{
    if (const auto* tool = dynamic_cast<const CommandLineBackendException*>(&failure))
        return tool->Message();
    if (Is<ApiAuthenticationError>(failure))
        return LocalizedMessage::Create(QStringLiteral("Ai.ServiceFailureKind1"));
    if (Is<ApiPermissionDeniedError>(failure))
        return LocalizedMessage::Create(QStringLiteral("Ai.ServiceFailureKind2"));
    if (Is<ApiRateLimitError>(failure))
        return LocalizedMessage::Create(QStringLiteral("Ai.ServiceFailureKind3"));
    if (Is<ApiOverloadedError>(failure))
        return LocalizedMessage::Create(QStringLiteral("Ai.ServiceFailureKind4"));
    // Stands after the tests for single statuses: a class deriving from this one would otherwise
    // get the general message.
    if (Is<ApiClientStatusError>(failure))
        return LocalizedMessage::Create(QStringLiteral("Ai.ServiceFailureKind5"));
    if (const auto* large = dynamic_cast<const ApiReplyTooLargeError*>(&failure)) {
        // The two parts report different limits: an answer names its token limit, anything else a
        // size divided down to mebibytes, so a limit of 33554432 is shown as 32.
        if (large->What() == ApiReplyTooLargeError::Part::Answer)
            return LocalizedMessage::Create(QStringLiteral("Ai.AnswerTooLong"), {large->MaxTokens()});
        return LocalizedMessage::Create(QStringLiteral("Ai.ReplyTooLarge"), {large->Limit() / (1024 * 1024)});
    }
    if (Is<ApiConnectionError>(failure))
        return LocalizedMessage::Create(QStringLiteral("Ai.NetworkFailure"));
    // The general service test follows the narrower ones, because a subclass tested after it would
    // never be reached.
    if (Is<ApiServiceError>(failure))
        return LocalizedMessage::Create(QStringLiteral("Ai.ServiceError"), {ExceptionMessages::FailureText(failure)});
    if (const auto* request = dynamic_cast<const HttpRequestError*>(&failure))
        return FromRequestError(*request);
    if (Is<platform::InvalidOperationError>(failure))
        return ExceptionMessages::ToMessage(failure);
    if (Is<platform::OperationCanceled>(failure) || Is<platform::TimeoutError>(failure))
        return LocalizedMessage::Create(QStringLiteral("Ai.TimedOut"));
    return LocalizedMessage::Create(QStringLiteral("Ai.UnexpectedError"), {ExceptionMessages::FailureText(failure)});
}

LocalizedMessage AiErrorClassifier::ToMessage(const std::exception_ptr& failure)
{
    // The lambda's parameter type selects the overload above, so a std::exception gets the same
    // message through either entry.
    return ExceptionMessages::ToMessage(failure, [](const std::exception& e) { return ToMessage(e); });
}

} // namespace loupe
