#pragma once
// Runs coroutines to completion from plain test code, with a limit so a hang fails the test
// instead of the whole run.

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace testsupport {

// Awaits the task inside a nested event loop. When the limit passes the process stops with a
// message: the task still refers to this frame, so carrying on would be unsafe.
template <typename T>
T Run(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    // Everything the wrapper touches is a parameter: a coroutine frame keeps its parameters,
    // never a lambda's captures.
    auto wrapper = [](QCoro::Task<T> inner, auto& value, std::exception_ptr& failure, bool& finished,
                       QEventLoop& waiting) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                value = true;
            } else {
                value = co_await std::move(inner);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        waiting.quit();
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
    timer.start(limit);
    auto running = wrapper(std::move(task), result, error, done, loop);
    if (!done)
        loop.exec();
    if (!done) {
        std::fprintf(stderr, "testsupport::Run: task did not finish within %lld ms\n", (long long)limit.count());
        std::fflush(stderr);
        std::abort();
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Processes events until the predicate holds or the limit passes; returns the predicate.
inline bool WaitUntil(
    const std::function<bool()>& predicate, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    QDeadlineTimer deadline(limit);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace testsupport
