/*
 * Sorts an exception by its dynamic type, and a socket failure also by its code, to pick either a
 * message key with arguments or a line of technical text. The exception_ptr overloads rethrow
 * through WithError and hand the caught object to the std::exception overloads, which do the work.
 * Both results look for a socket error with FindSocketError and read the same table, so a code's
 * user message and its logged name sit in one row. Nothing here keeps state between calls.
 */
#include "keel/ftp/transfer_error_text.h"

#include "keel/ftp/ftp_client.h"
#include "platform/errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

namespace keel {
namespace {

using Code = platform::SocketError::Code;

// Which arguments a socket message takes after the host.
enum class Arguments { Host, HostAndPort };

// A null key marks a code that has a name for Describe but no message of its own; ToMessage then
// falls back to FailedKey.
struct SocketRow {
    int code;
    const char* name;
    const char* key;
    Arguments arguments;
};

// Socket error codes in the Winsock numbering (Windows Sockets error codes, WSA*) that
// platform::SocketError carries, with their names and the message each one gives.
// clang-format off
constexpr SocketRow SocketRows[] = {
    {Code::AccessDenied,       "AccessDenied",       TransferErrorText::AccessDeniedKey,       Arguments::HostAndPort},
    {Code::NetworkDown,        "NetworkDown",        TransferErrorText::NetworkUnreachableKey, Arguments::Host},
    {Code::NetworkUnreachable, "NetworkUnreachable", TransferErrorText::NetworkUnreachableKey, Arguments::Host},
    {Code::ConnectionAborted,  "ConnectionAborted",  TransferErrorText::ConnectionLostKey,     Arguments::Host},
    {Code::ConnectionReset,    "ConnectionReset",    TransferErrorText::ConnectionLostKey,     Arguments::Host},
    {Code::TimedOut,           "TimedOut",           TransferErrorText::TimedOutKey,           Arguments::HostAndPort},
    {Code::ConnectionRefused,  "ConnectionRefused",  TransferErrorText::ConnectionRefusedKey,  Arguments::HostAndPort},
    {Code::HostUnreachable,    "HostUnreachable",    TransferErrorText::NetworkUnreachableKey, Arguments::Host},
    {Code::HostNotFound,       "HostNotFound",       TransferErrorText::HostNotFoundKey,       Arguments::Host},
    {Code::TryAgain,           "TryAgain",           TransferErrorText::HostNotFoundKey,       Arguments::Host},
    {Code::NoData,             "NoData",             TransferErrorText::HostNotFoundKey,       Arguments::Host},
    {Code::OtherError,         "SocketError",        nullptr,                                  Arguments::HostAndPort},
};
// clang-format on

const SocketRow* FindRow(int code)
{
    for (const SocketRow& row : SocketRows) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

platform::LocalizedMessage Message(const char* key, QVariantList arguments)
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Only a platform::Error has a chain to search, so an exception of another type gives null.
const platform::SocketError* FindSocketError(const std::exception& error)
{
    const auto* own = dynamic_cast<const platform::Error*>(&error);
    return own ? platform::FindInChain<platform::SocketError>(*own) : nullptr;
}

QString MessageOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const platform::Error*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

QString TypeNameOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const platform::Error*>(&error))
        return QString::fromLatin1(own->TypeName());
    // __cxa_demangle returns a malloc buffer, so the text is copied into the QString before free
    // releases it. If demangling fails, the raw name is used, such as St13runtime_error for
    // std::runtime_error.
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(error).name());
    std::free(demangled);
    return name;
}

// Runs the operation on the error a pointer holds; a null pointer is an ArgumentNullError.
template <typename Operation>
auto WithError(const std::exception_ptr& error, Operation operation)
{
    // rethrow_exception on a null pointer is undefined behaviour, so null is turned away first.
    if (!error)
        throw platform::ArgumentNullError(QStringLiteral("error"));
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // The operation runs inside the handler, while e still refers to a live exception, and its
        // result leaves by value.
        return operation(e);
    } catch (...) {
        // A thrown object that is no std::exception, such as an int, has no text to read; Describe
        // then gives "std::runtime_error: unknown exception".
        return operation(std::runtime_error("unknown exception"));
    }
}

} // namespace

