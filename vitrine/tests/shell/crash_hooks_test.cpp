// The hooks that route failures nobody caught into the crash log. A failure that ends the
// process is shown in a child: this test binary run again with only the child test selected.

#include "scoped_crash_log.h"
#include "vitrine/shell/crash_log.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "testsupport/hooks.h"
#include "testsupport/tasks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using vitrine::CrashLog;

namespace {

// Carries the request from RunDyingChild to the child test. Its value picks how the child dies,
// "terminate" or "fatal". When it is unset or empty the child test skips itself, so a plain run of
// the whole binary is not ended by it.
constexpr const char* ChildModeVariable = "BRIDGE_CRASH_CHILD";

// A file that cannot be opened reads as empty text, so a log that was not written shows up as zero
// entries in the caller's count.
QString ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An entry ends with an empty line, so two or more newlines in a row separate entries, and
// SkipEmptyParts drops the empty piece after the last one. "A\n\nB\n\n" gives A and B without
// their closing newlines; an empty log gives none.
QStringList Entries(const QString& log)
{
    return log.split(QRegularExpression(QStringLiteral("\n\n+")), Qt::SkipEmptyParts);
}

// Only as the child: installs the hooks, says where its log is, and dies as asked.
TEST(CrashHooksChild, DiesAsTheParentAsks)
{
    const QByteArray mode = qgetenv(ChildModeVariable);
    if (mode.isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash hook tests";
    CrashLog::Install();
    // These two lines are how the parent learns where to look: the log to read, and the folder
    // above XDG_DATA_HOME to remove afterwards.
    std::printf("LOG=%s\nHOME=%s\n", qPrintable(CrashLog::LogFilePath()),
        qPrintable(QFileInfo(qEnvironmentVariable("XDG_DATA_HOME")).absolutePath()));
    // Output to a pipe is buffered and an aborting process does not flush it. Without this the
    // parent would find neither line and read no log.
    std::fflush(stdout);
    if (mode == "terminate") {
        // An exception that leaves a thread's function calls std::terminate, while one thrown in
        // the test body could be caught by the test framework. The join holds this thread here
        // until the process is gone.
        std::thread([] {
            throw platform::IoError(QStringLiteral("disk vanished"),
                std::make_shared<platform::SocketError>(10054, QStringLiteral("reset by peer")));
        }).join();
    } else if (mode == "fatal") {
        // Sent first, so the parent can check that a message which is not fatal reaches the output
        // but not the log.
        qWarning("only a warning");
        qFatal("screen buffer out of step at row %d", 27);
    }
    // Reached when the chosen way did not end the process or the mode is unknown. The child then
    // ends normally and the parent sees crashed as false.
    ADD_FAILURE() << "the child is still alive after " << mode.constData();
}

// The default values describe a child that did not end in time: not crashed, nothing read.
struct ChildOutcome {
    bool crashed = false;
    QString log;
    QString errorOutput;
};

// Blocks until the child has ended, then turns its exit status, its output and the log it named
// into a ChildOutcome. The folder is removed last, after the log has been read from it.
ChildOutcome RunDyingChild(const char* mode)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Goes into a copy of the environment that is handed to the child alone; the parent's own
    // environment keeps no trace of it.
    environment.insert(QString::fromLatin1(ChildModeVariable), QString::fromLatin1(mode));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CrashHooksChild.*")});
    ChildOutcome outcome;
    // False on a timeout and also when the child could not be started. The second wait lets the
    // killed process finish before the QProcess is destroyed.
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the child did not end";
        return outcome;
    }
    // CrashExit means that the process did not return normally, for example after an abort. A
    // child that merely reports failed tests exits normally.
    outcome.crashed = child.exitStatus() == QProcess::CrashExit;
    outcome.errorOutput = QString::fromLocal8Bit(child.readAllStandardError());
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    // The child's output also holds the test framework's own lines, so the pattern is matched line
    // by line: "LOG=/tmp/x/crash.log" gives "/tmp/x/crash.log". A name that was not printed gives
    // an empty string.
    const auto valueOf = [&](const QString& name) {
        const auto match
            = QRegularExpression(QStringLiteral("^%1=(.*)$").arg(name), QRegularExpression::MultilineOption)
                  .match(output);
        return match.hasMatch() ? match.captured(1) : QString();
    };
    outcome.log = ReadAll(valueOf(QStringLiteral("LOG")));
    // The child's private folders outlive it, as it never ran its destructors.
    const QString home = valueOf(QStringLiteral("HOME"));
    // The path was read from the child's output, so the recursive delete is limited to places
    // below the temporary folder. The added slash excludes the folder itself and neighbours such
    // as "/tmpx" beside "/tmp".
    if (!home.isEmpty() && home.startsWith(QDir::tempPath() + u'/'))
        QDir(home).removeRecursively();
    return outcome;
}

