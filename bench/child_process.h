#pragma once
// A program run as a process of its own, timed from its start to its end, with its own peak
// memory (the kernel's resident-set high-water mark for that process alone, from wait4). The
// benchmarks that set the program beside a peer run both sides this way, so that each side
// pays for its own start and is measured by the same yardstick.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ChildRun {
    double seconds = 0;
    double peakMegabytes = 0;
    double cpuSeconds = 0;
    int exitCode = -1;
};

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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "%s did not start (%d)\n", argv[0], spawned);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    ChildRun run;
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in kilobytes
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
