#pragma once
// The AI tool's process, under a supervisor of its own so that nothing it starts outlives it.
// Internal to the process runner.
//
// We fork a supervisor, which forks the tool and becomes its child subreaper
// (prctl(PR_SET_CHILD_SUBREAPER)): whatever the tool starts and leaves behind, in its process
// group or out of it (setsid, a double fork), is handed to the supervisor when its parent
// ends, not to init. When the tool exits, or we ask the supervisor to end (SIGTERM, a time-out
// or a cancel), or our process dies (PR_SET_PDEATHSIG), it kills the tool's group and every
// process it holds until it holds none, then exits as the tool did. The subreaper setting
// thus touches the supervisor only: this process adopts nothing it did not start, and keeps
// reaping only its own children (Qt's and ours alike).
//
// The supervisor runs between fork and exit only what is safe after a fork in a process with
// threads: system calls on memory made before the fork.

#include "platform/cancellation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace loupe::detail {

class ToolProcess {
public:
    struct Exit {
        // The tool's exit code, or none when a signal ended it.
        std::optional<int> code;
    };

    ToolProcess() = default;
    // Ends a supervisor that still runs, and reaps it.
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Starts the tool (an absolute path) with its arguments and environment in the folder.
    // Returns an empty text when it runs, else why it could not start.
    QString Start(
        const QString& program, const QStringList& arguments, const QStringList& environment, const QString& folder);

    // Our ends of the tool's standard input, output and error: non-blocking; -1 once closed.
    int InputDescriptor() const { return m_input; }
    int OutputDescriptor() const { return m_output; }
    int ErrorDescriptor() const { return m_error; }
    void CloseInput();
    void CloseOutput();
    void CloseError();

    // Readable once the supervisor has ended (a pidfd); -1 where the system has none, so the
    // caller asks TryReap now and then.
    int ExitDescriptor() const { return m_exitFd; }
    // The exit, once the supervisor has ended and was reaped.
    std::optional<Exit> TryReap();
    // Asks the supervisor to end the tool and all it started (SIGTERM).
    void Terminate();
    // The supervisor itself, killed (when it does not end on Terminate).
    void Kill();

    pid_t SupervisorPid() const { return m_supervisor; }

private:
    pid_t m_supervisor = -1;
    int m_input = -1;
    int m_output = -1;
    int m_error = -1;
    int m_exitFd = -1;
    std::optional<Exit> m_exit;
};

} // namespace loupe::detail
