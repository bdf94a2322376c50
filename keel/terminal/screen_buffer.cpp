#include "keel/terminal/screen_buffer.h"

#include "platform/errors.h"

#include <algorithm>
#include <cstring>

namespace keel {

ScreenBuffer::ScreenBuffer(ScreenSize size, const EbcdicCodec& codec)
    : m_size(size)
    , m_codec(&codec)
{
    CheckSize(size);
    m_bytes.assign(size_t(size.CellCount()), 0x00);
    m_fieldIndex.assign(size_t(size.CellCount()), NoField);
}

void ScreenBuffer::CheckSize(ScreenSize size)
{
    if (size.Rows() < 1 || size.Rows() > 255 || size.Columns() < 1 || size.Columns() > 255)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("size"), size.ToString());
}

void ScreenBuffer::ThrowOffset(int offset, const char* parameter)
{
    throw platform::ArgumentOutOfRangeError(QString::fromLatin1(parameter), QString::number(offset));
}

void ScreenBuffer::SetWriteAddress(int offset)
{
    CheckOffset(offset, "offset");
    m_writeAddress = offset;
}

void ScreenBuffer::SetWriteAddress(int row, int column)
{
    m_writeAddress = m_size.ToOffset(row, column);
}

void ScreenBuffer::SetCursor(int offset)
{
    CheckOffset(offset, "offset");
    m_cursor = offset;
}

void ScreenBuffer::Clear()
{
    ++m_changes;
    std::fill(m_bytes.begin(), m_bytes.end(), uint8_t(0x00));
    ClearFields();
    m_writeAddress = 0;
    m_cursor = 0;
}

void ScreenBuffer::Resize(ScreenSize size)
{
    ++m_changes;
    if (size == m_size) {
        Clear();
        return;
    }
    CheckSize(size);
    m_size = size;
    m_fields.clear();
    m_bytes.assign(size_t(size.CellCount()), 0x00);
    m_fieldIndex.assign(size_t(size.CellCount()), NoField);
    m_writeAddress = 0;
    m_cursor = 0;
}

void ScreenBuffer::ClearFields()
{
    ++m_changes;
    for (const ScreenFieldPtr& field : m_fields)
        m_fieldIndex[size_t(field->AttributePosition())] = NoField;
    m_fields.clear();
}

// In pieces up to the end of the buffer, each copied whole; the write address wraps between them.
void ScreenBuffer::WriteBytes(QByteArrayView bytes)
{
    ++m_changes;
    const qsizetype n = CellCount();
    for (qsizetype from = 0; from < bytes.size();) {
        const qsizetype count = std::min(bytes.size() - from, n - m_writeAddress);
        std::memcpy(m_bytes.data() + m_writeAddress, bytes.data() + from, size_t(count));
        m_writeAddress = int((m_writeAddress + count) % n);
        from += count;
    }
}

void ScreenBuffer::RepeatTo(int end, uint8_t b)
{
    const int n = CellCount();
    if (end < 0 || end > n)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("end"), QString::number(end));
    ++m_changes;
    if (end >= m_writeAddress) {
        std::fill(m_bytes.begin() + m_writeAddress, m_bytes.begin() + end, b);
    } else {
        std::fill(m_bytes.begin() + m_writeAddress, m_bytes.end(), b);
        std::fill(m_bytes.begin(), m_bytes.begin() + end, b);
    }
    m_writeAddress = end % n;
}

void ScreenBuffer::Fill(int offset, int count, uint8_t b)
{
    if (offset < 0 || count < 0 || count > CellCount() - offset)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("count"), QString::number(count),
            QStringLiteral("%1 positions from offset %2 leave the screen.").arg(count).arg(offset));
    std::fill_n(m_bytes.begin() + offset, count, b);
    ++m_changes;
}

void ScreenBuffer::AddField(ScreenFieldPtr field)
{
    platform::ThrowIfNull(field, "field");
    const int position = field->AttributePosition();
    if (position >= CellCount())
        throw platform::ArgumentOutOfRangeError(QStringLiteral("field"), QString::number(position),
            QStringLiteral("The field's attribute position is outside the screen."));
    field->ClampToBuffer(CellCount());
    ++m_changes;
    // An attribute byte on the last position starts a field with no position on the screen;
    // keeping it would hand out a first data position outside the buffer.
    if (position == CellCount() - 1)
        return;
    int& index = m_fieldIndex[size_t(position)];
    if (index != NoField) {
        m_fields[index] = std::move(field);
        return;
    }
    index = int(m_fields.size());
    m_fields.append(std::move(field));
}

