#include "keel/terminal/trace_formatter.h"

#include "keel/terminal/data_stream_codes.h"
#include "keel/terminal/gds_header.h"
#include "keel/terminal/terminal_key.h"

#include <QStringList>

namespace keel {
namespace {

constexpr int BytesPerLine = 16;
// A read response begins with the cursor row, the cursor column and the AID byte.
constexpr int ReadResponseHead = 3;
// The AID of an inbound structured field, such as the query reply.
constexpr uint8_t AidStructuredField = 0x88;

QString Unknown(uint8_t code)
{
    return QStringLiteral("0x") + HexByte(code);
}

} // namespace

QString TraceFormatter::HexDump(QByteArrayView data)
{
    QString text;
    for (qsizetype o = 0; o < data.size(); o += BytesPerLine) {
        const QByteArrayView chunk = data.sliced(o, std::min<qsizetype>(BytesPerLine, data.size() - o));
        text += QStringLiteral("%1").arg(o, 4, 16, QLatin1Char('0')).toUpper() + QStringLiteral(": ");
        for (int j = 0; j < BytesPerLine; ++j) {
            text += j < chunk.size() ? HexByte(uint8_t(chunk[j])) + QLatin1Char(' ') : QStringLiteral("   ");
            if (j == 7)
                text += QLatin1Char(' ');
        }
        text += QLatin1Char(' ');
        for (const char c : chunk)
            text += uint8_t(c) >= 0x20 && uint8_t(c) <= 0x7E ? QLatin1Char(c) : QLatin1Char('.');
        text += QLatin1Char('\n');
    }
    qsizetype kept = text.size();
    while (kept > 0 && text.at(kept - 1).isSpace())
        --kept;
    text.truncate(kept);
    return text;
}

QString TraceFormatter::DescribeRecord(QByteArrayView record)
{
    if (record.isEmpty())
        return QStringLiteral("empty");
    QByteArrayView p = record;
    if (const auto header = GdsHeader::TryParse(record)) {
        p = record.sliced(header->DataOffset());
        if (p.isEmpty())
            return QStringLiteral("header only: ") + OpcodeName(header->Opcode());
    }
    if (p.size() >= ReadResponseHead && uint8_t(p[0]) != DataStreamEscape) {
        if (const auto key = AidKeyMap::TryGetKey(uint8_t(p[2])))
            return QStringLiteral("attention %1 at row %2, column %3")
                .arg(QLatin1String(AidKeyMap::Name(*key)))
                .arg(uint8_t(p[0]))
                .arg(uint8_t(p[1]));
        if (uint8_t(p[2]) == AidStructuredField)
            return QStringLiteral("structured field reply");
    }
    QStringList commands;
    for (qsizetype i = 0; i + 1 < p.size();) {
        if (uint8_t(p[i]) == DataStreamEscape) {
            commands.append(CommandName(uint8_t(p[i + 1])));
            i += 2;
        } else {
            ++i;
        }
    }
    if (commands.isEmpty())
        return QStringLiteral("no commands");
    return commands.join(QStringLiteral(", "));
}

QString TraceFormatter::CommandName(uint8_t command)
{
    const DataStreamCode* row = FindDataStreamCommand(command);
    return row ? QLatin1String(row->name) : Unknown(command);
}

QString TraceFormatter::OpcodeName(uint8_t opcode)
{
    const DataStreamCode* row = FindGdsOpcode(opcode);
    return row ? QLatin1String(row->name) : Unknown(opcode);
}

} // namespace keel
