#include "keel/terminal/trace_formatter.h"

#include "keel/terminal/data_stream_codes.h"
#include "keel/terminal/gds_header.h"
#include "keel/terminal/terminal_key.h"

#include <QString>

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
    // Written into one Latin-1 buffer of the final size: the trace view dumps whole records,
    // and a string built piece by piece costs an allocation for every byte.
    constexpr char Digits[] = "0123456789ABCDEF";
    // The offset takes four hex digits, more past 64 KiB.
    int offsetDigits = 4;
    while (offsetDigits < 16 && (qsizetype(data.size() - 1) >> (offsetDigits * 4)) > 0)
        ++offsetDigits;
    const qsizetype lineLength = offsetDigits + 2 + BytesPerLine * 3 + 1 + 1 + BytesPerLine + 1;
    QByteArray text((data.size() + BytesPerLine - 1) / BytesPerLine * lineLength, Qt::Uninitialized);
    char* out = text.data();
    for (qsizetype o = 0; o < data.size(); o += BytesPerLine) {
        const QByteArrayView chunk = data.sliced(o, std::min<qsizetype>(BytesPerLine, data.size() - o));
        int digits = 4;
        while (digits < offsetDigits && (o >> (digits * 4)) > 0)
            ++digits;
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *out++ = Digits[(o >> shift) & 0x0F];
        *out++ = ':';
        *out++ = ' ';
        for (int j = 0; j < BytesPerLine; ++j) {
            if (j < chunk.size()) {
                *out++ = Digits[uint8_t(chunk[j]) >> 4];
                *out++ = Digits[uint8_t(chunk[j]) & 0x0F];
            } else {
                *out++ = ' ';
                *out++ = ' ';
            }
            *out++ = ' ';
            if (j == 7)
                *out++ = ' ';
        }
        *out++ = ' ';
        for (const char c : chunk)
            *out++ = uint8_t(c) >= 0x20 && uint8_t(c) <= 0x7E ? c : '.';
        *out++ = '\n';
    }
    // Only spaces and line ends can trail.
    while (out > text.data() && (out[-1] == ' ' || out[-1] == '\n'))
        --out;
    return QString::fromLatin1(text.constData(), out - text.constData());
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
    // Appended in place: every record in the trace is described, and a host's record can
    // hold thousands of escapes.
    QString commands;
    for (qsizetype i = 0; i + 1 < p.size();) {
        if (uint8_t(p[i]) == DataStreamEscape) {
            if (!commands.isEmpty())
                commands += QLatin1String(", ");
            const uint8_t command = uint8_t(p[i + 1]);
            if (const DataStreamCode* row = FindDataStreamCommand(command)) {
                commands += QLatin1String(row->name);
            } else {
                constexpr char Digits[] = "0123456789ABCDEF";
                const char unknown[4] = {'0', 'x', Digits[command >> 4], Digits[command & 0x0F]};
                commands += QLatin1String(unknown, 4);
            }
            i += 2;
        } else {
            ++i;
        }
    }
    if (commands.isEmpty())
        return QStringLiteral("no commands");
    return commands;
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
