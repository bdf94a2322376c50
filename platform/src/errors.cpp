/*
 * Implements the program's exception types and the helpers that carry a caught exception onwards
 * as a value. Error keeps its message both as a QString and as UTF-8 bytes for what(), and derived
 * types compose their message before handing it to that base. CaptureError and IsOperationCanceled
 * inspect an exception_ptr by rethrowing it locally.
 */
#include "platform/errors.h"

#include <cerrno>

namespace platform {

// m_what is converted from m_message, as the parameter has been moved from, so the class must
// declare m_message first.
Error::Error(QString message, std::shared_ptr<const Error> inner)
    : m_message(std::move(message))
    , m_inner(std::move(inner))
    , m_what(m_message.toUtf8())
{
}

Error::~Error() = default;

QString Error::TechnicalText() const
{
    return QString::fromLatin1(TypeName()) + QStringLiteral(": ") + m_message;
}

const char* Error::what() const noexcept
{
    // The pointer refers to bytes held by this object and is valid only as long as it lives.
    return m_what.constData();
}

ArgumentNullError::ArgumentNullError(const QString& parameterName)
    : ArgumentError(QStringLiteral("Value cannot be null. (Parameter '%1')").arg(parameterName))
    , m_parameter(parameterName)
{
}

// For scale and 29 this can read: The scale must lie between 0 and 28. (Parameter 'scale') Actual
// value was 29. An empty actual value omits the last sentence.
ArgumentOutOfRangeError::ArgumentOutOfRangeError(
    const QString& parameterName, const QString& actualValue, const QString& message)
    : ArgumentError(
        (message.isEmpty() ? QStringLiteral("Specified argument was out of the range of valid values.") : message)
        + QStringLiteral(" (Parameter '%1')").arg(parameterName)
        + (actualValue.isEmpty() ? QString() : QStringLiteral(" Actual value was %1.").arg(actualValue)))
    , m_parameter(parameterName)
    , m_actual(actualValue)
{
}

SocketError::SocketError(int errorCode, QString message, std::shared_ptr<const Error> inner)
    : Error(std::move(message), std::move(inner))
    , m_code(errorCode)
{
}

int SocketError::CodeFromErrno(int err) noexcept
{
    switch (err) {
    case EACCES:
        return AccessDenied;
    case ECONNABORTED:
        return ConnectionAborted;
    case ECONNRESET:
        return ConnectionReset;
    // Writing to a closed connection is reported like a reset by the peer.
    case EPIPE:
        return ConnectionReset;
    case ETIMEDOUT:
        return TimedOut;
    case ECONNREFUSED:
        return ConnectionRefused;
    case ENETDOWN:
        return NetworkDown;
    case ENETUNREACH:
        return NetworkUnreachable;
    case EHOSTUNREACH:
        return HostUnreachable;
    case EHOSTDOWN:
        return HostUnreachable;
    default:
        return OtherError;
    }
}

std::shared_ptr<const Error> CaptureError(std::exception_ptr error)
{
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        // Keep the dynamic type: rethrow inside a holder that owns a copy of the exception.
        struct Holder {
            std::exception_ptr ptr;
        };
        auto holder = std::make_shared<Holder>(Holder{error});
        // This pointer shares ownership of the holder but points at the Error, so the exception
        // object lives as long as the result and can still be cast to its derived type.
        return std::shared_ptr<const Error>(holder, &e);
    } catch (const std::exception& e) {
        // Exceptions outside the Error family keep only their text, not their type.
        return std::make_shared<Error>(QString::fromUtf8(e.what()));
    } catch (...) {
        return std::make_shared<Error>(QStringLiteral("Unknown error"));
    }
}

bool IsOperationCanceled(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        // Rethrowing is how the type is tested; types derived from OperationCanceled match too,
        // and nothing escapes.
        std::rethrow_exception(failure);
    } catch (const OperationCanceled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace platform
