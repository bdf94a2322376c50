#pragma once
// The 10-byte general data stream (GDS) header in front of every 5250 record, in both
// directions (RFC 1205, "5250 Telnet interface"; big-endian):
//
//   0-1  logical record length, header included     6    variable header length (4)
//   2-3  record type 0x12A0                          7-8  flags
//   4-5  reserved, 0                                 9    operation code (GdsOpcode)
//
// The 5250 data starts after the variable part, at DataOffset.

#include "keel/terminal/terminal_core_export.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT GdsHeader {
public:
    static constexpr uint16_t GdsRecordType = 0x12A0;
    static constexpr int Size = 10;

    constexpr GdsHeader(
        uint16_t length, uint16_t recordType, uint8_t variableHeaderLength, uint16_t flags, uint8_t opcode)
        : m_length(length)
        , m_recordType(recordType)
        , m_variableHeaderLength(variableHeaderLength)
        , m_flags(flags)
        , m_opcode(opcode)
    {
    }

    constexpr uint16_t Length() const { return m_length; }
    constexpr uint16_t RecordType() const { return m_recordType; }
    constexpr uint8_t VariableHeaderLength() const { return m_variableHeaderLength; }
    constexpr uint16_t Flags() const { return m_flags; }
    constexpr uint8_t Opcode() const { return m_opcode; }
    // Where the 5250 data begins.
    constexpr int DataOffset() const { return m_variableHeaderLength + 6; }

    // The header of a record, or nothing when the bytes do not start with one: fewer than 10
    // bytes, another record type, or a variable part shorter than 4 bytes or longer than the
    // record. The length field is not compared with the record's length.
    static std::optional<GdsHeader> TryParse(QByteArrayView data);

    // The header (no flags, variable part of 4) followed by the data: every record this system
    // sends. ArgumentOutOfRangeError when the record would not fit its 16-bit length.
    static QByteArray BuildRecord(QByteArrayView data, uint8_t opcode);

    constexpr bool operator==(const GdsHeader&) const = default;

    QString ToString() const;

private:
    uint16_t m_length;
    uint16_t m_recordType;
    uint8_t m_variableHeaderLength;
    uint16_t m_flags;
    uint8_t m_opcode;
};

} // namespace keel
