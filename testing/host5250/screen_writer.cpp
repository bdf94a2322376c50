/*
 * Collects texts, lone attribute bytes and input fields as they are asked for, and turns them into
 * one host record only when Build() runs. Texts and attributes share one list and go out in call
 * order, so a later one overwrites an earlier one at the same position. Input fields are kept
 * apart and written after them, whatever the order of the calls. Build() changes none of this
 * state.
 */
#include "testing/host5250/screen_writer.h"

namespace host5250 {

ScreenWriter::ScreenWriter(int ccsid, int columns)
    : m_ccsid(ccsid)
    , m_columns(columns)
{
}

// From column 1 this is the last column of the row above. Nothing that needs a leading attribute
// may start at row 1, column 1, as that would give row 0.
std::pair<int, int> ScreenWriter::Before(int row, int column) const
{
    return column > 1 ? std::pair{row, column - 1} : std::pair{row - 1, m_columns};
}

std::pair<int, int> ScreenWriter::After(int row, int column, int length) const
{
    // Counts positions from 0 across the whole screen, so a length can run over the end of a row:
    // with 80 columns, row 1, column 2 and length 79 give offset 80, which is row 2, column 1.
    const int offset = (row - 1) * m_columns + (column - 1) + length;
    return {offset / m_columns + 1, offset % m_columns + 1};
}

ScreenWriter& ScreenWriter::Text(int row, int column, const QString& text)
{
    m_texts.append({row, column, text});
    return *this;
}

ScreenWriter& ScreenWriter::Highlighted(int row, int column, const QString& text, quint8 attribute)
{
    const auto [beforeRow, beforeColumn] = Before(row, column);
    const auto [afterRow, afterColumn] = After(row, column, int(text.size()));
    AttributeAt(beforeRow, beforeColumn, attribute);
    Text(row, column, text);
    return AttributeAt(afterRow, afterColumn, attribute::Normal);
}

ScreenWriter& ScreenWriter::Input(int row, int column, int length, const QString& content, quint8 fieldAttribute)
{
    m_inputs.append({row, column, length, content, fieldAttribute});
    return *this;
}

ScreenWriter& ScreenWriter::Cursor(int row, int column)
{
    m_cursorRow = row;
    m_cursorColumn = column;
    return *this;
}

ScreenWriter& ScreenWriter::AttributeAt(int row, int column, quint8 attribute)
{
    m_texts.append({row, column, QString(), attribute});
    return *this;
}

QByteArray ScreenWriter::Build() const
{
    RecordBuilder record(opcode::PutGet, m_ccsid);
    // 132 columns is the 27x132 display, which clear unit alternate selects.
    const bool wide = m_columns == WideColumns;
    const int rows = wide ? WideRows : 24;
    if (wide)
        record.ClearUnitAlternate();
    else
        record.ClearUnit();
    record.WriteToDisplay(0x00, 0x18);
    for (const TextItem& item : m_texts) {
        record.SetBufferAddress(item.row, item.column);
        if (item.attribute >= 0)
            record.Attribute(quint8(item.attribute));
        else
            record.Text(item.text);
    }
    // After the texts: a start of field blanks its positions, so the texts cannot undo it. A
    // field's closing attribute is left out where the next field's attribute stands.
    QList<std::pair<int, int>> attributes;
    for (const InputItem& input : m_inputs)
        attributes.append(Before(input.row, input.column));
    for (const InputItem& input : m_inputs) {
        const auto [attributeRow, attributeColumn] = Before(input.row, input.column);
        const auto [endRow, endColumn] = After(input.row, input.column, input.length);
        record.SetBufferAddress(attributeRow, attributeColumn)
            .StartField({0x40, 0x00}, input.attribute, input.length)
            .Text(input.content.left(input.length));
        // A field that fills the screen to its last position would end on the row below it, where
        // no attribute can stand.
        if (endRow <= rows && !attributes.contains(std::pair{endRow, endColumn}))
            record.SetBufferAddress(endRow, endColumn).Attribute(attribute::Normal);
    }
    if (m_cursorRow > 0)
        record.InsertCursor(m_cursorRow, m_cursorColumn);
    return record.ReadMdtFields().Build();
}

} // namespace host5250
