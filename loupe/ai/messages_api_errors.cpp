/*
 * Constructs the service failures and maps an HTTP error status to the exception class callers can
 * catch. ApiStatusError::Throw first takes what it can from the JSON error body, then picks the
 * class by status alone, so an unreadable body never changes which type is thrown.
 */
#include "loupe/ai/messages_api_errors.h"

#include "platform/json.h"

namespace loupe {

HttpRequestError::HttpRequestError(HttpRequestErrorKind kind, QString message)
    : platform::Error(std::move(message))
    , m_kind(kind)
{
}

ApiReplyTooLargeError::ApiReplyTooLargeError(Part part, qint64 limit, qint64 maxTokens)
    : ApiServiceError(part == Part::Body
            ? QStringLiteral("The service's answer went past %1 bytes; it was not read further.").arg(limit)
            : QStringLiteral("The streamed answer went past %1 characters, more than %2 output tokens make; it was "
                             "not read further.")
                  .arg(limit)
                  .arg(maxTokens))
    , m_part(part)
    , m_limit(limit)
    , m_maxTokens(maxTokens)
{
}

ApiStatusError::ApiStatusError(int status, QString errorType, QString message)
    : ApiServiceError(std::move(message))
    , m_status(status)
    , m_errorType(std::move(errorType))
{
}

void ApiStatusError::Throw(int status, const QByteArray& body)
{
    // {"type": "error", "error": {"type": "...", "message": "..."}}; anything else leaves the
    // status alone to speak.
    QString type;
    QString message;
    // Parsing is best effort: a FormatError is swallowed, because it would otherwise replace the
    // status failure being reported. A type that was already read is kept.
    try {
        const platform::Json root = platform::ParseJson(body);
        if (root.is_object() && root.contains("error") && root["error"].is_object()) {
            const platform::Json& error = root["error"];
            type = platform::ReadString(error, "type").value_or(QString());
            message = platform::ReadString(error, "message").value_or(QString());
        }
    } catch (const platform::FormatError&) {
    }
    if (message.trimmed().isEmpty())
        message = QStringLiteral("The service answered with status %1.").arg(status);

    // Exact statuses come before the ranges below, which would also match them: 529 lies within
    // 500 to 599 and would otherwise become a plain ApiServerStatusError. A status outside 400 to
    // 599, such as an unfollowed 302, ends as the base ApiStatusError.
    switch (status) {
    case 401:
        throw ApiAuthenticationError(status, type, message);
    case 403:
        throw ApiPermissionDeniedError(status, type, message);
    case 429:
        throw ApiRateLimitError(status, type, message);
    case 529:
        throw ApiOverloadedError(status, type, message);
    default:
        break;
    }
    if (status >= 400 && status <= 499)
        throw ApiClientStatusError(status, type, message);
    if (status >= 500 && status <= 599)
        throw ApiServerStatusError(status, type, message);
    throw ApiStatusError(status, type, message);
}

} // namespace loupe
