// Typing, the field editing keys and cursor movement of the emulator, against fields defined
// as the host's start-of-field orders define them.

#include "emulator_fixture.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace keel;
using namespace keel::testing;

namespace keel {
// Lives in the namespace of EditResult because GoogleTest looks it up there. Failures then show
// the result's name instead of its number.
void PrintTo(EditResult result, std::ostream* os)
{
    *os << ToString(result).toStdString();
}
} // namespace keel

namespace {

// ---- which characters each shift takes ----

struct ShiftCase {
    // Both character lists end at the first zero unit, so U+0000 itself cannot be listed as a
    // case.
    const char* name;
    uint8_t shift;
    const char16_t* accepted;
    const char16_t* rejected;
};

void PrintTo(const ShiftCase& c, std::ostream* os)
{
    *os << c.name;
}

// The rejected lists hold the characters that tell similar shifts apart. The percent sign is taken
// by NumericShift but not by NumericOnly, and the signs by SignedNumeric but not by DigitsOnly.
// Control characters are what the otherwise unrestricted shifts refuse.
const ShiftCase ShiftCases[] = {
    {"Alphanumeric", 0, u"aZ9 %,é", u"\t\x7F\x85"},
    {"AlphabeticOnly", 1, u"aZé ,-.", u"9+%"},
    {"NumericShift", 2, u"a9 %", u"\x1F"},
    {"NumericOnly", 3, u"09 +,-.", u"aA%"},
    {"Katakana", 4, u"a9", u"\x9F"},
    {"DigitsOnly", 5, u"0123456789", u" +-.a"},
    {"FeatureInput", 6, u"a9", u"\x01"},
    {"SignedNumeric", 7, u"19+-", u"A .,"},
};

class ShiftAcceptance : public ::testing::TestWithParam<ShiftCase> { };

} // namespace

TEST_P(ShiftAcceptance, TakesItsCharactersAndRefusesTheRestUnchanged)
{
    const ShiftCase& c = GetParam();
    for (const char16_t* ch = c.accepted; *ch; ++ch) {
        // A new fixture for each character keeps the field empty, so neither a full field nor an
        // earlier character can affect the result.
        EmulatorFixture f;
        const auto field = f.Field(5, 10, 8, Ffw(c.shift));
        f.CursorIn(*field);
        EXPECT_EQ(f.emulator.TypeChar(QChar(*ch)), EditResult::Ok) << "U+" << std::hex << int(*ch);
    }
    for (const char16_t* ch = c.rejected; *ch; ++ch) {
        EmulatorFixture f;
        const auto field = f.Field(5, 10, 8, Ffw(c.shift));
        f.CursorIn(*field);
        EXPECT_EQ(f.emulator.TypeChar(QChar(*ch)), EditResult::CharacterRejected) << "U+" << std::hex << int(*ch);
        // A refusal must leave no trace: the eight positions stay null, the field does not count
        // as modified, and the cursor does not move.
        EXPECT_EQ(f.Bytes(*field), ToHex(QByteArray(8, 0x00)));
        EXPECT_FALSE(field->IsModified());
        EXPECT_EQ(f.emulator.CursorPosition(), field->DataStart());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShiftAcceptance, ::testing::ValuesIn(ShiftCases),
    [](const auto& row) { return std::string(row.param.name); });

// ---- typing to the end of a field ----

TEST(EmulatorTyping, FillsAFieldThenRefusesAndFieldExitRequiredReportsTheLastOne)
{
    for (const bool exitRequired : {false, true}) {
        SCOPED_TRACE(exitRequired ? "field exit required" : "plain");
        EmulatorFixture f;
        // The second byte of the format word carries the field-exit-required bit, 0x40 here.
        // Everything else is the same in both runs.
        const auto field = f.Field(5, 10, 5, Ffw(0x01, exitRequired ? 0x40 : 0x00));
        f.CursorIn(*field);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.emulator.TypeChar(QLatin1Char('A' + i)), EditResult::Ok);
        EXPECT_FALSE(f.emulator.AtFieldEnd());
        // With field exit required, FieldFull on the fifth character does not mean it was refused.
        // The E is stored and the result only reports that the field must now be left, so a caller
        // must not type it again.
        EXPECT_EQ(f.emulator.TypeChar(QLatin1Char('E')), exitRequired ? EditResult::FieldFull : EditResult::Ok);
        EXPECT_TRUE(f.emulator.AtFieldEnd());
        // The cursor rests on the last position instead of moving past the field. AtFieldEnd is
        // what distinguishes this from a cursor merely placed there.
        EXPECT_EQ(f.emulator.CursorPosition(), field->DataStart() + 4);
        EXPECT_EQ(f.Bytes(*field), "C1 C2 C3 C4 C5");

        // Now the result does mean a refusal, in both runs: the cursor is still on the E, which
        // must not be overwritten.
        EXPECT_EQ(f.emulator.TypeChar(QLatin1Char('F')), EditResult::FieldFull);
        EXPECT_EQ(f.Bytes(*field), "C1 C2 C3 C4 C5");
        EXPECT_TRUE(field->IsModified());
        EXPECT_TRUE(f.emulator.TypedFields().contains(field));
    }
}

