// Binary transfers of 64 MiB over loopback, by the FTP client and by curl, against the ftphost
// executable started as a process of its own. Each run is a whole session (connect, log on,
// TYPE I, the transfer, QUIT), for both clients alike, to and from a local file. The goal: the
// client no slower than curl, a time ratio of at most 1.1 both ways; the ratios are printed last.

#include "keel/ftp/ftp_client.h"
#include "testsupport/tasks.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include <sys/prctl.h>

namespace {

// Fixture makes the source file and the server once, and the four benchmarks then repeat sessions
// against them through one shared Transfer loop. The benchmark functions take only a state, so
// they reach the running server through g_fixture, which main sets before the run and clears after
// it. RatioReporter collects each benchmark's time by its full name while the usual table prints,
// and main looks those names up at the end to divide client by curl.
constexpr qint64 FileSize = 64LL * 1024 * 1024;
const QString User = QStringLiteral("BENCH");
const QString Password = QStringLiteral("BENCHPW");
const QString ServedPath = QStringLiteral("/bench/served.bin");
const QString StoredPath = QStringLiteral("/bench/stored.bin");

// Owns the scratch folder and the server process. The folder is declared first, so it is deleted
// last, after the process that serves a file from it has gone.
struct Fixture {
    QTemporaryDir folder;
    QProcess host;
    quint16 port = 0;

    QString Local(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    bool Start()
    {
        QFile source(Local("source.bin"));
        if (!source.open(QIODevice::WriteOnly))
            return false;
        // The fixed seed gives the same bytes on every run. Each of the 64 chunks of 1 MiB is
        // filled completely by 131072 values of 8 bytes, so none of the uninitialised buffer
        // reaches the file.
        std::mt19937_64 random(20240315);
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < FileSize; written += chunk.size()) {
            for (qsizetype i = 0; i + 8 <= chunk.size(); i += 8) {
                const quint64 value = random();
                std::memcpy(chunk.data() + i, &value, 8);
            }
            source.write(chunk);
        }
        // Flushes what QFile still buffers, so the file is complete before the host is told to
        // serve it.
        source.close();
        host.setProgram(QStringLiteral(FTPHOST_EXECUTABLE));
        host.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--user"), User,
            QStringLiteral("--password"), Password, QStringLiteral("--ifs-file"),
            ServedPath + u'=' + Local("source.bin")});
        // Only stderr is forwarded; stdout stays readable here, because the port arrives on it.
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The host goes with the benchmark, however the benchmark ends.
        host.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        host.start();
        if (!host.waitForStarted(10000) || !host.waitForReadyRead(30000))
            return false;
        // Port 0 on the command line leaves the choice to the host, whose first output line is the
        // number. Text that is no valid port converts to 0, which counts as a failed start.
        port = host.readLine().trimmed().toUShort();
        return port != 0;
    }

    ~Fixture()
    {
        host.kill();
        host.waitForFinished(5000);
    }
};

// Borrowed from main's stack; valid only while the benchmarks run.
Fixture* g_fixture = nullptr;

QCoro::Task<bool> ClientTransfer(bool upload)
{
    auto client = co_await keel::FtpClient::ConnectAsync(
        QStringLiteral("127.0.0.1"), g_fixture->port, platform::CancellationToken());
    co_await client->LoginAsync(User, Password, platform::CancellationToken());
    co_await client->SetTransferTypeAsync(false, platform::CancellationToken());
    QFile file(g_fixture->Local(upload ? "source.bin" : "client.down"));
    file.open(upload ? QIODevice::ReadOnly : QIODevice::WriteOnly | QIODevice::Truncate);
    // No co_await inside ?: here: g++ 12 destroys the temporaries of such a branch twice.
    keel::FtpReply reply;
    if (upload)
        reply = co_await client->UploadAsync(StoredPath, file, {}, platform::CancellationToken());
    else
        reply = co_await client->DownloadAsync(ServedPath, file, {}, platform::CancellationToken());
    co_await client->DisposeAsync();
    // The size test makes a download count only when all 67108864 bytes are in the local file,
    // besides the 226 reply that reports a completed transfer.
    co_return reply.Code() == 226 && file.size() == FileSize;
}

bool CurlTransfer(bool upload)
{
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(g_fixture->port) + (upload ? StoredPath : ServedPath);
    QStringList arguments{QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail"),
        QStringLiteral("--ftp-method"), QStringLiteral("nocwd"), QStringLiteral("--user"), User + u':' + Password};
    if (upload)
        arguments << QStringLiteral("-T") << g_fixture->Local("source.bin") << url;
    else
        arguments << url << QStringLiteral("-o") << g_fixture->Local("curl.down");
    // A curl that cannot be started gives -2 and a crash -1, so both count as failed transfers.
    return QProcess::execute(QStringLiteral("curl"), arguments) == 0;
}

void Transfer(benchmark::State& state, bool byClient, bool upload)
{
    for (auto _ : state) {
        const bool ok
            = byClient ? testsupport::Run(ClientTransfer(upload), std::chrono::minutes(5)) : CurlTransfer(upload);
        if (!ok) {
            state.SkipWithError("the transfer failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
}

void ClientRetrieve(benchmark::State& state)
{
    Transfer(state, true, false);
}
void CurlRetrieve(benchmark::State& state)
{
    Transfer(state, false, false);
}
void ClientStore(benchmark::State& state)
{
    Transfer(state, true, true);
}
void CurlStore(benchmark::State& state)
{
    Transfer(state, false, true);
}

// Wall time is needed because curl and the host work in other processes, whose CPU time is not
// charged to this one. These settings also become part of the benchmark's name, so a change here
// must be repeated in the names main looks up.
BENCHMARK(ClientRetrieve)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(CurlRetrieve)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ClientStore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(CurlStore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps each benchmark's time per run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Failed runs leave no entry, which later suppresses their ratio. A second run under
            // the same name replaces the first.
            if (!run.error_occurred && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    if (!fixture.Start()) {
        std::fprintf(stderr, "bench_ftp_transfer: ftphost did not start (%s)\n", FTPHOST_EXECUTABLE);
        return 1;
    }
    g_fixture = &fixture;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_fixture = nullptr;
    const auto ratio = [&](const char* client, const char* curl) {
        const auto a = reporter.times.find(client);
        const auto b = reporter.times.find(curl);
        // A benchmark that was filtered out or failed prints no ratio. Otherwise 110 ms against
        // 100 ms prints 1.10, just within the goal; the figure does not affect the exit code.
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            return;
        std::printf("%s / %s: %.2f (goal: at most 1.10)\n", client, curl, a->second / b->second);
    };
    ratio("ClientRetrieve/min_time:2.000/real_time", "CurlRetrieve/min_time:2.000/real_time");
    ratio("ClientStore/min_time:2.000/real_time", "CurlStore/min_time:2.000/real_time");
    benchmark::Shutdown();
    return 0;
}
