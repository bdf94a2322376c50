// The process runner against a real child: the fake AI command-line tool (testing/aitool),
// which records what reached it.

#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/ai/process_runner.h"

#include "ai_test_support.h"
#include "testing/aitool/fake_tool.h"
#include "testsupport/bounds.h"
#include "testsupport/tasks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <pthread.h>

using namespace loupe;
using aitool::FakeTool;

namespace {

const QStringList ToolsOff{QStringLiteral("--tools"), QStringLiteral(""), QStringLiteral("--strict-mcp-config"),
    QStringLiteral("--no-session-persistence")};

// Hashes the UTF-8 bytes, the form in which a prompt reaches the child, as lower-case hex.
// Comparing it with the hash the tool records proves that a large prompt arrived whole.
QString Sha256(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Runs the tool once and blocks until the result is there. No input, no time-out and no folder are
// each a nullopt, which leaves the choice to the runner; a failure to run comes out as an
// exception.
ProcessRunResult RunTool(const FakeTool& tool, std::optional<QString> input,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt, std::optional<QString> folder = std::nullopt)
{
    ProcessRunner runner;
    return testsupport::Run(
        runner.RunAsync(ProcessRunRequest(tool.Path(), ToolsOff, std::move(input), timeout, std::move(folder)), {}));
}

} // namespace

TEST(ProcessRunner, TheChildGetsAFreshFolderAndOurEnvironmentWithoutTheCredentials)
{
    FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    // Set in this process, so the child would inherit both credentials if the runner did not take
    // them out.
    const aitest::ScopedVariable key("ANTHROPIC_API_KEY", QByteArray("sk-ours"));
    const aitest::ScopedVariable token("ANTHROPIC_AUTH_TOKEN", QByteArray("tok-ours"));
    const aitest::ScopedVariable other("BRIDGE_TEST_PASSED_ON", QByteArray("yes"));

    const ProcessRunResult result = RunTool(tool, QStringLiteral("hello"));
    EXPECT_EQ(result.ExitCode(), 0) << result.StandardError().toStdString();
    ASSERT_EQ(tool.Runs().size(), 1);
    const QJsonObject run = tool.Runs().front();
    EXPECT_FALSE(run.value("apiKey").toBool());
    EXPECT_FALSE(run.value("authToken").toBool());
    // The credentials are taken out of the child's environment only; this process must keep its
    // own, since other code may read them later.
    EXPECT_EQ(qgetenv("ANTHROPIC_API_KEY"), "sk-ours");
    EXPECT_EQ(qgetenv("ANTHROPIC_AUTH_TOKEN"), "tok-ours");
    // The folder was new and empty, and is gone now.
    const QString folder = run.value("cwd").toString();
    EXPECT_NE(folder, QDir::currentPath());
    EXPECT_TRUE(run.value("cwdEntries").toArray().isEmpty());
    EXPECT_FALSE(QDir(folder).exists());

    // A given folder is used and stays.
    RunTool(tool, QStringLiteral("hello"), std::nullopt, tool.Folder());
    // The child reports its folder with symbolic links resolved, so the expected path has to be
    // canonical as well.
    EXPECT_EQ(tool.Runs().back().value("cwd").toString(), QDir(tool.Folder()).canonicalPath());
    EXPECT_TRUE(QDir(tool.Folder()).exists());
}

TEST(ProcessRunner, StandardInputArrivesWholeOrClosesAtOnce)
{
    FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    // More than a pipe holds each way: the child writes 200 KB of errors before it reads.
    tool.SetMode(QStringLiteral("stderr-flood"));
    QString prompt;
    // The size counts UTF-16 units. The accented letter and the euro sign take two and three bytes
    // in UTF-8, so more than 300 KB go through the pipe, and a chunk may end inside a character.
    for (int i = 0; prompt.size() < 300 * 1024; ++i)
        prompt += QStringLiteral("%1 \u00e9\u20ac line of the prompt\n").arg(i);
    // If the runner wrote all its input before reading errors, both sides would wait on full pipes
    // for ever. The time-out turns such a deadlock into a failed check.
    const ProcessRunResult flooded = RunTool(tool, prompt, std::chrono::seconds(60));
    EXPECT_FALSE(flooded.TimedOut());
    EXPECT_EQ(flooded.ExitCode(), 0);
    EXPECT_EQ(flooded.StandardError().size(), 200 * 1024);
    EXPECT_EQ(tool.Runs().back().value("stdinSha256").toString(), Sha256(prompt));

    tool.SetMode(QStringLiteral("ok"));
    // No input and an empty input must both end the child's standard input at once. If the pipe
    // stayed open, a tool that reads to the end would wait for ever, as these runs have no
    // time-out.
    for (const std::optional<QString>& input : {std::optional<QString>(), std::optional<QString>(QString())}) {
        const ProcessRunResult result = RunTool(tool, input);
        EXPECT_EQ(result.ExitCode(), 0);
        EXPECT_EQ(tool.Runs().back().value("stdinBytes").toInt(), 0);
    }
}

TEST(ProcessRunner, OutputIsDecodedAsUtf8AndExitCodesComeBackAsTheyAre)
{
    FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    // The text has characters of two and four bytes, and the exit code is not zero: a failing tool
    // gives an ordinary result with its output, not an exception.
    tool.Configure(QJsonObject{{"stdout", QStringLiteral("Gr\u00fc\u00dfe \U0001F600\n")},
        {"stderr", QStringLiteral("\u00e9chec")}, {"exit", 3}});
    const ProcessRunResult result = RunTool(tool, QStringLiteral("x"));
    EXPECT_EQ(
        result, ProcessRunResult(3, QStringLiteral("Gr\u00fc\u00dfe \U0001F600\n"), QStringLiteral("\u00e9chec")));
}

TEST(ProcessRunner, ATimeOutGivesMinusOneAndNoOutput)
{
    FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    tool.SetMode(QStringLiteral("sleep"));
    const ProcessRunResult result = RunTool(tool, QStringLiteral("x"), std::chrono::milliseconds(500));
    // The last argument marks the time-out. The exit code is -1 because the tool never gave one.
    EXPECT_EQ(result, ProcessRunResult(-1, QString(), QString(), true));
    // The recorded run shows that the tool had really started before it was stopped.
    ASSERT_EQ(tool.Runs().size(), 1);
    // Checked without waiting: the child has to be gone by the time the run returns.
    EXPECT_TRUE(aitool::ProcessIsGone(tool.Runs().front().value("pid").toInteger()));
}

TEST(ProcessRunner, ACancelKillsTheChildAndWhatItStarted)
{
    FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    tool.SetMode(QStringLiteral("grandchild"));
    platform::CancellationSource cancel;
    // Cancels only once the tool has recorded its run, so the cancel meets a live child and not
    // one still starting. The timer fires while the run below is being waited for.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!tool.Runs().isEmpty())
            cancel.Cancel();
    });
    poll.start(20);
    ProcessRunner runner;
    // A cancelled run ends in an exception, unlike a time-out, which gives a result.
    EXPECT_THROW(testsupport::Run(
                     runner.RunAsync(ProcessRunRequest(tool.Path(), ToolsOff, QStringLiteral("x")), cancel.Token())),
        platform::OperationCanceled);
    ASSERT_EQ(tool.Runs().size(), 1);
    const QJsonObject run = tool.Runs().front();
    ASSERT_TRUE(run.contains("grandchild"));
    // Polls, since the grandchild is not a child of this process and may take a moment to
    // disappear after the kill.
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        return aitool::ProcessIsGone(run.value("pid").toInteger())
            && aitool::ProcessIsGone(run.value("grandchild").toInteger());
    }));
}

