// aihost as a process of its own: it says where it listens, serves curl through its proxy with
// the authority it wrote, and prints each request it received.

#include "platform/async.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

namespace {

// Gives the next line of the process's standard output without its line end, or an empty array
// when no output arrives for 20 seconds. The limit applies to each wait, so output that trickles
// in starts it anew.
QCoro::Task<QByteArray> ReadLineAsync(QProcess& process)
{
    // One signal may bring only part of a line, hence the loop. Testing before the first wait
    // matters too: a line that is already buffered would raise no further signal.
    while (!process.canReadLine()) {
        const bool arrived
            = co_await platform::WaitForSignal(&process, &QProcess::readyReadStandardOutput, std::chrono::seconds(20));
        if (!arrived)
            co_return QByteArray();
    }
    co_return process.readLine().trimmed();
}

} // namespace

TEST(AiHostProcess, ServesCurlThroughItsProxyAndPrintsTheRequest)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString ca = folder.filePath(QStringLiteral("ca.pem"));
    QProcess host;
    host.start(QStringLiteral(AIHOST_EXECUTABLE),
        {QStringLiteral("--ca"), ca, QStringLiteral("--proxy-user"), QStringLiteral("u"),
            QStringLiteral("--proxy-password"), QStringLiteral("p")});
    // The greeting "aihost PORT proxy PROXYPORT" splits into four parts, with the ports at 1 and
    // 3. After a timeout the empty text splits into one part, so the size check stops the test.
    // The host closes its authority file before it prints this line, so curl can read the file
    // from here on.
    const QList<QByteArray> ports = testsupport::Run(ReadLineAsync(host)).split(' ');
    ASSERT_EQ(ports.size(), 4) << host.readAllStandardError().toStdString();
    EXPECT_EQ(ports[0], "aihost");
    const QString port = QString::fromLatin1(ports[1]);
    const QString proxy = QString::fromLatin1(ports[3]);

    QProcess curl;
    // The URL says localhost because the host's certificate is issued for that name, and the
    // credentials repeat those given to the host above.
    curl.start(QStringLiteral("curl"),
        {QStringLiteral("--silent"), QStringLiteral("--cacert"), ca, QStringLiteral("--proxy"),
            QStringLiteral("http://127.0.0.1:") + proxy, QStringLiteral("--proxy-user"), QStringLiteral("u:p"),
            QStringLiteral("-H"), QStringLiteral("content-type: application/json"), QStringLiteral("--data-binary"),
            QStringLiteral("{\"model\":\"m\",\"max_tokens\":16,\"messages\":[],\"stream\":false}"),
            QStringLiteral("https://localhost:") + port + QStringLiteral("/v1/messages")});
    const QByteArray request = testsupport::Run(ReadLineAsync(host));
    // curl may have ended while the host's line was awaited; waiting then says false.
    ASSERT_TRUE(curl.state() == QProcess::NotRunning || curl.waitForFinished(20000));
    EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
    EXPECT_EQ(answer.value("type").toString(), QStringLiteral("message"));
    EXPECT_EQ(answer.value("stop_reason").toString(), QStringLiteral("end_turn"));

    const QJsonObject seen = QJsonDocument::fromJson(request).object();
    EXPECT_EQ(seen.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(seen.value("path").toString(), QStringLiteral("/v1/messages"));
    EXPECT_TRUE(seen.value("body").toString().contains(QStringLiteral("\"max_tokens\":16")));

    // The host stays in its event loop until it is killed; the wait lets it end before its
    // QProcess is destroyed.
    host.kill();
    host.waitForFinished();
}
