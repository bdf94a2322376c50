// aihost: the loopback Messages API stand-in as a process of its own. It makes a test
// authority and a certificate for localhost at start, writes the authority to --ca FILE,
// prints "aihost PORT proxy PROXYPORT" once it listens, then one JSON line per request it
// receives. The proxy wants the credentials of --proxy-user and --proxy-password.
//
//   aihost --ca /tmp/ca.pem [--proxy-user U --proxy-password P]

#include "testing/aihost/ai_host.h"
#include "testing/aihost/connect_proxy.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption ca(
        QStringLiteral("ca"), QStringLiteral("Where the test authority goes (PEM)."), QStringLiteral("file"));
    const QCommandLineOption user(
        QStringLiteral("proxy-user"), QStringLiteral("The proxy's user."), QStringLiteral("user"), QStringLiteral("u"));
    const QCommandLineOption password(QStringLiteral("proxy-password"), QStringLiteral("The proxy's password."),
        QStringLiteral("password"), QStringLiteral("p"));
    parser.addOptions({ca, user, password});
    parser.process(app);
    if (!parser.isSet(ca)) {
        std::fprintf(stderr, "aihost: --ca FILE is required\n");
        return 2;
    }

    testsupport::TestPki pki(QStringLiteral("aihost test authority"));
    QFile authority(parser.value(ca));
    if (!authority.open(QIODevice::WriteOnly | QIODevice::Truncate) || authority.write(pki.AuthorityPem()) < 0) {
        std::fprintf(stderr, "aihost: cannot write %s\n", qPrintable(parser.value(ca)));
        return 2;
    }
    authority.close();

    aihost::AiHost host(pki.Issue({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}));
    aihost::ConnectProxy proxy(parser.value(user).toUtf8(), parser.value(password).toUtf8());
    if (!host.Listen() || !proxy.Listen()) {
        std::fprintf(stderr, "aihost: cannot listen on loopback\n");
        return 1;
    }
    QObject::connect(&host, &aihost::AiHost::requestReceived, &host, [&host] {
        const aihost::RecordedRequest& request = host.Requests().back();
        QJsonObject headers;
        for (const auto& [name, value] : request.headers)
            headers.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        const QJsonObject line{{"method", QString::fromLatin1(request.method)},
            {"path", QString::fromLatin1(request.path)}, {"headers", headers},
            {"body", QString::fromUtf8(request.body)}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    });
    std::printf("aihost %u proxy %u\n", host.Port(), proxy.Port());
    std::fflush(stdout);
    return app.exec();
}
