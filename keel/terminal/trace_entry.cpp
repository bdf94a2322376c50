/*
 * Holds one trace record and renders it as a summary line or a hex dump. The constructor and
 * WithData store the bytes as given, so data with hidden ranges has to pass through MaskedCopy
 * before an entry is made from it.
 */
#include "keel/terminal/trace_entry.h"

#include "keel/terminal/trace_formatter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace keel {

TraceEntry::TraceEntry(int sequence, TraceDirection direction, QByteArray data, QString description)
    : m_sequence(sequence)
    , m_direction(direction)
    , m_data(std::move(data))
    , m_description(std::move(description))
{
}

TraceEntry TraceEntry::WithSequence(int sequence) const
{
    auto copy = *this;
    copy.m_sequence = sequence;
    return copy;
}

TraceEntry TraceEntry::WithDirection(TraceDirection direction) const
{
    auto copy = *this;
    copy.m_direction = direction;
    return copy;
}

// The description is carried over unchanged, even if it was written for the old bytes.
TraceEntry TraceEntry::WithData(QByteArray data) const
{
    auto copy = *this;
    copy.m_data = std::move(data);
    return copy;
}

TraceEntry TraceEntry::WithDescription(QString description) const
{
    auto copy = *this;
    copy.m_description = std::move(description);
    return copy;
}

QString TraceEntry::Text() const
{
    const QLatin1String marker = m_direction == TraceDirection::Outbound ? QLatin1String("->") : QLatin1String("<-");
    // The description goes in last: arg() fills the lowest-numbered marker left, so a "%1" inside
    // the description would otherwise be replaced.
    return QStringLiteral("%1 %2 %3 B | %4")
        .arg(m_sequence, 6, 10, QLatin1Char('0'))
        .arg(marker)
        .arg(m_data.size(), 5)
        .arg(m_description);
}

QString TraceEntry::HexDump() const
{
    return TraceFormatter::HexDump(m_data);
}

QByteArray TraceEntry::MaskedCopy(QByteArrayView data, const QList<HiddenRange>& hidden)
{
    const qsizetype size = data.size();
    // The ranges inside the data, in order, overlaps merged.
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (const HiddenRange& range : hidden) {
        const qsizetype first = std::clamp<qsizetype>(range.offset, 0, size);
        // Widened before the addition, and a negative length counts as 0. Offset -3 with length 5
        // covers bytes 0 and 1.
        const qsizetype end = std::clamp<qsizetype>(qsizetype(range.offset) + std::max(range.length, 0), first, size);
        if (end > first)
            spans.emplace_back(first, end);
    }
    // Ordered by start, so one pass with a single end position finds the overlaps.
    std::sort(spans.begin(), spans.end());
    QByteArray copy;
    copy.reserve(size);
    qsizetype done = 0;
    for (const auto& [first, end] : spans) {
        if (end <= done)
            continue;
        // A span starting before done only extends the previous one, without a second mark. In 20
        // bytes, spans 4-9 and 7-13 (ends exclusive) leave 4 bytes, one mark of 8 and 7 bytes: 19.
        if (first >= done) {
            copy.append(data.sliced(done, first - done));
            copy.append(HiddenMarkLength, char(HiddenByte));
        }
        done = end;
    }
    copy.append(data.sliced(done));

    // A 5250 record starts with its own length: it follows the mark, so it tells nothing
    // of the hidden data's length either.
    const bool lengthLed = size >= 2 && ((uchar(data[0]) << 8) | uchar(data[1])) == size;
    // The length is big-endian, so 19 is written as 00 13; a size above 0xFFFF would not fit.
    if (lengthLed && copy.size() != size && copy.size() <= 0xFFFF) {
        copy[0] = char(copy.size() >> 8);
        copy[1] = char(copy.size() & 0xFF);
    }
    return copy;
}

} // namespace keel
