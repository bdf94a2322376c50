#pragma once
// One record of the protocol trace: its sequence number, its direction, a private copy of its
// bytes (as framed by the Telnet layer: header included, Telnet escapes and end-of-record mark
// excluded) and a one-line description.
//
// What the operator typed into non-display fields never enters the trace: an outbound record
// is added with the byte ranges that hold such data (OutboundRecord), and those bytes are
// replaced in the copy, before anything else sees it, by a mark of a fixed length, so that
// neither the data nor its length shows.

#include "keel/terminal/outbound_record.h"
#include "keel/terminal/terminal_core_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>

namespace keel {

enum class TraceDirection : int32_t {
    Inbound = 0,  // received from the host
    Outbound = 1, // sent to the host
};

class KEEL_TERMINAL_CORE_EXPORT TraceEntry {
public:
    // The EBCDIC asterisk: a masked password shows as a run of 5C bytes in the hex dump and as
    // asterisks wherever the record is decoded through the code page.
    static constexpr uint8_t HiddenByte = 0x5C;
    // Every hidden range becomes this many HiddenBytes, however long it was.
    static constexpr int HiddenMarkLength = 8;

    TraceEntry() = default;
    TraceEntry(int sequence, TraceDirection direction, QByteArray data, QString description);

    int Sequence() const { return m_sequence; }
    TraceDirection Direction() const { return m_direction; }
    const QByteArray& Data() const { return m_data; }
    const QString& Description() const { return m_description; }

    TraceEntry WithSequence(int sequence) const;
    TraceEntry WithDirection(TraceDirection direction) const;
    TraceEntry WithData(QByteArray data) const;
    TraceEntry WithDescription(QString description) const;

    // "000012 -> 123 B | description": sequence, direction ("<-" from the host, "->" to it),
    // length, description.
    QString Text() const;
    // TraceFormatter::HexDump of the data.
    QString HexDump() const;

    bool operator==(const TraceEntry&) const = default;

    // A copy of data with each range (overlapping ones as one) replaced by HiddenMarkLength
    // HiddenBytes; the parts of a range outside the data are ignored. A record that starts
    // with its own length (a 5250 record) gets the length of the copy.
    static QByteArray MaskedCopy(QByteArrayView data, const QList<HiddenRange>& hidden);

private:
    int m_sequence = 0;
    TraceDirection m_direction = TraceDirection::Inbound;
    QByteArray m_data;
    QString m_description;
};

} // namespace keel
