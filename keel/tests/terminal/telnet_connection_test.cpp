/*
 * Runs the telnet client against scripted hosts on the loopback interface and checks what each
 * side sees: negotiation, record framing, closing, socket options and connect failures. Most tests
 * name a ready scenario; two pass a coroutine that plays the host and copies what it saw into the
 * test's locals. The helpers turn the asynchronous calls into blocking ones, so an error inside a
 * task surfaces as an exception at the call. Several tests also count descriptors or running host
 * sessions, which go down only some time after a close, so those checks poll.
 */
#include "keel/terminal/telnet_connector.h"
#include "keel/terminal/telnet_errors.h"
#include "telnet_test_support.h"

#include "platform/async.h"

#include <testsupport/refused_port.h>
#include <testsupport/tasks.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace keel;
using namespace telnettest;
using namespace std::chrono_literals;
using host5250::HostConnection;

namespace {

// Waits for the connect task and lets its exception through, which the EXPECT_THROW checks below
// rely on. The default token is never cancelled.
std::unique_ptr<TelnetConnection> Connect(const ConnectionOptions& options, platform::CancellationToken token = {})
{
    return testsupport::Run(TelnetConnector::ConnectAsync(options, token));
}

// Gives the next whole record, or nullopt once the host has closed. The limit of 10 s turns a host
// that stays silent into a failed test instead of a hang.
std::optional<QByteArray> Read(TelnetConnection& connection)
{
    return testsupport::Run(connection.ReadRecordAsync(), 10s);
}

void Dispose(TelnetConnection& connection)
{
    testsupport::Run(connection.DisposeAsync());
}

int IntOption(int fd, int level, int option)
{
    // Starts at -1 so that a failed call can't pass for an option that is switched off.
    int value = -1;
    socklen_t size = sizeof value;
    EXPECT_EQ(::getsockopt(fd, level, option, &value, &size), 0);
    return value;
}

} // namespace

TEST(TelnetConnection, NegotiatesAsAnIbmiHostExpects)
{
    host5250::NegotiationResult seen;
    QByteArray clientBytes;
    // The lambda captures nothing and takes the results as parameters. A coroutine's captures live
    // in the lambda object, which may be gone when it resumes, while its parameters are kept in
    // its own frame. The locals they refer to are declared before the host and so outlive it.
    auto script = [](HostConnection& c, host5250::NegotiationResult& result, QByteArray& bytes) -> QCoro::Task<void> {
        result = co_await c.Negotiate();
        // Copied before the first record is sent, so the bytes hold the negotiation alone.
        bytes = c.Received();
        c.SendRecord(host5250::samples::WelcomeScreen());
        co_await c.WaitClosed();
    };
    LoopbackHost host(host5250::ScriptFactory([&](HostConnection& c) { return script(c, seen, clientBytes); }));
    auto connection
        = Connect(host.Options().WithDeviceName(QStringLiteral("DSP01")).WithUserName(QStringLiteral("QUSER")));
    // Receiving this screen also shows that the script has got past storing its results, so the
    // checks below may read them.
    EXPECT_EQ(Read(*connection), host5250::samples::WelcomeScreen());

    EXPECT_TRUE(seen.completed);
    EXPECT_EQ(seen.terminalType, QStringLiteral("IBM-3477-FC"));
    EXPECT_EQ(seen.environment.userVariables.value(QStringLiteral("DEVNAME")), QStringLiteral("DSP01"));
    EXPECT_EQ(seen.environment.variables.value(QStringLiteral("USER")), QStringLiteral("QUSER"));
    const QByteArray environment = Hex("FFFA2700 03") + QByteArray("DEVNAME") + Hex("01") + QByteArray("DSP01")
        + Hex("00") + QByteArray("USER") + Hex("01") + QByteArray("QUSER") + Hex("FFF0");
    const QByteArray terminalType = Hex("FFFA1800") + QByteArray("IBM-3477-FC") + Hex("FFF0");
    // Compared as hex text so that a mismatch prints readable bytes. The order counts as well: the
    // client's answers have to come exactly in this sequence.
    EXPECT_EQ(clientBytes.toHex(' '),
        (Hex("FFFB27 FFFB18") + environment + terminalType + Hex("FFFB19 FFFD19 FFFB00 FFFD00")).toHex(' '));
    Dispose(*connection);
}

// A host scenario and the records a client must get from it, in order.
struct DeliveryCase {
    const char* scenario;
    QList<QByteArray> records;
};

// GoogleTest finds this by argument lookup and prints the scenario's name for a failing case
// instead of the struct's raw bytes.
void PrintTo(const DeliveryCase& c, std::ostream* os)
{
    *os << c.scenario;
}

class TelnetRecordDelivery : public ::testing::TestWithParam<DeliveryCase> { };

