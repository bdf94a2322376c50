#pragma once
// The failures of the Messages API client (messages_client.h), from the most general to the
// most specific, as AiErrorClassifier tells them apart:
//
//   HttpRequestError                 nothing was sent: name, connection, TLS or proxy failed
//   ApiServiceError                  the service failed (a 5xx, an error event in a stream)
//     ApiReplyTooLargeError          the answer went past a bound of ours: not read further
//     ApiConnectionError             the connection was lost after the request was sent
//     ApiStatusError                 the service answered with an error status
//       ApiClientStatusError         any other 4xx
//         ApiAuthenticationError     401
//         ApiPermissionDeniedError   403
//         ApiRateLimitError          429
//       ApiServerStatusError         5xx
//         ApiOverloadedError         529
//
// The time-out of an attempt is a platform::OperationCanceled whose token the caller did not
// cancel. No failure text holds a credential or a request body.

#include "loupe/loupe_export.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QString>

namespace loupe {

// Why a request could not be sent; the numbers are those the classifier's rows name.
enum class HttpRequestErrorKind : qint32 {
    Unknown = 0,
    NameResolution = 1,
    Connection = 2,
    SecureConnection = 3,
    Protocol = 4,
    ProxyTunnel = 8,
};

class LOUPE_EXPORT HttpRequestError : public platform::Error {
public:
    HttpRequestError(HttpRequestErrorKind kind, QString message);
    const char* TypeName() const noexcept override { return "HttpRequestError"; }
    HttpRequestErrorKind Kind() const noexcept { return m_kind; }

private:
    HttpRequestErrorKind m_kind;
};

class LOUPE_EXPORT ApiServiceError : public platform::Error {
public:
    using platform::Error::Error;
    const char* TypeName() const noexcept override { return "ApiServiceError"; }
};

class LOUPE_EXPORT ApiReplyTooLargeError : public ApiServiceError {
public:
    enum class Part {
        Body,   // a whole body, or an event of a stream: the limit in bytes
        Answer, // the text of a streamed answer: the limit in characters, for the output limit
    };
    ApiReplyTooLargeError(Part part, qint64 limit, qint64 maxTokens = 0);
    const char* TypeName() const noexcept override { return "ApiReplyTooLargeError"; }
    Part What() const noexcept { return m_part; }
    qint64 Limit() const noexcept { return m_limit; }
    // The output limit the request asked for (Answer).
    qint64 MaxTokens() const noexcept { return m_maxTokens; }

private:
    Part m_part;
    qint64 m_limit;
    qint64 m_maxTokens;
};

class LOUPE_EXPORT ApiConnectionError : public ApiServiceError {
public:
    using ApiServiceError::ApiServiceError;
    const char* TypeName() const noexcept override { return "ApiConnectionError"; }
};

// An error status; the message is the service's own error message when its body had one.
class LOUPE_EXPORT ApiStatusError : public ApiServiceError {
public:
    ApiStatusError(int status, QString errorType, QString message);
    const char* TypeName() const noexcept override { return "ApiStatusError"; }
    int Status() const noexcept { return m_status; }
    // The service's error type ("invalid_request_error"), empty when the body had none.
    const QString& ErrorType() const noexcept { return m_errorType; }

    // The most specific class for the status, thrown.
    [[noreturn]] static void Throw(int status, const QByteArray& body);

private:
    int m_status;
    QString m_errorType;
};

#define LOUPE_DECLARE_STATUS_ERROR(Name, Base)                                                                         \
    class LOUPE_EXPORT Name : public Base {                                                                            \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        const char* TypeName() const noexcept override { return #Name; }                                               \
    }

LOUPE_DECLARE_STATUS_ERROR(ApiClientStatusError, ApiStatusError);
LOUPE_DECLARE_STATUS_ERROR(ApiAuthenticationError, ApiClientStatusError);
LOUPE_DECLARE_STATUS_ERROR(ApiPermissionDeniedError, ApiClientStatusError);
LOUPE_DECLARE_STATUS_ERROR(ApiRateLimitError, ApiClientStatusError);
LOUPE_DECLARE_STATUS_ERROR(ApiServerStatusError, ApiStatusError);
LOUPE_DECLARE_STATUS_ERROR(ApiOverloadedError, ApiServerStatusError);

#undef LOUPE_DECLARE_STATUS_ERROR

} // namespace loupe
