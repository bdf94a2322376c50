// What a hostile host can make the transport hold, and for how long: hosts that stop reading
// what we send, flood Read Screen requests or records, or repeat option requests without end.
// Each ends within the connection's limit (plus a second, more under the sanitizers)
// and none makes the heap grow by more than a few megabytes.

#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/terminal_session.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "telnet_test_support.h"

#include <testsupport/bounds.h>
#include <testsupport/tasks.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace keel;
using namespace telnettest;
using namespace std::chrono_literals;

namespace {

// The connection's time limit in these tests, and what may come on top of it.
constexpr std::chrono::milliseconds Limit = 2s;
constexpr std::chrono::milliseconds Slack = testsupport::TimeSlack;
// The transport holds well under a megabyte; the rest is room for the allocator and the host.
constexpr qint64 HeapBound = 16 * 1024 * 1024;

std::chrono::milliseconds Since(const QElapsedTimer& clock)
{
    return std::chrono::milliseconds(clock.elapsed());
}

std::unique_ptr<TerminalSession> Connect(LoopbackHost& host)
{
    return testsupport::Run(TerminalSession::ConnectAsync(host.Options().WithConnectTimeout(Limit)));
}

// Receives until the keyboard is unlocked.
void ReceiveUntilUnlocked(TerminalSession& session)
{
    do {
        ASSERT_TRUE(testsupport::Run(session.ReceiveAsync(), 10s)) << "the host closed";
    } while (session.Emulator().KeyboardLocked());
}

// Receives until an operation throws; the error and how many records came before it.
std::pair<std::exception_ptr, int> ReceiveUntilFailure(TerminalSession& session, platform::CancellationToken token)
{
    int records = 0;
    try {
        for (;;) {
            if (!testsupport::Run(session.ReceiveAsync(token), 20s))
                return {nullptr, records};
            ++records;
        }
    } catch (...) {
        return {std::current_exception(), records};
    }
}

template <typename Error>
bool Is(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const Error&) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

// The host takes nothing while it asks for screen after screen: the answers fill the kernel's
// buffers, then at most UnsentOutputLimit of ours; then nothing more is read, and the limit ends it.
TEST(FlowControl, AHostThatFloodsReadScreenAndNeverReadsEndsTheConnectionAtItsLimit)
{
    LoopbackHost host(QStringLiteral("flood-read-screen"));
    auto session = Connect(host);
    testsupport::PeakHeapGrowth heap;
    QElapsedTimer clock;
    clock.start();

    const auto [error, records] = ReceiveUntilFailure(*session, {});
    EXPECT_TRUE(Is<HostStoppedReadingException>(error)) << platform::DescribeException(error).toStdString();
    EXPECT_GT(records, 1);
    EXPECT_LE(Since(clock), Limit + Slack);
    EXPECT_LT(heap.Bytes(), HeapBound);
    EXPECT_THROW(testsupport::Run(session->SendAttentionAsync()), HostStoppedReadingException)
        << "the connection stays ended for what its owner sends";
    testsupport::Run(session->DisposeAsync());
}

// A screen comes after Read Screen requests whose answers the host never took: the key pressed
// on it cannot go out. Its token ends the wait (the connection lives on), or the connection's
// limit ends the connection.
TEST(FlowControl, AKeyThatCannotGoOutEndsAtItsTokenOrTheConnectionsLimit)
{
    using Send = std::function<QCoro::Task<void>(TerminalSession&, platform::CancellationToken)>;
    const struct {
        const char* name;
        Send send;
        std::optional<std::chrono::milliseconds> token;
    } cases[] = {
        {"Enter, its token first",
            [](TerminalSession& s, platform::CancellationToken t) -> QCoro::Task<void> {
                const AidSendResult result = co_await s.SendAidAsync(TerminalKey::Enter, t);
                EXPECT_TRUE(result.Sent());
            },
            500ms},
        {"Attention, the limit first",
            [](TerminalSession& s, platform::CancellationToken t) { return s.SendAttentionAsync(t); }, std::nullopt},
        {"AID only, the limit first",
            [](TerminalSession& s, platform::CancellationToken t) { return s.SendAidOnlyAsync(t); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHost host(QStringLiteral("stop-reading"));
        host.Server().SetReceiveBufferSize(4096);
        auto session = Connect(host);
        ReceiveUntilUnlocked(*session);

        QElapsedTimer clock;
        clock.start();
        platform::CancellationSource source;
        if (c.token)
            source.CancelAfter(*c.token);
        std::exception_ptr error;
        try {
            testsupport::Run(c.send(*session, source.Token()), 10s);
        } catch (...) {
            error = std::current_exception();
        }
        if (c.token) {
            EXPECT_TRUE(Is<platform::OperationCanceled>(error)) << platform::DescribeException(error).toStdString();
            EXPECT_GE(Since(clock), *c.token * 9 / 10); // a coarse timer may fire a little early
            EXPECT_LE(Since(clock), *c.token + Slack);
            EXPECT_FALSE(session->IsDisposed());
        } else {
            EXPECT_TRUE(Is<HostStoppedReadingException>(error)) << platform::DescribeException(error).toStdString();
            EXPECT_GE(Since(clock), Limit * 9 / 10);
            EXPECT_LE(Since(clock), Limit + Slack);
        }
        testsupport::Run(session->DisposeAsync());
    }
}

// A million small records as fast as the host can send them: the reader gives the event loop
// its turns, so a time limit fires on time and nothing piles up.
TEST(FlowControl, UnderARecordFloodTheLimitFiresOnTime)
{
    LoopbackHost host(QStringLiteral("flood-records"));
    auto session = Connect(host);
    testsupport::PeakHeapGrowth heap;
    platform::CancellationSource limit;
    limit.CancelAfter(500ms);
    QElapsedTimer clock;
    clock.start();

    const auto [error, records] = ReceiveUntilFailure(*session, limit.Token());
    EXPECT_TRUE(Is<platform::OperationCanceled>(error)) << platform::DescribeException(error).toStdString();
    EXPECT_GT(records, 100);
    EXPECT_LE(Since(clock), 500ms + Slack);
    EXPECT_LT(heap.Bytes(), HeapBound);
    testsupport::Run(session->DisposeAsync());
}

// DO and DONT BINARY without end, never reading our answers: the repeats go unanswered and,
// past their bound, end the negotiation as a protocol fault long before the limit.
TEST(FlowControl, OptionRequestsRepeatedWithoutEndFailTheNegotiation)
{
    LoopbackHost host(QStringLiteral("repeat-options"));
    testsupport::PeakHeapGrowth heap;
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(Connect(host), TelnetProtocolException);
    EXPECT_LT(Since(clock), Limit);
    EXPECT_LT(heap.Bytes(), HeapBound);
}
