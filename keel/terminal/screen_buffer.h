#pragma once
// The screen of one session: one EBCDIC byte per display position (0x00 empty, 0x20-0x3F an
// attribute byte, anything else a character), the fields the host defined in definition
// order, the cursor, the address where the data stream writes next, and a re-entrant lock.
//
// The data-stream processor writes into it, the emulator edits its input fields and builds
// read responses from them, the save-screen writer re-creates it, and the terminal view reads
// it as cells (Snapshot) and as text. Bytes are decoded with the session's codec only when
// the screen is read.
//
// Rules the readers rely on:
// - Fields never run past the end of the buffer: AddField cuts them at the last position and
//   keeps no field whose attribute byte stands on it. So every position of every field in
//   AllFields is a valid offset, and no reader or editing path can run off the end.
// - One field per attribute position: a start-of-field at the position of an existing field
//   replaces that field in its place in the list, as a 5250 display's format table does.
// - Nothing readable by people shows what the display hides: Snapshot, ReadText, RowText and
//   FieldText give blanks for the positions of non-display fields and for text under a
//   non-display attribute. Their bytes leave the buffer only through FieldData (the read
//   response) and the raw byte accessors (editing, save screen).
//
// Locking: Snapshot and the text and field reads take Lock themselves; everything else relies
// on the caller, who holds Lock around a whole record or a multi-position edit. Lock is
// re-entrant, so a holder may call the reads.

#include "keel/terminal/ebcdic_codec.h"
#include "keel/terminal/screen_cell.h"
#include "keel/terminal/screen_field.h"
#include "keel/terminal/screen_size.h"
#include "keel/terminal/terminal_core_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <vector>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT ScreenBuffer {
public:
    // All bytes 0x00, no fields, cursor and write address 0. The codec must outlive the buffer
    // (the catalogue's codecs live as long as the process). ArgumentOutOfRangeError for a size
    // with fewer than 1 or more than 255 rows or columns (5250 addresses are one byte each).
    ScreenBuffer(ScreenSize size, const EbcdicCodec& codec);
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;

    std::recursive_mutex& Lock() const { return m_lock; }
    // Counts the changes of the bytes, the fields and the size (not of the cursor or the write
    // address), so that a reader who keeps what it read knows whether to read again.
    uint64_t ChangeCount() const { return m_changes; }
    ScreenSize Size() const { return m_size; }
    const EbcdicCodec& Codec() const { return *m_codec; }
    // Every field, in the order the host defined them; a live view (take Lock while walking).
    const QList<ScreenFieldPtr>& AllFields() const { return m_fields; }

    // Offsets 0 .. CellCount-1; the setters raise ArgumentOutOfRangeError otherwise and keep
    // the old value.
    int WriteAddress() const { return m_writeAddress; }
    void SetWriteAddress(int offset);
    // From a 1-based row and column; ScreenSize::ToOffset's range errors pass through.
    void SetWriteAddress(int row, int column);
    int Cursor() const { return m_cursor; }
    void SetCursor(int offset);

    // Raw access, for the emulator's editing and the save-screen writer: the bytes as stored,
    // non-display content included. ArgumentOutOfRangeError outside the buffer.
    uint8_t GetByte(int offset) const
    {
        CheckOffset(offset, "offset");
        return m_bytes[size_t(offset)];
    }
    void SetByte(int offset, uint8_t b)
    {
        CheckOffset(offset, "offset");
        m_bytes[size_t(offset)] = b;
        ++m_changes;
    }

    // Bytes to 0x00, no fields, cursor and write address 0; the size stays.
    void Clear();
    // The same size clears; another size reallocates (all 0x00), empties the fields and sets
    // cursor and write address to 0. Size limits as for the constructor.
    void Resize(ScreenSize size);
    // Empties the field list only.
    void ClearFields();

    // Stores b at the write address and advances it, wrapping from the last position to 0.
    // Inline: every data byte of a record comes through here or WriteBytes.
    void WriteByte(uint8_t b)
    {
        m_bytes[size_t(m_writeAddress)] = b;
        if (++m_writeAddress == CellCount())
            m_writeAddress = 0;
        ++m_changes;
    }
    void WriteBytes(QByteArrayView bytes);
    // Writes b from the write address up to, not including, end (0 .. CellCount), wrapping
    // past the last position when end is below the write address; the write address becomes
    // end mod CellCount. Nothing is written when end equals the write address.
    void RepeatTo(int end, uint8_t b);
    // Stores b at the count positions from offset on, without moving the write address.
    // ArgumentOutOfRangeError, with nothing changed, for a range that leaves the buffer.
    void Fill(int offset, int count, uint8_t b);

    // Adds a field in definition order, cut at the end of the buffer (see above). A field at
    // the attribute position of an existing one replaces it in its place. A field whose
    // attribute byte stands on the last position has no position on the screen and is not
    // kept (its length is cut to 0 all the same). ArgumentNullError for null;
    // ArgumentOutOfRangeError for an attribute position outside the buffer.
    void AddField(ScreenFieldPtr field);
    // The first field in definition order that contains the offset (never for an attribute
    // position), or null.
    ScreenFieldPtr FieldAt(int offset) const;
    // The input fields, in definition order, collected anew on each call.
    QList<ScreenFieldPtr> Fields() const;

    // One cell per position, built under Lock.
    QList<ScreenCell> Snapshot() const;
    // length characters from the 1-based row and column, running on across row ends: 0x00 and
    // attribute bytes read as blanks, the DUP byte 0x1C as '*', hidden positions as blanks.
    // ArgumentOutOfRangeError for a negative length, a run past the end, or a bad row/column.
    QString ReadText(int row, int column, int length) const;
    // The whole row, untrimmed.
    QString RowText(int row) const;
    // Every row, untrimmed, read in one pass (RowText walks the screen from its start for the
    // attributes in force, so a loop over it costs the square of the rows).
    QStringList RowTexts() const;
    // The text of the field's positions (its full length, a sign position included), trailing
    // white space removed; blank for a non-display field.
    QString FieldText(const ScreenField& field) const;

    // The unmasked bytes of the field's data positions (DataLength of them; the sign position
    // of a signed-numeric field is not included), as stored. Only the read response may use
    // this: it is the one way the content of a non-display field leaves the screen.
    QByteArray FieldData(const ScreenField& field) const;
    // Whether the field, unmasked, holds nothing but white space (its FieldText would be empty
    // if it were displayed). For the mandatory-enter check, which must see a non-display
    // field's content without revealing it.
    bool IsFieldEmpty(const ScreenField& field) const;

    // Whether a position drawn with attribute a is underlined: a non-display attribute shows
    // its underline only inside an input field.
    static bool ShowUnderline(DisplayAttribute a, bool inputField);

