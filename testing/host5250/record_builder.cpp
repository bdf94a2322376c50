/*
 * Collects a 5250 record as a ten-byte header and a growing body, which Build joins. The commands,
 * orders and data append to the body and return the builder for chaining, while Flags writes into
 * the header. The order of the calls is the order of the bytes, so a command has to come before
 * its orders and text.
 */
#include "testing/host5250/record_builder.h"

namespace host5250 {
namespace {

constexpr char Escape = 0x04;

} // namespace

RecordBuilder::RecordBuilder(quint8 operation, int ccsid)
    : m_ebcdic(ccsid)
{
    // Length (2, filled by Build), record type 12A0, reserved 0000, variable header length 04,
    // flags (2), operation code (1): RFC 1205.
    m_header = QByteArray::fromHex("000012A0000004000000");
    // The last of the ten header bytes; Flags fills the two before it.
    m_header[9] = char(operation);
}

RecordBuilder& RecordBuilder::Flags(quint16 flags)
{
    // Both bytes are overwritten, so a second call replaces the first instead of adding bits.
    m_header[7] = char(flags >> 8);
    m_header[8] = char(flags & 0xFF);
    return *this;
}

RecordBuilder& RecordBuilder::Command(quint8 code)
{
    m_body.append(Escape).append(char(code));
    return *this;
}

RecordBuilder& RecordBuilder::Address(int row, int column)
{
    // One byte each: row 24, column 80 becomes 18 50, and column 132 still fits as 84.
    m_body.append(char(row)).append(char(column));
    return *this;
}

RecordBuilder& RecordBuilder::ClearUnit()
{
    return Command(0x40);
}

RecordBuilder& RecordBuilder::ClearUnitAlternate(quint8 parameter)
{
    Command(0x20);
    m_body.append(char(parameter));
    return *this;
}

RecordBuilder& RecordBuilder::ClearFormatTable()
{
    return Command(0x50);
}

RecordBuilder& RecordBuilder::WriteToDisplay(quint8 cc1, quint8 cc2)
{
    Command(0x11);
    m_body.append(char(cc1)).append(char(cc2));
    return *this;
}

RecordBuilder& RecordBuilder::WriteErrorCode()
{
    return Command(0x21);
}

RecordBuilder& RecordBuilder::ReadInputFields(quint8 cc1, quint8 cc2)
{
    Command(0x42);
    m_body.append(char(cc1)).append(char(cc2));
    return *this;
}

RecordBuilder& RecordBuilder::ReadMdtFields(quint8 cc1, quint8 cc2)
{
    Command(0x52);
    m_body.append(char(cc1)).append(char(cc2));
    return *this;
}

RecordBuilder& RecordBuilder::ReadScreen()
{
    return Command(0x62);
}
RecordBuilder& RecordBuilder::SaveScreen()
{
    return Command(0x02);
}
RecordBuilder& RecordBuilder::RestoreScreen()
{
    return Command(0x12);
}

RecordBuilder& RecordBuilder::WriteStructuredField(const QByteArray& field)
{
    Command(0xF3);
    // Appended unchanged, so the caller supplies the field's own length bytes as well.
    m_body.append(field);
    return *this;
}

RecordBuilder& RecordBuilder::SetBufferAddress(int row, int column)
{
    m_body.append(char(0x11));
    return Address(row, column);
}

RecordBuilder& RecordBuilder::InsertCursor(int row, int column)
{
    m_body.append(char(0x13));
    return Address(row, column);
}

RecordBuilder& RecordBuilder::RepeatToAddress(int row, int column, quint8 character)
{
    m_body.append(char(0x02));
    Address(row, column);
    // This is a raw EBCDIC byte that skips the ccsid conversion: a blank is 0x40, not 0x20.
    m_body.append(char(character));
    return *this;
}

RecordBuilder& RecordBuilder::EraseToAddress(int row, int column, const QByteArray& attributeTypes)
{
    m_body.append(char(0x03));
    Address(row, column);
    // The length byte counts itself: the default of one type, FF, goes out as 02 FF.
    m_body.append(char(attributeTypes.size() + 1)).append(attributeTypes);
    return *this;
}

RecordBuilder& RecordBuilder::StartField(
    std::array<quint8, 2> formatWord, quint8 attribute, int length, const QByteArray& controlWords)
{
    // The control words go between the format word and the attribute. The length is big-endian, so
    // 10 becomes 00 0A.
    m_body.append(char(0x1D)).append(char(formatWord[0])).append(char(formatWord[1])).append(controlWords);
    m_body.append(char(attribute)).append(char(length >> 8)).append(char(length & 0xFF));
    return *this;
}

RecordBuilder& RecordBuilder::StartOutputField(quint8 attribute, int length)
{
    // The byte after 1D tells the two kinds of field apart: an attribute lies in 0x20 to 0x3F, a
    // format word starts at 0x40 or above.
    m_body.append(char(0x1D)).append(char(attribute)).append(char(length >> 8)).append(char(length & 0xFF));
    return *this;
}

RecordBuilder& RecordBuilder::Attribute(quint8 attribute)
{
    m_body.append(char(attribute));
    return *this;
}

RecordBuilder& RecordBuilder::Text(const QString& text)
{
    m_body.append(m_ebcdic.Encode(text));
    return *this;
}

RecordBuilder& RecordBuilder::Bytes(const QByteArray& bytes)
{
    m_body.append(bytes);
    return *this;
}

QByteArray RecordBuilder::Build() const
{
    // Works on a copy, so the builder can be extended and built again. The length includes the
    // header: an empty body gives 00 0A.
    QByteArray record = m_header + m_body;
    const int length = int(record.size());
    record[0] = char((length >> 8) & 0xFF);
    record[1] = char(length & 0xFF);
    return record;
}

} // namespace host5250
