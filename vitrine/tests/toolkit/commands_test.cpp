// Commands: refusals, the running flag, and failures that go to the crash log while the
// application carries on.

#include "scoped_crash_log.h"
#include "vitrine/shell/crash_log.h"
#include "vitrine/toolkit/command.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "testsupport/hooks.h"
#include "testsupport/tasks.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using vitrine::AsyncCommand;
using vitrine::Command;

namespace {

// Collects what reaches the unhandled-exception handler during one test.
class ReportedFailures {
public:
    QStringList contexts;
    QStringList texts;

private:
    // Declared after the lists it writes to: it is built once they exist and destroyed before
    // them, so the callback never touches a dead list.
    testsupport::ScopedUnhandledExceptionHandler m_handler{[this](const QString& context, std::exception_ptr error) {
        contexts << context;
        texts << platform::DescribeException(error);
    }};
};

// A gate a coroutine waits at until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    // Nothing remembers that the gate was opened, so the signal frees only a coroutine that is
    // already waiting; opening too early is lost.
    void Open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// The coroutine holds just the pointer, so the caller must keep the gate alive for the whole wait.
QCoro::Task<void> WaitAt(Gate* gate)
{
    co_await platform::WaitForSignal(gate, &Gate::opened, std::chrono::seconds(10));
}

TEST(CommandTest, RunsWithItsParameterUnlessTheConditionRefuses)
{
    QVariant seen;
    bool allowed = false;
    Command command([&](const QVariant& p) { seen = p; }, [&] { return allowed; });
    EXPECT_FALSE(command.Execute(42));
    // Still invalid means that the refused action never ran.
    EXPECT_FALSE(seen.isValid());
    allowed = true;
    // The command cannot see the captured flag change; whoever changes the condition has to raise
    // the signal.
    QSignalSpy changed(&command, &Command::canExecuteChanged);
    command.RaiseCanExecuteChanged();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(command.CanExecute());
    EXPECT_TRUE(command.execute(42));
    EXPECT_EQ(seen, QVariant(42));
}

TEST(CommandTest, AFailingActionIsReportedNotThrown)
{
    ReportedFailures reported;
    Command command([](const QVariant&) { throw platform::InvalidOperationError(QStringLiteral("boom")); });
    command.setObjectName(QStringLiteral("explode"));
    // The exception turns into a false result and one report whose context carries the object
    // name; the caller sees no throw.
    EXPECT_FALSE(command.Execute());
    ASSERT_EQ(reported.texts.size(), 1);
    EXPECT_EQ(reported.texts[0], QStringLiteral("InvalidOperationError: boom"));
    EXPECT_EQ(reported.contexts[0], QStringLiteral("Command explode"));
}

TEST(AsyncCommandTest, RefusesASecondStartWhileRunning)
{
    Gate gate;
    int runs = 0;
    // The lambda captures nothing. A coroutine keeps its parameters in its frame but not the
    // captures of its closure, so the state is passed in.
    auto action = [](Gate& at, int& count) -> QCoro::Task<void> {
        ++count;
        co_await WaitAt(&at);
    };
    AsyncCommand command([&](QVariant) { return action(gate, runs); });
    QSignalSpy running(&command, &AsyncCommand::isRunningChanged);
    QSignalSpy finished(&command, &AsyncCommand::finished);

    EXPECT_TRUE(command.Execute());
    EXPECT_TRUE(command.IsRunning());
    EXPECT_FALSE(command.CanExecute());
    EXPECT_FALSE(command.Execute()) << "second start while running";
    // The action runs up to its first wait inside Execute, so the count is already 1 and the gate
    // can be opened next without losing the signal.
    EXPECT_EQ(runs, 1);

    gate.Open();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(command.IsRunning());
    // One change to running and one back; the refused start adds none.
    EXPECT_EQ(running.count(), 2);
    EXPECT_TRUE(command.Execute());
    EXPECT_EQ(runs, 2);
    gate.Open();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return finished.count() == 2; }));
}

TEST(AsyncCommandTest, AnEscapedFailureGoesToTheCrashLogAndTheApplicationCarriesOn)
{
    const testsupport::ScopedCrashLog crashLog;
    // A log left by an earlier run could otherwise satisfy the text checks below.
    QFile::remove(vitrine::CrashLog::LogFilePath());
    bool fail = true;
    int completed = 0;
    auto action = [](const bool& failing, int& done) -> QCoro::Task<void> {
        co_await platform::Delay(std::chrono::milliseconds(1));
        if (failing)
            throw platform::IoError(QStringLiteral("disk vanished"),
                std::make_shared<platform::SocketError>(10054, QStringLiteral("reset by peer")));
        ++done;
    };
    AsyncCommand command([&](QVariant) { return action(fail, completed); });
    command.setObjectName(QStringLiteral("saveSettings"));
    QSignalSpy finished(&command, &AsyncCommand::finished);

    // True says only that the action started: it fails after the delay, once Execute has returned.
    // Command, which runs its action directly, returns false for a failure.
    EXPECT_TRUE(command.Execute());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(command.IsRunning());

    QFile log(vitrine::CrashLog::LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[AsyncCommand saveSettings]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("IoError: disk vanished"))) << text.toStdString();
    // The cause nested in the error has to be logged along with the error itself.
    EXPECT_TRUE(text.contains(QStringLiteral("SocketError: reset by peer"))) << text.toStdString();

    // Still alive and usable.
    fail = false;
    EXPECT_TRUE(command.Execute());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return finished.count() == 2; }));
    // The failing run threw before counting, so only the second run is counted.
    EXPECT_EQ(completed, 1);
}

TEST(AsyncCommandTest, ExecuteAsyncHandsTheFailureToItsAwaiter)
{
    ReportedFailures reported;
    AsyncCommand command([](QVariant p) -> QCoro::Task<void> {
        co_await platform::Delay(std::chrono::milliseconds(1));
        throw platform::FormatError(p.toString());
    });
    try {
        testsupport::Run(command.ExecuteAsync(QStringLiteral("bad text")));
        ADD_FAILURE() << "no failure reached the awaiter";
    } catch (const platform::FormatError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("bad text"));
    }
    EXPECT_FALSE(command.IsRunning());
    // A failure handed to an awaiter must not reach the unhandled-exception handler as well.
    EXPECT_TRUE(reported.texts.isEmpty());
}

TEST(AsyncCommandTest, MayBeDestroyedWhileItsActionRuns)
{
    Gate gate;
    bool ended = false;
    // The action outlives the command that started it, so its state is its parameters.
    auto action = [](Gate& at, bool& done) -> QCoro::Task<void> {
        co_await WaitAt(&at);
        done = true;
    };
    auto* command = new AsyncCommand([&](QVariant) { return action(gate, ended); });
    EXPECT_TRUE(command->Execute());
    // The coroutine is suspended at the gate here. It refers to gate and ended, not to the
    // command, and the final wait keeps both in scope while it finishes.
    delete command;
    gate.Open();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ended; }));
}

} // namespace

#include "commands_test.moc"
