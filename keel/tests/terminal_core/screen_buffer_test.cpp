/*
 * Exercises the screen buffer from outside: what it stores, how its write address wraps, how it
 * keeps its list of fields, and what it refuses. Tests set up state through the fixture or direct
 * setters, act once or in sequence, then read everything back and compare it with an expected
 * vector or a table row. Offsets count from 0, so a standard screen ends at 1919, while rows and
 * columns count from 1. Refusals are checked twice, for the parameter the error names and for
 * state that must stay as it was.
 */
#include "screen_fixture.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace keel;
using keel::testing::InputFfw;
using keel::testing::ScreenFixture;
using keel::testing::SignedFfw;

namespace {

// Returns an empty string when the action throws nothing, so a missing error shows up as a
// mismatch with the expected name. An exception of another type is not caught here and goes on to
// the test framework.
QString ParameterOfRangeError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::ArgumentOutOfRangeError& e) {
        return e.ParameterName();
    }
    return QString();
}

// The length comes from the current size, so comparing the result also checks the cell count, for
// instance 3564 bytes after a resize to 27x132.
std::vector<uint8_t> Bytes(const ScreenBuffer& screen)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < screen.Size().CellCount(); ++i)
        bytes.push_back(screen.GetByte(i));
    return bytes;
}

} // namespace

TEST(ScreenBuffer, StartsEmpty)
{
    ScreenFixture f;
    EXPECT_EQ(f.screen.Size(), ScreenSize::Standard());
    EXPECT_EQ(Bytes(f.screen), std::vector<uint8_t>(1920, 0x00));
    EXPECT_TRUE(f.screen.AllFields().isEmpty());
    EXPECT_EQ(f.screen.Cursor(), 0);
    EXPECT_EQ(f.screen.WriteAddress(), 0);
    EXPECT_EQ(f.screen.Codec().Ccsid(), 37);
    // A null byte is shown as a space, so an empty buffer gives blank cells although its bytes are
    // 0x00 and not the EBCDIC blank 0x40.
    const QList<ScreenCell> cells = f.screen.Snapshot();
    EXPECT_EQ(cells, QList<ScreenCell>(1920, ScreenCell(QLatin1Char(' '), DisplayAttribute::Default(), false, false)));
}

TEST(ScreenBuffer, RejectsSizesItCannotAddress)
{
    const EbcdicCodec& codec = CodePageCatalog::Default();
    // Each dimension is tried at zero and at 256, one more than a single byte can hold; the rows
    // are also tried below zero.
    for (const ScreenSize size :
        {ScreenSize(0, 80), ScreenSize(24, 0), ScreenSize(-1, 80), ScreenSize(256, 80), ScreenSize(24, 256)}) {
        EXPECT_THROW(ScreenBuffer(size, codec), platform::ArgumentOutOfRangeError) << size.ToString().toStdString();
        // Starts from a good size so that the refused resize can be seen to leave the old one in
        // force.
        ScreenBuffer screen(ScreenSize::Standard(), codec);
        EXPECT_THROW(screen.Resize(size), platform::ArgumentOutOfRangeError);
        EXPECT_EQ(screen.Size(), ScreenSize::Standard());
    }
}

