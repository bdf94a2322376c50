/*
 * Carries actions to the application object's thread through Qt's queued calls and brings failures
 * back to where they can be handled. Post has no waiting caller, so it reports a failure;
 * InvokeAsync and Invoke catch it on the UI thread and rethrow it to their caller. InvokeAsync
 * makes a second queued hop back to the awaiting thread, which therefore needs a running event
 * loop.
 */
#include "vitrine/toolkit/ui_dispatcher.h"

#include "platform/async.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QThread>

#include <memory>

namespace vitrine {
namespace {

// The application object is the context of each call, so its thread decides where the action runs.
QObject* UiContext()
{
    QObject* app = QCoreApplication::instance();
    if (!app)
        throw platform::InvalidOperationError(QStringLiteral("There is no application object, so no UI thread."));
    return app;
}

// Lives on the awaiting coroutine's thread and tells it that the posted action has run.
class Completion : public QObject {
    Q_OBJECT
public:
    std::exception_ptr failure;
    // Records that Finish has run, because a signal emitted before anyone awaits it would be lost.
    bool done = false;
    void Finish(std::exception_ptr error)
    {
        // Both fields are set before the signal, since the coroutine may resume inside the emit
        // and read them at once.
        failure = std::move(error);
        done = true;
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

} // namespace

bool UiDispatcher::IsUiThread()
{
    const QObject* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void UiDispatcher::Post(std::function<void()> action)
{
    // Checked before queuing, so an empty action fails at the caller and not later in the event
    // loop.
    platform::ThrowIfNull(action, "action");
    QMetaObject::invokeMethod(
        UiContext(),
        [action = std::move(action)] {
            // Exceptions must not escape into Qt's event loop, so they are caught here and
            // reported.
            try {
                action();
            } catch (...) {
                platform::ReportUnhandledException(QStringLiteral("posted UI action"), std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> UiDispatcher::InvokeAsync(std::function<void()> action)
{
    platform::ThrowIfNull(action, "action");
    // The coroutine frame owns this object; the queued lambdas hold just the guard, which turns
    // null if the frame is destroyed first.
    auto completion = std::make_unique<Completion>();
    QPointer<Completion> guard(completion.get());
    QMetaObject::invokeMethod(
        UiContext(),
        [action = std::move(action), guard] {
            std::exception_ptr failure;
            try {
                action();
            } catch (...) {
                failure = std::current_exception();
            }
            // Back to the awaiting thread; if the awaiter is gone there is nobody to tell.
            if (guard) {
                QMetaObject::invokeMethod(
                    guard.data(),
                    [guard, failure] {
                        if (guard)
                            guard->Finish(failure);
                    },
                    Qt::QueuedConnection);
            } else if (failure) {
                // With the awaiter gone nobody can receive the exception, so it is reported as
                // Post does.
                platform::ReportUnhandledException(QStringLiteral("UI action"), failure);
            }
        },
        Qt::QueuedConnection);
    if (!completion->done)
        co_await qCoro(completion.get(), &Completion::finished);
    if (completion->failure)
        std::rethrow_exception(completion->failure);
}

void UiDispatcher::Invoke(const std::function<void()>& action)
{
    platform::ThrowIfNull(action, "action");
    // A blocking queued call to the current thread would deadlock, so the action runs directly and
    // its exception passes straight to the caller.
    if (IsUiThread()) {
        action();
        return;
    }
    std::exception_ptr failure;
    // Capturing by reference works because the caller stays blocked here until the lambda has
    // finished, which also makes failure readable afterwards.
    QMetaObject::invokeMethod(
        UiContext(),
        [&action, &failure] {
            try {
                action();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vitrine

#include "ui_dispatcher.moc"
