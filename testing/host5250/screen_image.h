#pragma once
// The host's own reading of the records it sends: the characters, attribute bytes, fields and
// cursor a 5250 display would hold after them. Tests of the scripted screens check what the
// host sends through it, and compare the host's screens with recorded ones, without relying on
// the client's data-stream code. It reads the commands and orders of the IBM 5250 Functions
// Reference that the scripted screens use; anything else is an error.

#include "testing/host5250/ebcdic.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace host5250 {

class ScreenImage {
public:
    struct Field {
        int row = 0; // 1-based, of the first data position (the attribute byte is before it)
        int column = 0;
        int length = 0;
        std::optional<quint16> formatWord; // none for an output-only field
        quint8 attribute = 0;
        bool operator==(const Field&) const = default;
    };

    explicit ScreenImage(int ccsid = 37);

    // Applies one record as sent (GDS header included, not framed). Throws std::runtime_error
    // for a command or order this reader does not know and for a cut record.
    void Apply(QByteArrayView record);

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // The text of a row (1-based): attribute positions and nulls read as blanks.
    QString Row(int row) const;
    // The attribute byte at a position, or 0 where the position holds a character.
    quint8 AttributeAt(int row, int column) const;
    const QList<Field>& Fields() const { return m_fields; }
    // The field whose first data position is there, or null.
    const Field* FieldAt(int row, int column) const;
    // The text in a field, nulls as blanks, wrapping rows as the field does.
    QString FieldText(const Field& field) const;
    // The byte a position holds: an attribute byte, an EBCDIC character, or 0x00.
    quint8 ByteAt(int row, int column) const;
    // Puts the text into the field from its first position on, as typing does (for client
    // doubles); the rest of the field stays.
    void Type(const Field& field, const QString& text);
    // Where the last Insert Cursor order put the cursor; none when no record had one.
    std::optional<std::pair<int, int>> Cursor() const { return m_cursor; }
    // The read command of the last record (0x42 Read Input Fields, 0x52 Read MDT Fields), or 0.
    quint8 PendingRead() const { return m_pendingRead; }
    // Control character 2 of the last Write To Display.
    quint8 LastControlCharacter2() const { return m_cc2; }

    // Rows, then a map of the attribute positions (an attribute's low hex digit, '.' for a
    // character), then the fields: a text that shows two screens' differences line by line.
    QString Describe() const;

private:
    struct Cell {
        quint8 byte = 0x00;
        bool attribute = false;
    };

    class Reader;
    void Clear(int rows, int columns);
    void WriteOrders(Reader& reader);
    void Put(quint8 byte, bool attribute);
    int Address(int row, int column) const;

    Ebcdic m_ebcdic;
    int m_rows = 24;
    int m_columns = 80;
    std::vector<Cell> m_cells;
    int m_address = 0;
    QList<Field> m_fields;
    std::optional<std::pair<int, int>> m_cursor;
    quint8 m_pendingRead = 0;
    quint8 m_cc2 = 0;
};

} // namespace host5250