TEST(ScreenBuffer, AddressSettersRefuseOffsetsOutsideAndKeepTheOldValue)
{
    ScreenFixture f;
    // Two different values other than 0 make a reset, or a mix-up between the cursor and the write
    // address, visible.
    f.screen.SetCursor(7);
    f.screen.SetWriteAddress(9);
    struct Case {
        const char* name;
        std::function<void(ScreenBuffer&)> set;
        const char* parameter;
    };
    // The expected name depends on the form called: the one-number setters blame the offset, the
    // row and column form blames the coordinate that is out. Each upper case is just one past the
    // limit: 1920, row 25, column 81.
    const Case cases[] = {
        {"cursor -1", [](ScreenBuffer& s) { s.SetCursor(-1); }, "offset"},
        {"cursor 1920", [](ScreenBuffer& s) { s.SetCursor(1920); }, "offset"},
        {"write address -1", [](ScreenBuffer& s) { s.SetWriteAddress(-1); }, "offset"},
        {"write address 1920", [](ScreenBuffer& s) { s.SetWriteAddress(1920); }, "offset"},
        {"write address row 25", [](ScreenBuffer& s) { s.SetWriteAddress(25, 1); }, "row"},
        {"write address column 81", [](ScreenBuffer& s) { s.SetWriteAddress(1, 81); }, "column"},
        {"byte -1", [](ScreenBuffer& s) { s.GetByte(-1); }, "offset"},
        {"byte 1920", [](ScreenBuffer& s) { s.SetByte(1920, 0x40); }, "offset"},
    };
    // All cases share one screen, which works because a refused call must change nothing; the 7
    // and 9 set above have to survive every row.
    for (const auto& c : cases) {
        EXPECT_EQ(ParameterOfRangeError([&] { c.set(f.screen); }), QString::fromLatin1(c.parameter)) << c.name;
        EXPECT_EQ(f.screen.Cursor(), 7) << c.name;
        EXPECT_EQ(f.screen.WriteAddress(), 9) << c.name;
    }
    // The last position is still valid in both forms: row 24, column 80 is 23 * 80 + 79 = 1919.
    f.screen.SetCursor(1919);
    EXPECT_EQ(f.screen.Cursor(), 1919);
    f.screen.SetWriteAddress(24, 80);
    EXPECT_EQ(f.screen.WriteAddress(), 1919);
}

TEST(ScreenBuffer, WritesWrapFromTheLastPositionToTheFirst)
{
    ScreenFixture f;
    // Writing at 1919 would move the address to 1920, which is no position, so it has to come back
    // as 0 at once and not at the next write.
    f.screen.SetWriteAddress(1919);
    f.screen.WriteByte(0xC1);
    EXPECT_EQ(f.screen.GetByte(1919), 0xC1);
    EXPECT_EQ(f.screen.WriteAddress(), 0);

    // Three bytes from 1918 land on 1918, 1919 and 0, leaving the address at 1. The wrap happens
    // inside a single bulk write.
    f.screen.SetWriteAddress(1918);
    f.screen.WriteBytes(QByteArrayView("\xC1\xC2\xC3", 3));
    EXPECT_EQ(f.screen.GetByte(1918), 0xC1);
    EXPECT_EQ(f.screen.GetByte(1919), 0xC2);
    EXPECT_EQ(f.screen.GetByte(0), 0xC3);
    EXPECT_EQ(f.screen.WriteAddress(), 1);
}

// Writing byte by byte serves as the reference: the bulk path may copy in blocks, but the bytes
// and the final write address must come out the same.
TEST(ScreenBuffer, BulkWritesLeaveWhatByteWritesLeaveWhereverTheyStartAndHoweverLong)
{
    // Shorter than the rest of the row, up to the end exactly, past the end, past the end
    // more than once.
    const std::pair<int, int> cases[] = {{5, 7}, {1900, 20}, {1900, 30}, {1918, 2 * 1920 + 5}, {0, 1920}};
    // For the longest case, 1918 + 3845 = 5763, and 5763 modulo 1920 leaves the write address at
    // 3. Positions passed more than once must hold the byte written last.
    for (const auto& [start, length] : cases) {
        SCOPED_TRACE(::testing::Message() << length << " bytes from " << start);
        // The pattern repeats after 190 bytes, and 1920 is not a multiple of 190. A second lap
        // over the screen therefore writes a different value at each position, so keeping the
        // earlier byte would be noticed.
        QByteArray bytes;
        for (int i = 0; i < length; ++i)
            bytes.append(char(0x40 + i % 190));
        ScreenFixture bulk;
        ScreenFixture single;
        bulk.screen.SetWriteAddress(start);
        single.screen.SetWriteAddress(start);
        bulk.screen.WriteBytes(bytes);
        for (const char b : bytes)
            single.screen.WriteByte(uint8_t(b));
        EXPECT_EQ(Bytes(bulk.screen), Bytes(single.screen));
        EXPECT_EQ(bulk.screen.WriteAddress(), single.screen.WriteAddress());
    }
}