TEST(EmulatorTyping, SignedNumericFieldKeepsItsSignPositionFromTyping)
{
    EmulatorFixture f;
    // Six positions, of which the last is for the sign, so only five can be typed. The 1+-23 fills
    // those five and leaves the sixth null.
    const auto field = f.Field(5, 10, 6, Ffw(0x07));
    f.CursorIn(*field);
    EXPECT_EQ(f.emulator.TypeText(QStringLiteral("1+-23")), EditResult::Ok);
    EXPECT_TRUE(f.emulator.AtFieldEnd());
    EXPECT_EQ(f.emulator.TypeChar(QLatin1Char('4')), EditResult::FieldFull);
    EXPECT_EQ(f.Bytes(*field), "F1 4E 60 F2 F3 00");

    // The cursor put on the sign position cannot type there either.
    f.emulator.SetCursorPosition(*field->SignPosition());
    EXPECT_EQ(f.emulator.TypeChar(QLatin1Char('5')), EditResult::FieldFull);
    EXPECT_EQ(f.Bytes(*field), "F1 4E 60 F2 F3 00");
}

TEST(EmulatorTyping, MonocaseStoresUpperCaseWhereTheCodePageHasIt)
{
    EmulatorFixture f;
    // The 0x20 bit in the second byte asks for upper case. The upper-case form is used only if the
    // code page can hold it.
    const auto field = f.Field(5, 10, 4, Ffw(0x00, 0x20));
    f.CursorIn(*field);
    // ÿ has no upper case in CCSID 37 (Ÿ is missing): it is stored as typed, not replaced.
    EXPECT_EQ(f.emulator.TypeText(QStringLiteral("aé1ÿ")), EditResult::Ok);
    EXPECT_EQ(f.Screen().FieldText(*field), QStringLiteral("AÉ1ÿ"));
}

TEST(EmulatorTyping, KeyboardLockedAndOutsideInputFieldsChangeNothing)
{
    EmulatorFixture f;
    const auto input = f.Field(5, 10, 4);
    const auto output = f.Field(6, 10, 4, std::nullopt);
    const auto bypass = f.Field(7, 10, 4, Ffw(0x20));
    // The output field has no format word and the bypass field has one with its bypass bit set.
    // Both must refuse typing and the editing keys alike.
    for (const auto& field : {output, bypass}) {
        f.CursorIn(*field);
        EXPECT_EQ(f.emulator.TypeChar(QLatin1Char('A')), EditResult::NotInputField);
        EXPECT_FALSE(f.emulator.Backspace());
        EXPECT_FALSE(f.emulator.DeleteChar());
        EXPECT_FALSE(f.emulator.EraseToEndOfField());
        EXPECT_FALSE(f.emulator.FieldExit());
        EXPECT_EQ(f.Bytes(*field), "00 00 00 00");
    }
    // Position 0 belongs to no field at all, which gives the same result as a protected one.
    f.emulator.SetCursorPosition(0);
    EXPECT_EQ(f.emulator.TypeChar(QLatin1Char('A')), EditResult::NotInputField);

    f.CursorIn(*input);
    f.emulator.SetKeyboardLocked(true);
    // The cursor is in a valid input field, so the lock alone causes the refusal.
    EXPECT_EQ(f.emulator.TypeText(QStringLiteral("AB")), EditResult::KeyboardLocked);
    EXPECT_FALSE(f.emulator.FieldExit());
    EXPECT_EQ(f.Bytes(*input), "00 00 00 00");
    EXPECT_TRUE(f.emulator.TypedFields().empty());
    // The keyboard is still locked here, so the exception also shows that the argument is checked
    // before the lock.
    EXPECT_THROW(f.emulator.TypeText(QString()), platform::ArgumentNullError);
}

