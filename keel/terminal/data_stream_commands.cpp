// The operands and effects of the commands that do more than set a flag (IBM 5250 Functions
// Reference, "5250 data stream commands").

#include "keel/terminal/data_stream_processor.h"
#include "keel/terminal/terminal_log.h"

namespace keel {
namespace {

// Second write control character: sound the alarm.
constexpr uint8_t WccAlarm = 0x04;
// Roll: the first operand byte holds the direction and the number of lines.
constexpr uint8_t RollDown = 0x80;
constexpr uint8_t RollLineMask = 0x1F;
// The structured field that asks the display to describe itself: class D9, type 70.
constexpr uint8_t QueryClass = 0xD9;
constexpr uint8_t QueryType = 0x70;

} // namespace

// Two control characters, then orders and data. Only the alarm bit has an effect: the MDT
// bits change with the fields' format words, the keyboard is the emulator's.
void DataStreamProcessor::WriteToDisplay(DataStreamReader& reader)
{
    reader.ReadByte();
    const uint8_t wcc2 = reader.ReadByte();
    if (wcc2 & WccAlarm)
        m_alarmRequested = true;
    m_screenWritten = true;
    ProcessOrders(reader);
}

// The message goes to the last row.
void DataStreamProcessor::WriteErrorCode(DataStreamReader& reader)
{
    m_screen.SetWriteAddress(m_screen.Size().Rows(), 1);
    m_screenWritten = true;
    ProcessOrders(reader);
}

// Clear unit selects 24x80, clear unit alternate 27x132; the same size only clears.
void DataStreamProcessor::ClearUnit(ScreenSize size)
{
    m_screen.Resize(size);
    m_screenWritten = true;
}

// One parameter byte, read and not interpreted.
void DataStreamProcessor::ClearUnitAlternate(DataStreamReader& reader)
{
    reader.ReadByte();
    ClearUnit(ScreenSize::Wide());
}

// Three operands: direction and line count, then the top and bottom rows of the area. The
// rows of the area move up (or down) by the count; the rows they leave become empty. The
// format table stays as it is.
void DataStreamProcessor::Roll(DataStreamReader& reader)
{
    const uint8_t control = reader.ReadByte();
    const int topOffset = reader.Position();
    const int top = reader.ReadByte();
    const int bottom = reader.ReadByte();
    const int rows = m_screen.Size().Rows();
    const int columns = m_screen.Size().Columns();
    if (top < 1 || bottom > rows || top > bottom)
        throw DataStreamException(
            QStringLiteral("The roll area from row %1 to row %2 is not inside the screen of %3 rows.")
                .arg(top)
                .arg(bottom)
                .arg(rows),
            topOffset);
    const int height = bottom - top + 1;
    const int lines = std::min(int(control & RollLineMask), height);
    const bool down = control & RollDown;
    auto copyRow = [&](int from, int to) {
        for (int c = 0; c < columns; ++c)
            m_screen.SetByte((to - 1) * columns + c, m_screen.GetByte((from - 1) * columns + c));
    };
    auto clearRow = [&](int row) {
        for (int c = 0; c < columns; ++c)
            m_screen.SetByte((row - 1) * columns + c, 0x00);
    };
    if (down) {
        for (int row = bottom; row >= top + lines; --row)
            copyRow(row - lines, row);
        for (int row = top; row < top + lines; ++row)
            clearRow(row);
    } else {
        for (int row = top; row <= bottom - lines; ++row)
            copyRow(row + lines, row);
        for (int row = bottom - lines + 1; row <= bottom; ++row)
            clearRow(row);
    }
}

// One structured field: its length (counting the two length bytes) and its body. Only the
// query is acted on; windows, selection fields, scroll bars and the rest are skipped whole.
void DataStreamProcessor::StructuredField(DataStreamReader& reader)
{
    const int lengthOffset = reader.Position();
    const int length = reader.ReadUint16();
    if (length < 2)
        throw DataStreamException(
            QStringLiteral("The structured field's length %1 is shorter than its two length bytes.").arg(length),
            lengthOffset);
    const QByteArrayView body = reader.ReadBytes(length - 2);
    if (body.size() >= 2 && uint8_t(body[0]) == QueryClass && uint8_t(body[1]) == QueryType) {
        m_queryRequested = true;
        return;
    }
    qCDebug(lcTerminal, "skipped a structured field of %d bytes", length);
}

} // namespace keel