// However the host cuts and joins its records, each arrives whole, in order, with 0xFF
// undoubled; a screen sent with the last negotiation bytes is not lost.
TEST_P(TelnetRecordDelivery, RecordsArriveWhole)
{
    LoopbackHost host(QString::fromLatin1(GetParam().scenario));
    auto connection = Connect(host.Options());
    for (const QByteArray& expected : GetParam().records)
        EXPECT_EQ(Read(*connection), expected);
    Dispose(*connection);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TelnetRecordDelivery,
    ::testing::Values(
        DeliveryCase{"joined-records", {host5250::samples::WelcomeScreen(), host5250::samples::SecondScreen()}},
        DeliveryCase{"split-record", {host5250::samples::WelcomeScreen()}},
        DeliveryCase{"iac-in-data", {host5250::samples::RecordWithIacBytes()}},
        DeliveryCase{"screen-with-negotiation", {host5250::samples::WelcomeScreen()}}),
    [](const auto& row) {
        // GoogleTest allows no hyphens in test names, so "split-record" becomes "splitrecord".
        std::string name = row.param.scenario;
        std::erase(name, '-');
        return name;
    });

TEST(TelnetConnection, HostClosingDuringNegotiationIsTransportClosed)
{
    LoopbackHost host(QStringLiteral("close-in-negotiation"));
    EXPECT_THROW(Connect(host.Options()), TransportClosedException);
}

TEST(TelnetConnection, HostClosingInsideARecordDropsItAndReadsEnd)
{
    LoopbackHost host(QStringLiteral("close-in-record"));
    auto connection = Connect(host.Options());
    // The half-sent record must not be handed out as if it were whole. The second read shows that
    // the end stays the end.
    EXPECT_EQ(Read(*connection), std::nullopt);
    EXPECT_EQ(Read(*connection), std::nullopt);
    // Written with try and catch because the exception itself is examined: the socket error has to
    // be found somewhere in the chain of causes below the IoError.
    try {
        testsupport::Run(connection->WriteRecordAsync(Hex("01")));
        ADD_FAILURE() << "a write after the host closed succeeded";
    } catch (const platform::IoError& error) {
        EXPECT_NE(platform::FindInChain<platform::SocketError>(error), nullptr) << error.TechnicalText().toStdString();
    }
    Dispose(*connection);
}

TEST(TelnetConnection, OversizedHostInputEndsTheConnection)
{
    for (const char* scenario : {"oversized-record", "oversized-subnegotiation"}) {
        SCOPED_TRACE(scenario);
        LoopbackHost host(QString::fromLatin1(scenario));
        auto connection = Connect(host.Options());
        // The second read must fail like the first, so a caller that tries again doesn't get the
        // rest of the oversized input as a record.
        EXPECT_THROW(Read(*connection), TelnetProtocolException);
        EXPECT_THROW(Read(*connection), TelnetProtocolException);
        // The host sees the connection go.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return host.Server().RunningCount() == 0; }));
        Dispose(*connection);
    }
}

TEST(TelnetConnection, RecordsAndCommandsReachTheHostFramed)
{
    QList<host5250::ClientEvent> events;
    QByteArray received;
    auto script = [](HostConnection& c, QList<host5250::ClientEvent>& seen, QByteArray& bytes) -> QCoro::Task<void> {
        co_await c.Negotiate();
        // Two events are awaited, the record and then the command. The bytes are copied only after
        // both, so they hold everything the client sent up to there.
        for (int i = 0; i < 2; ++i) {
            const std::optional<host5250::ClientEvent> event = co_await c.NextEvent();
            if (event)
                seen.append(*event);
        }
        bytes = c.Received();
        co_await c.WaitClosed();
    };
    LoopbackHost host(host5250::ScriptFactory([&](HostConnection& c) { return script(c, events, received); }));
    auto connection = Connect(host.Options());
    testsupport::Run(connection->WriteRecordAsync(Hex("01FF02")));
    testsupport::Run(connection->SendCommandAsync(telnet::Ip));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return events.size() == 2; }));
    // On the wire 0xFF is doubled and the record closed with FF EF, so 01 FF 02 travels as 01 FF
    // FF 02 FF EF. The command follows as FF F4, outside any record. The leading FF FD 00 ends the
    // negotiation and shows that nothing was sent in between.
    EXPECT_TRUE(received.endsWith(Hex("FFFD00 01FFFF02FFEF FFF4"))) << received.toHex(' ').toStdString();
    EXPECT_EQ(events[0].data, Hex("01FF02"));
    EXPECT_EQ(events[1].kind, host5250::ClientEvent::Kind::Command);
    Dispose(*connection);
}

TEST(TelnetConnection, DisposeEndsAPendingReadAndIsIdempotent)
{
    LoopbackHost host(QStringLiteral("silent"));
    auto connection = testsupport::Run(TelnetConnector::OpenTransportAsync(host.Options()));
    // The read's own task tells when it ended and how: nothing else has to outlive this test.
    QCoro::Task<std::optional<QByteArray>> pending = connection->ReadRecordAsync();
    // Lets the event loop run for a while, so the read is known to be waiting and not merely
    // unstarted when the connection is disposed of.
    testsupport::Run(platform::Delay(20ms, platform::CancellationToken()));
    EXPECT_FALSE(pending.isReady());
    Dispose(*connection);
    // Checked without another wait: the pending read must have ended by the time Dispose returns.
    // Only then is the task moved out to take its exception.
    EXPECT_TRUE(pending.isReady());
    EXPECT_THROW(testsupport::Run(std::move(pending)), platform::ObjectDisposedError);
    Dispose(*connection);
    EXPECT_THROW(Read(*connection), platform::ObjectDisposedError);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return host.Server().RunningCount() == 0; }));
}