TEST(CrashHooksTest, AnExceptionThatEndsTheProcessIsWrittenWithItsCauseAndStackThenTheProcessEnds)
{
    const ChildOutcome outcome = RunDyingChild("terminate");
    EXPECT_TRUE(outcome.crashed) << outcome.errorOutput.toStdString();
    const QStringList entries = Entries(outcome.log);
    ASSERT_EQ(entries.size(), 1) << outcome.log.toStdString();
    EXPECT_TRUE(
        entries[0].contains(QStringLiteral(" [process]\nIoError: disk vanished\n ---> SocketError: reset by peer\n")))
        << entries[0].toStdString();
    EXPECT_TRUE(entries[0].contains(QStringLiteral("\n   at "))) << "the stack where it stopped";
    // The closing empty line has to be there even after the last entry, because the next one is
    // appended straight behind it.
    EXPECT_TRUE(outcome.log.endsWith(QStringLiteral("\n\n")));
    // The previous handler still ran.
    EXPECT_TRUE(outcome.errorOutput.contains(QStringLiteral("terminate called"))) << outcome.errorOutput.toStdString();
}

TEST(CrashHooksTest, AFatalMessageIsWrittenAndOtherMessagesAreNot)
{
    const ChildOutcome outcome = RunDyingChild("fatal");
    EXPECT_TRUE(outcome.crashed) << outcome.errorOutput.toStdString();
    const QStringList entries = Entries(outcome.log);
    ASSERT_EQ(entries.size(), 1) << outcome.log.toStdString();
    EXPECT_TRUE(
        entries[0].contains(QStringLiteral(" [fatal message]\nFatalMessage: screen buffer out of step at row 27")))
        << entries[0].toStdString();
    EXPECT_FALSE(outcome.log.contains(QStringLiteral("only a warning")));
    // Both messages still reached the usual output.
    EXPECT_TRUE(outcome.errorOutput.contains(QStringLiteral("only a warning")));
    EXPECT_TRUE(outcome.errorOutput.contains(QStringLiteral("screen buffer out of step at row 27")));
}

TEST(CrashHooksTest, AFailedDetachedTaskIsWrittenWithThePlaceItRanAndTheProcessCarriesOn)
{
    const testsupport::ScopedCrashLog crashLog;
    CrashLog::Install(); // a second call changes nothing
    // Starts from no file, so the wait for a size above zero can only be met by an entry written
    // from here on.
    QFile::remove(CrashLog::LogFilePath());
    // The lambda captures nothing on purpose: its temporary object is gone when the coroutine
    // resumes after the delay, and a capture would then be read from a destroyed object.
    platform::FireAndForget(
        []() -> QCoro::Task<void> {
            co_await platform::Delay(std::chrono::milliseconds(1));
            throw platform::TimeoutError(QStringLiteral("host did not answer"));
        }(),
        QStringLiteral("job list refresh"));
    // A new QFileInfo is made for each poll, since one object may keep the size it read first.
    ASSERT_TRUE(testsupport::WaitUntil([] { return QFileInfo(CrashLog::LogFilePath()).size() > 0; }));
    const QStringList entries = Entries(ReadAll(CrashLog::LogFilePath()));
    ASSERT_EQ(entries.size(), 1);
    // Compared at the end of the entry, so neither a cause nor a stack may follow the message of
    // this task.
    EXPECT_TRUE(entries[0].endsWith(QStringLiteral(" [job list refresh]\nTimeoutError: host did not answer")))
        << entries[0].toStdString();
}

TEST(CrashHooksTest, UninstallPutsBackEveryHandlerItReplaced)
{
    QStringList reported;
    // Installed before the crash log, so this is the handler that Install replaces and Uninstall
    // has to bring back.
    const testsupport::ScopedUnhandledExceptionHandler handler(
        [&](const QString& context, std::exception_ptr) { reported << context; });
    const std::terminate_handler terminateBefore = std::get_terminate();
    // Qt offers no plain getter for its message handler. Installing the null handler returns the
    // current one, which the next line puts back at once.
    const QtMessageHandler messagesBefore = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(messagesBefore);

    CrashLog::Install();
    EXPECT_TRUE(CrashLog::IsInstalled());
    EXPECT_NE(std::get_terminate(), terminateBefore);
    platform::ReportUnhandledException(QStringLiteral("while hooked"), nullptr);
    EXPECT_TRUE(reported.isEmpty()) << "the crash log takes the failures while it is hooked";

    CrashLog::Uninstall();
    CrashLog::Uninstall(); // a second call changes nothing
    EXPECT_FALSE(CrashLog::IsInstalled());
    EXPECT_EQ(std::get_terminate(), terminateBefore);
    const QtMessageHandler messagesAfter = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(messagesAfter);
    EXPECT_EQ(messagesAfter, messagesBefore);
    platform::ReportUnhandledException(QStringLiteral("after"), nullptr);
    // Just the report made after Uninstall arrives; the one made while hooked must not turn up
    // later either.
    EXPECT_EQ(reported, QStringList{QStringLiteral("after")});
}

} // namespace
