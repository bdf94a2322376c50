// host5250: a TN5250 host on 127.0.0.1 for trying the client by hand and for tests that want
// a separate process.
//
//   host5250 [--port N] [--tls CERT KEY] [--scenario NAME | --replay FLOW.yml [--no-delays]] [--once]
//            [--system NAME] [--user NAME --password TEXT] [--reject-device NAME]... [--ftp-port N]
//
// With --ftp-port it also serves FTP (the ftphost of testing/ftphost, user TESTUSR, password
// TESTPSW) on 127.0.0.1 over the same host library, so that what a session writes through the
// source editor is what FTP reads, and the other way round; 0 takes a free port. It then
// prints a second line, "ftp PORT".
//
// The sign-on scenarios sign on user TESTUSR with password TESTPSW unless told otherwise, and
// refuse the device names given with --reject-device (DSPINUSE when none is given).
// Prints the port it listens on, then serves until killed (or, with --once, until the first
// connection's scenario ends). A replay reports where the client's bytes differ from the
// recording on stderr; with --once the exit code is 1 when they did or the flow was cut short.

#include "testing/ftphost/ftp_host_server.h"
#include "testing/host5250/host_server.h"
#include "testing/host5250/replay.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

int Usage(const char* why)
{
    std::fprintf(stderr,
        "host5250: %s\nusage: host5250 [--port N] [--tls CERT KEY] "
        "[--scenario NAME | --replay FLOW.yml [--no-delays]] [--once]\n"
        "                [--system NAME] [--user NAME --password TEXT] [--reject-device NAME]... [--ftp-port N]\n"
        "scenarios: %s\n",
        why, qPrintable(host5250::BuiltInScenarioNames().join(QStringLiteral(", "))));
    return 2;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    quint16 port = 0;
    QString certificatePath, keyPath, scenarioName = QStringLiteral("basic"), replayPath;
    bool once = false, noDelays = false;
    host5250::HostOptions hostOptions;
    QStringList rejectedDevices;
    std::optional<quint16> ftpPort;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--port") && hasValue) {
            bool ok = false;
            port = quint16(args[++i].toUInt(&ok));
            if (!ok)
                return Usage("bad port");
        } else if (arg == QLatin1String("--tls") && i + 2 < args.size()) {
            certificatePath = args[++i];
            keyPath = args[++i];
        } else if (arg == QLatin1String("--scenario") && hasValue) {
            scenarioName = args[++i];
        } else if (arg == QLatin1String("--replay") && hasValue) {
            replayPath = args[++i];
        } else if (arg == QLatin1String("--system") && hasValue) {
            hostOptions.systemName = args[++i].toUpper();
        } else if (arg == QLatin1String("--user") && hasValue) {
            hostOptions.user = args[++i].toUpper();
        } else if (arg == QLatin1String("--password") && hasValue) {
            hostOptions.password = args[++i];
        } else if (arg == QLatin1String("--reject-device") && hasValue) {
            rejectedDevices.append(args[++i].toUpper());
        } else if (arg == QLatin1String("--ftp-port") && hasValue) {
            bool ok = false;
            ftpPort = quint16(args[++i].toUInt(&ok));
            if (!ok)
                return Usage("bad FTP port");
        } else if (arg == QLatin1String("--no-delays")) {
            noDelays = true;
        } else if (arg == QLatin1String("--once")) {
            once = true;
        } else {
            return Usage(qPrintable(QStringLiteral("unknown or incomplete argument %1").arg(arg)));
        }
    }

    // The FTP host's library, not a copy: both sides serve one.
    std::unique_ptr<ftphost::FtpHostServer> ftp;
    if (ftpPort) {
        ftp = std::make_unique<ftphost::FtpHostServer>();
        hostOptions.library = std::shared_ptr<ibmi::HostLibrary>(std::shared_ptr<void>(), &ftp->State().library);
    }

    auto report = std::make_shared<host5250::ReplayReport>();
    host5250::ScenarioFactory factory;
    if (!replayPath.isEmpty()) {
        std::shared_ptr<host5250::Flow> flow;
        try {
            flow = std::make_shared<host5250::Flow>(host5250::Flow::Load(replayPath));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "host5250: %s\n", e.what());
            return 2;
        }
        host5250::ReplayOptions options;
        options.delayScale = noDelays ? 0.0 : 1.0;
        factory = [flow, report, options] { return host5250::MakeReplay(*flow, report, options); };
    } else {
        if (!rejectedDevices.isEmpty())
            hostOptions.rejectedDeviceNames = rejectedDevices;
        if (!host5250::BuiltInScenario(scenarioName, hostOptions))
            return Usage(qPrintable(QStringLiteral("unknown scenario %1").arg(scenarioName)));
        factory = [scenarioName, hostOptions] { return host5250::BuiltInScenario(scenarioName, hostOptions); };
    }

    host5250::Host5250Server server(factory);
    if (!certificatePath.isEmpty() && !server.UseTls(ReadFile(certificatePath), ReadFile(keyPath))) {
        std::fprintf(stderr, "host5250: cannot read the certificate %s or the key %s\n", qPrintable(certificatePath),
            qPrintable(keyPath));
        return 2;
    }
    if (!server.Listen(port)) {
        std::fprintf(stderr, "host5250: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 2;
    }
    std::printf("%u\n", unsigned(server.Port()));
    if (ftp) {
        if (!ftp->Listen(*ftpPort)) {
            std::fprintf(stderr, "host5250: cannot listen for FTP on 127.0.0.1:%u\n", unsigned(*ftpPort));
            return 2;
        }
        std::printf("ftp %u\n", unsigned(ftp->Port()));
    }
    std::fflush(stdout);

    const bool replaying = !replayPath.isEmpty();
    QObject::connect(&server, &host5250::Host5250Server::scenarioFinished, &app, [&] {
        const bool differed = !report->differences.isEmpty() || (replaying && !report->finished);
        for (const auto& difference : std::as_const(report->differences))
            std::fprintf(stderr, "host5250: %s\n", qPrintable(difference.ToString()));
        report->differences.clear();
        for (const QString& error : server.Errors())
            std::fprintf(stderr, "host5250: scenario error: %s\n", qPrintable(error));
        if (once)
            app.exit(differed ? 1 : 0);
    });
    return app.exec();
}
