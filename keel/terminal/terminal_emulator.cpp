/*
 * Sets up the emulator's screen, processor and blank byte, moves the cursor and copies text off
 * the screen. Tab, Backtab, Home and the arrows each work out a target offset and pass it to
 * SetCursorPosition. The cursor lives in the screen buffer, so row and column are derived from it
 * on each call. None of these moves looks at the keyboard lock, so they work while typing is
 * refused.
 */
#include "keel/terminal/terminal_emulator.h"

#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/screen_token_scanner.h"
#include "platform/errors.h"

#include <QStringList>

#include <mutex>

namespace keel {

namespace {

const EbcdicCodec& CodecFor(const ConnectionOptions& options)
{
    const EbcdicCodec* codec = CodePageCatalog::TryGet(options.Ccsid());
    return codec ? *codec : CodePageCatalog::Default();
}

} // namespace

TerminalEmulator::TerminalEmulator(const ConnectionOptions& options)
    : TerminalEmulator(options.ScreenSizeForTerminalType(), CodecFor(options))
{
}

// m_processor is built on m_screen, so the screen must stay declared before it.
TerminalEmulator::TerminalEmulator(ScreenSize size, const EbcdicCodec& codec)
    : m_screen(size, codec)
    , m_processor(m_screen)
    , m_blank(codec.EncodeChar(QLatin1Char(' ')))
{
}

bool TerminalEmulator::ToggleInsertMode()
{
    m_insertMode = !m_insertMode;
    return m_insertMode;
}

int TerminalEmulator::CursorRow() const
{
    return m_screen.Size().ToRowColumn(CursorPosition()).first;
}

int TerminalEmulator::CursorColumn() const
{
    return m_screen.Size().ToRowColumn(CursorPosition()).second;
}

void TerminalEmulator::SetCursorPosition(int offset)
{
    // TypeChar sets this flag without moving the cursor; left set after a move, it would refuse
    // the next character as FieldFull.
    m_atFieldEnd = false;
    m_screen.SetCursor(offset);
}

QList<ScreenToken> TerminalEmulator::FindScreenTokens() const
{
    return ScreenTokenScanner::FindAll(m_screen);
}

void TerminalEmulator::Tab()
{
    MoveToField(true);
}

void TerminalEmulator::Backtab()
{
    MoveToField(false);
}

void TerminalEmulator::MoveToField(bool forward)
{
    const QList<ScreenFieldPtr> fields = m_screen.Fields();
    if (fields.isEmpty())
        return;
    const int cursor = CursorPosition();
    const qsizetype count = fields.size();
    const ScreenField* target = nullptr;
    // Inside a field the neighbour is taken by list index. With 3 fields, Tab from index 2 gives
    // (2 + 1) % 3 = 0 and Backtab from 0 gives (0 + 3 - 1) % 3 = 2.
    for (qsizetype i = 0; i < count && !target; ++i) {
        if (fields[i]->Contains(cursor))
            target = fields[forward ? (i + 1) % count : (i + count - 1) % count].get();
    }
    if (!target && forward) {
        target = fields.first().get();
        for (const ScreenFieldPtr& field : fields) {
            if (field->DataStart() > cursor) {
                target = field.get();
                break;
            }
        }
    }
    // Only Backtab gets here, from outside every field: the last listed field starting before the
    // cursor, else the last one.
    if (!target) {
        target = fields.last().get();
        for (qsizetype i = count - 1; i >= 0; --i) {
            if (fields[i]->DataStart() < cursor) {
                target = fields[i].get();
                break;
            }
        }
    }
    SetCursorPosition(target->DataStart());
}

void TerminalEmulator::MoveToFirstInputField()
{
    const QList<ScreenFieldPtr> fields = m_screen.Fields();
    if (!fields.isEmpty())
        SetCursorPosition(fields.first()->DataStart());
}

void TerminalEmulator::MoveCursor(int delta)
{
    const qint64 size = m_screen.Size().CellCount();
    // The remainder keeps the sign of a negative sum, hence the second round. On 1920 cells,
    // offset 5 moved by -80 gives -75, then 1845. The 64-bit sum cannot overflow.
    SetCursorPosition(int(((CursorPosition() + qint64(delta)) % size + size) % size));
}

QString TerminalEmulator::ReadScreenBlock(int row, int column, int rowCount, int width) const
{
    if (rowCount < 0)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("rowCount"), QString::number(rowCount));
    if (width < 0)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("width"), QString::number(width));
    // Held across all rows so that they show one state of the screen.
    std::lock_guard guard(m_screen.Lock());
    QStringList rows;
    for (int i = 0; i < rowCount; ++i) {
        QString text = m_screen.ReadText(row + i, column, width);
        qsizetype kept = text.size();
        while (kept > 0 && text.at(kept - 1) == QLatin1Char(' '))
            --kept;
        text.truncate(kept);
        // A blank row is kept as an empty line, so later rows keep their place.
        rows.append(text);
    }
    return rows.join(QChar(BlockRowSeparator));
}

} // namespace keel
