// The client against the host side of a session recorded with a real IBM i host.

#include "keel/terminal/telnet_connector.h"
#include "telnet_test_support.h"
#include "testing/host5250/replay.h"

#include <testsupport/recorded_sessions.h>
#include <testsupport/tasks.h>

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace keel;
using namespace telnettest;
using host5250::FlowEntry;

namespace {

QString FlowPath(const char* name)
{
    return testsupport::RecordedSessionFile(QLatin1String(name));
}

// The records of one recorded entry: cut at IAC EOR, 0xFF undoubled. Written here rather
// than taken from either side, so neither can mark its own work.
QList<QByteArray> Records(const QByteArray& framed)
{
    QList<QByteArray> records;
    QByteArray record;
    for (qsizetype i = 0; i < framed.size(); ++i) {
        if (quint8(framed[i]) == 0xFF && i + 1 < framed.size()) {
            const quint8 next = quint8(framed[++i]);
            if (next == 0xEF) {
                records.append(std::exchange(record, QByteArray()));
                continue;
            }
            record.append(char(next));
            continue;
        }
        record.append(framed[i]);
    }
    return records;
}

bool IsTelnetCommand(const FlowEntry& entry)
{
    return !entry.data.isEmpty() && quint8(entry.data[0]) == 0xFF;
}

// Plays the client side of the records after the negotiation: reads each host record and
// compares it, writes each recorded client record.
void PlayClientRecords(TelnetConnection& connection, const host5250::Flow& flow)
{
    for (const FlowEntry& entry : flow.entries) {
        if (IsTelnetCommand(entry))
            continue;
        for (const QByteArray& record : Records(entry.data)) {
            if (entry.side == FlowEntry::Side::Server)
                EXPECT_EQ(testsupport::Run(connection.ReadRecordAsync()), record) << "line " << entry.line;
            else
                testsupport::Run(connection.WriteRecordAsync(record));
        }
    }
}

// The recorded client refused NEW-ENVIRON (WONT); this client accepts it (WILL), as the
// TN5250 practice of RFC 4777 expects. That is the one byte allowed to differ.
void ExpectOnlyTheEnvironmentAnswerDiffers(const QList<host5250::ReplayDifference>& differences)
{
    ASSERT_EQ(differences.size(), 1) << differences.value(1).ToString().toStdString();
    EXPECT_EQ(differences[0].line, 2);
    EXPECT_EQ(differences[0].expected, Hex("FFFC27"));
    EXPECT_EQ(differences[0].actual, Hex("FFFB27"));
}

} // namespace

TEST(TelnetRecordedFlow, LoginMatchesTheRecordedClient)
{
    ASSERT_TRUE(QFile::exists(FlowPath("login.yml"))) << qPrintable(FlowPath("login.yml"));
    const auto flow = host5250::Flow::Load(FlowPath("login.yml"));
    auto report = std::make_shared<host5250::ReplayReport>();
    host5250::ReplayOptions options;
    options.delayScale = 0;
    LoopbackHost host([&] { return host5250::MakeReplay(flow, report, options); });

    auto connection = testsupport::Run(TelnetConnector::ConnectAsync(host.Options()));
    PlayClientRecords(*connection, flow);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return report->finished; }));
    ExpectOnlyTheEnvironmentAnswerDiffers(report->differences);
    testsupport::Run(connection->DisposeAsync());
}

// The same through the host executable, which reports the difference itself.
TEST(TelnetRecordedFlow, HostExecutableReportsWhereTheClientDiffers)
{
    ASSERT_TRUE(QFile::exists(FlowPath("login.yml"))) << qPrintable(FlowPath("login.yml"));
    QProcess host;
    host.start(QStringLiteral(HOST5250_EXECUTABLE),
        {QStringLiteral("--replay"), FlowPath("login.yml"), QStringLiteral("--no-delays"), QStringLiteral("--once")});
    ASSERT_TRUE(host.waitForStarted());
    ASSERT_TRUE(host.waitForReadyRead(10000));
    bool ok = false;
    const int port = host.readLine().trimmed().toInt(&ok);
    ASSERT_TRUE(ok);

    auto connection
        = testsupport::Run(TelnetConnector::ConnectAsync(ConnectionOptions()
                                                             .WithHost(QStringLiteral("127.0.0.1"))
                                                             .WithPort(port)
                                                             .WithTerminalType(QStringLiteral("IBM-3477-FC"))));
    PlayClientRecords(*connection, host5250::Flow::Load(FlowPath("login.yml")));
    testsupport::Run(connection->DisposeAsync());
    ASSERT_TRUE(host.waitForFinished(10000));
    EXPECT_EQ(host.exitCode(), 1);
    const QString errors = QString::fromUtf8(host.readAllStandardError());
    EXPECT_TRUE(
        errors.contains(QStringLiteral("login.yml:2: client bytes differ at offset 1: expected FFFC27, got FFFB27")))
        << errors.toStdString();
}
