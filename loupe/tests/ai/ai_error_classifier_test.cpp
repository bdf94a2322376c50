// The failure classifier's rows, most specific first: each failure meets the first row that
// names its class or a class it derives from.

#include "loupe/ai/ai_error_classifier.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/ai/message_exception.h"
#include "loupe/ai/messages_api_errors.h"
#include "loupe/ai/protected_secret_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace loupe;
using platform::LocalizedMessage;

namespace {

// Builds an expected message from a Latin-1 key; rows whose message takes no arguments leave the
// list out.
LocalizedMessage Keyed(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

} // namespace

TEST(AiErrorClassifier, TheFirstMatchingRowWins)
{
    struct Case {
        const char* name;
        // A pointer rather than an object, so that failures of different classes fit in one array
        // and keep their dynamic class.
        std::exception_ptr failure;
        LocalizedMessage message;
    };
    // The generic parameter takes each failure by its own static type, so make_exception_ptr
    // stores the derived class. A parameter typed as a base would slice the failure, and the case
    // would meet another row.
    const auto e = [](auto failure) { return std::make_exception_ptr(failure); };
    // Some arguments are converted on the way: a limit of five minutes is shown as 5.0, and a body
    // bound of 16 * 1024 * 1024 bytes as 16. A too long answer reports its third constructor
    // argument, 1024, and not the 81920 before it. The Protocol and Unknown request kinds share
    // the key of a connection lost after sending, while an unkeyed message and a standard
    // exception both end in the unexpected-error text with their own words as the argument.
    const Case cases[] = {
        {"tool failure", e(CommandLineBackendException::TimedOut(std::chrono::minutes(5), QStringLiteral("late"))),
            Keyed("CommandLine.TimedOut", {QStringLiteral("5.0")})},
        {"401", e(ApiAuthenticationError(401, QStringLiteral("authentication_error"), QStringLiteral("bad key"))),
            Keyed("Ai.ServiceFailureKind1")},
        {"403", e(ApiPermissionDeniedError(403, {}, QStringLiteral("no"))), Keyed("Ai.ServiceFailureKind2")},
        {"429", e(ApiRateLimitError(429, {}, QStringLiteral("slow"))), Keyed("Ai.ServiceFailureKind3")},
        {"529", e(ApiOverloadedError(529, {}, QStringLiteral("busy"))), Keyed("Ai.ServiceFailureKind4")},
        {"other 4xx", e(ApiClientStatusError(422, {}, QStringLiteral("bad"))), Keyed("Ai.ServiceFailureKind5")},
        {"lost after sending", e(ApiConnectionError(QStringLiteral("closed"))), Keyed("Ai.NetworkFailure")},
        {"a body past its bound", e(ApiReplyTooLargeError(ApiReplyTooLargeError::Part::Body, 16 * 1024 * 1024)),
            Keyed("Ai.ReplyTooLarge", {qint64(16)})},
        {"an answer past the output limit", e(ApiReplyTooLargeError(ApiReplyTooLargeError::Part::Answer, 81920, 1024)),
            Keyed("Ai.AnswerTooLong", {qint64(1024)})},
        {"5xx", e(ApiServerStatusError(503, {}, QStringLiteral("Down for now"))),
            Keyed("Ai.ServiceError", {QStringLiteral("Down for now")})},
        {"stream error", e(ApiServiceError(QStringLiteral("Overloaded"))),
            Keyed("Ai.ServiceError", {QStringLiteral("Overloaded")})},
        {"name", e(HttpRequestError(HttpRequestErrorKind::NameResolution, {})), Keyed("Ai.HostNotFound")},
        {"connect", e(HttpRequestError(HttpRequestErrorKind::Connection, {})), Keyed("Ai.ConnectFailed")},
        {"tls", e(HttpRequestError(HttpRequestErrorKind::SecureConnection, {})), Keyed("Ai.SecureConnectionFailed")},
        {"proxy", e(HttpRequestError(HttpRequestErrorKind::ProxyTunnel, {})), Keyed("Ai.ProxyFailed")},
        {"protocol", e(HttpRequestError(HttpRequestErrorKind::Protocol, {})), Keyed("Ai.NetworkFailure")},
        {"unknown", e(HttpRequestError(HttpRequestErrorKind::Unknown, {})), Keyed("Ai.NetworkFailure")},
        {"keyed message", e(MessageException(Keyed("Ai.ApiKeyMissing"))), Keyed("Ai.ApiKeyMissing")},
        {"unkeyed message", e(MessageException(QStringLiteral("plain text"))),
            Keyed("Ai.UnexpectedError", {QStringLiteral("plain text")})},
        {"other message source", e(SecretStoreError(Keyed("Secrets.KeyNotOpen"))), Keyed("Secrets.KeyNotOpen")},
        {"invalid operation", e(platform::InvalidOperationError(QStringLiteral("state"))),
            Keyed("Ai.UnexpectedError", {QStringLiteral("state")})},
        {"time-out", e(platform::OperationCanceled(QStringLiteral("timer"))), Keyed("Ai.TimedOut")},
        {"time limit", e(platform::TimeoutError(QStringLiteral("timer"))), Keyed("Ai.TimedOut")},
        {"our other error", e(platform::IoError(QStringLiteral("disk"))),
            Keyed("Ai.UnexpectedError", {QStringLiteral("disk")})},
        {"standard exception", e(std::runtime_error("boom")), Keyed("Ai.UnexpectedError", {QStringLiteral("boom")})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AiErrorClassifier::ToMessage(c.failure), c.message) << c.name;
    // An empty pointer is a caller's mistake and throws, instead of being shown to the user as an
    // unexpected error.
    EXPECT_THROW(AiErrorClassifier::ToMessage(std::exception_ptr()), platform::ArgumentNullError);
}

TEST(AiErrorClassifier, AnErrorStatusBecomesItsMostSpecificClass)
{
    // 400 and 499 lie at the two ends of the 4xx range and get its general row, while 401, 403,
    // 429 and 529 have rows of their own. 302 is neither a client nor a server error, yet it ends
    // in the same row as 500.
    const std::pair<int, const char*> cases[] = {
        {401, "Ai.ServiceFailureKind1"},
        {403, "Ai.ServiceFailureKind2"},
        {429, "Ai.ServiceFailureKind3"},
        {529, "Ai.ServiceFailureKind4"},
        {400, "Ai.ServiceFailureKind5"},
        {499, "Ai.ServiceFailureKind5"},
        {500, "Ai.ServiceError"},
        {302, "Ai.ServiceError"},
    };
    for (const auto& [status, key] : cases) {
        try {
            ApiStatusError::Throw(status, R"({"type":"error","error":{"type":"t","message":"said"}})");
        } catch (const ApiStatusError& failure) {
            EXPECT_EQ(failure.Status(), status);
            EXPECT_EQ(failure.ErrorType(), QStringLiteral("t"));
            EXPECT_EQ(failure.Message(), QStringLiteral("said"));
            // Catching by reference keeps the derived class, which the classifier needs to find
            // the specific row. Only the key is compared, since the table does not list the
            // argument that the service-error row carries.
            EXPECT_EQ(AiErrorClassifier::ToMessage(failure).Key(), QLatin1String(key)) << status;
        }
    }
    // A body that is not the service's error object leaves the status to speak.
    try {
        ApiStatusError::Throw(502, "<html>Bad gateway</html>");
    } catch (const ApiStatusError& failure) {
        // With no message to read from the body, a sentence is made from the number 502 and passed
        // as the argument, so the markup does not reach the user.
        EXPECT_EQ(AiErrorClassifier::ToMessage(failure),
            Keyed("Ai.ServiceError", {QStringLiteral("The service answered with status 502.")}));
    }
}
