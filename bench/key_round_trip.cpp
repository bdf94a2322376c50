// What a key costs on loopback beside the bare round trip of the same bytes. The loopback host
// runs as a process of its own, signed on at its main menu: Enter on the empty command line
// answers with the menu again (a full screen with a command line, as after most keys).
//
//   bare       the Enter key's record, framed, written on a negotiated socket; done when the
//              answer's IAC EOR has arrived
//   SessionKey TerminalSession: the read response built from the screen and sent, the answer
//              read, unframed and applied to the screen
//   ViewModelKey  the terminal view model's key command, done when the screen version has
//              stepped for the answer and the keyboard is free again
//
// Every iteration takes one bare round trip and one key, one after the other on the same event
// loop, so that the load of a shared machine weighs on both alike. The counters: `bare` and
// `key` (seconds each), their `ratio`, the ratio before the key path was tuned
// (`before_ratio`) and the goal (`goal_ratio`).

#include "keel/terminal/connection_options.h"
#include "keel/terminal/telnet_connector.h"
#include "keel/terminal/telnet_negotiator.h"
#include "keel/terminal/terminal_session.h"
#include "vitrine/terminal/terminal_session_view_model.h"

#include <testsupport/tasks.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The ratios before the key path was tuned: medians of this benchmark here (bench/README.md).
constexpr double BeforeSessionRatio = 1.16;
constexpr double BeforeViewModelRatio = 1.48;
constexpr double GoalRatio = 1.3;

keel::ConnectionOptions g_options;
QByteArray g_framedKey;

// One raw socket to the host, past the negotiation and the first screen.
class BareClient {
public:
    BareClient()
        : m_connection(testsupport::Run(keel::TelnetConnector::ConnectAsync(g_options), 10s))
    {
        testsupport::Run(m_connection->ReadRecordAsync(), 10s);
    }
    ~BareClient() { testsupport::Run(m_connection->DisposeAsync(), 10s); }

    void RoundTrip()
    {
        QTcpSocket& socket = *m_connection->Stream();
        QByteArray answer;
        socket.write(g_framedKey);
        socket.flush();
        QEventLoop loop;
        const auto readable = QObject::connect(&socket, &QIODevice::readyRead, &loop, [&] {
            answer += socket.readAll();
            if (answer.endsWith("\xFF\xEF"))
                loop.quit();
        });
        loop.exec();
        QObject::disconnect(readable);
    }

private:
    std::unique_ptr<keel::TelnetConnection> m_connection;
};

// Runs the iterations, each a bare round trip then a key, and shows the two and their ratio.
void Compare(benchmark::State& state, double beforeRatio, const std::function<void()>& key)
{
    BareClient bare;
    Clock::duration bareTime{};
    Clock::duration keyTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        bare.RoundTrip();
        const auto between = Clock::now();
        key();
        bareTime += between - start;
        keyTime += Clock::now() - between;
    }
    const double n = double(state.iterations());
    const double bareSeconds = std::chrono::duration<double>(bareTime).count() / n;
    const double keySeconds = std::chrono::duration<double>(keyTime).count() / n;
    state.counters["bare"] = bareSeconds;
    state.counters["key"] = keySeconds;
    state.counters["ratio"] = keySeconds / bareSeconds;
    state.counters["before_ratio"] = beforeRatio;
    state.counters["goal_ratio"] = GoalRatio;
}

QCoro::Task<void> SendAndReceive(keel::TerminalSession& session)
{
    const keel::AidSendResult sent = co_await session.SendAidAsync(keel::TerminalKey::Enter);
    if (!sent.Sent())
        throw std::runtime_error("the key was refused");
    co_await session.ReceiveAsync();
}

void SessionKey(benchmark::State& state)
{
    std::unique_ptr<keel::TerminalSession> session
        = testsupport::Run(keel::TerminalSession::ConnectAsync(g_options), 10s);
    testsupport::Run(session->ReceiveAsync(), 10s);
    Compare(state, BeforeSessionRatio, [&] { testsupport::Run(SendAndReceive(*session), 10s); });
    testsupport::Run(session->DisposeAsync(), 10s);
}
BENCHMARK(SessionKey)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ViewModelKey(benchmark::State& state)
{
    vitrine::TerminalSessionViewModel vm;
    testsupport::Run(vm.ConnectAsync(g_options), 10s);
    if (!testsupport::WaitUntil([&] { return vm.Terminal() != nullptr && !vm.IsKeyboardLocked(); }, 10s)) {
        state.SkipWithError("no screen from the host");
        return;
    }
    Compare(state, BeforeViewModelRatio, [&] {
        QEventLoop loop;
        // The send steps the version once, the answer once more.
        const qint32 answered = vm.ScreenVersion() + 2;
        const auto stepped
            = QObject::connect(&vm, &vitrine::TerminalSessionViewModel::screenVersionChanged, &loop, [&] {
                  if (vm.ScreenVersion() >= answered && !vm.IsKeyboardLocked())
                      loop.quit();
              });
        vm.SendKeyCommand()->Execute(QVariant::fromValue(keel::TerminalKey::Enter));
        loop.exec();
        QObject::disconnect(stepped);
    });
    testsupport::Run(vm.DisposeAsync(), 10s);
}
BENCHMARK(ViewModelKey)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QProcess host;
    host.start(QStringLiteral(BRIDGE_HOST5250), {QStringLiteral("--scenario"), QStringLiteral("main-menu")});
    if (!host.waitForStarted() || !host.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the loopback host did not start\n");
        return 1;
    }
    bool ok = false;
    const quint16 port = quint16(QString::fromLatin1(host.readLine()).trimmed().section(u' ', -1).toUInt(&ok));
    if (!ok) {
        std::fprintf(stderr, "the loopback host named no port\n");
        return 1;
    }
    g_options = keel::ConnectionOptions()
                    .WithHost(QStringLiteral("127.0.0.1"))
                    .WithPort(port)
                    .WithTerminalType(QString::fromLatin1(keel::DefaultTerminalType));

    // The bytes the session sends for Enter on the welcome screen.
    {
        std::unique_ptr<keel::TerminalSession> session
            = testsupport::Run(keel::TerminalSession::ConnectAsync(g_options), 10s);
        testsupport::Run(session->ReceiveAsync(), 10s);
        session->SetOutboundTrace([](const keel::OutboundRecord& record) {
            g_framedKey = keel::TelnetNegotiator::FrameRecord(record.bytes);
        });
        testsupport::Run(SendAndReceive(*session), 10s);
        testsupport::Run(session->DisposeAsync(), 10s);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host.kill();
    host.waitForFinished();
    return 0;
}
