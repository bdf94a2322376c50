/*
 * Runs coroutine tasks nobody awaits and ends waits by signal, timeout or cancellation. An
 * exception leaving a detached task goes to one process-wide handler, guarded by a mutex, or to a
 * warning in the log when none is set. Cancellation callbacks hold their target through a QPointer
 * and reach it through invokeMethod, so the work runs on the target's thread and is skipped once
 * the target is gone.
 */
#include "platform/async.h"

#include "platform/errors.h"

#include <QDebug>
#include <QIODevice>
#include <QMutex>
#include <QTimer>

namespace platform {
namespace {

QMutex g_handlerMutex;
UnhandledExceptionHandler g_handler;

} // namespace

UnhandledExceptionHandler SetUnhandledExceptionHandler(UnhandledExceptionHandler handler)
{
    QMutexLocker lock(&g_handlerMutex);
    // After the swap the parameter holds the previous handler, which the caller can put back
    // later.
    std::swap(g_handler, handler);
    return handler;
}

QString DescribeException(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
        return QStringLiteral("(no exception)");
    } catch (const Error& e) {
        return e.TechnicalText();
    } catch (const std::exception& e) {
        return QStringLiteral("std::exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

void ReportUnhandledException(const QString& context, std::exception_ptr error) noexcept
{
    try {
        UnhandledExceptionHandler handler;
        {
            // Only the copy is made under the lock; a handler that itself calls
            // SetUnhandledExceptionHandler would otherwise deadlock on this non-recursive mutex.
            QMutexLocker lock(&g_handlerMutex);
            handler = g_handler;
        }
        if (handler)
            handler(context, error);
        else
            qWarning().noquote() << "Unhandled exception in" << context << ":" << DescribeException(error);
    } catch (...) {
        // The last line of defence must not throw.
    }
}

void FireAndForget(QCoro::Task<void> task, QString context)
{
    // The task and the context are parameters, not captures: parameters live in the coroutine
    // frame, while the lambda object is gone after this statement.
    [](QCoro::Task<void> inner, QString what) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            ReportUnhandledException(what, std::current_exception());
        }
    }(std::move(task), std::move(context));
}

namespace {

void AbortObject(QObject* target)
{
    const QMetaObject* meta = target->metaObject();
    for (const char* slot : {"abort()", "kill()"}) {
        if (meta->indexOfMethod(slot) >= 0) {
            QByteArray name(slot);
            // indexOfMethod wants the signature, invokeMethod the bare name: "abort()" becomes
            // "abort".
            name.chop(2);
            QMetaObject::invokeMethod(target, name.constData(), Qt::DirectConnection);
            return;
        }
    }
    if (auto* device = qobject_cast<QIODevice*>(target))
        device->close();
}

} // namespace

AbortOnCancel::AbortOnCancel(const CancellationToken& token, QObject* target)
    : AbortOnCancel(token, target, [target] { AbortObject(target); })
{
}

AbortOnCancel::AbortOnCancel(const CancellationToken& token, QObject* context, std::function<void()> abort)
{
    QPointer<QObject> guard(context);
    m_registration = token.Register([guard, abort = std::move(abort)] {
        if (!guard)
            return;
        // Run on the object's own thread; a cancel from that thread aborts at once.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, abort] {
                if (guard)
                    abort();
            },
            Qt::AutoConnection);
    });
}

void Waker::Wake(Reason reason)
{
    if (m_reason != Reason::None)
        return;
    // Set before the signal, so that a waiter resumed by it already sees the reason; the first
    // reason wins and later calls return above.
    m_reason = reason;
    Q_EMIT woke();
}

CancellationRegistration Waker::WakeOnCancel(const CancellationToken& token)
{
    QPointer<Waker> guard(this);
    return token.Register([guard] {
        if (guard)
            QMetaObject::invokeMethod(
                guard.data(),
                [guard] {
                    // Queued even on the waker's own thread, so a waiter never resumes inside the
                    // cancelling call.
                    if (guard)
                        guard->Wake(Reason::Canceled);
                },
                Qt::QueuedConnection);
    });
}

QCoro::Task<void> Delay(std::chrono::milliseconds delay, CancellationToken token)
{
    // A signal that never comes: the wait ends by its timeout or by the token.
    QObject never;
    co_await WaitForSignal(&never, &QObject::destroyed, delay, token);
}

QCoro::Task<void> YieldToEventLoop()
{
    Waker waker;
    // The timer fires only from the event loop, by which time the co_await below is listening.
    QTimer::singleShot(0, &waker, [&waker] { waker.Wake(Waker::Reason::Signal); });
    co_await qCoro(&waker, &Waker::woke);
}

QCoro::Task<void> Delay(std::chrono::milliseconds delay)
{
    return Delay(delay, CancellationToken());
}

} // namespace platform