platform::LocalizedMessage TransferErrorText::ToMessage(const std::exception& error, const QString& host, qint32 port)
{
    if (const auto* incomplete = dynamic_cast<const IncompleteDownloadError*>(&error)) {
        // With 500 bytes received and no announced size, the message carries 500 alone. With 1000
        // announced it carries both numbers, under DataBrokenOffOfKey if the transfer broke and
        // DataSizeMismatchKey if it did not.
        if (!incomplete->Expected())
            return Message(DataBrokenOffKey, {host, incomplete->Received()});
        return Message(incomplete->Broken() ? DataBrokenOffOfKey : DataSizeMismatchKey,
            {host, incomplete->Received(), *incomplete->Expected()});
    }
    // Dividing by a double keeps the fraction: a limit count of 1500 is shown as 1.5.
    if (const auto* stalled = dynamic_cast<const DataConnectionStalledError*>(&error))
        return Message(DataStalledKey, {host, double(stalled->Limit().count()) / 1000.0});
    if (const platform::SocketError* socket = FindSocketError(error)) {
        const SocketRow* row = FindRow(socket->ErrorCode());
        // Two cases end here: a code without a row, and OtherError, whose row has a null key. The
        // text is the socket error's own, not that of an error wrapped around it.
        if (row == nullptr || row->key == nullptr)
            return Message(FailedKey, {host, port, socket->Message()});
        if (row->arguments == Arguments::Host)
            return Message(row->key, {host});
        return Message(row->key, {host, port});
    }
    // Looks at the outermost error only, unlike the socket search; a time-out deeper in the chain
    // does not count here.
    if (dynamic_cast<const platform::OperationCanceled*>(&error) || dynamic_cast<const platform::TimeoutError*>(&error))
        return Message(TimedOutKey, {host, port});
    return Message(FailedKey, {host, port, MessageOf(error)});
}

platform::LocalizedMessage TransferErrorText::ToMessage(
    const std::exception_ptr& error, const QString& host, qint32 port)
{
    return WithError(error, [&](const std::exception& e) { return ToMessage(e, host, port); });
}

QString TransferErrorText::Describe(const std::exception& error)
{
    // The counts or the limit come first; the socket's words, where there are any, after them.
    if (dynamic_cast<const IncompleteDownloadError*>(&error)
        || dynamic_cast<const DataConnectionStalledError*>(&error)) {
        // The result has the form "TypeName: text (ConnectionReset - socket text)"; without a
        // socket error in the chain the bracket is left out.
        QString text = TypeNameOf(error) + QStringLiteral(": ") + MessageOf(error);
        if (const platform::SocketError* socket = FindSocketError(error))
            text += QStringLiteral(" (") + SocketErrorName(socket->ErrorCode()) + QStringLiteral(" - ")
                + socket->Message() + u')';
        return text;
    }
    // The socket error stands in for the whole chain: the type and message of an error wrapped
    // around it do not appear.
    if (const platform::SocketError* socket = FindSocketError(error))
        return QString::fromLatin1(socket->TypeName()) + QStringLiteral(": ") + SocketErrorName(socket->ErrorCode())
            + QStringLiteral(" - ") + socket->Message();
    return TypeNameOf(error) + QStringLiteral(": ") + MessageOf(error);
}

QString TransferErrorText::Describe(const std::exception_ptr& error)
{
    return WithError(error, [](const std::exception& e) { return Describe(e); });
}

QString TransferErrorText::SocketErrorName(int code)
{
    // An unlisted code such as 12345 comes back as "12345", so a log line still identifies it.
    const SocketRow* row = FindRow(code);
    return row ? QString::fromLatin1(row->name) : QString::number(code);
}

} // namespace keel