private:
    static void CheckSize(ScreenSize size);
    void CheckOffset(int offset, const char* parameter) const
    {
        if (offset < 0 || offset >= CellCount())
            ThrowOffset(offset, parameter);
    }
    [[noreturn]] static void ThrowOffset(int offset, const char* parameter);
    int CellCount() const { return int(m_bytes.size()); }
    // The character a text read shows for byte x, before masking.
    QChar TextCharacter(uint8_t x) const;
    // The text of positions [start, start + count), masked; the range must be inside the buffer.
    QString TextAt(int start, int count) const;
    // The positions of a field that lie inside the buffer: [first, end).
    std::pair<int, int> FieldSpan(const ScreenField& field, int length) const;
    // What the walk knows at a position: the attribute outside fields, and the field that the
    // last attribute byte started, while it lasts.
    struct WalkState {
        DisplayAttribute outsideAttribute;
        DisplayAttribute fieldAttribute;
        int fieldEnd = -1;
        bool inInput = false;
        bool inSigned = false;
    };
    WalkState StateBefore(int position) const;
    template <typename Visit>
    void Walk(int from, int to, Visit&& visit) const;
    template <typename Blank>
    void ForEachHiddenFieldPosition(int from, int to, Blank&& blank) const;

    static constexpr int NoField = -1;

    mutable std::recursive_mutex m_lock;
    ScreenSize m_size;
    const EbcdicCodec* m_codec;
    std::vector<uint8_t> m_bytes;
    QList<ScreenFieldPtr> m_fields;
    // Per position: the index in m_fields of the field whose attribute byte stands there, or
    // NoField.
    std::vector<int> m_fieldIndex;
    int m_writeAddress = 0;
    int m_cursor = 0;
    uint64_t m_changes = 0;
};

} // namespace keel
