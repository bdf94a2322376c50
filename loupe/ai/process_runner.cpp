#include "loupe/ai/process_runner.h"

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "platform/async.h"

#include "loupe/ai/tool_process.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <pthread.h>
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

using Reason = platform::Waker::Reason;

// The child's environment, built from ours without changing it.
QProcessEnvironment ChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : ProcessRunner::RemovedEnvironmentVariables())
        environment.remove(name);
    return environment;
}

// How long the tool and what it started get to end after we asked, before the supervisor is
// killed outright.
constexpr std::chrono::seconds EndingGrace{5};
// Where the system tells no process's end (no pidfd), we look this often.
constexpr std::chrono::milliseconds ExitPoll{20};

// The absolute program: a bare name found in the search path, a relative path from here.
QString ProgramPath(const QString& fileName)
{
    if (!fileName.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(fileName);
        return found.isEmpty() ? fileName : found;
    }
    return QFileInfo(fileName).absoluteFilePath();
}

// Reads what waits in the pipe into `into`; false once it has ended. Past `bound`, nothing
// more is kept and `overflow` is set.
bool Drain(int fd, QByteArray& into, qint64 bound, bool& overflow)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            if (into.size() + count > bound) {
                overflow = true;
                return true;
            }
            into.append(buffer, count);
            continue;
        }
        if (count == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// A write to the tool's input where a closed end is EPIPE and never SIGPIPE, whatever the
// program that links us does with that signal: SIGPIPE is blocked in this thread for the
// write, and the one the write raised is taken before the mask comes back. One that was
// already waiting is left for its owner.
ssize_t WriteWithoutPipeSignal(int fd, const char* data, size_t size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    const bool waitingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t count = ::write(fd, data, size);
    const int writeError = errno;
    if (count < 0 && writeError == EPIPE && !waitingBefore) {
        const timespec now{};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return count;
}

// Until one of the notifiers fires, the poll timer passes (when there is one) or the token fires.
QCoro::Task<void> WaitForNews(
    const std::vector<QSocketNotifier*>& notifiers, bool poll, const platform::CancellationToken& token)
{
    platform::Waker waker;
    for (QSocketNotifier* notifier : notifiers)
        QObject::connect(notifier, &QSocketNotifier::activated, &waker, [&waker] { waker.Wake(Reason::Signal); });
    QTimer timer;
    if (poll) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &waker, [&waker] { waker.Wake(Reason::Timeout); });
        timer.start(ExitPoll);
    }
    auto registration = waker.WakeOnCancel(token);
    co_await qCoro(&waker, &platform::Waker::woke);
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

    detail::ToolProcess process;
    const QString refused
        = process.Start(ProgramPath(request.FileName()), request.Arguments(), ChildEnvironment().toStringList(),
            request.WorkingDirectory() ? *request.WorkingDirectory() : freshFolder->path());
    if (!refused.isEmpty())
        throw CommandLineBackendException::ToolNotFound(request.FileName() + QStringLiteral(": ") + refused);

    const auto run = platform::CancellationSource::CreateLinked(token);
    if (request.Timeout())
        run->CancelAfter(*request.Timeout());
    const platform::CancellationToken runToken = run->Token();

    const QByteArray input = request.StandardInput() ? request.StandardInput()->toUtf8() : QByteArray();
    qsizetype written = 0;
    if (input.isEmpty())
        process.CloseInput();
    QByteArray output;
    QByteArray errors;
    bool outputOverflow = false;
    bool errorOverflow = false;

    std::unique_ptr<QSocketNotifier> inputReady;
    if (process.InputDescriptor() >= 0)
        inputReady = std::make_unique<QSocketNotifier>(process.InputDescriptor(), QSocketNotifier::Write);
    auto outputReady = std::make_unique<QSocketNotifier>(process.OutputDescriptor(), QSocketNotifier::Read);
    auto errorReady = std::make_unique<QSocketNotifier>(process.ErrorDescriptor(), QSocketNotifier::Read);
    std::unique_ptr<QSocketNotifier> exited;
    if (process.ExitDescriptor() >= 0)
        exited = std::make_unique<QSocketNotifier>(process.ExitDescriptor(), QSocketNotifier::Read);

    // Input, output and error move side by side, so a tool that fills one pipe while we write
    // the other never stops the run.
    const auto pump = [&] {
        while (process.InputDescriptor() >= 0 && written < input.size()) {
            const ssize_t count = WriteWithoutPipeSignal(
                process.InputDescriptor(), input.constData() + written, size_t(input.size() - written));
            if (count > 0) {
                written += count;
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else {
                // Full for now, or the tool closed its end (EPIPE): it reads no more.
                if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    written = input.size();
                break;
            }
        }
        if (process.InputDescriptor() >= 0 && written >= input.size()) {
            inputReady.reset();
            process.CloseInput();
        }
        if (process.OutputDescriptor() >= 0
            && !Drain(process.OutputDescriptor(), output, MaxStandardOutput, outputOverflow)) {
            outputReady.reset();
            process.CloseOutput();
        }
        if (process.ErrorDescriptor() >= 0
            && !Drain(process.ErrorDescriptor(), errors, MaxStandardError, errorOverflow)) {
            errorReady.reset();
            process.CloseError();
        }
        if (process.TryReap())
            exited.reset();
    };
    const auto notifiers = [&] {
        std::vector<QSocketNotifier*> list;
        for (QSocketNotifier* notifier : {inputReady.get(), outputReady.get(), errorReady.get(), exited.get()}) {
            if (notifier != nullptr)
                list.push_back(notifier);
        }
        return list;
    };

    // Until the tool has ended and the pipes have: the supervisor ends only once nothing the
    // tool started lives, so nothing holds them open after it.
    bool ending = false;
    for (;;) {
        pump();
        if (outputOverflow || errorOverflow || runToken.IsCancellationRequested())
            ending = true;
        const bool done = process.TryReap() && process.OutputDescriptor() < 0 && process.ErrorDescriptor() < 0;
        if (done || ending)
            break;
        // Named: g++ 12 may destroy a temporary argument of an awaited coroutine twice.
        const std::vector<QSocketNotifier*> watched = notifiers();
        co_await WaitForNews(watched, process.ExitDescriptor() < 0, runToken);
    }

    if (ending) {
        // Gone before their descriptors close below: a notifier over a closed descriptor is
        // what the event loop warns about.
        inputReady.reset();
        outputReady.reset();
        errorReady.reset();
        exited.reset();
        const std::vector<QSocketNotifier*> nothing;
        const platform::CancellationToken never;
        process.Terminate();
        QElapsedTimer clock;
        clock.start();
        while (!process.TryReap() && clock.elapsed() < std::chrono::milliseconds(EndingGrace).count()) {
            // The pipes are drained, nothing kept, so a tool still writing cannot hold the end up.
            QByteArray dropped;
            bool full = false;
            if (process.OutputDescriptor() >= 0 && !Drain(process.OutputDescriptor(), dropped, 0, full))
                process.CloseOutput();
            if (process.ErrorDescriptor() >= 0 && !Drain(process.ErrorDescriptor(), dropped, 0, full))
                process.CloseError();
            co_await WaitForNews(nothing, true, never);
        }
        if (!process.TryReap()) {
            process.Kill();
            while (!process.TryReap())
                co_await WaitForNews(nothing, true, never);
        }
        if (outputOverflow || errorOverflow)
            throw CommandLineBackendException::OutputTooLarge(
                outputOverflow ? MaxStandardOutput : MaxStandardError, QString::fromUtf8(errors.left(4096)));
        token.ThrowIfCancellationRequested();
        co_return ProcessRunResult(-1, QString(), QString(), true);
    }

    const std::optional<detail::ToolProcess::Exit> exit = process.TryReap();
    const qint32 exitCode = exit && exit->code ? *exit->code : -1;
    co_return ProcessRunResult(exitCode, QString::fromUtf8(output), QString::fromUtf8(errors), false);
}

} // namespace loupe
