// Typing and the field editing keys. A field's data positions run from DataStart to its last
// data position DataStart + DataLength - 1; the sign position of a signed-numeric field lies
// after them and is written only by field minus. The screen lock is held around every write,
// so a record never lands in the middle of an edit.

#include "keel/terminal/terminal_emulator.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <mutex>

namespace keel {

namespace {

constexpr uint8_t DupByte = 0x1C;

int LastDataPosition(const ScreenField& field)
{
    return field.DataStart() + field.DataLength() - 1;
}

bool IsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x1F || (u >= 0x7F && u <= 0x9F);
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsOneOf(QChar c, const char* set)
{
    for (; *set; ++set) {
        if (c == QLatin1Char(*set))
            return true;
    }
    return false;
}

// The characters each field shift takes (IBM 5250 Functions Reference, field format word).
bool ShiftAccepts(FieldShift shift, QChar c)
{
    // clang-format off
    switch (shift) {
    case FieldShift::AlphabeticOnly: return c.isLetter() || IsOneOf(c, " ,-.");
    case FieldShift::NumericOnly:    return IsDigit(c) || IsOneOf(c, " +,-.");
    case FieldShift::DigitsOnly:     return IsDigit(c);
    case FieldShift::SignedNumeric:  return IsDigit(c) || IsOneOf(c, "+-");
    case FieldShift::Alphanumeric:
    case FieldShift::NumericShift:
    case FieldShift::Katakana:
    case FieldShift::FeatureInput:   return !IsControl(c);
    }
    // clang-format on
    return false;
}

bool IsEbcdicDigit(uint8_t b)
{
    return b >= 0xF0 && b <= 0xF9;
}

bool IsNegativeDigit(uint8_t b)
{
    return b >= 0xD0 && b <= 0xD9;
}

} // namespace

ScreenFieldPtr TerminalEmulator::EditableField() const
{
    if (m_keyboardLocked)
        return nullptr;
    ScreenFieldPtr field = FieldAtCursor();
    return field && field->IsInput() ? field : nullptr;
}

void TerminalEmulator::NoteTyped(const ScreenFieldPtr& field)
{
    field->SetModified(true);
    m_exitedFields.erase(field);
    m_typedFields.insert(field);
}

EditResult TerminalEmulator::TypeChar(QChar c)
{
    if (m_keyboardLocked)
        return EditResult::KeyboardLocked;
    const ScreenFieldPtr field = FieldAtCursor();
    if (!field || !field->IsInput())
        return EditResult::NotInputField;
    const FieldFormatWord format = *field->Format();
    if (!ShiftAccepts(format.Shift(), c))
        return EditResult::CharacterRejected;
    // A monocase field stores the upper-case form when the code page has one; a letter whose
    // upper case the page lacks (ÿ in CCSID 37) is stored as typed rather than replaced.
    const EbcdicCodec& codec = m_screen.Codec();
    QChar stored = c;
    if (format.Monocase() && codec.CanEncode(platform::ToUpperInvariant(c)))
        stored = platform::ToUpperInvariant(c);
    if (!codec.CanEncode(stored))
        return EditResult::NotInCodePage;
    const int cursor = CursorPosition();
    const int last = LastDataPosition(*field);
    if (m_atFieldEnd || cursor > last)
        return EditResult::FieldFull;

    std::lock_guard guard(m_screen.Lock());
    if (m_insertMode && !MakeRoom(*field, cursor))
        return EditResult::InsertFull;
    m_screen.SetByte(cursor, codec.EncodeChar(stored));
    NoteTyped(field);
    if (cursor < last) {
        SetCursorPosition(cursor + 1);
        return EditResult::Ok;
    }
    m_atFieldEnd = true;
    return format.FieldExitRequired() ? EditResult::FieldFull : EditResult::Ok;
}

EditResult TerminalEmulator::TypeText(const QString& text)
{
    if (text.isNull())
        throw platform::ArgumentNullError(QStringLiteral("text"));
    for (QChar c : text) {
        const EditResult result = TypeChar(c);
        if (result != EditResult::Ok)
            return result;
    }
    return EditResult::Ok;
}

// Insert mode: the data from the cursor moves one position right when the field's last data
// position is empty.
bool TerminalEmulator::MakeRoom(const ScreenField& field, int cursor)
{
    const int last = LastDataPosition(field);
    if (!IsEmpty(m_screen.GetByte(last)))
        return false;
    if (last > cursor)
        m_screen.Move(cursor + 1, cursor, last - cursor);
    m_screen.SetByte(cursor, 0x00);
    return true;
}

bool TerminalEmulator::Backspace()
{
    const ScreenFieldPtr field = EditableField();
    if (!field)
        return false;
    std::lock_guard guard(m_screen.Lock());
    // Right after the last position was typed the cursor is still on it: that is the position
    // to clear.
    if (!m_atFieldEnd) {
        if (CursorPosition() <= field->DataStart())
            return false;
        SetCursorPosition(CursorPosition() - 1);
    }
    m_atFieldEnd = false;
    m_screen.SetByte(CursorPosition(), 0x00);
    NoteTyped(field);
    return true;
}

bool TerminalEmulator::DeleteChar()
{
    const ScreenFieldPtr field = EditableField();
    const int cursor = CursorPosition();
    // On the sign position (or in a field without data positions) there is nothing to pull
    // left: clearing the last digit from there would change a number the cursor is not on.
    if (!field || cursor > LastDataPosition(*field))
        return false;
    std::lock_guard guard(m_screen.Lock());
    const int last = LastDataPosition(*field);
    if (last > cursor)
        m_screen.Move(cursor, cursor + 1, last - cursor);
    m_screen.SetByte(last, 0x00);
    m_atFieldEnd = false;
    NoteTyped(field);
    return true;
}

bool TerminalEmulator::EraseToEndOfField()
{
    const ScreenFieldPtr field = EditableField();
    if (!field)
        return false;
    std::lock_guard guard(m_screen.Lock());
    if (const int cursor = CursorPosition(); cursor <= LastDataPosition(*field))
        m_screen.Fill(cursor, LastDataPosition(*field) - cursor + 1, 0x00);
    m_atFieldEnd = false;
    NoteTyped(field);
    return true;
}

bool TerminalEmulator::FieldExit()
{
    return FieldExitFamily({0x00, true, false});
}

bool TerminalEmulator::FieldMinus()
{
    const ScreenFieldPtr field = EditableField();
    if (!field)
        return false;
    const FieldShift shift = field->Format()->Shift();
    if (shift != FieldShift::NumericOnly && shift != FieldShift::DigitsOnly && shift != FieldShift::SignedNumeric)
        return false;
    return FieldExitFamily({0x00, true, true});
}

bool TerminalEmulator::Dup()
{
    const ScreenFieldPtr field = EditableField();
    if (!field || !field->Format()->DupEnable())
        return false;
    return FieldExitFamily({DupByte, false, false});
}

bool TerminalEmulator::FieldExitFamily(FieldExitOptions options)
{
    const ScreenFieldPtr field = EditableField();
    if (!field)
        return false;
    {
        std::lock_guard guard(m_screen.Lock());
        ClearToEnd(*field, options.fill);
        if (options.adjust)
            RightAdjust(*field);
        if (options.sign)
            ApplyNegativeSign(*field);
    }
    field->SetModified(true);
    m_exitedFields.insert(field);
    Tab();
    return true;
}

// From the cursor to the last data position; nothing when the last position has just been
// typed (the cursor stands on it, but it holds the character).
void TerminalEmulator::ClearToEnd(const ScreenField& field, uint8_t fill)
{
    const int start = m_atFieldEnd ? LastDataPosition(field) + 1 : CursorPosition();
    if (start <= LastDataPosition(field))
        m_screen.Fill(start, LastDataPosition(field) - start + 1, fill);
}

// The data moves right so that it ends on the last data position; the positions it leaves
// take '0' (zero fill) or blank (blank fill). Empty bytes among the data move with it. A field
// without right adjust, or holding nothing, stays as it is.
void TerminalEmulator::RightAdjust(const ScreenField& field)
{
    const FieldAdjust adjust = field.Format() ? field.Format()->Adjust() : FieldAdjust::None;
    if (adjust != FieldAdjust::RightAdjustZeroFill && adjust != FieldAdjust::RightAdjustBlankFill)
        return;
    const uint8_t fill
        = adjust == FieldAdjust::RightAdjustZeroFill ? m_screen.Codec().EncodeChar(QLatin1Char('0')) : m_blank;
    const int first = field.DataStart();
    const int last = LastDataPosition(field);
    int end = last;
    while (end >= first && IsEmpty(m_screen.GetByte(end)))
        --end;
    if (end < first)
        return;
    const int shift = last - end;
    m_screen.Move(first + shift, first, last - first + 1 - shift);
    m_screen.Fill(first, shift, fill);
}

// The host reads a negative number from the zone 0xD of its last digit; a signed-numeric field
// also shows '-' in its sign position.
void TerminalEmulator::ApplyNegativeSign(const ScreenField& field)
{
    if (const std::optional<int> sign = field.SignPosition())
        m_screen.SetByte(*sign, m_screen.Codec().EncodeChar(QLatin1Char('-')));
    for (int p = LastDataPosition(field); p >= field.DataStart(); --p) {
        const uint8_t b = m_screen.GetByte(p);
        // Already negative: a second zone would make another digit negative too.
        if (IsNegativeDigit(b))
            return;
        if (IsEbcdicDigit(b)) {
            m_screen.SetByte(p, uint8_t((b & 0x0F) | 0xD0));
            return;
        }
    }
}

} // namespace keel