ScreenFieldPtr ScreenBuffer::FieldAt(int offset) const
{
    for (const ScreenFieldPtr& field : m_fields) {
        if (field->Contains(offset))
            return field;
    }
    return nullptr;
}

QList<ScreenFieldPtr> ScreenBuffer::Fields() const
{
    QList<ScreenFieldPtr> inputs;
    for (const ScreenFieldPtr& field : m_fields) {
        if (field->IsInput())
            inputs.append(field);
    }
    return inputs;
}

bool ScreenBuffer::ShowUnderline(DisplayAttribute a, bool inputField)
{
    return a.Underline() && (!a.NonDisplay() || inputField);
}

QChar ScreenBuffer::TextCharacter(uint8_t x) const
{
    if (x == 0x00 || DisplayAttribute::IsValid(x))
        return QLatin1Char(' ');
    if (x == 0x1C) // DUP
        return QLatin1Char('*');
    return m_codec->DecodeByte(x);
}

// Visits each position i in [from, to) with the attribute in force there (at an attribute
// byte: the one in force before it, so a reverse-image area shows no gap where it ends) and
// whether i lies in a field, an input field, a signed-numeric field. An attribute byte that
// starts a field governs that field's positions only; after them the last attribute byte that
// started no field applies again.
template <typename Visit>
void ScreenBuffer::Walk(int from, int to, Visit&& visit) const
{
    WalkState state = StateBefore(from);
    for (int i = from; i < to; ++i) {
        const uint8_t x = m_bytes[size_t(i)];
        const bool inField = i <= state.fieldEnd;
        visit(i, x, inField ? state.fieldAttribute : state.outsideAttribute, inField && state.inInput,
            inField && state.inSigned);
        if (!DisplayAttribute::IsValid(x))
            continue;
        const int starts = m_fieldIndex[size_t(i)];
        if (starts != NoField) {
            const ScreenField& field = *m_fields[starts];
            state.fieldAttribute = DisplayAttribute(x);
            state.fieldEnd = i + field.Length();
            state.inInput = field.IsInput();
            state.inSigned = field.IsSignedNumeric();
        } else {
            state.outsideAttribute = DisplayAttribute(x);
            state.fieldEnd = -1;
            state.inInput = false;
            state.inSigned = false;
        }
    }
}

// The state a walk from the first position has when it reaches `position`, found from there
// backwards, so that reading one row costs that row and not every row before it: the last
// attribute byte that started no field gives the outside attribute, and of the fields started
// after it only the last can still run on.
ScreenBuffer::WalkState ScreenBuffer::StateBefore(int position) const
{
    WalkState state;
    int lastFieldStart = -1;
    for (int i = position - 1; i >= 0; --i) {
        const uint8_t x = m_bytes[size_t(i)];
        if (!DisplayAttribute::IsValid(x))
            continue;
        if (m_fieldIndex[size_t(i)] == NoField) {
            state.outsideAttribute = DisplayAttribute(x);
            break;
        }
        if (lastFieldStart < 0)
            lastFieldStart = i;
    }
    if (lastFieldStart >= 0) {
        const ScreenField& field = *m_fields[m_fieldIndex[size_t(lastFieldStart)]];
        state.fieldAttribute = DisplayAttribute(m_bytes[size_t(lastFieldStart)]);
        state.fieldEnd = lastFieldStart + field.Length();
        state.inInput = field.IsInput();
        state.inSigned = field.IsSignedNumeric();
    }
    return state;
}

std::pair<int, int> ScreenBuffer::FieldSpan(const ScreenField& field, int length) const
{
    const int n = CellCount();
    const int first = field.DataStart();
    if (first >= n)
        return {n, n};
    return {first, first + std::min(length, n - first)};
}