TEST(ScreenBuffer, FillStoresARangeAndRefusesOneThatLeavesTheScreen)
{
    ScreenFixture f;
    f.screen.SetWriteAddress(9);
    // 1910 + 10 = 1920, so this range ends exactly with the last position.
    f.screen.Fill(1910, 10, 0x5C);
    // An empty range is accepted, even at 1920, one past the last position; 1921 with the same
    // count is refused below.
    f.screen.Fill(0, 0, 0x5C);
    f.screen.Fill(1920, 0, 0x5C);
    std::vector<uint8_t> expected(1920, 0x00);
    std::fill(expected.begin() + 1910, expected.end(), uint8_t(0x5C));
    EXPECT_EQ(Bytes(f.screen), expected);
    EXPECT_EQ(f.screen.WriteAddress(), 9) << "the write address stays";

    // The error names the count in all four cases, even where the offset alone is negative or too
    // large. The byte 0x61 differs from the 0x5C already stored, so a partly done fill would show
    // in the comparison that follows.
    for (const auto& [offset, count] : {std::pair{1911, 10}, {-1, 2}, {0, -1}, {1921, 0}}) {
        EXPECT_EQ(ParameterOfRangeError([&] { f.screen.Fill(offset, count, 0x61); }), QStringLiteral("count"))
            << count << " from " << offset;
    }
    EXPECT_EQ(Bytes(f.screen), expected) << "a refused range changes nothing";
}

// Readers that keep what they read (the view's pictures, the command-line search) read again
// only when the count moved, so every change of the bytes or fields must move it.
TEST(ScreenBuffer, EveryChangeOfBytesOrFieldsStepsTheChangeCountAndNothingElseDoes)
{
    struct Case {
        const char* name;
        std::function<void(ScreenBuffer&)> act;
        bool changes;
    };
    // Clear and ClearFields must step the count even here, on a fresh screen with nothing to
    // remove. The count may therefore move without a visible difference, which costs a reader only
    // a needless second read.
    const Case cases[] = {
        {"SetByte", [](ScreenBuffer& s) { s.SetByte(5, 0xC1); }, true},
        {"WriteByte", [](ScreenBuffer& s) { s.WriteByte(0xC1); }, true},
        {"WriteBytes", [](ScreenBuffer& s) { s.WriteBytes(QByteArrayView("\xC1\xC2", 2)); }, true},
        {"RepeatTo", [](ScreenBuffer& s) { s.RepeatTo(40, 0xC1); }, true},
        {"Fill", [](ScreenBuffer& s) { s.Fill(10, 3, 0xC1); }, true},
        {"AddField",
            [](ScreenBuffer& s) {
                s.AddField(std::make_shared<ScreenField>(100, 5, DisplayAttribute(0x24), InputFfw));
            },
            true},
        {"ClearFields", [](ScreenBuffer& s) { s.ClearFields(); }, true},
        {"Clear", [](ScreenBuffer& s) { s.Clear(); }, true},
        {"Resize", [](ScreenBuffer& s) { s.Resize(ScreenSize::Wide()); }, true},
        {"SetCursor", [](ScreenBuffer& s) { s.SetCursor(7); }, false},
        {"SetWriteAddress", [](ScreenBuffer& s) { s.SetWriteAddress(7); }, false},
        {"Reads",
            [](ScreenBuffer& s) {
                (void)s.Snapshot();
                (void)s.RowTexts();
                (void)s.GetByte(3);
                (void)s.Fields();
            },
            false},
    };
    // A new screen per case keeps one action from preparing the ground for the next.
    for (const Case& c : cases) {
        ScreenFixture f;
        const uint64_t before = f.screen.ChangeCount();
        c.act(f.screen);
        // Only inequality is checked, so an action may step the count by more than one; readers
        // must not take the difference as a number of changes.
        EXPECT_EQ(f.screen.ChangeCount() != before, c.changes) << c.name;
    }
}

