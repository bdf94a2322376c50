/*
 * Turns a caught exception into the texts a user sees when connecting fails. FromException
 * rethrows the pointer to learn its type, gathers the endpoint, options and technical text into an
 * Attempt, and hands platform errors to Classify. That walks an ordered list of rules and calls
 * the builder for the first match, which pairs message keys with their arguments. Errors that no
 * rule knows end in General, which shows the error's own message.
 */
#include "keel/terminal/connection_failure.h"

#include "keel/terminal/device_name_rules.h"
#include "keel/terminal/telnet_errors.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace keel {
namespace {

using Code = platform::SocketError::Code;

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Gives the readable class name for the technical text, or the raw type name if demangling fails.
QString TypeNameOf(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    // __cxa_demangle allocates with malloc, so the buffer is released with free, after the name
    // was copied out; free accepts the null left by a failed call.
    std::free(demangled);
    return name;
}

// One connect attempt's data the messages are built from.
struct Attempt {
    // A reference, not a copy: an Attempt may be used only while the caller's options live, here
    // within one FromException call.
    const ConnectionOptions& options;
    QString endpoint;
    QString technical;
};

// The fallback text: the raw error message goes to the user inside the detail, and callers choose
// just the title.
ConnectionFailure General(const Attempt& a, const QString& message, const char* titleKey)
{
    return ConnectionFailure(Message(titleKey), Message(ConnectionFailure::GeneralDetailKey, {a.endpoint, message}),
        Message(ConnectionFailure::GeneralHintKey), a.technical);
}

ConnectionFailure DeviceNameRejected(const Attempt& a)
{
    // Both the detail and the in-use hint show the normalized name, while the check below runs on
    // the name as entered.
    const QString name = DeviceNameRules::Normalize(a.options.DeviceName());
    const platform::LocalizedMessage check = DeviceNameRules::Validate(a.options.DeviceName());
    // A name that breaks a rule says which; a valid one was most likely in use.
    platform::LocalizedMessage hint = check.IsEmpty() ? Message(ConnectionFailure::DeviceInUseHintKey, {name}) : check;
    return ConnectionFailure(Message(ConnectionFailure::DeviceNameTitleKey),
        Message(ConnectionFailure::DeviceNameDetailKey, {a.endpoint, name}), std::move(hint), a.technical);
}

// Reached two ways: from a socket's own TimedOut code, and from Classify for a cancellation or a
// TimeoutError.
ConnectionFailure TimedOut(const Attempt& a)
{
    return ConnectionFailure(Message(ConnectionFailure::TimeoutTitleKey),
        Message(ConnectionFailure::TimeoutDetailKey, {a.endpoint}),
        Message(a.options.UseTls() ? ConnectionFailure::TimeoutTlsHintKey : ConnectionFailure::TimeoutHintKey),
        a.technical);
}

// The port answered in plain Telnet (or another protocol), not in TLS.
ConnectionFailure TlsNotSpoken(const Attempt& a)
{
    return ConnectionFailure(Message(ConnectionFailure::TlsNotSpokenTitleKey),
        Message(ConnectionFailure::TlsNotSpokenDetailKey, {a.endpoint}),
        Message(ConnectionFailure::TlsNotSpokenHintKey, {qint32(ConnectionFailure::UsualTlsPort)}), a.technical);
}

ConnectionFailure TlsFailed(const Attempt& a)
{
    return ConnectionFailure(Message(ConnectionFailure::TlsTitleKey),
        Message(ConnectionFailure::TlsDetailKey, {a.endpoint}),
        Message(a.options.AcceptAnyServerCertificate() ? ConnectionFailure::TlsUnverifiedHintKey
                                                       : ConnectionFailure::TlsCertificateHintKey),
        a.technical);
}

ConnectionFailure CertificateFileUnreadable(const Attempt& a)
{
    return ConnectionFailure(Message(ConnectionFailure::CertificateFileTitleKey),
        Message(ConnectionFailure::CertificateFileDetailKey, {a.options.CaCertificatesFile()}),
        Message(ConnectionFailure::CertificateFileHintKey), a.technical);
}

// Several codes share one text: HostNotFound, TryAgain and NoData all read as host not found. The
// details name the bare host where the port plays no part, as in a failed lookup, and host with
// port otherwise.
ConnectionFailure SocketFailed(const Attempt& a, const platform::SocketError& socket)
{
    const auto make = [&a](const char* title, const char* detail, QVariantList arguments, const char* hint) {
        return ConnectionFailure(Message(title), Message(detail, std::move(arguments)), Message(hint), a.technical);
    };
    const QVariant host(a.options.Host());
    // clang-format off
    switch (socket.ErrorCode()) {
    case Code::ConnectionRefused:
        return make(ConnectionFailure::RefusedTitleKey, ConnectionFailure::RefusedDetailKey,
                    {host, qint32(a.options.Port())}, ConnectionFailure::RefusedHintKey);
    case Code::HostNotFound:
    case Code::TryAgain:
    case Code::NoData:
        return make(ConnectionFailure::HostNotFoundTitleKey, ConnectionFailure::HostNotFoundDetailKey,
                    {host}, ConnectionFailure::HostNotFoundHintKey);
    case Code::TimedOut:
        return TimedOut(a);
    case Code::NetworkDown:
    case Code::NetworkUnreachable:
    case Code::HostUnreachable:
        return make(ConnectionFailure::UnreachableTitleKey, ConnectionFailure::UnreachableDetailKey,
                    {host}, ConnectionFailure::UnreachableHintKey);
    case Code::ConnectionAborted:
    case Code::ConnectionReset:
        return make(ConnectionFailure::LostTitleKey, ConnectionFailure::LostDetailKey, {a.endpoint},
                    a.options.UseTls() ? ConnectionFailure::LostTlsHintKey : ConnectionFailure::LostHintKey);
    case Code::AccessDenied:
        return make(ConnectionFailure::AccessDeniedTitleKey, ConnectionFailure::AccessDeniedDetailKey,
                    {a.endpoint}, ConnectionFailure::AccessDeniedHintKey);
    default:
        return General(a, socket.Message(), ConnectionFailure::SocketErrorTitleKey);
    }
    // clang-format on
}

// The rules in order; the first that matches decides.
ConnectionFailure Classify(const platform::Error& error, const Attempt& a)
{
    // This rule goes first because a closed transport with a device name set is read as the host
    // turning the name down, even if the chain also holds a socket error. A blank name skips it,
    // so the same exception falls through to the later rules.
    if (!platform::IsNullOrWhiteSpace(a.options.DeviceName())
        && platform::FindInChain<TransportClosedException>(error) != nullptr)
        return DeviceNameRejected(a);
    // Socket errors outrank the TLS rules below: a reset found inside a failed handshake is told
    // as a lost connection, not as a certificate problem.
    if (const auto* socket = platform::FindInChain<platform::SocketError>(error))
        return SocketFailed(a, *socket);
    // Our own file, not the host's certificate: told apart from a failed handshake.
    if (platform::FindInChain<CertificateFileError>(error) != nullptr)
        return CertificateFileUnreadable(a);
    if (platform::FindInChain<TlsNotSpokenError>(error) != nullptr)
        return TlsNotSpoken(a);
    if (platform::FindInChain<platform::TlsAuthenticationError>(error) != nullptr)
        return TlsFailed(a);
    // Only the error itself: a cancellation wrapped inside another error is not the time limit.
    if (dynamic_cast<const platform::OperationCanceled*>(&error) != nullptr
        || dynamic_cast<const platform::TimeoutError*>(&error) != nullptr)
        return TimedOut(a);
    return General(a, error.Message(), ConnectionFailure::GeneralTitleKey);
}

} // namespace

