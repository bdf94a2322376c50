#pragma once
// The error types of the whole system. Every domain exception derives from one of these.
// An error may carry the error that caused it; FindInChain walks that chain.

#include "platform/platform_export.h"
#include <QString>

#include <exception>
#include <memory>

namespace platform {

class PLATFORM_EXPORT Error : public std::exception {
public:
    explicit Error(QString message, std::shared_ptr<const Error> inner = nullptr);
    ~Error() override;

    const QString& Message() const noexcept { return m_message; }
    const std::shared_ptr<const Error>& Inner() const noexcept { return m_inner; }
    // Short type name, as shown in technical details ("SocketError: Connection refused").
    virtual const char* TypeName() const noexcept { return "Error"; }
    // "TypeName: Message".
    QString TechnicalText() const;
    const char* what() const noexcept override;

private:
    QString m_message;
    std::shared_ptr<const Error> m_inner;
    QByteArray m_what;
};

#define PLATFORM_DECLARE_ERROR(Name, Base)                                                                             \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        const char* TypeName() const noexcept override { return #Name; }                                               \
    }

PLATFORM_DECLARE_ERROR(ArgumentError, Error);
PLATFORM_DECLARE_ERROR(InvalidOperationError, Error);
PLATFORM_DECLARE_ERROR(ObjectDisposedError, InvalidOperationError);
PLATFORM_DECLARE_ERROR(NotSupportedError, Error);
PLATFORM_DECLARE_ERROR(IoError, Error);
PLATFORM_DECLARE_ERROR(TlsAuthenticationError, Error);
PLATFORM_DECLARE_ERROR(OperationCanceled, Error);
PLATFORM_DECLARE_ERROR(TimeoutError, Error);
PLATFORM_DECLARE_ERROR(FormatError, Error);

// A null argument; the message names the parameter.
class PLATFORM_EXPORT ArgumentNullError : public ArgumentError {
public:
    explicit ArgumentNullError(const QString& parameterName);
    const char* TypeName() const noexcept override { return "ArgumentNullError"; }
    const QString& ParameterName() const noexcept { return m_parameter; }

private:
    QString m_parameter;
};

class PLATFORM_EXPORT ArgumentOutOfRangeError : public ArgumentError {
public:
    ArgumentOutOfRangeError(const QString& parameterName, const QString& actualValue, const QString& message = {});
    const char* TypeName() const noexcept override { return "ArgumentOutOfRangeError"; }
    const QString& ParameterName() const noexcept { return m_parameter; }
    const QString& ActualValue() const noexcept { return m_actual; }

private:
    QString m_parameter;
    QString m_actual;
};

// A socket failure. The code uses the Winsock numbering (10061 refused, 11001 host not
// found, ...), whatever socket interface produced it, so that classifiers have one table.
class PLATFORM_EXPORT SocketError : public Error {
public:
    SocketError(int errorCode, QString message, std::shared_ptr<const Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "SocketError"; }
    int ErrorCode() const noexcept { return m_code; }

    // Winsock numbers of the codes the classifiers know.
    enum Code : int {
        AccessDenied = 10013,
        ConnectionAborted = 10053,
        ConnectionReset = 10054,
        TimedOut = 10060,
        ConnectionRefused = 10061,
        NetworkDown = 10050,
        NetworkUnreachable = 10051,
        HostUnreachable = 10065,
        HostNotFound = 11001,
        TryAgain = 11002,
        NoData = 11004,
        OtherError = -1,
    };
    // Maps a POSIX errno value onto the numbering above (OtherError when unknown).
    static int CodeFromErrno(int err) noexcept;

private:
    int m_code;
};

// The first error in the chain (the error itself, then each inner one) of type T, or null.
template <typename T>
const T* FindInChain(const Error& error) noexcept
{
    for (const Error* e = &error; e != nullptr; e = e->Inner().get()) {
        if (const auto* hit = dynamic_cast<const T*>(e))
            return hit;
    }
    return nullptr;
}

// Copies any exception into a shared error value, for use as an inner error.
PLATFORM_EXPORT std::shared_ptr<const Error> CaptureError(std::exception_ptr error);

// Throws ArgumentNullError when the pointer is null.
template <typename P>
void ThrowIfNull(const P& pointer, const char* parameterName)
{
    if (!pointer)
        throw ArgumentNullError(QString::fromLatin1(parameterName));
}

// Whether a captured failure is an OperationCanceled; a null one is not.
PLATFORM_EXPORT bool IsOperationCanceled(const std::exception_ptr& failure);

} // namespace platform
