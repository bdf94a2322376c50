/*
 * Checks that cancelling a source reaches its callbacks, its tokens, sources linked to it and a
 * pending delay, and that errors keep their identity on the way out. A source hands out tokens.
 * Code holding a token can register a callback, poll it, have it throw, or pass it to a wait. The
 * later tests follow an exception out of a task nobody awaits and into the handler, then through
 * an error's inner chain and a capture.
 */
#include "platform/async.h"
#include "platform/cancellation.h"
#include "platform/errors.h"

#include <testsupport/hooks.h>
#include <testsupport/tasks.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::CancellationSource;
using platform::CancellationToken;

TEST(Cancellation, CallbacksRunOnceAndLateRegistrationsRunAtOnce)
{
    CancellationSource source;
    int calls = 0;
    // Keep the registration in a variable: a discarded one would be withdrawn before Cancel, as
    // the next test shows.
    auto registration = source.Token().Register([&] { ++calls; });
    source.Cancel();
    source.Cancel();
    EXPECT_EQ(calls, 1);
    // The source is already cancelled, so the callback runs inside Register and no further Cancel
    // is needed to reach 2.
    auto late = source.Token().Register([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(source.Token().ThrowIfCancellationRequested(), platform::OperationCanceled);
}

TEST(Cancellation, DroppedRegistrationDoesNotRun)
{
    CancellationSource source;
    int calls = 0;
    {
        auto registration = source.Token().Register([&] { ++calls; });
    }
    source.Cancel();
    EXPECT_EQ(calls, 0);
}

TEST(Cancellation, LinkedSourceFiresWithEitherParentButNotBack)
{
    CancellationSource a;
    CancellationSource b;
    auto linked = CancellationSource::CreateLinked(a.Token(), b.Token());
    linked->Cancel();
    EXPECT_FALSE(a.IsCancellationRequested());

    // A fresh child is needed because the first is already cancelled and could not show that b's
    // cancellation arrives.
    auto second = CancellationSource::CreateLinked(a.Token(), b.Token());
    b.Cancel();
    EXPECT_TRUE(second->IsCancellationRequested());
    EXPECT_FALSE(a.IsCancellationRequested());
}

TEST(Cancellation, DefaultTokenNeverFires)
{
    CancellationToken none;
    EXPECT_FALSE(none.CanBeCanceled());
    EXPECT_FALSE(none.IsCancellationRequested());
    EXPECT_NO_THROW(none.ThrowIfCancellationRequested());
}

TEST(Cancellation, CancelAfterFiresOnTheEventLoopAndLinkedWaitsEnd)
{
    CancellationSource limit;
    limit.CancelAfter(20ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(testsupport::Run(platform::Delay(10s, limit.Token())), platform::OperationCanceled);
    // The bound only tells an early end from the full ten seconds, leaving a slow machine ample
    // room beyond the 20 ms limit.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(limit.IsCancellationRequested());
}

TEST(Cancellation, DelayCompletesWithoutCancellation)
{
    EXPECT_NO_THROW(testsupport::Run(platform::Delay(5ms)));
}

TEST(Async, FireAndForgetReportsTheException)
{
    QString seenContext;
    QString seenText;
    // The handler writes to both strings by reference, so they are declared first and outlive it.
    const testsupport::ScopedUnhandledExceptionHandler handler([&](const QString& context, std::exception_ptr error) {
        seenContext = context;
        seenText = platform::DescribeException(error);
    });
    // The lambda must stay free of captures: its temporary closure is gone once this statement
    // ends, while the coroutine is still suspended in Delay.
    platform::FireAndForget(
        []() -> QCoro::Task<void> {
            co_await platform::Delay(1ms);
            throw platform::IoError(QStringLiteral("disk full"));
        }(),
        QStringLiteral("saving"));
    // The handler sets the text last, so once it is non-empty the context is set too.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !seenText.isEmpty(); }));
    EXPECT_EQ(seenContext, QStringLiteral("saving"));
    EXPECT_EQ(seenText, QStringLiteral("IoError: disk full"));
}

TEST(Errors, ChainIsSearchedThroughInnerErrors)
{
    auto socket
        = std::make_shared<platform::SocketError>(platform::SocketError::ConnectionRefused, QStringLiteral("refused"));
    platform::IoError outer(QStringLiteral("wrapped"), socket);
    const auto* found = platform::FindInChain<platform::SocketError>(outer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ErrorCode(), 10061);
    EXPECT_EQ(platform::FindInChain<platform::TlsAuthenticationError>(outer), nullptr);
}

TEST(Errors, CaptureKeepsTheDynamicType)
{
    std::shared_ptr<const platform::Error> captured;
    try {
        throw platform::TimeoutError(QStringLiteral("late"));
    } catch (...) {
        // Only an exception_ptr is passed on, so the concrete type has to be recovered from the
        // exception itself.
        captured = platform::CaptureError(std::current_exception());
    }
    ASSERT_TRUE(captured);
    EXPECT_STREQ(captured->TypeName(), "TimeoutError");
    EXPECT_NE(dynamic_cast<const platform::TimeoutError*>(captured.get()), nullptr);
}
