// The orders and data of the write commands (IBM 5250 Functions Reference, "Write to display
// orders"): addresses, repeats and erasures, transparent data, the cursor and the fields.

#include "keel/terminal/data_stream_processor.h"

namespace keel {
namespace {

// Every order code, and the escape byte, lies below the first attribute byte, so a byte from
// 0x20 up is always data: such runs (the text of a screen) are copied whole.
constexpr uint8_t FirstDataOnlyByte = 0x20;

} // namespace

void DataStreamProcessor::ProcessOrders(DataStreamReader& reader)
{
    using O = DataStreamOrder;
    while (!reader.AtEnd()) {
        const uint8_t next = reader.Peek();
        if (next >= FirstDataOnlyByte) {
            m_screen.WriteBytes(reader.ReadRunNotBelow(FirstDataOnlyByte));
            continue;
        }
        if (next == DataStreamEscape)
            return; // the next command
        const uint8_t b = reader.ReadByte();
        switch (O(b)) {
        case O::StartOfHeader: {
            const int length = reader.ReadByte();
            reader.ReadBytes(length);
            break;
        }
        case O::RepeatToAddress: {
            const int target = ReadAddress(reader);
            m_screen.RepeatTo(target + 1, reader.ReadByte());
            break;
        }
        case O::EraseToAddress:
            EraseToAddress(reader);
            break;
        case O::TransparentData: {
            const int length = reader.ReadUint16();
            m_screen.WriteBytes(reader.ReadBytes(length));
            break;
        }
        case O::SetBufferAddress:
            m_screen.SetWriteAddress(ReadAddress(reader));
            break;
        case O::WriteExtendedAttribute: // attribute type and value: no extended attributes here
            reader.ReadByte();
            reader.ReadByte();
            break;
        case O::InsertCursor:
        case O::MoveCursor:
            m_screen.SetCursor(ReadAddress(reader));
            m_cursorPlacedByHost = true;
            break;
        case O::WriteToDisplayStructuredField:
            StructuredField(reader);
            break;
        case O::StartOfField:
            StartField(reader);
            break;
        default: // data below 0x20: 0x00, the DUP byte and the like
            m_screen.WriteByte(b);
            break;
        }
    }
}

// Row, then column, 1-based, on the screen's current size.
int DataStreamProcessor::ReadAddress(DataStreamReader& reader)
{
    const int at = reader.Position();
    const int row = reader.ReadByte();
    const int column = reader.ReadByte();
    try {
        return m_screen.Size().ToOffset(row, column);
    } catch (const platform::ArgumentOutOfRangeError&) {
        throw DataStreamException(QStringLiteral("Row %1, column %2 is outside the screen of %3 rows and %4 columns.")
                                      .arg(row)
                                      .arg(column)
                                      .arg(m_screen.Size().Rows())
                                      .arg(m_screen.Size().Columns()),
            at, platform::CaptureError(std::current_exception()));
    }
}

// The target address, then a length byte that counts itself and the attribute types it is
// followed by (display data, extended attributes, 0xFF for all). The screen keeps display
// data only, and that is erased, up to and including the target.
void DataStreamProcessor::EraseToAddress(DataStreamReader& reader)
{
    const int target = ReadAddress(reader);
    const int length = reader.ReadByte();
    reader.ReadBytes(std::max(length - 1, 0));
    m_screen.RepeatTo(target + 1, 0x00);
}

// An optional field format word (its first byte is never an attribute byte) with optional
// field control words, the attribute byte and the 16-bit length. The attribute is written at
// the write address; an input field is cleared and the write address set back to its first
// position, so that the data that follows fills it from the start.
void DataStreamProcessor::StartField(DataStreamReader& reader)
{
    std::optional<FieldFormatWord> format;
    if (!DisplayAttribute::IsValid(reader.Peek())) {
        const uint8_t first = reader.ReadByte();
        format = FieldFormatWord(first, reader.ReadByte());
        while (!reader.AtEnd() && !DisplayAttribute::IsValid(reader.Peek())) {
            reader.ReadByte(); // a field control word: not kept
            reader.ReadByte();
        }
    }
    const int attributeOffset = reader.Position();
    const uint8_t attribute = reader.ReadByte();
    if (!DisplayAttribute::IsValid(attribute))
        throw DataStreamException(
            QStringLiteral("The start-of-field attribute byte %1 is not a display attribute.").arg(HexByte(attribute)),
            attributeOffset);
    const int length = reader.ReadUint16();

    const int position = m_screen.WriteAddress();
    m_screen.WriteByte(attribute);
    auto field = std::make_shared<ScreenField>(position, length, DisplayAttribute(attribute), format);
    // Cut at the end of the screen; replaces a field defined at the same position before.
    m_screen.AddField(field);
    if (field->IsInput()) {
        // AddField has cut the field to the buffer, so its positions are one valid range.
        m_screen.Fill(field->DataStart(), field->Length(), 0x00);
        m_screen.SetWriteAddress(field->DataStart() % m_screen.Size().CellCount());
    }
}

} // namespace keel
