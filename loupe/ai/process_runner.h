#pragma once
// The one way the system starts a process: the external AI command-line tool, for the backend,
// its check and the agents' tool client. No shell: the executable and its arguments, each one
// argument as it stands. The child gets
//   - our environment less the API-key and auth-token variables (ours is never changed);
//   - the given working folder, or a fresh empty one of its own, removed after the run;
//   - a process group of its own under a supervisor that is its child subreaper
//     (tool_process.h): after every exit, a time-out or a cancel, nothing it started lives on,
//     in its group or out of it;
//   - the standard input as UTF-8, closed at once when there is none.
// Standard output and error are read as they come (a child that fills one pipe while we write
// the other never blocks the run), each up to its bound, and decoded as UTF-8 once it has
// ended. Runs are started from the thread that owns the event loop they are awaited on, which
// lives as long as the application: the supervisor ends the tool when that thread ends.

#include "loupe/loupe_export.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace loupe {

class LOUPE_EXPORT ProcessRunRequest {
public:
    ProcessRunRequest(QString fileName, QStringList arguments, std::optional<QString> standardInput = std::nullopt,
        std::optional<std::chrono::milliseconds> timeout = std::nullopt,
        std::optional<QString> workingDirectory = std::nullopt);

    // The executable's full path.
    const QString& FileName() const { return m_fileName; }
    const QStringList& Arguments() const { return m_arguments; }
    const std::optional<QString>& StandardInput() const { return m_standardInput; }
    // None: no limit.
    const std::optional<std::chrono::milliseconds>& Timeout() const { return m_timeout; }
    // None: a fresh empty folder for the run.
    const std::optional<QString>& WorkingDirectory() const { return m_workingDirectory; }

    // clang-format off
    ProcessRunRequest WithArguments(QStringList v) const { auto c = *this; c.m_arguments = std::move(v); return c; }
    ProcessRunRequest WithStandardInput(std::optional<QString> v) const { auto c = *this; c.m_standardInput = std::move(v); return c; }
    ProcessRunRequest WithTimeout(std::optional<std::chrono::milliseconds> v) const { auto c = *this; c.m_timeout = v; return c; }
    ProcessRunRequest WithWorkingDirectory(std::optional<QString> v) const { auto c = *this; c.m_workingDirectory = std::move(v); return c; }
    // clang-format on

    bool operator==(const ProcessRunRequest&) const = default;

private:
    QString m_fileName;
    QStringList m_arguments;
    std::optional<QString> m_standardInput;
    std::optional<std::chrono::milliseconds> m_timeout;
    std::optional<QString> m_workingDirectory;
};

class LOUPE_EXPORT ProcessRunResult {
public:
    ProcessRunResult(qint32 exitCode, QString standardOutput, QString standardError, bool timedOut = false);

    // -1 after a time-out.
    qint32 ExitCode() const { return m_exitCode; }
    // Both empty after a time-out.
    const QString& StandardOutput() const { return m_standardOutput; }
    const QString& StandardError() const { return m_standardError; }
    bool TimedOut() const { return m_timedOut; }

    bool operator==(const ProcessRunResult&) const = default;

private:
    qint32 m_exitCode;
    QString m_standardOutput;
    QString m_standardError;
    bool m_timedOut;
};

class LOUPE_EXPORT IProcessRunner {
public:
    virtual ~IProcessRunner() = default;
    // A run that ends completes with its exit code, a time-out with a timed-out result; the
    // caller's cancellation kills the child and fails the task with OperationCanceled; a child
    // that cannot be started is CommandLineBackendException::ToolNotFound, one that writes
    // more than it may CommandLineBackendException::OutputTooLarge.
    virtual QCoro::Task<ProcessRunResult> RunAsync(ProcessRunRequest request, platform::CancellationToken token) = 0;
};

class LOUPE_EXPORT ProcessRunner : public IProcessRunner {
public:
    // The API-key variable the credential provider reads, and the auth-token variable, so the
    // tool signs in on its own and never with the application's key.
    static const QStringList& RemovedEnvironmentVariables();

    // The tool's answer is one JSON object: the longest output limit (64,000 tokens),
    // JSON-escaped, stays below a few megabytes. Its error output is read for marker words
    // and shown clipped. Past either, the run ends, with nothing left running, as
    // CommandLineBackendException::OutputTooLarge.
    static constexpr qint64 MaxStandardOutput = 16 * 1024 * 1024;
    static constexpr qint64 MaxStandardError = 1024 * 1024;

    QCoro::Task<ProcessRunResult> RunAsync(ProcessRunRequest request, platform::CancellationToken token) override;
};

} // namespace loupe
