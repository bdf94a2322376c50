// Posting to the UI thread from a worker and from coroutines.

#include "vitrine/toolkit/ui_dispatcher.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "testsupport/hooks.h"
#include "testsupport/tasks.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using vitrine::UiDispatcher;

namespace {

TEST(UiDispatcherTest, PostAndInvokeFromAWorkerRunOnTheUiThread)
{
    // The thread that runs the test is the UI thread here.
    QThread* ui = QThread::currentThread();
    // Atomic, because these are written on one thread and read on another.
    std::atomic<QThread*> postedOn{nullptr};
    std::atomic<QThread*> invokedOn{nullptr};
    std::atomic<bool> invokeReturned{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        EXPECT_FALSE(UiDispatcher::IsUiThread());
        UiDispatcher::Post([&] { postedOn = QThread::currentThread(); });
        UiDispatcher::Invoke([&] { invokedOn = QThread::currentThread(); });
        // Read directly after Invoke, so it is true only if the action had already run by then.
        invokeReturned = invokedOn.load() != nullptr;
    }));
    worker->start();
    // The worker's Invoke needs this thread to run its action. Blocking in worker->wait() straight
    // away would leave the two waiting for each other.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return worker->isFinished(); }));
    worker->wait();
    EXPECT_TRUE(invokeReturned) << "Invoke returned only after the action ran";
    EXPECT_EQ(invokedOn.load(), ui);
    // Post does not wait for its action, so the end of the worker alone does not prove that it has
    // run.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return postedOn.load() != nullptr; }));
    EXPECT_EQ(postedOn.load(), ui);
}

TEST(UiDispatcherTest, InvokeAsyncCompletesAfterTheActionAndCarriesItsFailure)
{
    std::vector<int> order;
    // The list comes in as a parameter because a coroutine keeps its parameters in its own frame,
    // while captures live in the lambda object. The order 1, 2, 3 shows that the flow resumes only
    // after the action.
    auto flow = [](std::vector<int>& steps) -> QCoro::Task<void> {
        steps.push_back(1);
        co_await UiDispatcher::InvokeAsync([&steps] { steps.push_back(2); });
        steps.push_back(3);
    };
    testsupport::Run(flow(order));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    // The exception is thrown inside the action and comes out of the awaited task.
    EXPECT_THROW(testsupport::Run(UiDispatcher::InvokeAsync([] { throw platform::IoError(QStringLiteral("x")); })),
        platform::IoError);
}

TEST(UiDispatcherTest, AFailingPostedActionIsReported)
{
    QStringList reported;
    const testsupport::ScopedUnhandledExceptionHandler handler(
        [&](const QString& context, std::exception_ptr) { reported << context; });
    // Post returns nothing that could carry the failure, so the handler installed above is where
    // it has to arrive.
    UiDispatcher::Post([] { throw platform::InvalidOperationError(QStringLiteral("late")); });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !reported.isEmpty(); }));
}

} // namespace
