/*
 * Reads the header at the front of a received record and builds complete records for sending. Both
 * directions use big-endian 16-bit values.
 */
#include "keel/terminal/gds_header.h"

#include "platform/errors.h"

namespace keel {
namespace {

uint16_t BigEndian16(QByteArrayView data, int at)
{
    // The casts to uint8_t come first because char may be signed: a plain 0xA0 would extend its
    // sign over the high byte.
    return uint16_t((uint8_t(data[at]) << 8) | uint8_t(data[at + 1]));
}

} // namespace

std::optional<GdsHeader> GdsHeader::TryParse(QByteArrayView data)
{
    // The size test must stand first: it keeps the fixed reads, up to offset 9, inside the data.
    if (data.size() < Size || BigEndian16(data, 2) != GdsRecordType)
        return std::nullopt;
    const uint8_t variableLength = uint8_t(data[6]);
    // The variable part starts at offset 6 and counts its own length byte, so 4 puts the data at
    // offset 10.
    if (variableLength < 4 || variableLength + 6 > data.size())
        return std::nullopt;
    return GdsHeader(BigEndian16(data, 0), GdsRecordType, variableLength, BigEndian16(data, 7), uint8_t(data[9]));
}

QByteArray GdsHeader::BuildRecord(QByteArrayView data, uint8_t opcode)
{
    const qsizetype length = data.size() + Size;
    // 65535 less the 10 header bytes leaves 65525 for data.
    if (length > 0xFFFF)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("data"), QString::number(data.size()),
            QStringLiteral("A 5250 record holds at most 65525 bytes of data."));
    QByteArray record;
    record.reserve(length);
    // High byte first: 300 bytes of data give a length of 310, sent as 0x01 0x36.
    record.append(char(length >> 8)).append(char(length & 0xFF));
    record.append(char(GdsRecordType >> 8)).append(char(GdsRecordType & 0xFF));
    record.append(2, '\0'); // reserved
    record.append(char(4)); // variable header length
    record.append(2, '\0'); // flags
    record.append(char(opcode));
    record.append(data);
    return record;
}

QString GdsHeader::ToString() const
{
    return QStringLiteral("GdsHeader { Length = %1, RecordType = %2, VariableHeaderLength = %3, Flags = %4, "
                          "Opcode = %5 }")
        .arg(m_length)
        .arg(m_recordType)
        .arg(m_variableHeaderLength)
        .arg(m_flags)
        .arg(m_opcode);
}

} // namespace keel