// The positions of non-display fields stay hidden even where a later attribute byte inside
// the field would show them: their content is what the operator typed unseen (a password).
template <typename Blank>
void ScreenBuffer::ForEachHiddenFieldPosition(int from, int to, Blank&& blank) const
{
    for (const ScreenFieldPtr& field : m_fields) {
        if (!field->Attribute().NonDisplay())
            continue;
        const auto [first, end] = FieldSpan(*field, field->Length());
        for (int i = std::max(first, from); i < std::min(end, to); ++i)
            blank(i);
    }
}

QList<ScreenCell> ScreenBuffer::Snapshot() const
{
    std::lock_guard guard(m_lock);
    const int n = CellCount();
    // Written in place: the view takes a snapshot for every paint.
    QList<ScreenCell> cells(n);
    ScreenCell* out = cells.data();
    Walk(0, n, [&](int i, uint8_t x, DisplayAttribute a, bool inInput, bool inSigned) {
        const bool underline = ShowUnderline(a, inInput);
        if (DisplayAttribute::IsValid(x)) {
            out[i] = ScreenCell(QLatin1Char(' '), a, true, underline);
            return;
        }
        QChar character;
        if (a.NonDisplay())
            character = QLatin1Char(' ');
        else if (inSigned && x >= 0xD0 && x <= 0xD9) // negative zoned digit: shown as its digit
            character = QLatin1Char(char('0' + (x & 0x0F)));
        else
            character = TextCharacter(x);
        out[i] = ScreenCell(character, a, false, underline);
    });
    ForEachHiddenFieldPosition(0, n, [&](int i) {
        const ScreenCell cell = out[i];
        out[i] = ScreenCell(QLatin1Char(' '), cell.Attribute(), cell.IsAttributePosition(), cell.Underline());
    });
    return cells;
}

QString ScreenBuffer::TextAt(int start, int count) const
{
    QString text(count, QLatin1Char(' '));
    QChar* out = text.data(); // detached once, not per position
    // The attribute changes seldom along a screen: its style is looked up when it does.
    DisplayAttribute styled;
    bool hidden = styled.NonDisplay();
    Walk(start, start + count, [&](int i, uint8_t x, DisplayAttribute a, bool, bool) {
        if (a != styled) {
            styled = a;
            hidden = a.NonDisplay();
        }
        if (!hidden)
            out[i - start] = TextCharacter(x);
    });
    ForEachHiddenFieldPosition(start, start + count, [&](int i) { out[i - start] = QLatin1Char(' '); });
    return text;
}

QString ScreenBuffer::ReadText(int row, int column, int length) const
{
    if (length < 0)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("length"), QString::number(length));
    std::lock_guard guard(m_lock);
    const int start = m_size.ToOffset(row, column);
    if (length > CellCount() - start)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("length"), QString::number(length),
            QStringLiteral("The text runs past the end of the screen."));
    return TextAt(start, length);
}

QString ScreenBuffer::RowText(int row) const
{
    return ReadText(row, 1, m_size.Columns());
}

QStringList ScreenBuffer::RowTexts() const
{
    std::lock_guard guard(m_lock);
    const QString text = TextAt(0, CellCount());
    const int columns = m_size.Columns();
    QStringList rows;
    rows.reserve(m_size.Rows());
    for (int row = 0; row < m_size.Rows(); ++row)
        rows.append(text.mid(qsizetype(row) * columns, columns));
    return rows;
}

QString ScreenBuffer::FieldText(const ScreenField& field) const
{
    std::lock_guard guard(m_lock);
    const auto [first, end] = FieldSpan(field, field.Length());
    QString text = TextAt(first, end - first);
    qsizetype kept = text.size();
    while (kept > 0 && text.at(kept - 1).isSpace())
        --kept;
    text.truncate(kept);
    return text;
}

QByteArray ScreenBuffer::FieldData(const ScreenField& field) const
{
    std::lock_guard guard(m_lock);
    const auto [first, end] = FieldSpan(field, field.DataLength());
    return QByteArray(reinterpret_cast<const char*>(m_bytes.data()) + first, end - first);
}

bool ScreenBuffer::IsFieldEmpty(const ScreenField& field) const
{
    std::lock_guard guard(m_lock);
    const auto [first, end] = FieldSpan(field, field.Length());
    for (int i = first; i < end; ++i) {
        if (!TextCharacter(m_bytes[size_t(i)]).isSpace())
            return false;
    }
    return true;
}

} // namespace keel
