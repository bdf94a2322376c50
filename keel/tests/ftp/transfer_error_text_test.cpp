// How a failure raised while talking to a host reads: real failures of a refused port and an
// unknown host, then one table of made-up errors for every socket code, nesting included.

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/transfer_error_text.h"
#include "platform/errors.h"
#include "testsupport/tasks.h"

#include <testsupport/refused_port.h>

#include <QTcpServer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace keel {
namespace {

using platform::SocketError;
using Text = TransferErrorText;

// Checks how TransferErrorText turns a caught exception into two texts: ToMessage gives a key with
// arguments, and Describe gives one detail line that opens with the exception's type. The first
// test catches its errors from FtpClient::ConnectAsync, the second builds them by hand, and both
// pass them on as std::exception_ptr, which keeps the dynamic type. Host and port are handed to
// ToMessage beside the error, and the expected side is built with M, so the checks rest on keys
// and arguments and not on translated wording.
const QString Host = QStringLiteral("ibmi.example");
constexpr qint32 Port = 2121;

platform::LocalizedMessage M(const char* key, QVariantList arguments)
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Runs one connect and returns what it threw; the pointer keeps the exception alive after the
// handler ends. If the connect succeeds, the test is marked as failed and the result is null, so
// callers assert on the pointer before they use it.
std::exception_ptr FailureOfConnect(const QString& host, quint16 port)
{
    try {
        testsupport::Run(FtpClient::ConnectAsync(host, port, {}));
    } catch (...) {
        // Has to be taken inside the handler; once that has ended, std::current_exception returns
        // null.
        return std::current_exception();
    }
    // ADD_FAILURE and not FAIL, because FAIL returns without a value and would not compile in a
    // function that returns one.
    ADD_FAILURE() << "the connection opened";
    return nullptr;
}

TEST(TransferErrorText, RealFailuresOfConnecting)
{
    // Stays in scope until the test ends, so it still exists while the connect to its port runs.
    const testsupport::RefusedPort closed;
    const quint16 port = closed.Port();
    const QString loopback = QStringLiteral("127.0.0.1");
    const std::exception_ptr refused = FailureOfConnect(loopback, port);
    // An assertion that stops the test: ToMessage throws on a null pointer, which would bury the
    // real cause.
    ASSERT_TRUE(refused);
    EXPECT_EQ(Text::ToMessage(refused, loopback, port), M(Text::ConnectionRefusedKey, {loopback, qint32(port)}));
    // Only the start is compared, because the text after the dash comes from the system and
    // differs between platforms.
    EXPECT_TRUE(Text::Describe(refused).startsWith(QStringLiteral("SocketError: ConnectionRefused - ")))
        << qPrintable(Text::Describe(refused));

    // The top-level domain .invalid is reserved and never delegated, so the lookup is meant to
    // fail with or without a network. The expected message therefore names the host alone; the
    // port plays no part in a failed lookup.
    const QString unknown = QStringLiteral("no-such-host.invalid");
    const std::exception_ptr notFound = FailureOfConnect(unknown, 21);
    ASSERT_TRUE(notFound);
    EXPECT_EQ(Text::ToMessage(notFound, unknown, 21), M(Text::HostNotFoundKey, {unknown}));
}

// The numbers are Winsock codes, and several share one message: 11001, 11002 and 11004 all read as
// host not found, 10050, 10051 and 10065 as network unreachable, 10053 and 10054 as connection
// lost. The detail still tells them apart by name. A code without a message of its own, here
// 10040, falls to FailedKey with the error's text as third argument, and its bare number stands
// where the name would.
TEST(TransferErrorText, EachFailureByItsTable)
{
    // The text repeats the code, so a detail line shows that both the name and the error's own
    // words came through.
    const auto socket = [](int code) { return SocketError(code, QStringLiteral("socket says %1").arg(code)); };
    struct Case {
        const char* name;
        std::exception_ptr error;
        platform::LocalizedMessage message;
        QString detail;
    };
    // For the rows whose message names the port as well: refused, timed out (cancellation
    // included) and access denied.
    const QVariantList hostAndPort{Host, Port};
    // Nesting works in two ways. An IoError around a SocketError is seen through: message and
    // detail both come from the inner reset, and the outer text is dropped. An
    // IncompleteDownloadError stays in front and adds its cause in parentheses. Its key depends on
    // the flag and the size: 1400 bytes, no size, true gives DataBrokenOffKey; with 8388608 known,
    // DataBrokenOffOfKey; with 2048 and false, DataSizeMismatchKey. The stall's 60000 ms becomes
    // 60.0 seconds.
    const Case cases[] = {
        {"refused", std::make_exception_ptr(socket(10061)), M(Text::ConnectionRefusedKey, hostAndPort),
            QStringLiteral("SocketError: ConnectionRefused - socket says 10061")},
        {"host not found", std::make_exception_ptr(socket(11001)), M(Text::HostNotFoundKey, {Host}),
            QStringLiteral("SocketError: HostNotFound - socket says 11001")},
        {"try again", std::make_exception_ptr(socket(11002)), M(Text::HostNotFoundKey, {Host}),
            QStringLiteral("SocketError: TryAgain - socket says 11002")},
        {"no data", std::make_exception_ptr(socket(11004)), M(Text::HostNotFoundKey, {Host}),
            QStringLiteral("SocketError: NoData - socket says 11004")},
        {"timed out", std::make_exception_ptr(socket(10060)), M(Text::TimedOutKey, hostAndPort),
            QStringLiteral("SocketError: TimedOut - socket says 10060")},
        {"network down", std::make_exception_ptr(socket(10050)), M(Text::NetworkUnreachableKey, {Host}),
            QStringLiteral("SocketError: NetworkDown - socket says 10050")},
        {"network unreachable", std::make_exception_ptr(socket(10051)), M(Text::NetworkUnreachableKey, {Host}),
            QStringLiteral("SocketError: NetworkUnreachable - socket says 10051")},
        {"host unreachable", std::make_exception_ptr(socket(10065)), M(Text::NetworkUnreachableKey, {Host}),
            QStringLiteral("SocketError: HostUnreachable - socket says 10065")},
        {"aborted", std::make_exception_ptr(socket(10053)), M(Text::ConnectionLostKey, {Host}),
            QStringLiteral("SocketError: ConnectionAborted - socket says 10053")},
        {"reset", std::make_exception_ptr(socket(10054)), M(Text::ConnectionLostKey, {Host}),
            QStringLiteral("SocketError: ConnectionReset - socket says 10054")},
        {"access denied", std::make_exception_ptr(socket(10013)), M(Text::AccessDeniedKey, hostAndPort),
            QStringLiteral("SocketError: AccessDenied - socket says 10013")},
        {"other socket code", std::make_exception_ptr(socket(10040)),
            M(Text::FailedKey, {Host, Port, QStringLiteral("socket says 10040")}),
            QStringLiteral("SocketError: 10040 - socket says 10040")},
        {"reset inside a read failure",
            std::make_exception_ptr(platform::IoError(
                QStringLiteral("The data connection broke."), std::make_shared<SocketError>(socket(10054)))),
            M(Text::ConnectionLostKey, {Host}), QStringLiteral("SocketError: ConnectionReset - socket says 10054")},
        {"cancellation", std::make_exception_ptr(platform::OperationCanceled(QStringLiteral("canceled"))),
            M(Text::TimedOutKey, hostAndPort), QStringLiteral("OperationCanceled: canceled")},
        {"time-out", std::make_exception_ptr(platform::TimeoutError(QStringLiteral("late"))),
            M(Text::TimedOutKey, hostAndPort), QStringLiteral("TimeoutError: late")},
        {"input and output", std::make_exception_ptr(platform::IoError(QStringLiteral("disk full"))),
            M(Text::FailedKey, {Host, Port, QStringLiteral("disk full")}), QStringLiteral("IoError: disk full")},
        {"a download broken off",
            std::make_exception_ptr(
                IncompleteDownloadError(1400, std::nullopt, true, std::make_shared<SocketError>(socket(10054)))),
            M(Text::DataBrokenOffKey, {Host, qint64(1400)}),
            QStringLiteral("IncompleteDownloadError: The data connection broke off after 1400 bytes. (ConnectionReset "
                           "- socket says 10054)")},
        {"a download broken off, its size known",
            std::make_exception_ptr(IncompleteDownloadError(1400, qint64(8388608), true)),
            M(Text::DataBrokenOffOfKey, {Host, qint64(1400), qint64(8388608)}),
            QStringLiteral("IncompleteDownloadError: The data connection broke off after 1400 of 8388608 bytes.")},
        {"a download short of its size", std::make_exception_ptr(IncompleteDownloadError(1400, qint64(2048), false)),
            M(Text::DataSizeMismatchKey, {Host, qint64(1400), qint64(2048)}),
            QStringLiteral("IncompleteDownloadError: 1400 bytes arrived where the server announced 2048.")},
        {"a stalled data connection",
            std::make_exception_ptr(DataConnectionStalledError(std::chrono::milliseconds(60000))),
            M(Text::DataStalledKey, {Host, 60.0}),
            QStringLiteral("DataConnectionStalledError: The data connection moved no byte for 60 s.")},
        {"foreign exception", std::make_exception_ptr(std::runtime_error("boom")),
            M(Text::FailedKey, {Host, Port, QStringLiteral("boom")}), QStringLiteral("std::runtime_error: boom")},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure of either check below, as the line number is the same
        // for all rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::ToMessage(c.error, Host, Port), c.message);
        EXPECT_EQ(Text::Describe(c.error), c.detail);
    }
    // Rethrowing a null exception_ptr is undefined behaviour, so both functions have to refuse it
    // before they look inside.
    EXPECT_THROW(Text::ToMessage(std::exception_ptr(), Host, Port), platform::ArgumentNullError);
    EXPECT_THROW(Text::Describe(std::exception_ptr()), platform::ArgumentNullError);
}

} // namespace
} // namespace keel
