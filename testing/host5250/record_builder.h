#pragma once
// Builds 5250 records as a host sends them: the GDS header, then commands (ESC + code) with
// their control bytes, orders and EBCDIC text. References: RFC 1205 (the header), IBM 5250
// Functions Reference (commands and orders).
//
//   RecordBuilder().ClearUnit().WriteToDisplay().SetBufferAddress(1, 30).Text("Sign On")
//       .SetBufferAddress(6, 53).StartField({0x40, 0x00}, 0x24, 10).InsertCursor(6, 53)
//       .ReadMdtFields().Build();

#include "testing/host5250/ebcdic.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace host5250 {

// Operation codes of the header's variable part (RFC 1205).
namespace opcode {
inline constexpr quint8 NoOperation = 0x00;
inline constexpr quint8 Invite = 0x01;
inline constexpr quint8 OutputOnly = 0x02;
inline constexpr quint8 PutGet = 0x03;
inline constexpr quint8 SaveScreen = 0x04;
inline constexpr quint8 RestoreScreen = 0x05;
inline constexpr quint8 ReadImmediate = 0x06;
inline constexpr quint8 ReadScreen = 0x08;
inline constexpr quint8 CancelInvite = 0x0A;
inline constexpr quint8 MessageLightOn = 0x0B;
inline constexpr quint8 MessageLightOff = 0x0C;
} // namespace opcode

// Field attributes (IBM 5250 Functions Reference, display attribute bytes 0x20-0x3F).
namespace attribute {
inline constexpr quint8 Normal = 0x20;
inline constexpr quint8 Reverse = 0x21;
inline constexpr quint8 High = 0x22;
inline constexpr quint8 Underline = 0x24;
inline constexpr quint8 NonDisplay = 0x27;
} // namespace attribute

class RecordBuilder {
public:
    explicit RecordBuilder(quint8 operation = opcode::PutGet, int ccsid = 37);

    RecordBuilder& Flags(quint16 flags);

    // Commands: ESC (0x04) and the command code.
    RecordBuilder& ClearUnit();                                           // 40
    RecordBuilder& ClearUnitAlternate(quint8 parameter = 0x00);           // 20: 27x132
    RecordBuilder& ClearFormatTable();                                    // 50
    RecordBuilder& WriteToDisplay(quint8 cc1 = 0x00, quint8 cc2 = 0x00);  // 11
    RecordBuilder& WriteErrorCode();                                      // 21
    RecordBuilder& ReadInputFields(quint8 cc1 = 0x00, quint8 cc2 = 0x00); // 42
    RecordBuilder& ReadMdtFields(quint8 cc1 = 0x00, quint8 cc2 = 0x00);   // 52
    RecordBuilder& ReadScreen();                                          // 62
    RecordBuilder& SaveScreen();                                          // 02
    RecordBuilder& RestoreScreen();                                       // 12
    RecordBuilder& WriteStructuredField(const QByteArray& field);         // F3 + the field as given

    // Orders (rows and columns 1-based).
    RecordBuilder& SetBufferAddress(int row, int column);                  // 11 r c
    RecordBuilder& InsertCursor(int row, int column);                      // 13 r c
    RecordBuilder& RepeatToAddress(int row, int column, quint8 character); // 02 r c ch
    RecordBuilder& EraseToAddress(
        int row, int column, const QByteArray& attributeTypes = QByteArray(1, char(0xFF))); // 03
    // Start of field: the format word (two bytes, first byte 0x40-0x7F) for an input field,
    // optional control words, the attribute and the length.
    RecordBuilder& StartField(
        std::array<quint8, 2> formatWord, quint8 attribute, int length, const QByteArray& controlWords = {});
    // Start of an output-only field: no format word.
    RecordBuilder& StartOutputField(quint8 attribute, int length);

    // Data.
    RecordBuilder& Attribute(quint8 attribute);
    RecordBuilder& Text(const QString& text);
    RecordBuilder& Bytes(const QByteArray& bytes);

    // The record with its length filled in.
    QByteArray Build() const;

private:
    RecordBuilder& Command(quint8 code);
    RecordBuilder& Address(int row, int column);

    Ebcdic m_ebcdic;
    QByteArray m_header;
    QByteArray m_body;
};

} // namespace host5250
