/*
 * Checks how an exception from a failed connect attempt, taken together with the options of that
 * attempt, becomes a title, detail and hint for the user. Expectations are message keys with
 * arguments, so wording can change without touching the tests. Small builders compose a table of
 * artificial exceptions, which one parameterized test classifies row by row; further tests cover
 * technical details, equality and null. The loopback fixture then makes real attempts fail and
 * sends what the connector throws through the same classification, tying the table to exceptions
 * that really occur.
 */
#include "keel/terminal/connection_failure.h"
#include "keel/terminal/telnet_connector.h"
#include "keel/terminal/telnet_errors.h"
#include "platform/errors.h"
#include "telnet_test_support.h"
#include "testsupport/test_pki.h"

#include <testsupport/refused_port.h>
#include <testsupport/tasks.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace keel;
using namespace telnettest;
using namespace std::chrono_literals;
using platform::SocketError;

namespace keel {

inline void PrintTo(const platform::LocalizedMessage& message, std::ostream* os)
{
    *os << message.ToString().toStdString();
}

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in keel;
// in the anonymous namespace below, a failed comparison of whole failures would not print
// readably.
inline void PrintTo(const ConnectionFailure& failure, std::ostream* os)
{
    *os << failure.ToString().toStdString();
}

} // namespace keel

