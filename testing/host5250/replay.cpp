/*
 * Plays the server side of a recorded session to a live client and compares the client's bytes
 * with the recording. Flow::Load reads the file, Flow::Parse gathers the lines of an entry, and
 * ParseEntry turns them into a FlowEntry or throws with name and line. MakeReplay wraps the flow
 * in a scenario whose Play coroutine goes through the entries in order. The outcome lands in the
 * ReplayReport that the caller shares.
 */
#include "testing/host5250/replay.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace host5250 {
namespace {

// Does not return, so the code after a failed check needs no else branch.
[[noreturn]] void Malformed(const QString& name, int line, const QString& why)
{
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(name).arg(line).arg(why).toStdString());
}

FlowEntry ParseEntry(const QString& text, const QString& name, int line)
{
    static const QRegularExpression shape(
        QStringLiteral(R"(^-\s*!(server|client)\s*\{(.*)\}\s*$)"), QRegularExpression::DotMatchesEverythingOption);
    const auto match = shape.match(text);
    if (!match.hasMatch())
        Malformed(name, line, QStringLiteral("not an entry: %1").arg(text.left(60)));
    FlowEntry entry;
    entry.line = line;
    entry.side = match.captured(1) == QLatin1String("server") ? FlowEntry::Side::Server : FlowEntry::Side::Client;
    // Kept apart from entry.data, because an empty data value is valid while a missing one is not.
    bool haveData = false;
    // Splits at every comma, so a value cannot contain one, and a trailing comma leaves a blank
    // member that is refused.
    for (const QString& member : match.captured(2).split(QLatin1Char(','))) {
        const qsizetype colon = member.indexOf(QLatin1Char(':'));
        if (colon < 0)
            Malformed(name, line, QStringLiteral("member without a value: %1").arg(member.trimmed()));
        const QString key = member.left(colon).trimmed();
        QString value = member.mid(colon + 1);
        // Lets hex digits be grouped with blanks or spread over continuation lines.
        value.remove(QRegularExpression(QStringLiteral("\\s")));
        if (key == QLatin1String("data")) {
            // QByteArray::fromHex skips invalid characters silently, so the digits are checked
            // first. An odd number of them fails too.
            static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
            if (!hex.match(value).hasMatch())
                Malformed(name, line, QStringLiteral("data is not hexadecimal"));
            entry.data = QByteArray::fromHex(value.toLatin1());
            haveData = true;
        } else if (key == QLatin1String("delayMillis")) {
            bool ok = false;
            entry.delayMillis = value.toInt(&ok);
            if (!ok || entry.delayMillis < 0)
                Malformed(name, line, QStringLiteral("bad delayMillis: %1").arg(value));
        } else {
            Malformed(name, line, QStringLiteral("unknown member %1").arg(key));
        }
    }
    if (!haveData)
        Malformed(name, line, QStringLiteral("entry without data"));
    return entry;
}

QString Hex(const QByteArray& bytes)
{
    // At most 48 bytes, 96 digits, are shown; the full size follows when something was cut.
    constexpr qsizetype Shown = 48;
    QString text = QString::fromLatin1(bytes.left(Shown).toHex().toUpper());
    if (bytes.size() > Shown)
        text += QStringLiteral("... (%1 bytes)").arg(bytes.size());
    return text;
}

QCoro::Task<void> Play(HostConnection& c, Flow flow, std::shared_ptr<ReplayReport> report, ReplayOptions options)
{
    // Refers into the by-value parameter, which lives in the coroutine frame and so survives each
    // co_await.
    const auto& entries = flow.entries;
    qsizetype i = 0;
    while (i < entries.size()) {
        if (entries[i].side == FlowEntry::Side::Server) {
            // The product is cut to whole milliseconds, and a result of 0 skips the pause.
            const int delay = int(entries[i].delayMillis * options.delayScale);
            if (delay > 0)
                co_await c.Pause(std::chrono::milliseconds(delay));
            // The client may have gone during the pause. The report is then left without finished.
            if (!c.IsOpen())
                co_return;
            c.SendRaw(entries[i].data);
            ++report->entriesPlayed;
            ++i;
            continue;
        }
        // A run of client entries is compared as one stream: a client may cut its bytes into
        // writes differently from the recording.
        qsizetype end = i;
        qsizetype total = 0;
        while (end < entries.size() && entries[end].side == FlowEntry::Side::Client)
            total += entries[end++].data.size();
        const QByteArray actual = co_await c.ReadRaw(total, options.clientWait);
        qsizetype position = 0;
        for (; i < end; ++i) {
            const QByteArray& expected = entries[i].data;
            // Cuts the stream at the recorded sizes: entries of 3 and 5 bytes take bytes 0 to 2
            // and 3 to 7 of the 8 read. After a short read the later pieces are short or empty and
            // count as differences.
            const QByteArray got = actual.mid(position, expected.size());
            position += expected.size();
            if (got != expected) {
                qsizetype offset = 0;
                // A piece is never longer than expected, so its size bounds both arrays. If it is
                // merely cut short, offset ends at its length.
                while (offset < got.size() && got[offset] == expected[offset])
                    ++offset;
                report->differences.append({flow.name, entries[i].line, offset, expected, got});
            }
            ++report->entriesPlayed;
        }
        if (actual.size() < total)
            co_return; // the client went quiet or away: nothing more to compare
    }
    // Set before the wait, so a client that stays connected does not make a complete replay look
    // unfinished.
    report->finished = true;
    co_await c.WaitClosed(options.clientWait);
}

} // namespace

Flow Flow::Parse(const QString& text, const QString& name)
{
    Flow flow;
    flow.name = name;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString pending;
    int pendingLine = 0;
    // The end of an entry shows only when the next one starts or the text runs out, so this is
    // called in both places. With nothing pending it adds nothing.
    auto finish = [&] {
        if (!pending.isEmpty())
            flow.entries.append(ParseEntry(pending, name, pendingLine));
        pending.clear();
    };
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n];
        const QString trimmed = line.trimmed();
        // Blank and comment lines do not end an entry; its continuation may go on after them.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Tested on the trimmed line, so an indented dash starts a new entry as well.
        if (trimmed.startsWith(QLatin1Char('-'))) {
            finish();
            pending = trimmed;
            pendingLine = n + 1;
        } else if (!pending.isEmpty() && line.front().isSpace()) {
            // Continuation lines must be indented, which is why the untrimmed line is tested.
            pending += QLatin1Char(' ') + trimmed;
        } else {
            Malformed(name, n + 1, QStringLiteral("continuation without an entry"));
        }
    }
    finish();
    return flow;
}

Flow Flow::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    // The path serves as the flow's name, so errors and differences point to path and line.
    return Parse(QString::fromUtf8(file.readAll()), path);
}

QString ReplayDifference::ToString() const
{
    return QStringLiteral("%1:%2: client bytes differ at offset %3: expected %4, got %5")
        .arg(flow)
        .arg(line)
        .arg(offset)
        .arg(Hex(expected), actual.isEmpty() ? QStringLiteral("nothing") : Hex(actual));
}

std::unique_ptr<Scenario> MakeReplay(Flow flow, std::shared_ptr<ReplayReport> report, ReplayOptions options)
{
    // Play receives its own copy of the flow on each run, while the report is shared, so repeated
    // runs add to the same one.
    return MakeScenario(
        [flow = std::move(flow), report, options](HostConnection& c) { return Play(c, flow, report, options); });
}

} // namespace host5250