TEST(ScreenBuffer, RepeatToWritesUpToTheEndAddressWrappingIfNeeded)
{
    struct Case {
        int from, end;
        int written; // bytes written (-1: range error, nothing written)
        int address; // write address afterwards
    };
    // The end is exclusive, and 1920 is allowed as an end although it is no write address. It is
    // needed because an end equal to the write address writes nothing: filling the whole screen
    // from 0 takes 1920. From 1900 to 20 the run is 20 positions up to 1919 plus 20 from 0, so 40.
    const Case cases[] = {
        {100, 120, 20, 120},
        {1900, 20, 40, 20}, // wraps: 1900..1919 and 0..19
        {100, 100, 0, 100}, // end at the write address: nothing
        {0, 1920, 1920, 0}, // the whole screen
        {5, 1920, 1915, 0},
        {1919, 0, 1, 0},
        {100, -1, -1, 100},
        {100, 1921, -1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.end);
        ScreenFixture f;
        f.screen.SetWriteAddress(c.from);
        // A negative count marks a refused end; the checks below then expect no byte written and
        // the address still at its start.
        if (c.written < 0) {
            EXPECT_EQ(ParameterOfRangeError([&] { f.screen.RepeatTo(c.end, 0x5C); }), QStringLiteral("end"));
        } else {
            f.screen.RepeatTo(c.end, 0x5C);
        }
        EXPECT_EQ(f.screen.WriteAddress(), c.address);
        int count = 0;
        for (int i = 0; i < 1920; ++i) {
            if (f.screen.GetByte(i) != 0x5C)
                continue;
            ++count;
            // From 1900, position 5 has distance 5 - 1900 + 1920 = 25, which is below 40 and so
            // inside the run. A distance limit plus the exact count proves one unbroken run
            // without gaps. The count works because a new screen holds 0x00, never 0x5C.
            const int distance = (i - c.from + 1920) % 1920; // positions after the start, wrapping
            EXPECT_LT(distance, std::max(c.written, 0)) << "position " << i;
        }
        EXPECT_EQ(count, std::max(c.written, 0));
    }
}

// One screen goes through all the steps, so fields, bytes and addresses are set again before each
// operation that is meant to remove them.
TEST(ScreenBuffer, ClearResizeAndClearFields)
{
    ScreenFixture f;
    f.Field(0, 5, 0x24);
    f.Text(100, QStringLiteral("HELLO"));
    f.screen.SetCursor(3);
    f.screen.SetWriteAddress(4);

    // Only the field list goes: the text, the cursor and the write address must all survive,
    // unlike in the resize and clear below.
    f.screen.ClearFields();
    EXPECT_TRUE(f.screen.AllFields().isEmpty());
    EXPECT_EQ(f.screen.GetByte(100), f.Codec().EncodeChar(QLatin1Char('H')));
    EXPECT_EQ(f.screen.Cursor(), 3);
    EXPECT_EQ(f.screen.WriteAddress(), 4);

    f.Field(0, 5, 0x24);
    f.screen.Resize(ScreenSize::Standard()); // same size: a clear
    EXPECT_EQ(Bytes(f.screen), std::vector<uint8_t>(1920, 0x00));
    EXPECT_TRUE(f.screen.AllFields().isEmpty());
    EXPECT_EQ(f.screen.Cursor(), 0);
    EXPECT_EQ(f.screen.WriteAddress(), 0);

    f.Field(0, 5, 0x24);
    // 1919 is also valid on the larger screen, so the 0 expected afterwards shows a real reset and
    // not just a correction of an offset that no longer fits.
    f.screen.SetCursor(1919);
    f.screen.Resize(ScreenSize::Wide());
    EXPECT_EQ(f.screen.Size(), ScreenSize::Wide());
    EXPECT_EQ(Bytes(f.screen), std::vector<uint8_t>(3564, 0x00));
    EXPECT_TRUE(f.screen.AllFields().isEmpty());
    EXPECT_EQ(f.screen.Cursor(), 0);
    EXPECT_EQ(f.screen.Snapshot().size(), 3564);
    // The last of 27 * 132 = 3564 positions. This would throw if the cursor were still checked
    // against the old size.
    f.screen.SetCursor(3563);

    f.Text(0, QStringLiteral("X"));
    // A clear empties the screen but stays at the larger size; it does not go back to 24x80.
    f.screen.Clear();
    EXPECT_EQ(f.screen.Size(), ScreenSize::Wide());
    EXPECT_EQ(f.screen.GetByte(0), 0x00);
    EXPECT_EQ(f.screen.Cursor(), 0);
}

