#pragma once
// Helpers for QCoro tasks: cancellable waits, aborting I/O objects on cancellation, and a
// fire-and-forget that never loses an exception.

#include "platform/cancellation.h"
#include "platform/platform_export.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace platform {

// Where exceptions of detached tasks, slots and commands end up. The application installs
// the crash-log writer; the default (an empty handler) writes a warning. Returns the handler
// it replaces, so whoever installs one for a while can put the previous one back.
using UnhandledExceptionHandler = std::function<void(const QString& context, std::exception_ptr error)>;
PLATFORM_EXPORT UnhandledExceptionHandler SetUnhandledExceptionHandler(UnhandledExceptionHandler handler);
// Reports an exception to the installed handler. Never throws.
PLATFORM_EXPORT void ReportUnhandledException(const QString& context, std::exception_ptr error) noexcept;
// Describes an exception for logs: "TypeName: message".
PLATFORM_EXPORT QString DescribeException(std::exception_ptr error);

// Starts the task without waiting for it; an exception it throws goes to the handler.
PLATFORM_EXPORT void FireAndForget(QCoro::Task<void> task, QString context = QStringLiteral("background task"));

// While it lives, a cancellation of the token aborts the object on its own thread:
// abort() for sockets and network replies, kill() for processes, close() for other devices.
class PLATFORM_EXPORT AbortOnCancel {
public:
    AbortOnCancel(const CancellationToken& token, QObject* target);
    AbortOnCancel(const CancellationToken& token, QObject* context, std::function<void()> abort);

private:
    CancellationRegistration m_registration;
};

// Completes after the delay; throws OperationCanceled when the token fires first.
// Overloads rather than default arguments: g++ 12 destroys a coroutine's default arguments twice.
PLATFORM_EXPORT QCoro::Task<void> Delay(std::chrono::milliseconds delay, CancellationToken token);
PLATFORM_EXPORT QCoro::Task<void> Delay(std::chrono::milliseconds delay);

// Resumes from this thread's event loop, after the events already waiting there (timers that
// are due, socket notifications, posted calls): a long run of work gives the loop a turn.
PLATFORM_EXPORT QCoro::Task<void> YieldToEventLoop();

// Wakes a waiting coroutine from a signal, a timer or a token, whichever comes first.
class PLATFORM_EXPORT Waker : public QObject {
    Q_OBJECT
public:
    enum class Reason { None, Signal, Timeout, Canceled };
    using QObject::QObject;
    Reason reason() const { return m_reason; }
    void Wake(Reason reason);
    // Wakes with Canceled, queued to this waker's thread, when the token fires; the wake is
    // dropped once the waker is gone. Keep the registration for as long as the wait lasts.
    CancellationRegistration WakeOnCancel(const CancellationToken& token);

Q_SIGNALS:
    void woke();

private:
    Reason m_reason = Reason::None;
};

// Waits until `signal` of `sender` is emitted. Returns false when the timeout (negative: none)
// passes first; throws OperationCanceled when the token fires first.
template <typename Sender, typename Signal>
QCoro::Task<bool> WaitForSignal(
    Sender* sender, Signal signal, std::chrono::milliseconds timeout, CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    Waker waker;
    auto connection = QObject::connect(sender, signal, &waker, [&waker] { waker.Wake(Waker::Reason::Signal); });
    QTimer timer;
    if (timeout.count() >= 0) {
        timer.setSingleShot(true);
        // A coarse timer may fire up to 5% early; a wait must last at least its time.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &waker, [&waker] { waker.Wake(Waker::Reason::Timeout); });
        timer.start(timeout);
    }
    auto registration = waker.WakeOnCancel(token);
    co_await qCoro(&waker, &Waker::woke);
    QObject::disconnect(connection);
    if (waker.reason() == Waker::Reason::Canceled)
        token.ThrowIfCancellationRequested();
    co_return waker.reason() == Waker::Reason::Signal;
}

template <typename Sender, typename Signal>
QCoro::Task<bool> WaitForSignal(Sender* sender, Signal signal, std::chrono::milliseconds timeout)
{
    return WaitForSignal(sender, signal, timeout, CancellationToken());
}

} // namespace platform