TEST(ProcessRunner, AToolThatCannotStartIsNotFound)
{
    FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    // Has a valid script line but no execute permission, as QFile creates plain files without it,
    // so the system refuses to start it.
    const QString plainFile = tool.Folder() + QStringLiteral("/notes.txt");
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho hi\n");
    file.close();
    for (const QString& path : {tool.Folder() + QStringLiteral("/missing"), plainFile}) {
        ProcessRunner runner;
        try {
            testsupport::Run(runner.RunAsync(ProcessRunRequest(path, {}), {}));
            ADD_FAILURE() << "started " << path.toStdString();
        } catch (const CommandLineBackendException& failure) {
            EXPECT_EQ(failure.Kind(), CommandLineFailureKind::ToolNotFound);
            // The detail begins with the path that was tried, then a colon and the reason, so a
            // user can tell which setting is wrong.
            EXPECT_TRUE(failure.Detail().startsWith(path + QStringLiteral(": "))) << failure.Detail().toStdString();
        }
    }
}

// A tool that leaves a `sleep` behind, in its group, in a session of its own or through a
// parent that ended at once: once the run is over, after an exit or a time-out, none lives.
TEST(ProcessRunner, NothingTheToolStartedOutlivesTheRun)
{
    // Only the mode that hangs gets a time-out; the others end by themselves, and the clean-up
    // must follow that normal exit too.
    const struct {
        const char* mode;
        std::optional<std::chrono::milliseconds> timeout;
    } cases[] = {
        {"stay-in-group", std::nullopt},
        {"leave-group", std::nullopt},
        {"double-fork", std::nullopt},
        {"leave-group-hang", std::chrono::milliseconds(1500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir folder;
        // The script writes the process id of what it left behind here, as the runner's result
        // cannot tell it.
        const QString record = folder.filePath(QStringLiteral("left.txt"));
        ProcessRunner runner;
        const ProcessRunResult result
            = testsupport::Run(runner.RunAsync(ProcessRunRequest(aitool::HostileToolScript(),
                                                   {QString::fromLatin1(c.mode), record}, std::nullopt, c.timeout),
                {}));
        EXPECT_EQ(result.TimedOut(), c.timeout.has_value()) << result.StandardError().toStdString();
        if (!c.timeout) {
            EXPECT_EQ(result.ExitCode(), 0) << result.StandardError().toStdString();
        }
        QFile left(record);
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        // Trimmed first, because a closing line feed would otherwise give a second, empty entry.
        const QList<QByteArray> pids = left.readAll().trimmed().split('\n');
        ASSERT_EQ(pids.size(), 1);
        // No polling here: the run may return only after the leftover process is gone.
        EXPECT_TRUE(aitool::ProcessIsGone(pids.front().toLongLong())) << pids.front().constData();
    }
}

// A gigabyte to standard output or error ends the run at the bound, with its message, in flat
// memory, and the writer with it.
TEST(ProcessRunner, AFloodedOutputEndsTheRunAtItsBound)
{
    for (const char* mode : {"flood-output", "flood-errors"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir folder;
        ProcessRunner runner;
        // Created before the run, so that it measures what the run itself adds to the heap.
        testsupport::PeakHeapGrowth heap;
        try {
            testsupport::Run(runner.RunAsync(ProcessRunRequest(aitool::HostileToolScript(),
                                                 {QString::fromLatin1(mode), folder.filePath(QStringLiteral("r"))}),
                {}));
            ADD_FAILURE() << "the flood was taken whole";
        } catch (const CommandLineBackendException& failure) {
            EXPECT_EQ(failure.Kind(), CommandLineFailureKind::InvalidOutput);
            // Each stream has its own bound. The message names it in whole mebibytes, hence the
            // division by 1024 * 1024.
            const qint64 bound = QLatin1String(mode) == QLatin1String("flood-output") ? ProcessRunner::MaxStandardOutput
                                                                                      : ProcessRunner::MaxStandardError;
            EXPECT_EQ(failure.Message(),
                platform::LocalizedMessage::Create(
                    QString::fromLatin1(CommandLineBackendException::OutputTooLargeKey), {bound / (1024 * 1024)}));
        }
        // Far less than the gigabyte written, so a runner that collected everything before
        // checking the bound would fail here.
        EXPECT_LT(heap.Bytes(), 150LL * 1024 * 1024);
    }
}

// A tool that ends without reading a prompt larger than a pipe holds: the runner's write
// meets a closed pipe. In a program that keeps SIGPIPE's default (as one that links the
// library may), that is an error the run survives, never a signal that ends the program;
// the program's signal disposition and this thread's mask are as they were.
TEST(ProcessRunner, AToolThatLeavesALargePromptUnreadRaisesNoSignal)
{
    // The threadsafe style starts the test program afresh for the child instead of going on in a
    // bare fork, which matters when other threads exist. The test needs a process of its own
    // because it resets SIGPIPE for the whole program and ends it. The child exits with 0 only if
    // the tool's exit code 3 came back, SIGPIPE still has its default action and this thread does
    // not block it; death by the signal would not count as an exit with 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            const QString prompt(300 * 1024, u'x');
            ProcessRunner runner;
            const ProcessRunResult result = testsupport::Run(
                runner.RunAsync(ProcessRunRequest(QStringLiteral("sh"),
                                    {QStringLiteral("-c"), QStringLiteral("exit 3")}, prompt, std::chrono::seconds(60)),
                    {}));
            struct sigaction now { };
            sigaction(SIGPIPE, nullptr, &now);
            sigset_t mask;
            pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            const bool same = now.sa_handler == SIG_DFL && sigismember(&mask, SIGPIPE) == 0;
            std::_Exit(result.ExitCode() == 3 && same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
