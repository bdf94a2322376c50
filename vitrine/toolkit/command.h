#pragma once
// The commands that views bind their buttons and menu items to.
//
//   QML:  onClicked: vm.connectCommand.execute()      enabled: vm.connectCommand.canExecute
//         onClicked: vm.selectSessionCommand.execute(modelData)
//   C++:  command->Execute(parameter);  co_await asyncCommand->ExecuteAsync(parameter);
//
// Command runs a plain action; AsyncCommand runs a coroutine, reports isRunning while it runs
// and refuses a second start until it has finished. Neither lets an exception out of
// execute(): it goes to the unhandled-exception handler (the crash log in the application)
// and the application carries on.

#include "vitrine/vitrine_export.h"
#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vitrine {

class VITRINE_EXPORT Command : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands are made by view models.")
    Q_PROPERTY(bool canExecute READ CanExecute NOTIFY canExecuteChanged)

public:
    using Action = std::function<void(const QVariant& parameter)>;
    using Condition = std::function<bool()>;

    // A missing condition means the command can always run.
    explicit Command(Action action, Condition canExecute = {}, QObject* parent = nullptr);

    bool CanExecute() const;
    // Runs the action when the condition allows; returns whether it ran to its end.
    bool Execute(const QVariant& parameter = {});
    // Tells the views to re-read canExecute (call when the condition's inputs change).
    void RaiseCanExecuteChanged();

    Q_INVOKABLE bool execute(const QVariant& parameter = QVariant()) { return Execute(parameter); }

Q_SIGNALS:
    void canExecuteChanged();

private:
    Action m_action;
    Condition m_canExecute;
};

class VITRINE_EXPORT AsyncCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands are made by view models.")
    Q_PROPERTY(bool canExecute READ CanExecute NOTIFY canExecuteChanged)
    Q_PROPERTY(bool isRunning READ IsRunning NOTIFY isRunningChanged)

public:
    using Action = std::function<QCoro::Task<void>(QVariant parameter)>;
    using Condition = std::function<bool()>;

    explicit AsyncCommand(Action action, Condition canExecute = {}, QObject* parent = nullptr);

    bool IsRunning() const { return m_running; }
    // False while running, else the condition.
    bool CanExecute() const;
    // Starts the action without waiting for it; false when refused (running, or the condition
    // says no). A failure of the action is reported, never thrown.
    bool Execute(const QVariant& parameter = {});
    // Runs the action and waits for it; a refused start completes at once. Unlike Execute, a
    // failure of the action reaches the awaiting caller.
    QCoro::Task<void> ExecuteAsync(QVariant parameter = {});
    void RaiseCanExecuteChanged();

    Q_INVOKABLE bool execute(const QVariant& parameter = QVariant()) { return Execute(parameter); }

Q_SIGNALS:
    void canExecuteChanged();
    void isRunningChanged();
    // After every run, successful or not.
    void finished();

private:
    bool TryBegin();
    void End();

    Action m_action;
    Condition m_canExecute;
    bool m_running = false;
};

} // namespace vitrine
