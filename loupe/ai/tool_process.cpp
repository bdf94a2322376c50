#include "loupe/ai/tool_process.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace loupe::detail {
namespace {

// Everything the two forked processes use, made before the fork.
struct Launch {
    QByteArray program;
    QByteArray folder;
    std::vector<QByteArray> argumentBytes;
    std::vector<QByteArray> environmentBytes;
    std::vector<char*> argv;
    std::vector<char*> envp;
    int input = -1; // the tool's end of each pipe
    int output = -1;
    int error = -1;
    int report = -1; // written with errno when the tool cannot start; closed by its exec
    pid_t parent = 0;
};

volatile sig_atomic_t g_terminate = 0;

void OnTerminate(int)
{
    g_terminate = 1;
}

void OnChild(int) { }

// --- After the fork: system calls only -----------------------------------------------------

void Report(int fd, int error)
{
    while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) { }
}

// Puts `fd` at `target` without close-on-exec.
void MoveTo(int fd, int target)
{
    if (fd == target)
        ::fcntl(fd, F_SETFD, 0);
    else
        ::dup2(fd, target);
}

[[noreturn]] void RunTool(const Launch& launch)
{
    // The tool starts as any program does: default signal handling, nothing blocked, a
    // process group of its own within the supervisor's session.
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP)
            continue;
        struct sigaction action { };
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setpgid(0, 0);
    // Out of the way of 0, 1 and 2 first, in case a pipe end is one of them.
    const int input = ::fcntl(launch.input, F_DUPFD_CLOEXEC, 10);
    const int output = ::fcntl(launch.output, F_DUPFD_CLOEXEC, 10);
    const int error = ::fcntl(launch.error, F_DUPFD_CLOEXEC, 10);
    if (input < 0 || output < 0 || error < 0) {
        Report(launch.report, errno);
        ::_exit(127);
    }
    MoveTo(input, STDIN_FILENO);
    MoveTo(output, STDOUT_FILENO);
    MoveTo(error, STDERR_FILENO);
    if (::chdir(launch.folder.constData()) != 0) {
        Report(launch.report, errno);
        ::_exit(127);
    }
    ::execve(launch.program.constData(), launch.argv.data(), launch.envp.data());
    Report(launch.report, errno);
    ::_exit(127);
}

void CloseAllDescriptors()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 0U, ~0U, 0U) == 0)
        return;
#endif
    rlimit limit{};
    const rlim_t highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? std::min<rlim_t>(limit.rlim_cur, 65536)
        : 65536;
    for (rlim_t fd = 0; fd < highest; ++fd)
        ::close(int(fd));
}

// A decimal number of at most 10 digits into `out`, returning where it ends.
char* WriteNumber(char* out, long value)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 20);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// The parent of a process, from /proc/PID/stat ("pid (name) S ppid ..."); -1 when it is gone.
pid_t ParentOf(long pid)
{
    char path[48] = "/proc/";
    char* end = WriteNumber(path + 6, pid);
    std::memcpy(end, "/stat", 6);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char stat[512];
    const ssize_t count = ::read(fd, stat, sizeof stat);
    ::close(fd);
    if (count <= 0)
        return -1;
    // The name may hold blanks and parentheses: the state follows the last ')'.
    ssize_t close = count - 1;
    while (close >= 0 && stat[close] != ')')
        --close;
    ssize_t at = close + 4; // ") S "
    if (close < 0 || at >= count)
        return -1;
    long parent = 0;
    while (at < count && stat[at] >= '0' && stat[at] <= '9')
        parent = parent * 10 + (stat[at++] - '0');
    return pid_t(parent);
}

struct LinuxDirectoryEntry {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Kills every process whose parent we are; the number found.
int KillChildren(pid_t self)
{
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return 0;
    int found = 0;
    alignas(8) char entries[8192];
    for (;;) {
        const long count = ::syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (count <= 0)
            break;
        for (long at = 0; at < count;) {
            const auto* entry = reinterpret_cast<const LinuxDirectoryEntry*>(entries + at);
            at += entry->length;
            long pid = 0;
            const char* c = entry->name;
            for (; *c >= '0' && *c <= '9'; ++c)
                pid = pid * 10 + (*c - '0');
            if (*c != '\0' || pid <= 0 || ParentOf(pid) != self)
                continue;
            ::kill(pid_t(pid), SIGKILL);
            ++found;
        }
    }
    ::close(proc);
    return found;
}

[[noreturn]] void Supervise(const Launch& launch)
{
    // SIGTERM asks us to end the tool; SIGCHLD says a child changed. Both stay blocked but
    // while we wait for them, so neither is lost between a look and the wait.
    struct sigaction action { };
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnTerminate;
    ::sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = OnChild;
    ::sigaction(SIGCHLD, &action, nullptr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGCHLD);
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);

    // A session of our own: no signal of the user's terminal reaches the tool past us.
    ::setsid();
    // Our process gone, the tool goes too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != launch.parent)
        g_terminate = 1;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    const pid_t tool = ::fork();
    if (tool == 0)
        RunTool(launch);
    if (tool < 0) {
        Report(launch.report, errno);
        ::_exit(127);
    }
    CloseAllDescriptors();