namespace {

// The arguments are held as QVariants, so callers write qint32(23) rather than a bare number to
// fix the stored type.
platform::LocalizedMessage M(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// E is deduced from the argument, so the exception_ptr holds exactly the type named at the call.
// Going through a base class would slice the error and test a different rule.
template <typename E>
std::exception_ptr Raised(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// Converts an exception to the shared form that the wrapping errors take as their cause. Nesting
// reads inside out: Inner(socket(10054)) passed to an IoError gives a write failure caused by a
// reset.
std::shared_ptr<const platform::Error> Inner(std::exception_ptr error)
{
    return platform::CaptureError(std::move(error));
}

// Endpoint is Host plus port 23, the port expected when the options name none. A row with another
// port has to spell out its own detail, as the refused row does with 2323.
const QString Host = QStringLiteral("ibmi.example.com");
const QString Endpoint = QStringLiteral("ibmi.example.com:23");

ConnectionOptions Plain()
{
    return ConnectionOptions().WithHost(Host);
}

// Turning TLS on leaves the port alone: the TLS rows still expect Endpoint, which ends in :23.
ConnectionOptions Tls()
{
    return Plain().WithUseTls(true);
}

// Takes the name as a user might type it, blanks and lower case included; the expected messages
// carry the trimmed, upper-case form.
ConnectionOptions Device(const char* name)
{
    return Plain().WithDeviceName(QString::fromLatin1(name));
}

// The three parts shown to the user. Technical details are left out because they differ between
// errors that share a rule; they have tests of their own.
struct Expected {
    platform::LocalizedMessage title;
    platform::LocalizedMessage detail;
    platform::LocalizedMessage hint;
};

// One row: an error and the options of the attempt that raised it. Both are needed, since the same
// error can give another hint with TLS or another failure with a device name. The name becomes the
// end of the test name, so it must be unique and hold only letters, digits and underscores.
struct Case {
    const char* name;
    std::exception_ptr error;
    ConnectionOptions options;
    Expected expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Built from Endpoint during static initialization, which runs in order of definition within a
// source file, so these constants have to stay below it.
const Expected TimedOut{M("ConnectTimeoutTitle"), M("ConnectTimeoutDetail", {Endpoint}), M("ConnectTimeoutHint")};
const Expected Lost{M("ConnectionLostTitle"), M("ConnectionLostDetail", {Endpoint}), M("ConnectionLostHint")};

// Shared by the codes 11001, 11002 and 11004. The detail carries the host alone, because the port
// plays no part in resolving a name.
Expected HostNotFound()
{
    return {M("HostNotFoundTitle"), M("HostNotFoundDetail", {Host}), M("HostNotFoundHint")};
}

Expected Unreachable()
{
    return {M("HostUnreachableTitle"), M("HostUnreachableDetail", {Host}), M("HostUnreachableHint")};
}

// The fallback, which quotes the error's own message in the detail. A socket error whose code has
// no rule differs only in its title, SocketErrorTitle.
Expected General(const char* message, const char* title = "ConnectionErrorTitle")
{
    return {M(title), M("ConnectionErrorDetail", {Endpoint, QString::fromLatin1(message)}), M("ConnectionErrorHint")};
}

// Expects the name after trimming and upper-casing; the hint varies with what is wrong with the
// name, so the caller supplies it.
Expected DeviceRejected(const char* name, platform::LocalizedMessage hint)
{
    return {M("DeviceNameRejectedTitle"), M("DeviceNameRejectedDetail", {Endpoint, QString::fromLatin1(name)}),
        std::move(hint)};
}

// Has to equal the message of a default-constructed TransportClosedException, because rows that
// raise one without a text expect it in the general detail.
const char* const Closed = "The host closed the connection.";

std::vector<Case> Cases()
{
    // The default text appears in no expected message: a code with a rule is classified without
    // it. Rows for codes without a rule, such as 10048, pass a text to look for.
    const auto socket = [](int code, const char* message = "socket message") {
        return Raised(SocketError(code, QString::fromLatin1(message)));
    };
    // A close whose cause is a reset. It separates two rules: with a device name the name is
    // blamed, without one the connection counts as lost. A close without a cause and without a
    // name falls to the general failure instead.
    const auto closedWithReset = [&] {
        return Raised(
            TransportClosedException(QString::fromLatin1(Closed), Inner(socket(SocketError::ConnectionReset))));
    };
    // The rows also fix which rule wins. A socket or TLS error counts even inside an IoError, and
    // the inner socket message is the one shown, but a cancellation counts as a time-out only when
    // it is outermost. A device name matters only when the host closed: " 1abc " becomes 1ABC and
    // breaks the first-letter rule, ABCDEFGHIJK has 11 characters against a limit of 10, and three
    // blanks count as no name.
    return {
        // Socket errors by their Winsock codes.
        {"Refused10061", socket(10061), Plain().WithPort(2323),
            {M("ConnectionRefusedTitle"), M("ConnectionRefusedDetail", {Host, qint32(2323)}),
                M("ConnectionRefusedHint")}},
        {"HostNotFound11001", socket(11001), Plain(), HostNotFound()},
        {"TryAgain11002", socket(11002), Plain(), HostNotFound()},
        {"NoData11004", socket(11004), Plain(), HostNotFound()},
        {"SocketTimedOut10060", socket(10060), Plain(), TimedOut},
        {"NetworkDown10050", socket(10050), Plain(), Unreachable()},
        {"NetworkUnreachable10051", socket(10051), Plain(), Unreachable()},
        {"HostUnreachable10065", socket(10065), Plain(), Unreachable()},
        {"Aborted10053", socket(10053), Plain(), Lost},
        {"ResetDuringTls10054", socket(10054), Tls(),
            {M("ConnectionLostTitle"), M("ConnectionLostDetail", {Endpoint}), M("ConnectionLostTlsHint")}},
        {"AccessDenied10013", socket(10013), Plain(),
            {M("AccessDeniedTitle"), M("AccessDeniedDetail", {Endpoint}), M("AccessDeniedHint")}},
        {"OtherCodeShowsTheSocketMessage", socket(10048, "Address in use"), Plain(),
            General("Address in use", "SocketErrorTitle")},
        {"SocketInsideIoError", Raised(platform::IoError(QStringLiteral("write failed"), Inner(socket(10054)))),
            Plain(), Lost},
        {"InnerSocketMessageNotTheOuter",
            Raised(platform::IoError(QStringLiteral("outer"), Inner(socket(10040, "Message too long")))), Plain(),
            General("Message too long", "SocketErrorTitle")},
        {"SocketErrorWithADeviceNameIsNotADeviceFailure", socket(10061), Device("DSP01"),
            {M("ConnectionRefusedTitle"), M("ConnectionRefusedDetail", {Host, qint32(23)}),
                M("ConnectionRefusedHint")}},
        // TLS.
        {"TlsWithCertificateChecks", Raised(platform::TlsAuthenticationError(QStringLiteral("untrusted"))), Tls(),
            {M("TlsFailedTitle"), M("TlsFailedDetail", {Endpoint}), M("TlsCertificateHint")}},
        {"TlsWithAcceptAny", Raised(platform::TlsAuthenticationError(QStringLiteral("handshake"))),
            Tls().WithAcceptAnyServerCertificate(true),
            {M("TlsFailedTitle"), M("TlsFailedDetail", {Endpoint}), M("TlsUnverifiedHint")}},
        {"TlsNotSpoken", Raised(keel::TlsNotSpokenError(QStringLiteral("wrong version number"))), Tls(),
            {M("TlsNotSpokenTitle"), M("TlsNotSpokenDetail", {Endpoint}), M("TlsNotSpokenHint", {qint32(992)})}},
        {"TlsInsideIoError",
            Raised(platform::IoError(
                QStringLiteral("read"), Inner(Raised(platform::TlsAuthenticationError(QStringLiteral("x")))))),
            Tls(), {M("TlsFailedTitle"), M("TlsFailedDetail", {Endpoint}), M("TlsCertificateHint")}},
        // The connect time limit.
        {"Canceled", Raised(platform::OperationCanceled(QStringLiteral("canceled"))), Plain(), TimedOut},
        {"CanceledDuringTls", Raised(platform::OperationCanceled(QStringLiteral("canceled"))), Tls(),
            {M("ConnectTimeoutTitle"), M("ConnectTimeoutDetail", {Endpoint}), M("ConnectTimeoutTlsHint")}},
        {"TimeoutError", Raised(platform::TimeoutError(QStringLiteral("late"))), Plain(), TimedOut},
        {"CancellationInsideAnotherErrorIsNotATimeOut",
            Raised(platform::IoError(
                QStringLiteral("read failed"), Inner(Raised(platform::OperationCanceled(QStringLiteral("c")))))),
            Plain(), General("read failed")},
        // The host closing the session during negotiation.
        {"ClosedWithValidDeviceName", Raised(TransportClosedException()), Device("dsp01"),
            DeviceRejected("DSP01", M("DeviceNameInUseHint", {QStringLiteral("DSP01")}))},
        {"ClosedWithNameStartingWithDigit", Raised(TransportClosedException()), Device(" 1abc "),
            DeviceRejected("1ABC", M("DeviceNameMustStartWithLetter"))},
        {"ClosedWithTooLongName", Raised(TransportClosedException()), Device("ABCDEFGHIJK"),
            DeviceRejected("ABCDEFGHIJK", M("DeviceNameTooLong", {qint32(10)}))},
        {"ClosedWithBlankDeviceName", Raised(TransportClosedException()), Device("   "), General(Closed)},
        {"ClosedWithoutDeviceName", Raised(TransportClosedException()), Plain(), General(Closed)},
        {"ClosedByResetWithDeviceName", closedWithReset(), Device("DSP01"),
            DeviceRejected("DSP01", M("DeviceNameInUseHint", {QStringLiteral("DSP01")}))},
        {"ClosedByResetWithoutDeviceName", closedWithReset(), Plain(), Lost},
        // Anything else.
        {"StandardException", Raised(std::runtime_error("boom")), Plain(), General("boom")},
        {"FormatError", Raised(platform::FormatError(QStringLiteral("bad"))), Plain(), General("bad")},
        {"NotAStandardException", std::make_exception_ptr(42), Plain(),
            General("An exception of unknown type was raised.")},
    };
}

class ConnectionFailureRules : public ::testing::TestWithParam<Case> { };

} // namespace

TEST_P(ConnectionFailureRules, Classify)
{
    const Case& c = GetParam();
    const ConnectionFailure failure = ConnectionFailure::FromException(c.error, c.options);
    EXPECT_EQ(failure.Title(), c.expected.title);
    EXPECT_EQ(failure.Detail(), c.expected.detail);
    EXPECT_EQ(failure.Hint(), c.expected.hint);
}

// The row's name replaces the default index, giving for example
// Exceptions/ConnectionFailureRules.Classify/Refused10061, so a single row can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Exceptions, ConnectionFailureRules, ::testing::ValuesIn(Cases()),
    [](const auto& row) { return std::string(row.param.name); });

// The format is type, colon, message. Types of the platform library appear without their
// namespace, while std::runtime_error keeps its own.
TEST(ConnectionFailure, TechnicalDetailsNameTheTypeAndMessage)
{
    const auto technical = [](std::exception_ptr error) {
        return ConnectionFailure::FromException(std::move(error), Plain()).TechnicalDetails().toStdString();
    };
    EXPECT_EQ(technical(Raised(platform::OperationCanceled(QStringLiteral("The operation was canceled.")))),
        "OperationCanceled: The operation was canceled.");
    EXPECT_EQ(
        technical(Raised(SocketError(10061, QStringLiteral("Connection refused")))), "SocketError: Connection refused");
    EXPECT_EQ(technical(Raised(std::runtime_error("boom"))), "std::runtime_error: boom");
}

TEST(ConnectionFailure, ASocketTimeOutIsTheSameFailureAsTheConnectLimit)
{
    const auto socket = ConnectionFailure::FromException(Raised(SocketError(10060, QStringLiteral("t"))), Tls());
    const auto limit
        = ConnectionFailure::FromException(Raised(platform::OperationCanceled(QStringLiteral("t"))), Tls());
    // Rebuilding both failures with empty technical details limits the comparison to what the user
    // sees.
    EXPECT_EQ(ConnectionFailure(socket.Title(), socket.Detail(), socket.Hint(), {}),
        ConnectionFailure(limit.Title(), limit.Detail(), limit.Hint(), {}));
    EXPECT_NE(socket, limit); // the technical details still tell them apart
}

// ADD_FAILURE catches a silent return; an exception of another type leaves the handler unmatched
// and fails the test through GoogleTest.
TEST(ConnectionFailure, NullExceptionIsAnArgumentError)
{
    try {
        ConnectionFailure::FromException(nullptr, Plain());
        ADD_FAILURE() << "a null exception was classified";
    } catch (const platform::ArgumentNullError& error) {
        EXPECT_EQ(error.ParameterName(), QStringLiteral("exception"));
    }
}

// Real failures of connect attempts on loopback, as the connector raises them.
class ConnectionFailureOnLoopback : public ::testing::Test {
protected:
    // The failure of a connect attempt that must fail.
    static std::optional<ConnectionFailure> FailureOf(const ConnectionOptions& options)
    {
        // On success the connection is disposed and control falls out of the try block to the
        // failure below. The handler takes every type, as the classification does.
        try {
            auto connection = testsupport::Run(TelnetConnector::ConnectAsync(options));
            testsupport::Run(connection->DisposeAsync());
        } catch (...) {
            return ConnectionFailure::FromException(std::current_exception(), options);
        }
        // An ASSERT cannot be used in a function that returns a value. This marks the test as
        // failed, and the empty result then stops the caller at its ASSERT_TRUE.
        ADD_FAILURE() << "connected to " << options.Host().toStdString() << ":" << options.Port();
        return std::nullopt;
    }
};

TEST_F(ConnectionFailureOnLoopback, RefusedPort)
{
    const testsupport::RefusedPort closed;
    const auto options = ConnectionOptions().WithHost(QStringLiteral("127.0.0.1")).WithPort(closed.Port());
    const auto failure = FailureOf(options);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Title(), M("ConnectionRefusedTitle"));
    EXPECT_EQ(failure->Detail(), M("ConnectionRefusedDetail", {QStringLiteral("127.0.0.1"), qint32(options.Port())}));
    // Only the type is compared, since the text after it comes from the system.
    EXPECT_TRUE(failure->TechnicalDetails().startsWith(QStringLiteral("SocketError: ")));
}

TEST_F(ConnectionFailureOnLoopback, NameThatDoesNotResolve)
{
    // The top-level domain .invalid is reserved and does not resolve. The limit of 10 s leaves the
    // resolver time to say so; otherwise the attempt would end as a time-out with another title.
    const QString name = QStringLiteral("no-such-host.invalid");
    const auto failure = FailureOf(ConnectionOptions().WithHost(name).WithConnectTimeout(10s));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Title(), M("HostNotFoundTitle")) << failure->ToString().toStdString();
    EXPECT_EQ(failure->Detail(), M("HostNotFoundDetail", {name}));
}