ConnectionFailure::ConnectionFailure(platform::LocalizedMessage title, platform::LocalizedMessage detail,
    platform::LocalizedMessage hint, QString technicalDetails)
    : m_title(std::move(title))
    , m_detail(std::move(detail))
    , m_hint(std::move(hint))
    , m_technicalDetails(std::move(technicalDetails))
{
}

QString ConnectionFailure::FormatEndpoint(const QString& host, int port)
{
    return host + QLatin1Char(':') + QString::number(port);
}

ConnectionFailure ConnectionFailure::FromException(std::exception_ptr exception, const ConnectionOptions& options)
{
    // std::rethrow_exception is undefined for a null pointer, so null is refused before it gets
    // there.
    platform::ThrowIfNull(exception, "exception");
    const QString endpoint = FormatEndpoint(options.Host(), options.Port());
    // Rethrowing is the standard way to get a typed object out of an exception_ptr. Handlers are
    // tried in order, so platform::Error, the one type Classify accepts, stands before the general
    // std::exception.
    try {
        std::rethrow_exception(exception);
    } catch (const platform::Error& error) {
        return Classify(error, Attempt{options, endpoint, error.TechnicalText()});
    } catch (const std::exception& other) {
        const QString message = QString::fromUtf8(other.what());
        // typeid on the reference yields the thrown class, not std::exception, so a
        // std::runtime_error saying "no route" becomes "std::runtime_error: no route".
        const Attempt a{options, endpoint, TypeNameOf(typeid(other)) + QStringLiteral(": ") + message};
        return General(a, message, GeneralTitleKey);
    } catch (...) {
        const QString message = QStringLiteral("An exception of unknown type was raised.");
        return General(Attempt{options, endpoint, QStringLiteral("unknown: ") + message}, message, GeneralTitleKey);
    }
}

QString ConnectionFailure::ToString() const
{
    // The four-argument arg replaces all markers in one pass, so a %1 inside a title or an error
    // text stays as it is.
    return QStringLiteral("ConnectionFailure { Title = %1, Detail = %2, Hint = %3, TechnicalDetails = %4 }")
        .arg(m_title.ToString(), m_detail.ToString(), m_hint.ToString(), m_technicalDetails);
}

} // namespace keel
