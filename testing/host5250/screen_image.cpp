/*
 * Interprets 5250 output records and keeps the resulting screen in memory. Apply checks the header
 * and runs the commands one after another; Write To Display and Write Error Code pass the same
 * Reader on to WriteOrders, which fills cells and fields until the next escape byte. Positions are
 * 1-based rows and columns outside and a 0-based index into m_cells inside, with Address
 * converting and checking them. The write address, cells and fields carry over from record to
 * record until a clear command resets them, so records must be applied in the order they were
 * sent.
 */
#include "testing/host5250/screen_image.h"

#include <algorithm>
#include <stdexcept>

namespace host5250 {

// Reads one record's bytes front to back; running past the end is an error.
class ScreenImage::Reader {
public:
    // Keeps a view and not a copy, so the record's bytes must outlive the reader.
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    bool AtEnd() const { return m_position >= m_bytes.size(); }
    quint8 Peek() const
    {
        Need(1);
        return quint8(m_bytes[m_position]);
    }
    quint8 Next()
    {
        Need(1);
        return quint8(m_bytes[m_position++]);
    }
    void Skip(qsizetype count)
    {
        Need(count);
        m_position += count;
    }
    qsizetype Position() const { return m_position; }

private:
    // Called before the position moves or a byte is read. The offset in the message is the
    // record's end, where the missing data should have begun.
    void Need(qsizetype count) const
    {
        if (m_position + count > m_bytes.size())
            throw std::runtime_error("record cut at offset " + std::to_string(m_bytes.size()));
    }

    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

namespace {

constexpr quint8 Escape = 0x04;

std::string Hex(quint8 byte)
{
    const char* digits = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

} // namespace

ScreenImage::ScreenImage(int ccsid)
    : m_ebcdic(ccsid)
{
    // Starts as an empty 24 by 80 screen, so the accessors work before any record has been
    // applied.
    Clear(24, 80);
}

// Fields and cursor go together with the cells, because their positions may not exist in the new
// size. The pending read and control character 2 are left alone.
void ScreenImage::Clear(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    m_cells.assign(size_t(rows * columns), Cell{});
    m_fields.clear();
    m_address = 0;
    m_cursor.reset();
}

// On an 80-column screen 6,53 becomes 5 * 80 + 52 = 452. The range check protects the unchecked
// cell accesses that use the result.
int ScreenImage::Address(int row, int column) const
{
    if (row < 1 || row > m_rows || column < 1 || column > m_columns)
        throw std::runtime_error("address " + std::to_string(row) + "," + std::to_string(column) + " off the screen");
    return (row - 1) * m_columns + (column - 1);
}

void ScreenImage::Put(quint8 byte, bool attribute)
{
    m_cells[size_t(m_address)] = Cell{byte, attribute};
    // After the last cell writing goes on at the first: on 24 by 80, address 1919 is followed by
    // 0.
    m_address = (m_address + 1) % int(m_cells.size());
}

// Changes take effect as the record is read. If a later command throws, those before it have
// already altered the image.
void ScreenImage::Apply(QByteArrayView record)
{
    if (record.size() < 10)
        throw std::runtime_error("record shorter than its header");
    Reader reader(record);
    reader.Skip(6);
    // This length counts its own byte, hence the minus one. With a value of 4, three more bytes
    // are skipped and the commands begin at offset 10.
    const quint8 variableLength = reader.Next();
    reader.Skip(variableLength - 1);
    // Reset for each record, so a record without a read command does not report the read of an
    // earlier one.
    m_pendingRead = 0;
    while (!reader.AtEnd()) {
        const quint8 escape = reader.Next();
        if (escape != Escape)
            throw std::runtime_error("expected a command at offset " + std::to_string(reader.Position() - 1));
        const quint8 command = reader.Next();
        // clang-format off
        switch (command) {
        case 0x40: Clear(24, 80); break;                                        // Clear Unit
        // The parameter selects the size: 00 gives 27 by 132, other values 24 by 80.
        case 0x20: { const quint8 p = reader.Next(); p == 0x00 ? Clear(27, 132) : Clear(24, 80); break; } // Clear Unit Alternate
        case 0x50: m_fields.clear(); break;                                     // Clear Format Table
        // The first control character is read and dropped; the second is kept for
        // LastControlCharacter2.
        case 0x11: reader.Next(); m_cc2 = reader.Next(); WriteOrders(reader); break; // Write To Display
        // Error text starts at the first column of the bottom row, wherever the previous write
        // ended.
        case 0x21: m_address = Address(m_rows, 1); WriteOrders(reader); break;  // Write Error Code
        case 0x42:                                                              // Read Input Fields
        case 0x52: reader.Skip(2); m_pendingRead = command; break;              // Read MDT Fields
        // The two length bytes are high byte first and count themselves. A length of 00 05 leaves
        // three bytes to skip, and the contents do not touch the image.
        case 0xF3: { const int length = reader.Next() << 8; reader.Skip((length | reader.Next()) - 2); break; } // Write Structured Field
        default: throw std::runtime_error("unknown command " + Hex(command));
        }
        // clang-format on
    }
}

void ScreenImage::WriteOrders(Reader& reader)
{
    // The escape byte is only peeked at, so that Apply can read it as the start of the next
    // command.
    while (!reader.AtEnd() && reader.Peek() != Escape) {
        const quint8 order = reader.Next();
        switch (order) {
        case 0x11: { // Set Buffer Address
            // The row is read in a statement of its own because C++ does not fix the order in
            // which function arguments are evaluated.
            const int row = reader.Next();
            m_address = Address(row, reader.Next());
            break;
        }
        case 0x13: { // Insert Cursor
            const int row = reader.Next();
            const int column = reader.Next();
            // Called for its range check alone. The order sets the cursor and does not move the
            // write address.
            Address(row, column);
            m_cursor = {row, column};
            break;
        }
        case 0x02:   // Repeat To Address
        case 0x03: { // Erase To Address
            const int row = reader.Next();
            const int target = Address(row, reader.Next());
            quint8 byte = 0x00;
            if (order == 0x02)
                byte = reader.Next();
            else
                reader.Skip(reader.Next() - 1);
            // The target is included, so it may equal the current address, which writes one cell.
            // From address 10 to 12 three cells are written, and writing then continues at 13.
            if (target < m_address)
                throw std::runtime_error("repeat or erase to an address before the current one");
            for (int count = target - m_address + 1; count > 0; --count)
                Put(byte, false);
            break;
        }
        case 0x01: // Start Of Header: its length, then that many bytes
            reader.Skip(reader.Next());
            break;
        case 0x1D: { // Start Of Field
            Field field;
            // The top two bits tell what follows. 01 marks a format word such as 40 00, and 10
            // marks two-byte control words, which are skipped. An attribute byte from 20 to 3F has
            // 00 there, so without a format word the field is output-only.
            if ((reader.Peek() & 0xC0) == 0x40) {
                const quint16 high = reader.Next();
                field.formatWord = quint16(high << 8 | reader.Next());
                while ((reader.Peek() & 0xC0) == 0x80) // field control words
                    reader.Skip(2);
            }
            field.attribute = reader.Next();
            const int high = reader.Next();
            field.length = high << 8 | reader.Next();
            // The data begins one position after the attribute. With the address at 6,52, which is
            // 451, start is 452, giving row 452 / 80 + 1 = 6 and column 452 % 80 + 1 = 53.
            const int start = (m_address + 1) % int(m_cells.size());
            field.row = start / m_columns + 1;
            field.column = start % m_columns + 1;
            // A field defined again at the same position replaces the earlier one, so no two
            // entries share a start.
            m_fields.removeIf([&](const Field& f) { return f.row == field.row && f.column == field.column; });
            // Inserting before the first field that starts later keeps the list in screen order,
            // whatever order the host defined them in.
            const auto at = std::find_if(
                m_fields.begin(), m_fields.end(), [&](const Field& f) { return Address(f.row, f.column) > start; });
            m_fields.insert(at, field);
            Put(field.attribute, true);
            break;
        }
        default:
            // 20 to 3F are display attributes and take a cell; 00 and everything from 40 up are
            // characters. Other values have no meaning here and stop the reading, since the bytes
            // after them could not be interpreted.
            if (order >= 0x20 && order <= 0x3F)
                Put(order, true);
            else if (order == 0x00 || order >= 0x40)
                Put(order, false);
            else
                throw std::runtime_error("unknown order " + Hex(order));
        }
    }
}

QString ScreenImage::Row(int row) const
{
    QByteArray bytes;
    const int from = Address(row, 1);
    for (int i = 0; i < m_columns; ++i) {
        const Cell& cell = m_cells[size_t(from + i)];
        // 0x40 is the EBCDIC blank. One byte is added per column, so text positions still match
        // screen columns.
        bytes.append(cell.attribute || cell.byte == 0x00 ? char(0x40) : char(cell.byte));
    }
    return m_ebcdic.Decode(bytes);
}

quint8 ScreenImage::AttributeAt(int row, int column) const
{
    const Cell& cell = m_cells[size_t(Address(row, column))];
    return cell.attribute ? cell.byte : 0;
}

// Matches the first data position only; a position further inside the field gives null. The
// pointer refers into m_fields and must not be kept across a later Apply.
const ScreenImage::Field* ScreenImage::FieldAt(int row, int column) const
{
    for (const Field& field : m_fields) {
        if (field.row == row && field.column == column)
            return &field;
    }
    return nullptr;
}

QString ScreenImage::FieldText(const Field& field) const
{
    QByteArray bytes;
    const int from = Address(field.row, field.column);
    for (int i = 0; i < field.length; ++i) {
        // The index runs on over row ends and wraps from the last cell to the first, as Put does.
        const Cell& cell = m_cells[size_t((from + i) % int(m_cells.size()))];
        bytes.append(cell.attribute || cell.byte == 0x00 ? char(0x40) : char(cell.byte));
    }
    return m_ebcdic.Decode(bytes);
}

quint8 ScreenImage::ByteAt(int row, int column) const
{
    return m_cells[size_t(Address(row, column))].byte;
}

void ScreenImage::Type(const Field& field, const QString& text)
{
    // Text beyond the field's length is dropped, so typing cannot run into what follows the field.
    // Its format word is left unchanged.
    const QByteArray bytes = m_ebcdic.Encode(text.left(field.length));
    const int from = Address(field.row, field.column);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        m_cells[size_t((from + i) % int(m_cells.size()))] = Cell{quint8(bytes[i]), false};
}

QString ScreenImage::Describe() const
{
    QString text;
    for (int row = 1; row <= m_rows; ++row)
        text += QStringLiteral("%1 |%2|\n").arg(row, 2).arg(Row(row));
    for (int row = 1; row <= m_rows; ++row) {
        QString map;
        for (int column = 1; column <= m_columns; ++column) {
            const quint8 attribute = AttributeAt(row, column);
            // Attribute 22 shows as 2 and 24 as 4. Attribute 20 shows as 0, which still differs
            // from the dot of a character.
            map += attribute ? QString::number(attribute & 0x0F, 16) : QStringLiteral(".");
        }
        text += QStringLiteral("%1 |%2|\n").arg(row, 2).arg(map);
    }
    // The fields come out in screen order, so two images can be compared even if their fields were
    // sent in a different order.
    for (const Field& field : m_fields) {
        text += QStringLiteral("field %1,%2 length %3 format %4 attribute %5\n")
                    .arg(field.row)
                    .arg(field.column)
                    .arg(field.length)
                    .arg(field.formatWord ? QString::number(*field.formatWord, 16).rightJustified(4, u'0')
                                          : QStringLiteral("none"))
                    .arg(field.attribute, 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace host5250