// ---- the code page decides what can be typed ----

TEST(EmulatorTyping, ACharacterTheCodePageCannotHoldIsRefusedNotReplaced)
{
    struct Case {
        int ccsid;
        QString text;
        EditResult result;
        const char* stored; // the field's two positions afterwards
    };
    // The question mark is included because it is a common replacement character: typed on purpose
    // it must be stored, as 6F, while a missing character must never turn into it. The euro sign
    // depends on the page: 37 lacks it and 1140 stores it as 9F.
    const Case cases[] = {
        {37, QStringLiteral("€"), EditResult::NotInCodePage, "00 00"},
        {1140, QStringLiteral("€"), EditResult::Ok, "9F 00"},
        {37, QStringLiteral("Ā"), EditResult::NotInCodePage, "00 00"},
        {37, QStringLiteral("?"), EditResult::Ok, "6F 00"},
        // A character outside the basic plane is two units, neither of which a page holds.
        {37, QStringLiteral("😀"), EditResult::NotInCodePage, "00 00"},
        // Typing stops at the refused character and keeps what came before.
        {37, QStringLiteral("A€B"), EditResult::NotInCodePage, "C1 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.ccsid));
        EmulatorFixture f(c.ccsid);
        const auto field = f.Field(5, 10, 2);
        f.CursorIn(*field);
        // TypeText returns the result of the character that stopped it, so NotInCodePage does not
        // mean that nothing was stored.
        EXPECT_EQ(f.emulator.TypeText(c.text), c.result);
        EXPECT_EQ(f.Bytes(*field), c.stored);
    }

    // Refused in insert mode too, before the data is moved to make room.
    EmulatorFixture f;
    const auto field = f.Field(5, 10, 3);
    f.CursorIn(*field);
    f.emulator.TypeText(QStringLiteral("AB"));
    // The cursor goes back to the start so that an insert would have to move A and B. If the
    // character were checked after the move, there would be a gap in front of them.
    f.CursorIn(*field);
    f.emulator.SetInsertMode(true);
    EXPECT_EQ(f.emulator.TypeChar(QChar(u'€')), EditResult::NotInCodePage);
    EXPECT_EQ(f.Bytes(*field), "C1 C2 00");
}

TEST(EmulatorTyping, NoTypeableCharacterOfAnyCodePageBecomesAControlOrAttributeByte)
{
    // Bytes below 0x40 are orders, attribute bytes and DUP on the screen; 0xFF is EO.
    for (const CodePageInfo& page : CodePageCatalog::All()) {
        const EbcdicCodec& codec = CodePageCatalog::Get(page.Ccsid());
        // Walks through all 65536 UTF-16 units for each code page, so a new page in the catalog is
        // covered without a change here.
        for (int u = 0; u <= 0xFFFF; ++u) {
            const QChar c{char16_t(u)};
            // These are the control ranges, of which the shift cases above reject samples. They
            // are skipped because typing does not let them through, whatever the page maps them
            // to.
            const bool control = u <= 0x1F || (u >= 0x7F && u <= 0x9F);
            if (control || !codec.CanEncode(c))
                continue;
            const uint8_t b = codec.EncodeChar(c);
            // 0x40 itself is allowed since it is the EBCDIC blank.
            ASSERT_TRUE(b >= 0x40 && b != 0xFF) << page.Ccsid() << " U+" << std::hex << u;
        }
    }
}

// ---- insert mode, backspace, delete, erase ----

TEST(EmulatorEditing, InsertShiftsRightOnlyWhenTheLastPositionIsEmpty)
{
    struct Case {
        const char* name;
        const char* before; // data positions
        const char* after;  // after typing X at the second position
        EditResult result;
    };
    // The X (E7) goes to the second position and the old second and third characters move one to
    // the right. A null or a blank may fall off the end, but real data may not: with C4 in the
    // last position the whole insert is refused.
    const Case cases[] = {
        {"LastNull", "C1 C2 C3 00", "C1 E7 C2 C3", EditResult::Ok},
        {"LastBlank", "C1 C2 C3 40", "C1 E7 C2 C3", EditResult::Ok},
        {"LastTaken", "C1 C2 C3 C4", "C1 C2 C3 C4", EditResult::InsertFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorFixture f;
        const auto field = f.Field(5, 10, 4);
        const QByteArray before = Hex(c.before);
        // The bytes are set directly on the screen instead of typed, so the field does not count
        // as modified before the X is tried.
        for (int i = 0; i < 4; ++i)
            f.Screen().SetByte(field->DataStart() + i, uint8_t(before[i]));
        f.CursorIn(*field, 1);
        // Toggling returns the new state, so true means that insert mode is now on.
        EXPECT_TRUE(f.emulator.ToggleInsertMode());
        EXPECT_EQ(f.emulator.TypeChar(QLatin1Char('X')), c.result);
        EXPECT_EQ(f.Bytes(*field), c.after);
        EXPECT_EQ(field->IsModified(), c.result == EditResult::Ok);
    }
}

TEST(EmulatorEditing, BackspaceStopsAtTheFirstPositionAndClearsTheLastInPlace)
{
    EmulatorFixture f;
    const auto field = f.Field(5, 10, 3);
    f.CursorIn(*field);
    // At the first position there is nothing to the left. The key reports false and must not mark
    // the field as modified.
    EXPECT_FALSE(f.emulator.Backspace());
    EXPECT_FALSE(field->IsModified());

    f.emulator.TypeText(QStringLiteral("ABC"));
    ASSERT_TRUE(f.emulator.AtFieldEnd());
    // After the C the cursor still stands on it, so the first backspace clears that position
    // without moving. Only then does the key step left before clearing: the next one goes from
    // index 2 to 1 and removes the B.
    EXPECT_TRUE(f.emulator.Backspace());
    EXPECT_EQ(f.Bytes(*field), "C1 C2 00");
    EXPECT_EQ(f.emulator.CursorPosition(), field->DataStart() + 2);
    EXPECT_FALSE(f.emulator.AtFieldEnd());
    EXPECT_TRUE(f.emulator.Backspace());
    EXPECT_EQ(f.Bytes(*field), "C1 00 00");
    EXPECT_EQ(f.emulator.CursorPosition(), field->DataStart() + 1);
}

TEST(EmulatorEditing, DeletePullsTheRestLeftAndEraseClearsToTheEnd)
{
    EmulatorFixture f;
    const auto field = f.Field(5, 10, 5, Ffw(0x07)); // signed numeric: four data positions
    f.CursorIn(*field);
    f.emulator.TypeText(QStringLiteral("1234"));
    // The sign is written straight to the screen, because typing cannot reach that position.
    f.Screen().SetByte(*field->SignPosition(), 0x60);

    f.CursorIn(*field, 1);
    // Deleting the 2 moves 3 and 4 left and puts a null in the fourth data position. The shift
    // ends before the sign, or the 60 would be pulled in among the digits.
    EXPECT_TRUE(f.emulator.DeleteChar());
    EXPECT_EQ(f.Bytes(*field), "F1 F3 F4 00 60");
    // On the sign position there is nothing to pull left; the digits stay.
    f.emulator.SetCursorPosition(*field->SignPosition());
    EXPECT_FALSE(f.emulator.DeleteChar());
    EXPECT_EQ(f.Bytes(*field), "F1 F3 F4 00 60");

    f.CursorIn(*field, 1);
    // Erasing includes the cursor's own position and stops before the sign. The cursor does not
    // move.
    EXPECT_TRUE(f.emulator.EraseToEndOfField());
    EXPECT_EQ(f.Bytes(*field), "F1 00 00 00 60");
    EXPECT_EQ(f.emulator.CursorPosition(), field->DataStart() + 1);
}

// ---- field exit, field plus, field minus, dup ----

namespace {

enum class ExitKey { FieldExit, FieldPlus, FieldMinus, Dup };

// Each case types its text, may place the cursor, presses one key and compares the field's bytes.
// When done is false, the key must have refused the field and not marked it as exited.
struct ExitCase {
    const char* name;
    FieldFormatWord format;
    int length;
    const char* typed; // from the first position
    int cursor;        // index in the field afterwards; -1 leaves it where typing did
    ExitKey key;
    bool done;
    const char* bytes; // the field's positions afterwards, a sign position included
    bool minusFirst;   // field minus pressed once before the cursor is placed
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Field minus changes the last digit's zone from F to D, so the typed 123 becomes F1 F2 D3, and a
// signed numeric field also gets 60 in its sign position. In the case pressed twice the 2 is
// already D2, and the second press must leave it so without touching the 1. The right-adjust cases
// first move the data to the end and fill the front with F0 or 40.
const ExitCase ExitCases[] = {
    {"ZeroFill", Ffw(0x03, 0x05), 5, "12", -1, ExitKey::FieldExit, true, "F0 F0 F0 F1 F2", false},
    {"BlankFill", Ffw(0x03, 0x06), 5, "12", -1, ExitKey::FieldExit, true, "40 40 40 F1 F2", false},
    {"NoAdjust_ClearsFromTheCursor", Ffw(0x00), 5, "ABCD", 2, ExitKey::FieldExit, true, "C1 C2 00 00 00", false},
    {"AdjustMovesInnerBlanksWithTheData", Ffw(0x03, 0x05), 5, "1 2", -1, ExitKey::FieldExit, true, "F0 F0 F1 40 F2",
        false},
    {"EmptyRightAdjustFieldIsNotFilled", Ffw(0x03, 0x05), 4, "", -1, ExitKey::FieldExit, true, "00 00 00 00", false},
    {"AtFieldEnd_KeepsTheLastCharacter", Ffw(0x03, 0x05), 3, "123", -1, ExitKey::FieldExit, true, "F1 F2 F3", false},
    {"FieldPlusIsFieldExit", Ffw(0x03, 0x06), 4, "7", -1, ExitKey::FieldPlus, true, "40 40 40 F7", false},
    {"FieldMinus_SignedNumeric", Ffw(0x07), 6, "123", -1, ExitKey::FieldMinus, true, "F1 F2 D3 00 00 60", false},
    {"FieldMinus_RightAdjust", Ffw(0x03, 0x05), 5, "12", -1, ExitKey::FieldMinus, true, "F0 F0 F0 F1 D2", false},
    {"FieldMinus_DigitsOnly", Ffw(0x05), 3, "40", -1, ExitKey::FieldMinus, true, "F4 D0 00", false},
    {"FieldMinus_Alphabetic", Ffw(0x01), 3, "AB", -1, ExitKey::FieldMinus, false, "C1 C2 00", false},
    {"FieldMinusTwice_OneNegativeDigit", Ffw(0x07), 4, "12", 2, ExitKey::FieldMinus, true, "F1 D2 00 60", true},
    {"Dup", Ffw(0x10), 4, "A", -1, ExitKey::Dup, true, "C1 1C 1C 1C", false},
    {"Dup_NotEnabled", Ffw(0x00), 4, "A", -1, ExitKey::Dup, false, "C1 00 00 00", false},
};

class FieldExitFamily : public ::testing::TestWithParam<ExitCase> { };

// Only turns a table value into a call. The return after the switch is for values outside the
// enumeration.
bool Press(TerminalEmulator& e, ExitKey key)
{
    // clang-format off
    switch (key) {
    case ExitKey::FieldExit:  return e.FieldExit();
    case ExitKey::FieldPlus:  return e.FieldPlus();
    case ExitKey::FieldMinus: return e.FieldMinus();
    case ExitKey::Dup:        return e.Dup();
    }
    // clang-format on
    return false;
}

} // namespace

TEST_P(FieldExitFamily, CompletesTheFieldAndTabsOn)
{
    const ExitCase& c = GetParam();
    EmulatorFixture f;
    const auto field = f.Field(5, 10, c.length, c.format);
    // The second field gives the cursor a place to go. With a single field the tab would wrap to
    // the same field, and leaving it could not be seen.
    const auto next = f.Field(7, 10, 3);
    f.CursorIn(*field);
    ASSERT_EQ(f.emulator.TypeText(QString::fromLatin1(c.typed)), EditResult::Ok);
    if (c.minusFirst) {
        ASSERT_TRUE(f.emulator.FieldMinus()); // the cursor is in the next field now
    }
    // Needed after a first field minus, which has moved the cursor on, and in cases where the key
    // is pressed in the middle of the data.
    if (c.cursor >= 0)
        f.CursorIn(*field, c.cursor);
    // Taken after typing but before the key, since the typing itself usually marks the field.
    const bool wasModified = field->IsModified();

    EXPECT_EQ(Press(f.emulator, c.key), c.done);
    EXPECT_EQ(f.Bytes(*field), c.bytes);
    EXPECT_EQ(f.emulator.ExitedFields().contains(field), c.done);
    // A completed key marks the field as modified even when its bytes stay the same, as in the
    // empty right-adjust case. A refused key leaves the mark as it was.
    EXPECT_EQ(field->IsModified(), c.done || wasModified);
    if (c.done) {
        EXPECT_EQ(f.emulator.CursorPosition(), next->DataStart());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FieldExitFamily, ::testing::ValuesIn(ExitCases),
    [](const auto& row) { return std::string(row.param.name); });

TEST(EmulatorEditing, TypingAgainAfterAnExitMakesTheFieldUnexited)
{
    EmulatorFixture f;
    const auto field = f.Field(5, 10, 4);
    f.CursorIn(*field);
    f.emulator.TypeChar(QLatin1Char('A'));
    ASSERT_TRUE(f.emulator.FieldExit());
    EXPECT_TRUE(f.emulator.ExitedFields().contains(field));
    EXPECT_TRUE(f.emulator.TypedFields().contains(field));
    // The exit moved the cursor away, so it is put back by hand. Typing then takes the field off
    // the exited list.
    f.CursorIn(*field, 1);
    f.emulator.TypeChar(QLatin1Char('B'));
    EXPECT_FALSE(f.emulator.ExitedFields().contains(field));
}

// ---- cursor movement ----

TEST(EmulatorCursor, TabAndBacktabFollowTheHostsFieldOrderAndWrap)
{
    EmulatorFixture f;
    // Defined out of screen order, with an output field and a bypass field between them.
    const auto row10 = f.Field(10, 5, 4);
    const auto row3 = f.Field(3, 5, 4);
    f.Field(5, 5, 4, std::nullopt);
    f.Field(6, 5, 4, Ffw(0x20));
    // The host's order is now row 10, row 3, row 20, which differs from the order on the screen.
    // That difference lets the cases below tell the two apart.
    const auto row20 = f.Field(20, 5, 4);

    struct Case {
        const char* name;
        int from;
        bool forward;
        // A reference to the pointers above, which outlive the table.
        const ScreenFieldPtr& to;
    };
    // From inside a field the keys follow the order of definition. From outside they also search
    // in that order, for a field after or before the cursor: going back from row 15, both row 10
    // and row 3 lie before it, and row 3 wins because it was defined later, although row 10 is
    // nearer.
    const Case cases[] = {
        {"InsideNext", row10->DataStart() + 2, true, row3},
        {"InsidePrevious", row3->DataStart(), false, row10},
        {"InsideLastWraps", row20->DataStart() + 3, true, row10},
        {"InsideFirstWraps", row10->DataStart(), false, row20},
        {"OutsideFirstAfterTheCursor", f.At(4, 1), true, row10},
        {"OutsideNoneAfterWrapsToTheFirst", f.At(24, 1), true, row10},
        {"OutsideLastBeforeTheCursor", f.At(15, 1), false, row3},
        {"OutsideNoneBeforeWrapsToTheLast", 0, false, row20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.emulator.SetCursorPosition(c.from);
        c.forward ? f.emulator.Tab() : f.emulator.Backtab();
        EXPECT_EQ(f.emulator.CursorPosition(), c.to->DataStart());
    }

    f.emulator.SetCursorPosition(0);
    f.emulator.MoveToFirstInputField();
    // The first field is the one defined first, so the cursor goes to row 10 and not to row 3
    // above it.
    EXPECT_EQ(f.emulator.CursorPosition(), row10->DataStart());
}

TEST(EmulatorCursor, WithoutInputFieldsTabAndHomeStay)
{
    EmulatorFixture f;
    f.Field(3, 5, 4, std::nullopt);
    // Position 100 lies outside the only field, which is an output field, so a key that moved the
    // cursor at all would show.
    f.emulator.SetCursorPosition(100);
    f.emulator.Tab();
    f.emulator.Backtab();
    f.emulator.MoveToFirstInputField();
    EXPECT_EQ(f.emulator.CursorPosition(), 100);
}

TEST(EmulatorCursor, ArrowsWrapAroundTheWholeScreenAndClearFieldEnd)
{
    struct Case {
        int from;
        int delta;
        int to;
    };
    // The screen has 24 x 80 = 1920 positions, and the move is taken modulo that number. For the
    // last case 5 - 3846 = -3841, and adding 3 x 1920 gives 1919. The % operator keeps the sign in
    // C++, so a negative remainder has to be brought back into range.
    const Case cases[] = {
        {0, -1, 1919},
        {1919, 1, 0},
        {1900, 80, 60},
        {20, -80, 1860},
        {5, 1920 * 3 + 2, 7},
        {5, -1920 * 2 - 6, 1919},
    };
    for (const Case& c : cases) {
        EmulatorFixture f;
        f.emulator.SetCursorPosition(c.from);
        f.emulator.MoveCursor(c.delta);
        EXPECT_EQ(f.emulator.CursorPosition(), c.to) << c.from << " by " << c.delta;
    }

    EmulatorFixture f;
    // The field occupies columns 78 and 79 of the bottom row, so after AB the cursor rests on 79
    // and one step right reaches 80 without wrapping.
    const auto field = f.Field(24, 78, 2);
    f.CursorIn(*field);
    f.emulator.TypeText(QStringLiteral("AB"));
    ASSERT_TRUE(f.emulator.AtFieldEnd());
    EXPECT_EQ(f.emulator.CursorRow(), 24);
    EXPECT_EQ(f.emulator.CursorColumn(), 79);
    f.emulator.MoveCursor(1);
    EXPECT_FALSE(f.emulator.AtFieldEnd());
    EXPECT_EQ(f.emulator.CursorColumn(), 80);
    // Unlike MoveCursor, setting a position does not wrap: 0 to 1919 is the valid range, and a
    // value beyond it throws.
    EXPECT_THROW(f.emulator.SetCursorPosition(1920), platform::ArgumentOutOfRangeError);
    EXPECT_THROW(f.emulator.SetCursorPosition(-1), platform::ArgumentOutOfRangeError);
}

TEST(EmulatorCursor, ScreenBlockCopiesARectangleWithNonDisplayFieldsBlank)
{
    EmulatorFixture f;
    const auto user = f.Field(2, 5, 6);
    // The last argument makes the field non-display. Its characters are stored like others and
    // must be hidden only when the screen is read.
    const auto password = f.Field(3, 5, 6, Ffw(0x00), true);
    f.CursorIn(*user);
    f.emulator.TypeText(QStringLiteral("JOE"));
    f.CursorIn(*password);
    f.emulator.TypeText(QStringLiteral("SECRET"));
    for (int i = 0; i < 8; ++i)
        f.Screen().SetByte(f.At(1, 3) + i, f.Encoded(QStringLiteral("Sign On "))[i]);

    // The block has three rows of nine columns from column 3, so JOE at column 5 gets two blanks
    // in front. Blanks at the end of a row are dropped and rows are joined by a line feed, which
    // leaves the password row as an empty third line.
    EXPECT_EQ(f.emulator.ReadScreenBlock(1, 3, 3, 9), QStringLiteral("Sign On\n  JOE\n"));
    // A block without rows is valid and gives an empty string, while negative sizes throw.
    EXPECT_EQ(f.emulator.ReadScreenBlock(1, 3, 0, 9), QString());
    EXPECT_THROW(f.emulator.ReadScreenBlock(1, 1, -1, 5), platform::ArgumentOutOfRangeError);
    EXPECT_THROW(f.emulator.ReadScreenBlock(1, 1, 1, -1), platform::ArgumentOutOfRangeError);
    // Starting on row 24, the second row would lie below the screen. The block is refused as a
    // whole, not shortened.
    EXPECT_THROW(f.emulator.ReadScreenBlock(24, 1, 2, 5), platform::ArgumentOutOfRangeError);
}
