#pragma once
// A program run as a process of its own, timed from its start to its end, with its own peak
// memory. The benchmarks that set the program beside a peer run both sides this way, so that
// each side pays for its own start and is measured by the same yardstick.
//
// The peak is the kernel's high-water mark of the program's own memory (VmHWM), read while
// it stops on its way out (a ptrace exit stop). The resident-set peak that wait4 reports is
// not the program's alone: a process keeps the largest of every image it ran, and a child
// started from the benchmark counts the benchmark's own memory from before its exec.

#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    double seconds = 0;
    double peakMegabytes = 0;
    double cpuSeconds = 0;
    int exitCode = -1;
};

// The process's memory high-water mark in megabytes, from /proc; 0 when it cannot be read.
inline double PeakMegabytesOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0; // in kilobytes
    }
    return 0;
}

// Runs argv[0] (found on PATH when it has no slash) with stdin from the file (or /dev/null)
// and stdout to the file (or /dev/null); stderr stays the benchmark's. Stops the benchmark
// when the program cannot start or fails.
inline ChildRun RunChild(const std::vector<std::string>& arguments, const std::string& stdinPath = "/dev/null",
    const std::string& stdoutPath = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "%s did not start\n", argv[0]);
        std::exit(1);
    }
    if (pid == 0) {
        // Only calls safe after fork: the child stops at its exec for the tracer.
        const int in = open(stdinPath.c_str(), O_RDONLY);
        const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0
            || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    bool following = false;
    int status = 0;
    rusage usage{};
    while (true) {
        if (wait4(pid, &status, 0, &usage) != pid) {
            std::fprintf(stderr, "%s could not be followed\n", argv[0]);
            std::exit(1);
        }
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!WIFSTOPPED(status))
            continue;
        int forward = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            run.peakMegabytes = PeakMegabytesOf(pid);
        else if (WSTOPSIG(status) == SIGTRAP && !following) // at its exec
            following = ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) == 0;
        else
            forward = WSTOPSIG(status);
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(intptr_t(forward)));
    }
    const auto end = std::chrono::steady_clock::now();
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.exitCode != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
        std::exit(1);
    }
    return run;
}

} // namespace bench
