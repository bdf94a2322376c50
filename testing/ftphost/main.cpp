// ftphost: an IBM i-like FTP server on 127.0.0.1 for trying the client by hand and for tests
// and benchmarks that want a separate process.
//
//   ftphost [--port N] [--user U --password P] [--ifs-file HOSTPATH=LOCALFILE]... [--fault NAME]...
//
// Serves the host library's sample to user TESTUSR with password TESTPSW unless told
// otherwise (--user alone, or an empty --password, logs on without a password). Each
// --ifs-file puts a local file's bytes at an absolute path of the integrated file system.
// Prints the port it listens on, then serves until killed.

#include "testing/ftphost/ftp_host_server.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

int Usage(const char* why)
{
    QStringList faults;
    for (const auto& fault : ftphost::FtpHostFaults())
        faults.append(QLatin1String(fault.name));
    std::fprintf(stderr,
        "ftphost: %s\nusage: ftphost [--port N] [--user U --password P] [--ifs-file HOSTPATH=LOCALFILE]... "
        "[--fault NAME]...\nfaults: %s\n",
        why, qPrintable(faults.join(QStringLiteral(", "))));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    ftphost::FtpHostState state = ftphost::FtpHostState::Sample();
    quint16 port = 0;
    QString user;
    QString password;
    bool userGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--port") && hasValue) {
            bool ok = false;
            port = quint16(args[++i].toUInt(&ok));
            if (!ok)
                return Usage("bad port");
        } else if (arg == QLatin1String("--user") && hasValue) {
            user = args[++i].toUpper();
            userGiven = true;
        } else if (arg == QLatin1String("--password") && hasValue) {
            password = args[++i];
        } else if (arg == QLatin1String("--ifs-file") && hasValue) {
            const QString spec = args[++i];
            const qsizetype equals = spec.indexOf(u'=');
            if (equals <= 0 || !spec.startsWith(u'/'))
                return Usage("--ifs-file needs HOSTPATH=LOCALFILE with an absolute host path");
            QFile file(spec.mid(equals + 1));
            if (!file.open(QIODevice::ReadOnly))
                return Usage(qPrintable(QStringLiteral("cannot read %1").arg(file.fileName())));
            state.library.PutStreamFile(spec.left(equals), file.readAll());
        } else if (arg == QLatin1String("--fault") && hasValue) {
            const auto fault = ftphost::FaultByName(args[++i]);
            if (!fault)
                return Usage(qPrintable(QStringLiteral("unknown fault %1").arg(args[i])));
            state.faults.insert(*fault);
        } else {
            return Usage(qPrintable(QStringLiteral("unknown or incomplete argument %1").arg(arg)));
        }
    }
    if (userGiven) {
        state.users.clear();
        state.users.insert(user, password);
    }

    ftphost::FtpHostServer server(std::move(state));
    if (!server.Listen(port)) {
        std::fprintf(stderr, "ftphost: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 2;
    }
    std::printf("%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    QObject::connect(&server, &ftphost::FtpHostServer::sessionFinished, &app, [&server] {
        for (const QString& error : server.Errors())
            std::fprintf(stderr, "ftphost: session error: %s\n", qPrintable(error));
    });
    return app.exec();
}
