// Start-up to the first window and to a page that answers: the program from its start to the
// first frame its window renders, beside two bare Qt Quick windows started the same way in
// the same run (an empty QQuickView, --bare-window, and a window with one Qt Quick Controls
// button, --bare-controls-window). Each side is a process of its own in a fresh home folder;
// a first frame is the scene graph's own "Frame rendered" log line, so the program is measured
// as shipped. The program's window shows its splash first and its page under it after; the
// time to the page's first frame ("page shown" in its start-up log) is the page_shown
// counter, and the time until the page answers input, Alt+S delivered to its window and the
// frame with the Session menu drawn, is page_answers (the probe the program is started with,
// startup_probe/). Counters are medians, in seconds. Run it under a display (xvfb-run) or
// offscreen.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A first frame later than this is a failure, not a figure.
constexpr int FirstFrameLimitMs = 30000;
// The most of the child's log read while waiting for the first frame.
constexpr size_t LogLimitBytes = 1 << 20;

// The program timed: the one built beside the benchmark, or the one BENCH_PROGRAM names (an
// older build, for the figure before).
std::string g_program = BRIDGE_PROGRAM;
// BENCH_PROGRAM_BEFORE=1: that build makes its page before its first frame and logs no page.
bool g_programBefore = false;
std::string g_self;
std::string g_home;

struct StartTimes {
    double firstFrame = -1;
    double pageShown = -1;
    double pageAnswers = -1;
};

// Starts the program with the scene graph's frame log on and returns the seconds to its
// first frame and, when it has a page, to its page's first frame and to its page answering
// (the probe loaded into it says so); the program is then ended.
StartTimes SecondsToFirstFrame(const std::vector<std::string>& arguments, bool hasPage)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (entry.rfind("QT_LOGGING_RULES=", 0) != 0 && entry.rfind("HOME=", 0) != 0
            && entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0
            && entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("XDG_CACHE_HOME=", 0) != 0)
            environment.push_back(entry);
    }
    environment.push_back("QT_LOGGING_RULES=qt.scenegraph.time.renderloop.debug=true;vitrine.startup.debug=true");
    environment.push_back("HOME=" + g_home);
    environment.push_back("XDG_CONFIG_HOME=" + g_home + "/.config");
    environment.push_back("XDG_DATA_HOME=" + g_home + "/.local/share");
    environment.push_back("XDG_CACHE_HOME=" + g_home + "/.cache");
    if (hasPage)
        environment.push_back(std::string("LD_PRELOAD=") + BRIDGE_STARTUP_PROBE);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "%s did not start (%d)\n", argv[0], spawned);
        std::exit(1);
    }
    std::string log;
    StartTimes times;
    const auto done = [&times, hasPage] {
        return times.firstFrame >= 0 && (!hasPage || (times.pageShown >= 0 && times.pageAnswers >= 0));
    };
    while (!done() && log.size() < LogLimitBytes) {
        pollfd reading{pipeEnds[0], POLLIN, 0};
        const auto waited = std::chrono::steady_clock::now() - start;
        const int left = FirstFrameLimitMs - int(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
        if (left <= 0 || poll(&reading, 1, left) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        log.append(buffer, size_t(n));
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (times.firstFrame < 0 && log.find("Frame rendered") != std::string::npos)
            times.firstFrame = now;
        if (times.pageShown < 0 && log.find("vitrine.startup: page shown") != std::string::npos)
            times.pageShown = now;
        if (times.pageAnswers < 0 && log.find("page answers") != std::string::npos)
            times.pageAnswers = now;
    }
    close(pipeEnds[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!done()) {
        std::fprintf(
            stderr, "%s showed no frame%s:\n%s\n", argv[0], hasPage ? " of its page, or no menu" : "", log.c_str());
        std::exit(1);
    }
    return times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void StartUpToFirstWindow(benchmark::State& state)
{
    std::vector<double> bare;
    std::vector<double> controls;
    std::vector<double> shown;
    std::vector<double> answers;
    for (auto _ : state) {
        const StartTimes program = SecondsToFirstFrame({g_program}, !g_programBefore);
        state.SetIterationTime(program.firstFrame);
        shown.push_back(g_programBefore ? program.firstFrame : program.pageShown);
        if (!g_programBefore)
            answers.push_back(program.pageAnswers);
        bare.push_back(SecondsToFirstFrame({g_self, "--bare-window"}, false).firstFrame);
        controls.push_back(SecondsToFirstFrame({g_self, "--bare-controls-window"}, false).firstFrame);
    }
    state.counters["bare_quick_window"] = benchmark::Counter(Median(bare));
    state.counters["bare_controls_window"] = benchmark::Counter(Median(controls));
    state.counters["page_shown"] = benchmark::Counter(Median(shown));
    if (!answers.empty()) {
        state.counters["page_answers"] = benchmark::Counter(Median(answers));
        state.counters["answers_per_controls_window"] = benchmark::Counter(Median(answers) / Median(controls));
    }
}
BENCHMARK(StartUpToFirstWindow)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The peers: an empty Qt Quick window, and one with a Qt Quick Controls button, on the
// program's scene graph backend.
int BareWindow(int argc, char** argv, bool withButton)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.resize(1280, 800);
    if (withButton) {
        QQmlComponent button(view.engine());
        button.setData("import QtQuick.Controls\nButton { text: \"Session\" }", QUrl());
        auto* item = qobject_cast<QQuickItem*>(button.create());
        if (item == nullptr) {
            std::fprintf(stderr, "no button: %s\n", qPrintable(button.errorString()));
            return 1;
        }
        item->setParent(view.contentItem());
        item->setParentItem(view.contentItem());
    }
    view.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return BareWindow(argc, argv, false);
    if (argc > 1 && std::strcmp(argv[1], "--bare-controls-window") == 0)
        return BareWindow(argc, argv, true);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    g_self.assign(self, size_t(length));
    char home[] = "/tmp/bench-startup-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return 1;
    g_home = home;
    if (const char* program = std::getenv("BENCH_PROGRAM"); program != nullptr && *program != '\0')
        g_program = program;
    if (const char* before = std::getenv("BENCH_PROGRAM_BEFORE"); before != nullptr && *before == '1')
        g_programBefore = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::string remove = "rm -rf '" + g_home + "'";
    return std::system(remove.c_str()) == 0 ? 0 : 1;
}