TEST(ScreenBuffer, FieldAtAndInputFieldsFollowDefinitionOrder)
{
    ScreenFixture f;
    // Without a format word the field is output only. It occupies offsets 1 to 5, since the
    // attribute byte sits at 0 and the data follows it.
    const auto output = f.Field(0, 5, 0x20, std::nullopt);
    const auto later = f.Field(30, 5, 0x24);
    const auto first = f.Field(10, 5, 0x24);
    const auto overlapping = f.Field(12, 6, 0x24); // covers 13..18, overlapping 13..15
    // Has a format word, but one with the bypass bit set, so it counts as a field and not as an
    // input field.
    const auto bypass = f.Field(50, 5, 0x24, FieldFormatWord(0x60, 0x00));

    // Both lists keep the order of adding, not the order on the screen: the field at 30 comes
    // before the one at 10.
    EXPECT_EQ(f.screen.AllFields(), (QList<ScreenFieldPtr>{output, later, first, overlapping, bypass}));
    EXPECT_EQ(f.screen.Fields(), (QList<ScreenFieldPtr>{later, first, overlapping}));

    struct Case {
        int offset;
        ScreenFieldPtr expected;
    };
    const Case cases[] = {
        {0, nullptr}, // an attribute position belongs to no field
        {1, output},
        {5, output},
        {6, nullptr},
        {10, nullptr},
        {11, first},
        {13, first}, // overlap: the earlier-added field
        {16, overlapping},
        {18, overlapping},
        {19, nullptr},
        {-1, nullptr},
        {1920, nullptr},
    };
    // Offsets outside the screen give null and not a range error, so callers can ask about any
    // position without checking it first.
    for (const auto& c : cases)
        EXPECT_EQ(f.screen.FieldAt(c.offset), c.expected) << c.offset;

    // Refused fields, whether null or with the attribute just past the last position, must not
    // reach the list, which still holds five.
    EXPECT_THROW(f.screen.AddField(nullptr), platform::ArgumentNullError);
    EXPECT_EQ(
        ParameterOfRangeError([&] { f.screen.AddField(std::make_shared<ScreenField>(1920, 1, DisplayAttribute())); }),
        QStringLiteral("field"));
    EXPECT_EQ(f.screen.AllFields().size(), 5);
}

// A field is identified by its attribute position: adding another one there takes over the old
// one's place in the list, which keeps the order stable.
TEST(ScreenBuffer, RedefiningAFieldReplacesItInPlace)
{
    ScreenFixture f;
    const auto user = f.Field(10, 10, 0x24);
    const auto password = f.Field(90, 10, 0x27);
    const auto command = f.Field(170, 40, 0x24);

    // The host highlights the user field in error by sending its start-of-field again.
    const auto highlighted = f.Field(10, 10, 0x2D, FieldFormatWord(0x48, 0x08));
    EXPECT_EQ(f.screen.AllFields(), (QList<ScreenFieldPtr>{highlighted, password, command}));
    EXPECT_EQ(f.screen.Fields(), (QList<ScreenFieldPtr>{highlighted, password, command}));
    // Offset 11 is the first data position, so both the lookup and the attribute shown there must
    // already come from the new field.
    EXPECT_EQ(f.screen.FieldAt(11), highlighted);
    EXPECT_EQ(f.screen.Snapshot()[11].Attribute(), DisplayAttribute(0x2D));

    // Redefined as output only, it is no longer an input field at all.
    const auto label = f.Field(90, 10, 0x20, std::nullopt);
    EXPECT_EQ(f.screen.AllFields(), (QList<ScreenFieldPtr>{highlighted, label, command}));
    EXPECT_EQ(f.screen.Fields(), (QList<ScreenFieldPtr>{highlighted, command}));

    // The same object again changes nothing; after a format-table clear the position is free.
    f.screen.AddField(command);
    EXPECT_EQ(f.screen.AllFields().size(), 3);
    // Clearing also forgets the old order. The field at 90 is now added first and so leads the
    // list, although it stood second before.
    f.screen.ClearFields();
    f.Field(90, 10, 0x27);
    f.Field(10, 10, 0x24);
    EXPECT_EQ(f.screen.AllFields().size(), 2);
    EXPECT_EQ(f.screen.AllFields().front()->AttributePosition(), 90);
}

