/*
 * Wraps callables as bindable commands, one plain and one running a coroutine. Both ask Evaluate
 * whether they may run and report exceptions under a context text made from the kind and the
 * object name. The asynchronous form brackets its run with TryBegin and End, which own the running
 * flag and its signals. Execute starts the coroutine detached and reports its failure, while
 * ExecuteAsync hands the failure to its awaiter.
 */
#include "vitrine/toolkit/command.h"

#include "platform/async.h"

#include <QPointer>

namespace vitrine {
namespace {

QString ContextOf(const QObject* command, const char* kind)
{
    const QString name = command->objectName();
    return name.isEmpty() ? QString::fromLatin1(kind) : QString::fromLatin1(kind) + u' ' + name;
}

bool Evaluate(const std::function<bool()>& condition, const QObject* command, const char* kind)
{
    if (!condition)
        return true;
    try {
        return condition();
    } catch (...) {
        platform::ReportUnhandledException(
            ContextOf(command, kind) + QStringLiteral(" (can execute)"), std::current_exception());
        // A condition that throws counts as a refusal, so a bound control is disabled rather than
        // left undecided.
        return false;
    }
}

} // namespace

Command::Command(Action action, Condition canExecute, QObject* parent)
    : QObject(parent)
    , m_action(std::move(action))
    , m_canExecute(std::move(canExecute))
{
}

bool Command::CanExecute() const
{
    return Evaluate(m_canExecute, this, "Command");
}

bool Command::Execute(const QVariant& parameter)
{
    if (!CanExecute() || !m_action)
        return false;
    try {
        m_action(parameter);
        return true;
    } catch (...) {
        platform::ReportUnhandledException(ContextOf(this, "Command"), std::current_exception());
        return false;
    }
}

void Command::RaiseCanExecuteChanged()
{
    Q_EMIT canExecuteChanged();
}

AsyncCommand::AsyncCommand(Action action, Condition canExecute, QObject* parent)
    : QObject(parent)
    , m_action(std::move(action))
    , m_canExecute(std::move(canExecute))
{
}

bool AsyncCommand::CanExecute() const
{
    return !m_running && Evaluate(m_canExecute, this, "AsyncCommand");
}

bool AsyncCommand::TryBegin()
{
    if (!m_action || !CanExecute())
        return false;
    // Set before the signals, so a slot that reads CanExecute or calls Execute is already refused.
    m_running = true;
    Q_EMIT isRunningChanged();
    Q_EMIT canExecuteChanged();
    return true;
}

void AsyncCommand::End()
{
    m_running = false;
    Q_EMIT isRunningChanged();
    Q_EMIT canExecuteChanged();
    Q_EMIT finished();
}

bool AsyncCommand::Execute(const QVariant& parameter)
{
    if (!TryBegin())
        return false;
    // The coroutine keeps its own copy of the action, so the command may go away mid-run.
    [](QPointer<AsyncCommand> self, Action action, QVariant argument, QString context) -> QCoro::Task<void> {
        // The lambda captures nothing: its parameters live in the coroutine frame, whereas
        // captures would die with the temporary closure after the first suspension. The context
        // text is likewise made beforehand, since the command's name may be gone by then.
        try {
            co_await action(std::move(argument));
        } catch (...) {
            platform::ReportUnhandledException(context, std::current_exception());
        }
        if (self)
            self->End();
    }(QPointer<AsyncCommand>(this), m_action, parameter, ContextOf(this, "AsyncCommand"));
    return true;
}

QCoro::Task<void> AsyncCommand::ExecuteAsync(QVariant parameter)
{
    if (!TryBegin())
        co_return;
    QPointer<AsyncCommand> self(this);
    Action action = m_action;
    std::exception_ptr failure;
    try {
        co_await action(std::move(parameter));
    } catch (...) {
        // Kept until End has run, so the command can start again by the time the awaiting caller
        // sees the failure.
        failure = std::current_exception();
    }
    if (self)
        self->End();
    if (failure)
        std::rethrow_exception(failure);
}

void AsyncCommand::RaiseCanExecuteChanged()
{
    Q_EMIT canExecuteChanged();
}

} // namespace vitrine
