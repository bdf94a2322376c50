// The processor's commands, orders and errors, one table per family, rows named after the
// mnemonics of the 5250 Functions Reference.

#include "keel/terminal/data_stream_processor.h"
#include "keel/terminal/gds_header.h"
#include "screen_fixture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

using namespace keel;
using keel::testing::ScreenFixture;

namespace {

// The spaces only group the digits for the reader. Zero bytes are no problem, since the C string
// holds their digits and not the bytes themselves.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Puts the header in front of the data. Error offsets still count from the first data byte, so an
// expected offset is the same with and without a header.
QByteArray WithHeader(uint8_t opcode, const char* data)
{
    return GdsHeader::BuildRecord(Hex(data), opcode);
}

// A processor over a 24x80 screen.
struct Terminal {
    // The order of these members matters: they are initialized from top to bottom, and the
    // processor takes the screen reference, which in turn needs the fixture.
    ScreenFixture fixture;
    ScreenBuffer& screen = fixture.screen;
    DataStreamProcessor processor{screen};

    void Process(const QByteArray& record) { processor.ProcessRecord(record); }
    // Rows and columns count from 1 and offsets from 0, so on 24x80 row 24, column 80 is 23 * 80 +
    // 79 = 1919.
    int At(int row, int column) const { return screen.Size().ToOffset(row, column); }
};

// ---- commands and header operations: the requests they leave ----

// The requests as words: "read=RMF" (the pending read's kind and command), "immediate",
// "written", "alarm", "query", "save", "message".
std::string Requests(const DataStreamProcessor& p)
{
    // The words come out in a fixed order, the read first and then the flags as listed below, and
    // the tests compare the whole string. An expected text must follow that order, and a request
    // it does not name makes the test fail.
    QStringList words;
    if (p.PendingRead() != PendingReadKind::None) {
        // Indexed by the numeric value of PendingReadKind, so this list must change together with
        // the enum. The empty first entry is not reached, because None is ruled out above.
        static const char* const Kinds[] = {"", "inputs", "mdt", "screen"};
        // A read without a command, or with one the command table does not know, shows as "?"
        // instead of dereferencing null.
        const DataStreamCode* command
            = p.PendingReadCommand() ? FindDataStreamCommand(uint8_t(*p.PendingReadCommand())) : nullptr;
        words << QStringLiteral("%1=%2").arg(
            QLatin1String(Kinds[int(p.PendingRead())]), QLatin1String(command ? command->mnemonic : "?"));
    }
    const std::pair<bool, const char*> flags[]
        = {{p.PendingReadImmediate(), "immediate"}, {p.ScreenWritten(), "written"}, {p.AlarmRequested(), "alarm"},
            {p.QueryRequested(), "query"}, {p.SaveScreenRequested(), "save"}, {p.MessageWaiting(), "message"}};
    for (const auto& [set, word] : flags) {
        if (set)
            words << QLatin1String(word);
    }
    return words.join(QLatin1Char(' ')).toStdString();
}

struct CommandCase {
    const char* name;
    QByteArray record;
    const char* requests;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes, so it has to stay in the namespace of the type.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each command is the escape byte 04 and a command byte. A structured field's length counts its
// own two bytes: in 04F3 0004 D950 0440 the field is 0004 D950, and 0440 is read as the next
// command. An empty request text is an expectation too: ROLL and CFT must not report the screen as
// written.
const CommandCase CommandCases[] = {
    {"SS", Hex("0402"), "save"},
    {"WTD", Hex("0411 0000 C1"), "written"},
    {"WTD_AlarmBit", Hex("0411 0004"), "written alarm"},
    {"RSTS_FollowedByItsCommands", Hex("0412 0440 0411 0000"), "written"},
    {"CU", Hex("0440"), "written"},
    {"CUA", Hex("0420 00"), "written"},
    {"WEC", Hex("0421 C1"), "written"},
    {"WECW", Hex("0422 C1"), "written"},
    {"ROLL", Hex("0423 01 0105"), ""},
    {"CFT", Hex("0450"), ""},
    {"RIF", Hex("0442 0000"), "inputs=RIF"},
    {"RMF", Hex("0452 0000"), "mdt=RMF"},
    {"RMFA", Hex("0482 0000"), "mdt=RMFA"},
    {"RDS_AnsweredAtOnce", Hex("0462"), "screen=RDS immediate"},
    {"RI_AnsweredAtOnce", Hex("0472"), "mdt=RI immediate"},
    {"WSF_Query", Hex("04F3 0005 D97000"), "query"},
    {"WSF_OtherClassIsSkipped", Hex("04F3 0004 D950 0440"), "written"},
    {"WDSF_Query", Hex("0411 0000 15 0005 D97080"), "written query"},
    {"ReadThenWrite_KeepsTheRead", Hex("0452 0000 0411 0000"), "mdt=RMF written"},
    {"Opcode_SaveScreen", WithHeader(4, ""), "save"},
    {"Opcode_MessageLightOn", WithHeader(11, ""), "message"},
    {"Opcode_PutGetWithCommands", WithHeader(3, "0440 0452 0000"), "mdt=RMF written"},
};

class ProcessorCommands : public ::testing::TestWithParam<CommandCase> { };

} // namespace

TEST_P(ProcessorCommands, LeaveTheirRequests)
{
    Terminal t;
    t.Process(GetParam().record);
    EXPECT_EQ(Requests(t.processor), GetParam().requests);
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ProcessorCommands, ::testing::ValuesIn(CommandCases),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DataStreamProcessor, RequestsLastUntilClearedAndPerRecordFlagsReset)
{
    Terminal t;
    // One record raises everything at once: the opcode turns the message light on, the write sets
    // the alarm and places the cursor, and a read, a query and a save follow.
    t.Process(WithHeader(11, "0411 0004 13 0101 0472 04F3 0005 D97000 0402"));
    // A record without data still begins a new record, which resets the written and cursor flags
    // but leaves the requests standing.
    t.Process(WithHeader(3, ""));
    EXPECT_FALSE(t.processor.ScreenWritten());
    EXPECT_FALSE(t.processor.CursorPlacedByHost());
    EXPECT_EQ(Requests(t.processor), "mdt=RI immediate alarm query save message");

    // Taking the alarm also clears it, so the second call returns false.
    EXPECT_TRUE(t.processor.TakeAlarm());
    EXPECT_FALSE(t.processor.TakeAlarm());
    t.processor.ClearPendingRead();
    t.processor.ClearQueryRequest();
    t.processor.ClearSaveScreenRequest();
    // The message light has no clear call here; it goes out when a record with opcode 12 arrives.
    t.Process(WithHeader(12, ""));
    EXPECT_EQ(Requests(t.processor), "");
}

TEST(DataStreamProcessor, ClearUnitCommandsChooseTheScreenSize)
{
    Terminal t;
    t.Process(Hex("0411 0000 11 0101 C1C2 13 0102"));
    t.screen.AddField(std::make_shared<ScreenField>(5, 3, DisplayAttribute::Default()));
    t.Process(Hex("0420 00"));
    EXPECT_EQ(t.screen.Size(), ScreenSize::Wide());
    // The address 1B84 is row 27, column 132, the last position of the wide screen: 26 * 132 + 131
    // = 3563. It would be refused on the standard screen.
    t.Process(Hex("0411 0000 11 1B84 C1 13 1B84"));
    EXPECT_EQ(t.screen.GetByte(3563), 0xC1);
    t.Process(Hex("0440"));
    EXPECT_EQ(t.screen.Size(), ScreenSize::Standard());
    // The screen is already standard this time, so the emptied byte, the cursor and the write
    // address checked below must come from the clear itself and not from a change of size.
    t.Process(Hex("0411 0000 C1 13 0102"));
    t.Process(Hex("0440"));
    EXPECT_EQ(t.screen.GetByte(0), 0x00);
    EXPECT_EQ(t.screen.Cursor(), 0);
    EXPECT_EQ(t.screen.WriteAddress(), 0);
    EXPECT_TRUE(t.screen.AllFields().isEmpty());
}

TEST(DataStreamProcessor, ClearFormatTableKeepsTheBytes)
{
    Terminal t;
    // Row 1, column 11 is offset 10, which takes the attribute byte 24, so the field's data starts
    // at offset 11.
    t.Process(Hex("0411 0000 11 010B 1D 4000 24 0005 C1C2"));
    ASSERT_EQ(t.screen.AllFields().size(), 1);
    t.Process(Hex("0450"));
    EXPECT_TRUE(t.screen.AllFields().isEmpty());
    EXPECT_EQ(t.screen.GetByte(10), 0x24);
    EXPECT_EQ(t.screen.GetByte(11), 0xC1);
}

TEST(DataStreamProcessor, WriteErrorCodeWritesOnTheLastRow)
{
    for (const ScreenSize size : {ScreenSize::Standard(), ScreenSize::Wide()}) {
        Terminal t;
        t.screen.Resize(size);
        // The bytes after the command go to the last row from column 1, with the leading attribute
        // taking a position of its own, so C2 ends up at column 3. The row follows the current
        // size: it starts at 23 * 80 = 1840 or at 26 * 132 = 3432.
        t.Process(Hex("0421 22 C1C2"));
        const int last = t.At(size.Rows(), 1);
        EXPECT_EQ(t.screen.GetByte(last), 0x22);
        EXPECT_EQ(t.screen.GetByte(last + 2), 0xC2);
    }
}

// The roll area moves by the count; the rows it leaves are emptied; rows outside stay.
TEST(DataStreamProcessor, RollMovesTheAreaUpOrDown)
{
    // Marks rows 1 to 6 with F1 to F6 in column 1, so that the result shows where each row went.
    auto screenWithRowMarks = [](Terminal& t) {
        for (int row = 1; row <= 6; ++row)
            t.screen.SetByte(t.At(row, 1), uint8_t(0xF0 + row));
    };
    auto column1 = [](const Terminal& t) {
        QByteArray marks;
        for (int row = 1; row <= 6; ++row)
            marks.append(char(t.screen.GetByte(t.At(row, 1))));
        return marks.toHex(' ');
    };
    Terminal up;
    screenWithRowMarks(up);
    // Up by 2 within rows 2 to 5: F4 and F5 move to rows 2 and 3, F2 and F3 are lost, and rows 4
    // and 5 are emptied.
    up.Process(Hex("0423 02 0205"));
    EXPECT_EQ(column1(up), Hex("F1 F4 F5 00 00 F6").toHex(' '));

    Terminal down;
    screenWithRowMarks(down);
    // The high bit of 81 selects down and the rest is the count of 1, so F5 drops out of the area
    // and row 2 is emptied.
    down.Process(Hex("0423 81 0205"));
    EXPECT_EQ(column1(down), Hex("F1 00 F2 F3 F4 F6").toHex(' '));

    Terminal all;
    screenWithRowMarks(all);
    // The count of 31 exceeds the six rows of the area. Nothing is left to move, and the whole
    // area is emptied without reaching beyond it.
    all.Process(Hex("0423 1F 0106"));
    EXPECT_EQ(column1(all), Hex("00 00 00 00 00 00").toHex(' '));
}

// ---- orders, after a write to display ----

namespace {

// The orders leave out the write command, which the test puts in front, and the check looks at the
// terminal after the whole record has been processed.
struct OrderCase {
    const char* name;
    const char* orders;
    std::function<void(const Terminal&)> check;
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

// Returns spaced hex text so that a mismatch is readable. The expected side must go through
// toHex(' ') as well, or the two would never match.
QByteArray Bytes(const Terminal& t, int from, int count)
{
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes.append(char(t.screen.GetByte(i)));
    return bytes.toHex(' ');
}

// Each row starts on a fresh screen of zero bytes with the write address at 0, so orders without
// an address act from the first position. In the EA row, 02FF belongs to the order and is not
// written: positions 0 to 4 are erased, and C1 lands on 5. In the SOH row the 07 counts the seven
// bytes after it, so C1 is the first data byte.
const OrderCase OrderCases[] = {
    {"SBA_ThenData", "11 0101 C1C2",
        [](const Terminal& t) {
            EXPECT_EQ(Bytes(t, 0, 2), Hex("C1C2").toHex(' '));
            EXPECT_EQ(t.screen.WriteAddress(), 2);
        }},
    {"SBA_DataWrapsAtTheEnd", "11 1850 C1C2",
        [](const Terminal& t) {
            // Address 1850 is row 24, column 80, offset 1919, so the second byte continues at
            // offset 0.
            EXPECT_EQ(t.screen.GetByte(1919), 0xC1);
            EXPECT_EQ(t.screen.GetByte(0), 0xC2);
            EXPECT_EQ(t.screen.WriteAddress(), 1);
        }},
    {"RA_UpToAndIncludingTheTarget", "11 0101 02 0150 60",
        [](const Terminal& t) {
            // The target 0150 is offset 79 and is filled too, which leaves offset 80 untouched and
            // makes it the next write address.
            EXPECT_EQ(Bytes(t, 78, 3), Hex("60 60 00").toHex(' '));
            EXPECT_EQ(t.screen.GetByte(0), 0x60);
            EXPECT_EQ(t.screen.WriteAddress(), 80);
        }},
    {"RA_TargetBeforeTheWriteAddressWraps", "11 1847 02 010A 60",
        [](const Terminal& t) {
            // The fill starts at row 24, column 71, offset 1910, runs to 1919 and goes on from 0
            // to the target at offset 9: 20 bytes in all.
            EXPECT_EQ(Bytes(t, 1909, 2), Hex("00 60").toHex(' '));
            EXPECT_EQ(Bytes(t, 8, 3), Hex("60 60 00").toHex(' '));
            EXPECT_EQ(t.screen.WriteAddress(), 10);
        }},
    {"EA_WithItsAttributeTypes", "11 0101 02 010A 60 11 0101 03 0105 02FF C1",
        [](const Terminal& t) { EXPECT_EQ(Bytes(t, 0, 8), Hex("00 00 00 00 00 C1 60 60").toHex(' ')); }},
    {"TD_OrderBytesAreData", "10 0003 04111D C1",
        [](const Terminal& t) { EXPECT_EQ(Bytes(t, 0, 4), Hex("04 11 1D C1").toHex(' ')); }},
    {"IC", "13 050A C1",
        [](const Terminal& t) {
            EXPECT_EQ(t.screen.Cursor(), t.At(5, 10));
            EXPECT_TRUE(t.processor.CursorPlacedByHost());
            EXPECT_EQ(t.screen.GetByte(0), 0xC1) << "the write address stays";
        }},
    {"MC", "14 1850",
        [](const Terminal& t) {
            EXPECT_EQ(t.screen.Cursor(), 1919);
            EXPECT_TRUE(t.processor.CursorPlacedByHost());
        }},
    {"SOH_IsSkipped", "01 07 00000019000000 C1",
        [](const Terminal& t) { EXPECT_EQ(Bytes(t, 0, 2), Hex("C1 00").toHex(' ')); }},
    {"WEA_IsSkipped", "12 01F2 C1", [](const Terminal& t) { EXPECT_EQ(Bytes(t, 0, 2), Hex("C1 00").toHex(' ')); }},
    {"Data_AttributesNullsAndDup", "22 00 1C 3F C1",
        [](const Terminal& t) { EXPECT_EQ(Bytes(t, 0, 5), Hex("22 00 1C 3F C1").toHex(' ')); }},
    {"SF_InputFieldIsClearedAndFilledFromItsStart", "02 0150 C1 11 010B 1D 4000 24 0005 C2",
        [](const Terminal& t) {
            ASSERT_EQ(t.screen.AllFields().size(), 1);
            const ScreenField& f = *t.screen.AllFields()[0];
            EXPECT_EQ(f.AttributePosition(), 10);
            EXPECT_EQ(f.Length(), 5);
            EXPECT_EQ(f.Attribute(), DisplayAttribute(0x24));
            EXPECT_EQ(f.Format(), FieldFormatWord(0x40, 0x00));
            // The row was filled with C1 first. The field covers offsets 11 to 15, so C2 takes 11,
            // the field's other four positions are cleared, and the C1 on either side survives.
            EXPECT_EQ(Bytes(t, 9, 8), Hex("C1 24 C2 00 00 00 00 C1").toHex(' '));
            EXPECT_EQ(t.screen.WriteAddress(), 12);
        }},
    {"SF_BypassFieldKeepsItsBytes", "02 0150 C1 11 010B 1D 6000 24 0005 C2",
        [](const Terminal& t) {
            ASSERT_EQ(t.screen.AllFields().size(), 1);
            EXPECT_TRUE(t.screen.AllFields()[0]->IsProtected());
            // The same orders with format word 6000 instead of 4000 make the field protected, and
            // the bytes after C2 are not cleared.
            EXPECT_EQ(Bytes(t, 9, 8), Hex("C1 24 C2 C1 C1 C1 C1 C1").toHex(' '));
        }},
    {"SF_OutputOnlyWithoutFormatWord", "1D 20 0005",
        [](const Terminal& t) {
            ASSERT_EQ(t.screen.AllFields().size(), 1);
            // The order is followed directly by the attribute 20, so the field has no format word
            // at all, which differs from having a zero one.
            EXPECT_FALSE(t.screen.AllFields()[0]->Format().has_value());
            EXPECT_EQ(t.screen.AllFields()[0]->Attribute(), DisplayAttribute(0x20));
            EXPECT_EQ(t.screen.WriteAddress(), 1);
        }},
    {"SF_ControlWordsAreSkipped", "1D 4000 8100 8801 27 000A",
        [](const Terminal& t) {
            ASSERT_EQ(t.screen.AllFields().size(), 1);
            // 8100 and 8801 stand between the format word and the attribute. They must be consumed
            // without replacing the format word, or 27 and the length would be read from the wrong
            // place.
            EXPECT_EQ(t.screen.AllFields()[0]->Format(), FieldFormatWord(0x40, 0x00));
            EXPECT_EQ(t.screen.AllFields()[0]->Length(), 10);
            EXPECT_TRUE(t.screen.AllFields()[0]->Attribute().NonDisplay());
        }},
    {"SF_AgainAtThePositionRedefinesTheField", "1D 4000 24 0005 11 0101 1D 4800 21 0003",
        [](const Terminal& t) {
            // The second order goes back to offset 0, where the first field has its attribute, so
            // it replaces that field instead of adding another one.
            ASSERT_EQ(t.screen.AllFields().size(), 1);
            EXPECT_EQ(t.screen.AllFields()[0]->Length(), 3);
            EXPECT_TRUE(t.screen.AllFields()[0]->IsModified());
            EXPECT_EQ(t.screen.GetByte(0), 0x21);
        }},
    // The field is cut at the last position: the first row is not the field's and keeps its bytes.
    {"SF_PastTheEndIsCutThere", "02 0105 C1 11 184B 1D 4000 24 000A",
        [](const Terminal& t) {
            ASSERT_EQ(t.screen.AllFields().size(), 1);
            // The attribute sits at row 24, column 75, offset 1914. Only 1915 to 1919 remain for
            // data, so the length of 10 becomes 5.
            EXPECT_EQ(t.screen.AllFields()[0]->Length(), 5);
            EXPECT_EQ(Bytes(t, 0, 5), Hex("C1 C1 C1 C1 C1").toHex(' '));
            EXPECT_EQ(t.screen.WriteAddress(), 1915);
        }},
    {"SF_OnTheLastPositionDefinesNoField", "11 1850 1D 4000 24 0005 C1",
        [](const Terminal& t) {
            // The attribute takes the last position and leaves no room for data. It is still
            // written, and the write address wraps, so C1 goes to offset 0.
            EXPECT_TRUE(t.screen.AllFields().isEmpty());
            EXPECT_EQ(t.screen.GetByte(1919), 0x24);
            EXPECT_EQ(t.screen.GetByte(0), 0xC1);
        }},
};

class ProcessorOrders : public ::testing::TestWithParam<OrderCase> { };

} // namespace

TEST_P(ProcessorOrders, ApplyToTheScreen)
{
    Terminal t;
    t.Process(Hex("0411 0000") + Hex(GetParam().orders));
    GetParam().check(t);
}

INSTANTIATE_TEST_SUITE_P(Table, ProcessorOrders, ::testing::ValuesIn(OrderCases),
    [](const auto& row) { return std::string(row.param.name); });

// Text is copied in runs up to the next byte below 0x20; a run of any length, from any
// offset in the record, ends exactly there.
TEST(ProcessorOrders, DataRunsOfEveryLengthEndAtTheNextOrderOrLowByte)
{
    // Each leading order adds three bytes, so the run starts at 4 + 3 * lead. Over the eight leads
    // that gives every remainder modulo 8 once, and a copy that works on several bytes at a time
    // meets each alignment.
    for (int length = 0; length <= 20; ++length) {
        for (int lead = 0; lead < 8; ++lead) {
            SCOPED_TRACE(::testing::Message() << length << " characters after " << lead << " leading bytes");
            Terminal t;
            // The leading SBAs shift the run against the record's start.
            QByteArray record = Hex("0411 0000");
            for (int i = 0; i < lead; ++i)
                record += Hex("11 0101");
            record += QByteArray(length, char(0xC1)) + Hex("1C 40 00 11 0201 C2");
            t.Process(record);
            // 1C, 40 and 00 are written as data after the run. The last 00 is the untouched
            // position behind them, which shows that the address order stopped the text.
            EXPECT_EQ(Bytes(t, 0, length + 4), (QByteArray(length, char(0xC1)) + Hex("1C 40 00 00")).toHex(' '));
            EXPECT_EQ(t.screen.GetByte(80), 0xC2);
        }
    }
}

// ---- malformed input ----

namespace {

struct ErrorCase {
    const char* name;
    QByteArray record;
    int offset;
    const char* messageHolds;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Offsets point at the operand at fault, or at the end when bytes are missing: a row of 19 hex is
// reported at 5, where the address begins, and a cut address at 6, where its second byte should
// be. Counts in the messages exclude the length itself, so a structured field of length 9 lacks a
// body of 7 bytes.
const ErrorCase ErrorCases[] = {
    {"NoEscapeWhereACommandBegins", Hex("0440 41"), 2, "41"},
    {"UnknownCommand", Hex("0440 0499"), 3, "99"},
    {"UnknownCommandAfterAHeader", WithHeader(3, "0440 0499"), 3, "99"},
    {"ReadMdtAlternateOldCode", Hex("044C 0000"), 1, "4C"},
    {"EscapeAlone", Hex("04"), 1, "ends"},
    {"WTD_WithoutControlCharacters", Hex("0411 00"), 3, "ends"},
    {"SBA_AddressCut", Hex("0411 0000 11 01"), 6, "ends"},
    {"SBA_RowBelowTheScreen", Hex("0411 0000 11 1901"), 5, "Row 25, column 1 is outside the screen of 24 rows and 80"},
    {"RA_ColumnPastTheRow", Hex("0411 0000 02 0151 40"), 5, "column 81"},
    {"TD_LongerThanWhatIsLeft", Hex("0411 0000 10 0005 C1C2"), 7, "5 bytes"},
    {"SF_WithoutLength", Hex("0411 0000 1D 4000 24 00"), 9, "ends"},
    {"WSF_LengthBelowTwo", Hex("04F3 0001"), 2, "length 1"},
    {"WSF_BodyLongerThanWhatIsLeft", Hex("04F3 0009 D970"), 4, "7 bytes"},
    {"WSF_NotFollowedByACommand", Hex("04F3 0005 D97000 C1"), 7, "C1"},
    {"ROLL_AreaOutsideTheScreen", Hex("0423 01 0519"), 3, "row 5 to row 25"},
    {"ROLL_TwoOperandsOnly", Hex("0423 01 05"), 4, "ends"},
    // Not a record header (variable part shorter than 4, or too short): read as 5250 data.
    {"HeaderWithVariableLength3", Hex("000D12A0 0000 03 0000 03 0440"), 0, "00"},
    {"NineBytesAreNoHeader", Hex("000912A0 0000 04 0000"), 0, "00"},
};

class ProcessorErrors : public ::testing::TestWithParam<ErrorCase> { };

} // namespace

TEST_P(ProcessorErrors, RaiseWithTheOffset)
{
    const ErrorCase& c = GetParam();
    Terminal t;
    try {
        t.Process(c.record);
        // Reached only if nothing was thrown. FAIL records the failure and returns, so the handler
        // below does not take it for the expected error.
        FAIL() << "no error";
    } catch (const DataStreamException& e) {
        EXPECT_EQ(e.Offset(), c.offset);
        EXPECT_TRUE(e.Message().contains(QLatin1String(c.messageHolds))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("offset %1").arg(c.offset))) << e.Message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ProcessorErrors, ::testing::ValuesIn(ErrorCases),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DataStreamProcessor, WhatCameBeforeAnErrorStaysApplied)
{
    Terminal t;
    // Starting wide makes the effect of the leading clear visible, since a new terminal is already
    // standard.
    t.screen.Resize(ScreenSize::Wide());
    // The unknown command comes last, after a clear, a write with alarm and a read. There is no
    // rollback, so all three must still show.
    EXPECT_THROW(t.Process(Hex("0440 0411 0004 C1 0452 0000 0499")), DataStreamException);
    EXPECT_EQ(t.screen.Size(), ScreenSize::Standard());
    EXPECT_EQ(t.screen.GetByte(0), 0xC1);
    EXPECT_TRUE(t.processor.AlarmRequested());
    EXPECT_EQ(t.processor.PendingRead(), PendingReadKind::ReadMdtFields);
}

TEST(DataStreamProcessor, BadAddressCarriesTheRangeErrorWithin)
{
    Terminal t;
    try {
        // Row 0, column 0 lies below the range that starts at 1. The range error must be reachable
        // through the chain of the stream error, and the cursor must not count as placed.
        t.Process(Hex("0411 0000 13 0000"));
        FAIL() << "no error";
    } catch (const DataStreamException& e) {
        EXPECT_NE(platform::FindInChain<platform::ArgumentOutOfRangeError>(e), nullptr);
        EXPECT_EQ(e.TechnicalText().left(20), QStringLiteral("DataStreamException:"));
    }
    EXPECT_FALSE(t.processor.CursorPlacedByHost());
}

TEST(GdsHeader, BuildsWhatItParses)
{
    // The header takes 10 bytes and the data 2, so the length field reads 000C, that is 12.
    const QByteArray record = GdsHeader::BuildRecord(Hex("0440"), 3);
    EXPECT_EQ(record.toHex(' '), Hex("000C 12A0 0000 04 0000 03 0440").toHex(' '));
    const auto header = GdsHeader::TryParse(record);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header, GdsHeader(12, 0x12A0, 4, 0, 3));
    EXPECT_EQ(header->DataOffset(), 10);

    // A longer variable part moves the data; the length field is not checked.
    const auto longer = GdsHeader::TryParse(Hex("0000 12A0 0000 06 8000 03 FFFF 0440"));
    ASSERT_TRUE(longer.has_value());
    EXPECT_EQ(longer->DataOffset(), 12);
    EXPECT_EQ(longer->Flags(), 0x8000);
    EXPECT_FALSE(GdsHeader::TryParse(Hex("000C 12A1 0000 04 0000 03 0440")).has_value());
    // A variable part of 7 would need 13 bytes, but the record ends after 10.
    EXPECT_FALSE(GdsHeader::TryParse(Hex("000A 12A0 0000 07 0000 03")).has_value());

    // With the 10 header bytes this fills the 16-bit length field exactly: 65525 + 10 = 65535. One
    // byte more has to throw, as the length would wrap to 0.
    EXPECT_EQ(GdsHeader::BuildRecord(QByteArray(65525, '\0'), 0).size(), 65535);
    EXPECT_THROW(GdsHeader::BuildRecord(QByteArray(65526, '\0'), 0), platform::ArgumentOutOfRangeError);
}