    // Until the tool has ended (seen, not yet reaped, so its group's number stays its own) or
    // we are asked to end it; what else ends meanwhile is reaped.
    sigset_t waiting;
    sigemptyset(&waiting);
    for (;;) {
        siginfo_t info{};
        const int seen = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
        if (seen == 0 && info.si_pid == tool)
            break;
        if (seen == 0 && info.si_pid != 0) {
            ::waitpid(info.si_pid, nullptr, 0);
            continue;
        }
        if (g_terminate)
            break;
        ::sigsuspend(&waiting);
    }

    // The tool's group, then whatever was handed to us, until nothing is left.
    ::kill(-tool, SIGKILL);
    ::kill(tool, SIGKILL);
    int toolStatus = 0;
    for (;;) {
        KillChildren(::getpid());
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == tool)
            toolStatus = status;
        if (ended < 0 && errno == ECHILD)
            break;
    }
    if (WIFSIGNALED(toolStatus)) {
        // Ended as the tool was: by its signal.
        const int signal = WTERMSIG(toolStatus);
        struct sigaction plain { };
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        ::sigaction(signal, &plain, nullptr);
        sigset_t just;
        sigemptyset(&just);
        sigaddset(&just, signal);
        ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
        ::kill(::getpid(), signal);
        ::_exit(128 + signal);
    }
    ::_exit(WIFEXITED(toolStatus) ? WEXITSTATUS(toolStatus) : 127);
}

// --- Before the fork ------------------------------------------------------------------------

void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool MakePipe(int ends[2])
{
    return ::pipe2(ends, O_CLOEXEC) == 0;
}

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int OpenExitDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#else
    Q_UNUSED(pid);
#endif
    return -1;
}

} // namespace

ToolProcess::~ToolProcess()
{
    if (m_supervisor > 0 && !m_exit) {
        Terminate();
        for (int i = 0; i < 200 && !TryReap(); ++i)
            ::usleep(10000);
        if (!m_exit) {
            Kill();
            ::waitpid(m_supervisor, nullptr, 0);
        }
    }
    CloseInput();
    CloseOutput();
    CloseError();
    CloseDescriptor(m_exitFd);
}

QString ToolProcess::Start(
    const QString& program, const QStringList& arguments, const QStringList& environment, const QString& folder)
{
    Launch launch;
    launch.program = QFile::encodeName(program);
    launch.folder = QFile::encodeName(folder);
    launch.argumentBytes.push_back(launch.program);
    for (const QString& argument : arguments)
        launch.argumentBytes.push_back(argument.toLocal8Bit());
    for (const QString& variable : environment)
        launch.environmentBytes.push_back(variable.toLocal8Bit());
    for (QByteArray& bytes : launch.argumentBytes)
        launch.argv.push_back(bytes.data());
    launch.argv.push_back(nullptr);
    for (QByteArray& bytes : launch.environmentBytes)
        launch.envp.push_back(bytes.data());
    launch.envp.push_back(nullptr);

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    int report[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* ends : {input, output, error, report}) {
            CloseDescriptor(ends[0]);
            CloseDescriptor(ends[1]);
        }
    };
    if (!MakePipe(input) || !MakePipe(output) || !MakePipe(error) || !MakePipe(report)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        closeAll();
        return why;
    }
    launch.input = input[0];
    launch.output = output[1];
    launch.error = error[1];
    launch.report = report[1];
    launch.parent = ::getpid();

    const pid_t supervisor = ::fork();
    if (supervisor == 0)
        Supervise(launch);
    if (supervisor < 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        closeAll();
        return why;
    }
    m_supervisor = supervisor;
    CloseDescriptor(input[0]);
    CloseDescriptor(output[1]);
    CloseDescriptor(error[1]);
    CloseDescriptor(report[1]);
    m_input = input[1];
    m_output = output[0];
    m_error = error[0];
    m_exitFd = OpenExitDescriptor(supervisor);

    // The tool's exec closes the report pipe; before that it writes why it could not.
    int startError = 0;
    ssize_t count;
    do {
        count = ::read(report[0], &startError, sizeof startError);
    } while (count < 0 && errno == EINTR);
    CloseDescriptor(report[0]);
    if (count == sizeof startError) {
        int status = 0;
        ::waitpid(m_supervisor, &status, 0);
        m_exit = Exit{WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt};
        CloseInput();
        CloseOutput();
        CloseError();
        return QString::fromLocal8Bit(std::strerror(startError));
    }
    SetNonBlocking(m_input);
    SetNonBlocking(m_output);
    SetNonBlocking(m_error);
    return {};
}

void ToolProcess::CloseInput()
{
    CloseDescriptor(m_input);
}

void ToolProcess::CloseOutput()
{
    CloseDescriptor(m_output);
}

void ToolProcess::CloseError()
{
    CloseDescriptor(m_error);
}

std::optional<ToolProcess::Exit> ToolProcess::TryReap()
{
    if (m_exit || m_supervisor <= 0)
        return m_exit;
    int status = 0;
    if (::waitpid(m_supervisor, &status, WNOHANG) != m_supervisor)
        return std::nullopt;
    m_exit = Exit{WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt};
    CloseDescriptor(m_exitFd);
    return m_exit;
}

void ToolProcess::Terminate()
{
    if (m_supervisor > 0 && !m_exit)
        ::kill(m_supervisor, SIGTERM);
}

void ToolProcess::Kill()
{
    if (m_supervisor > 0 && !m_exit)
        ::kill(m_supervisor, SIGKILL);
}

} // namespace loupe::detail