// A host field that runs past the end of the screen is cut at the last position when it is
// added, so every reader and every editing walk over its positions stays inside the buffer.
TEST(ScreenBuffer, FieldsRunningPastTheEndAreCutAtTheLastPosition)
{
    struct Case {
        const char* name;
        int position, length;
        std::optional<FieldFormatWord> format;
        int keptLength; // -1: not kept
    };
    // The data can reach at most 1919, so the kept length is the smaller of the given length and
    // 1919 - position: 1910 with 500 keeps 9, and 1000 with 65535 keeps 919. On 1919 itself no
    // room is left and the field is dropped.
    const Case cases[] = {
        {"fits exactly", 1900, 19, InputFfw, 19},
        {"one past the end", 1900, 20, InputFfw, 19},
        {"far past the end", 1910, 500, InputFfw, 9},
        {"host maximum length", 1000, 0xFFFF, InputFfw, 919},
        {"one position left", 1918, 5, InputFfw, 1},
        {"signed numeric", 1915, 10, SignedFfw, 4},
        {"output only", 1910, 30, std::nullopt, 9},
        {"attribute on the last position", 1919, 5, InputFfw, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFixture f;
        // A marker on the first row, read again at the end of the case.
        f.Text(0, QStringLiteral("WRAPPED?"));
        const auto field = f.Field(c.position, c.length, 0x24, c.format);
        if (c.keptLength < 0) {
            EXPECT_TRUE(f.screen.AllFields().isEmpty());
            // The cut is made on the object the caller passed in, so its length reads 0 even
            // though the list did not keep it.
            EXPECT_EQ(field->Length(), 0);
        } else {
            ASSERT_EQ(f.screen.AllFields(), QList<ScreenFieldPtr>{field});
            EXPECT_EQ(field->Length(), c.keptLength);
            EXPECT_LE(field->AttributePosition() + field->Length(), 1919);
        }
        // Fills the visible data positions only. With the attribute on 1919 the string is empty,
        // and nothing is written at 1920.
        f.Text(c.position + 1, QString(std::min(c.length, 1919 - c.position), QLatin1Char('9')));

        // What the emulator does with a field: walk, type into and read back every position.
        for (const ScreenFieldPtr& input : f.screen.Fields()) {
            f.screen.SetCursor(input->DataStart());
            // Storing each byte back leaves the content alone but sends every position through the
            // range checks of GetByte and SetByte, so a field left too long would throw here.
            for (int p = input->DataStart(); p <= input->AttributePosition() + input->Length(); ++p)
                f.screen.SetByte(p, f.screen.GetByte(p));
            // The sign follows the cut length: at 1915 with 4 positions kept it lies on 1919, the
            // last position.
            if (input->SignPosition())
                f.screen.SetByte(*input->SignPosition(), 0x60);
        }
        const int onScreen = std::max(0, std::min(c.length, 1919 - c.position));
        // The signed field shows 4 characters, sign included, but yields only 3 bytes of data
        // because the sign position is not part of them.
        const int dataOnScreen = c.format && c.format->SignedNumeric() ? onScreen - 1 : onScreen;
        EXPECT_EQ(f.screen.FieldText(*field).size(), onScreen);
        EXPECT_EQ(f.screen.FieldData(*field).size(), std::max(0, dataOnScreen));
        EXPECT_EQ(f.screen.IsFieldEmpty(*field), onScreen == 0);
        EXPECT_EQ(f.screen.Snapshot().size(), 1920);
        EXPECT_EQ(f.screen.RowText(24).size(), 80);
        // Nothing wrapped onto the first row.
        EXPECT_EQ(f.screen.RowText(1).left(8), QStringLiteral("WRAPPED?"));
    }
}

TEST(ScreenBuffer, FieldReadsClampFieldsThatWereNeverAdded)
{
    ScreenFixture f;
    f.Text(1911, QStringLiteral("TAIL OFF"));
    // Built but never added, so its length is still 200 and the read itself has to stop at 1919.
    const ScreenField pastEnd(1910, 200, DisplayAttribute(0x24), InputFfw);
    // The text covers 1911 to 1918, and 1919 is still null. The text form leaves that last null
    // out, while the data form keeps it as a ninth byte.
    EXPECT_EQ(f.screen.FieldText(pastEnd), QStringLiteral("TAIL OFF"));
    EXPECT_EQ(f.screen.FieldData(pastEnd), f.Encoded(QStringLiteral("TAIL OFF")) + QByteArray(1, '\0'));
    const ScreenField onLastPosition(1919, 5, DisplayAttribute(0x24), InputFfw);
    EXPECT_EQ(f.screen.FieldText(onLastPosition), QString());
    EXPECT_TRUE(f.screen.FieldData(onLastPosition).isEmpty());
    EXPECT_TRUE(f.screen.IsFieldEmpty(onLastPosition));
    // Even an attribute position far beyond the buffer reads as empty text and raises no error.
    const ScreenField outside(5000, 5, DisplayAttribute(0x24), InputFfw);
    EXPECT_EQ(f.screen.FieldText(outside), QString());
}
