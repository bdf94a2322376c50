#include "loupe/ai/process_runner.h"

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "platform/async.h"

#include <QCoroSignal>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace loupe {

ProcessRunRequest::ProcessRunRequest(QString fileName, QStringList arguments, std::optional<QString> standardInput,
    std::optional<std::chrono::milliseconds> timeout, std::optional<QString> workingDirectory)
    : m_fileName(std::move(fileName))
    , m_arguments(std::move(arguments))
    , m_standardInput(std::move(standardInput))
    , m_timeout(timeout)
    , m_workingDirectory(std::move(workingDirectory))
{
}

ProcessRunResult::ProcessRunResult(qint32 exitCode, QString standardOutput, QString standardError, bool timedOut)
    : m_exitCode(exitCode)
    , m_standardOutput(std::move(standardOutput))
    , m_standardError(std::move(standardError))
    , m_timedOut(timedOut)
{
}

const QStringList& ProcessRunner::RemovedEnvironmentVariables()
{
    static const QStringList names{
        QString::fromLatin1(AiCredentialProvider::ApiKeyVariable),
        QStringLiteral("ANTHROPIC_AUTH_TOKEN"),
    };
    return names;
}

namespace {

// The child's environment, built from ours without changing it.
QProcessEnvironment ChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : ProcessRunner::RemovedEnvironmentVariables())
        environment.remove(name);
    return environment;
}

// Kills the child's process group: the child and everything it started that stayed in it.
void KillGroup(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
}

// A wait on the process ends inside one of its signals; the run may end next and delete the
// process, so it goes on from the event loop instead.
QCoro::Task<void> ResumeOutsideSignals()
{
    return platform::Delay(std::chrono::milliseconds(0));
}

} // namespace

QCoro::Task<ProcessRunResult> ProcessRunner::RunAsync(ProcessRunRequest request, platform::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    std::optional<QTemporaryDir> freshFolder;
    if (!request.WorkingDirectory()) {
        freshFolder.emplace();
        if (!freshFolder->isValid())
            throw CommandLineBackendException::ToolNotFound(
                request.FileName() + QStringLiteral(": ") + freshFolder->errorString());
    }

    QProcess process;
    process.setProgram(request.FileName());
    process.setArguments(request.Arguments());
    process.setProcessEnvironment(ChildEnvironment());
    process.setWorkingDirectory(request.WorkingDirectory() ? *request.WorkingDirectory() : freshFolder->path());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A group of its own, so that a kill reaches what the tool starts.
    process.setChildProcessModifier([] { ::setsid(); });

    // Started, or refused (missing, not executable): one of the two signals comes, perhaps
    // already inside start().
    bool started = false;
    platform::Waker startup;
    QObject::connect(&process, &QProcess::started, &startup, [&] {
        started = true;
        startup.Wake(platform::Waker::Reason::Signal);
    });
    QObject::connect(&process, &QProcess::errorOccurred, &startup, [&startup](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            startup.Wake(platform::Waker::Reason::Signal);
    });
    process.start(QIODevice::ReadWrite);
    if (startup.reason() == platform::Waker::Reason::None) {
        co_await qCoro(&startup, &platform::Waker::woke);
        co_await ResumeOutsideSignals();
    }
    if (!started)
        throw CommandLineBackendException::ToolNotFound(
            request.FileName() + QStringLiteral(": ") + process.errorString());

    const auto run = platform::CancellationSource::CreateLinked(token);
    if (request.Timeout())
        run->CancelAfter(*request.Timeout());
    const platform::CancellationToken runToken = run->Token();

    bool canceled = false;
    try {
        if (request.StandardInput() && !request.StandardInput()->isEmpty())
            process.write(request.StandardInput()->toUtf8());
        process.closeWriteChannel();
        if (process.state() != QProcess::NotRunning)
            co_await platform::WaitForSignal(&process, &QProcess::finished, std::chrono::milliseconds(-1), runToken);
        co_await ResumeOutsideSignals();
    } catch (const platform::OperationCanceled&) {
        canceled = true;
    }

    if (canceled) {
        KillGroup(process);
        if (process.state() != QProcess::NotRunning)
            co_await platform::WaitForSignal(&process, &QProcess::finished, std::chrono::seconds(10));
        co_await ResumeOutsideSignals();
        token.ThrowIfCancellationRequested();
        co_return ProcessRunResult(-1, QString(), QString(), true);
    }

    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QString error = QString::fromUtf8(process.readAllStandardError());
    const qint32 exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    co_return ProcessRunResult(exitCode, output, error, false);
}

} // namespace loupe