TEST_F(ConnectionFailureOnLoopback, ConnectTimeOut)
{
    FullBacklogListener listener;
    // With room left in the queue the connect could succeed, so the test has nothing to measure
    // and skips.
    if (!listener.Full())
        GTEST_SKIP() << "the accept queue never filled";
    const auto options
        = ConnectionOptions().WithHost(QStringLiteral("127.0.0.1")).WithPort(listener.Port()).WithConnectTimeout(300ms);
    const auto failure = FailureOf(options);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Title(), M("ConnectTimeoutTitle"));
    EXPECT_EQ(failure->Hint(), M("ConnectTimeoutHint"));
    // Tells the connector's own limit from a time-out reported by the system, which has the same
    // title but would begin with SocketError.
    EXPECT_TRUE(failure->TechnicalDetails().startsWith(QStringLiteral("OperationCanceled: ")))
        << failure->TechnicalDetails().toStdString();
}

TEST_F(ConnectionFailureOnLoopback, RefusedCertificate)
{
    LoopbackHost host(QStringLiteral("basic"));
    // The certificate names the host that is dialled, so its being self-signed is what remains to
    // refuse.
    const testsupport::PemCertificate certificate
        = testsupport::TestPki::SelfSigned({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(host.Server().UseTls(certificate.certificate, certificate.key));
    const auto options = host.Options(QStringLiteral("localhost")).WithUseTls(true);
    const auto failure = FailureOf(options);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Title(), M("TlsFailedTitle"));
    EXPECT_EQ(failure->Detail(), M("TlsFailedDetail", {QStringLiteral("localhost:%1").arg(options.Port())}));
    EXPECT_EQ(failure->Hint(), M("TlsCertificateHint"));
}

// The host closes during NEW-ENVIRON when it sees a device it refuses (one in use, or a name
// no device can have); the same host takes another name.
TEST_F(ConnectionFailureOnLoopback, DeviceNameTheHostRejects)
{
    host5250::HostOptions hostOptions;
    hostOptions.rejectedDeviceNames = {QStringLiteral("DSP01")};
    // The lambda copies hostOptions, so the refused names have to be set before this line.
    LoopbackHost host([hostOptions] { return host5250::BuiltInScenario(QStringLiteral("signon"), hostOptions); });
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(host.Server().Port());

    const auto inUse = FailureOf(host.Options().WithDeviceName(QStringLiteral("dsp01")));
    ASSERT_TRUE(inUse);
    EXPECT_EQ(inUse->Title(), M("DeviceNameRejectedTitle"));
    EXPECT_EQ(inUse->Detail(), M("DeviceNameRejectedDetail", {endpoint, QStringLiteral("DSP01")}));
    EXPECT_EQ(inUse->Hint(), M("DeviceNameInUseHint", {QStringLiteral("DSP01")}));
    EXPECT_TRUE(inUse->TechnicalDetails().startsWith(QStringLiteral("TransportClosedException: ")));

    // This name is not on the host's refused list; it fails for its leading digit, and the hint
    // changes accordingly.
    const auto badName = FailureOf(host.Options().WithDeviceName(QStringLiteral("1ABC")));
    ASSERT_TRUE(badName);
    EXPECT_EQ(badName->Hint(), M("DeviceNameMustStartWithLetter"));

    // Connecting after two refusals shows that they came from the names and left the host able to
    // serve.
    auto accepted
        = testsupport::Run(TelnetConnector::ConnectAsync(host.Options().WithDeviceName(QStringLiteral("DSP02"))));
    testsupport::Run(accepted->DisposeAsync());
}