TEST(TelnetConnection, SocketOptionsFollowTheKeepAliveSetting)
{
    LoopbackHost host(QStringLiteral("basic"));
    for (bool keepAlive : {true, false}) {
        SCOPED_TRACE(keepAlive);
        auto connection = Connect(host.Options().WithKeepAlive(keepAlive));
        const int fd = int(connection->Stream()->socketDescriptor());
        EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
        // For a switched-on flag getsockopt promises only a value other than zero, hence the
        // comparison as a boolean.
        EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE) != 0, keepAlive);
        if (keepAlive) {
            // The times are in seconds. A dead peer is noticed after 60 idle seconds and five
            // unanswered probes 10 seconds apart, about 110 seconds in all.
            EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 60);
            EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
            EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 5);
        }
        Dispose(*connection);
    }
}

TEST(TelnetConnector, ConnectFailuresCarryWinsockCodes)
{
    const testsupport::RefusedPort closed;
    const auto base = ConnectionOptions().WithConnectTimeout(5s);
    try {
        Connect(base.WithHost(QStringLiteral("127.0.0.1")).WithPort(closed.Port()));
        ADD_FAILURE() << "connected to a closed port";
    } catch (const platform::SocketError& error) {
        EXPECT_EQ(error.ErrorCode(), platform::SocketError::ConnectionRefused);
    }
    try {
        // The .invalid domain is reserved and never resolves. Without a working name server the
        // resolver may report a temporary failure instead, so both codes are accepted.
        Connect(base.WithHost(QStringLiteral("no-such-host.invalid")));
        ADD_FAILURE() << "resolved a name under .invalid";
    } catch (const platform::SocketError& error) {
        EXPECT_TRUE(error.ErrorCode() == platform::SocketError::HostNotFound
            || error.ErrorCode() == platform::SocketError::TryAgain)
            << error.ErrorCode();
    }
    EXPECT_THROW(Connect(base.WithHost(QString())), platform::SocketError);
    // Port 0 can't be connected to and is refused as a bad argument, not reported as a socket
    // error.
    EXPECT_THROW(Connect(base.WithHost(QStringLiteral("127.0.0.1")).WithPort(0)), platform::ArgumentOutOfRangeError);
}

// A listener whose accept queue is full drops further connection requests, so the connect
// hangs until the time-out, which surfaces as a cancellation the caller did not ask for.
TEST(TelnetConnector, ConnectTimeOutEndsAnUnansweredConnect)
{
    FullBacklogListener listener;
    if (!listener.Full())
        GTEST_SKIP() << "the accept queue never filled";
    // Counted after the listener has filled its queue, so its own descriptors are in the number
    // and only the connect under test can change it.
    const int before = OpenFileDescriptors();
    platform::CancellationSource caller;
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(Connect(ConnectionOptions()
                             .WithHost(QStringLiteral("127.0.0.1"))
                             .WithPort(listener.Port())
                             .WithConnectTimeout(300ms),
                     caller.Token()),
        platform::OperationCanceled);
    // The 50 ms below the time-out leave room for a timer that fires a little early.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_FALSE(caller.IsCancellationRequested());
    EXPECT_EQ(OpenFileDescriptors(), before);
}

TEST(TelnetConnector, ConnectCyclesLeaveNoDescriptorsOpen)
{
    LoopbackHost host(QStringLiteral("basic"));
    const testsupport::RefusedPort closed;
    // One connect, read and dispose. Every fourth round also tries a refused port, so of the
    // rounds 1 to 200 fifty take the failing path too.
    auto cycle = [&](int i) {
        auto connection = Connect(host.Options());
        EXPECT_EQ(Read(*connection), host5250::samples::WelcomeScreen());
        Dispose(*connection);
        if (i % 4 == 0) {
            EXPECT_THROW(Connect(host.Options().WithPort(closed.Port())), platform::SocketError);
        }
    };
    cycle(0); // lets Qt make what it makes once
    // The host's sockets are in this process as well, so the first session must be over before the
    // starting count is taken.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return host.Server().RunningCount() == 0; }));
    const int before = OpenFileDescriptors();
    for (int i = 1; i <= 200; ++i)
        cycle(i);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return host.Server().RunningCount() == 0; }));
    // Polls because descriptors may be closed a little later, and accepts a lower count, as
    // something open at the start may have gone since.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return OpenFileDescriptors() <= before; }))
        << OpenFileDescriptors() << " descriptors open, " << before << " before";
}
