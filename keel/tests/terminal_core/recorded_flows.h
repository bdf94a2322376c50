#pragma once
// The recorded sessions with a real IBM i host (testing/fixtures/tn5250): the host's records of
// a flow, cut out by the client's own Telnet negotiator, and the screens a client shows after
// them (the .html files: rows, and the input fields as the editable spans). A test whose file
// is missing fails (Flow::Load throws; REQUIRE_RECORDED_FLOWS names the folder).

#include "keel/terminal/telnet_negotiator.h"
#include "testing/host5250/replay.h"

#include <testsupport/recorded_sessions.h>

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace keel::testing {

inline QString RecordedFile(const QString& name)
{
    return testsupport::RecordedSessionFile(name);
}

inline bool HaveRecordedFlows()
{
    return QFile::exists(RecordedFile(QStringLiteral("login.yml")));
}

// For ASSERT_TRUE: the flows are there, or the message names the folder they belong in.
#define REQUIRE_RECORDED_FLOWS()                                                                                       \
    ASSERT_TRUE(keel::testing::HaveRecordedFlows())                                                                    \
        << "the recorded sessions are missing from " << qPrintable(testsupport::RecordedSessionsFolder())

inline QStringList RecordedFlowNames()
{
    return {QStringLiteral("chatty-server.yml"), QStringLiteral("login-and-disconnect.yml"),
        QStringLiteral("login-immediate-responses.yml"), QStringLiteral("login-with-multiple-flash-screen.yml"),
        QStringLiteral("login.yml"), QStringLiteral("slow-response.yml"), QStringLiteral("slow-welcome-screen.yml")};
}

// Every byte the host sent, in order.
inline QByteArray HostStream(const QString& flowName)
{
    QByteArray stream;
    for (const auto& entry : host5250::Flow::Load(RecordedFile(flowName)).entries) {
        if (entry.side == host5250::FlowEntry::Side::Server)
            stream.append(entry.data);
    }
    return stream;
}

// The host's 5250 records, unframed by the negotiator as a session does.
inline QList<QByteArray> HostRecords(const QString& flowName)
{
    TelnetNegotiator negotiator(ConnectionOptions().WithTerminalType(QStringLiteral("IBM-3477-FC")));
    negotiator.Feed(HostStream(flowName));
    QList<QByteArray> records;
    QByteArray record;
    while (negotiator.TryDequeueRecord(record))
        records.append(record);
    return records;
}

struct RecordedField {
    int row = 0; // of the first data position, 1-based
    int column = 0;
    int length = 0;
    bool hidden = false;
    bool operator==(const RecordedField&) const = default;
};

struct RecordedScreen {
    QStringList rows;
    QList<RecordedField> inputFields;
};

// The .html shows the screen as <pre> spans; the editable ones are the input fields, those
// marked secret the non-display ones. Their text joined gives the rows.
inline RecordedScreen LoadRecordedScreen(const QString& name)
{
    QFile file(RecordedFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(file.readAll());
    const QString body = html.mid(html.indexOf(QLatin1String("<body>")) + 6);
    static const QRegularExpression span(
        QStringLiteral("<pre([^>]*)>(.*?)</pre>"), QRegularExpression::DotMatchesEverythingOption);
    RecordedScreen screen;
    QString text;
    int row = 1;
    int column = 1;
    for (auto it = span.globalMatch(body); it.hasNext();) {
        const auto match = it.next();
        QString content = match.captured(2);
        content.replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        const QString attributes = match.captured(1);
        if (attributes.contains(QLatin1String("contenteditable")))
            screen.inputFields.append({row, column, int(content.size() - content.count(QLatin1Char('\n'))),
                attributes.contains(QLatin1String("secretcontent"))});
        for (QChar c : content) {
            if (c == QLatin1Char('\n')) {
                ++row;
                column = 1;
            } else {
                ++column;
            }
        }
        text += content;
    }
    screen.rows = text.split(QLatin1Char('\n'));
    while (!screen.rows.isEmpty() && screen.rows.last().isEmpty())
        screen.rows.removeLast();
    return screen;
}

} // namespace keel::testing
