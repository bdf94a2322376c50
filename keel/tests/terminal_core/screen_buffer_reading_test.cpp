#include "screen_fixture.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>

using namespace keel;
using keel::testing::InputFfw;
using keel::testing::ScreenFixture;
using keel::testing::SignedFfw;

TEST(ScreenSnapshot, AnUnderlinedFieldGovernsOnlyItsOwnPositions)
{
    ScreenFixture f;
    f.screen.SetByte(0, 0x28); // red text from here on, starting no field
    f.Field(10, 5, 0x24);
    f.Text(11, QStringLiteral("ABCDE"));
    f.Text(16, QStringLiteral("Z"));
    const QList<ScreenCell> cells = f.screen.Snapshot();

    EXPECT_EQ(cells[0], ScreenCell(QLatin1Char(' '), DisplayAttribute::Default(), true, false));
    EXPECT_EQ(cells[9], ScreenCell(QLatin1Char(' '), DisplayAttribute(0x28), false, false));
    EXPECT_EQ(cells[10], ScreenCell(QLatin1Char(' '), DisplayAttribute(0x28), true, false));
    for (int i = 11; i <= 15; ++i)
        EXPECT_EQ(cells[i], ScreenCell(QLatin1Char("ABCDE"[i - 11]), DisplayAttribute(0x24), false, true)) << i;
    // After the field the attribute of the last byte that started no field applies again.
    EXPECT_EQ(cells[16], ScreenCell(QLatin1Char('Z'), DisplayAttribute(0x28), false, false));
}

TEST(ScreenSnapshot, AttributeBytesAreDrawnWithTheAttributeBeforeThem)
{
    ScreenFixture f;
    f.screen.SetByte(100, 0x21); // reverse image ...
    f.Text(101, QStringLiteral("MENU"));
    f.screen.SetByte(105, 0x20); // ... ended here
    const QList<ScreenCell> cells = f.screen.Snapshot();
    EXPECT_EQ(cells[100].Attribute(), DisplayAttribute::Default());
    EXPECT_EQ(cells[104].Attribute(), DisplayAttribute(0x21));
    EXPECT_TRUE(cells[105].IsAttributePosition());
    EXPECT_EQ(cells[105].Attribute(), DisplayAttribute(0x21)); // no gap in the reverse area
    EXPECT_EQ(cells[106].Attribute(), DisplayAttribute::Default());
}

TEST(ScreenSnapshot, NonDisplayUnderlineShowsOnlyInInputFields)
{
    struct Case {
        const char* name;
        bool defineField;
        std::optional<FieldFormatWord> format;
        bool underline;
    };
    const Case cases[] = {
        {"non-display input field", true, InputFfw, true},
        {"non-display bypass field", true, FieldFormatWord(0x60, 0x00), false},
        {"non-display output field", true, std::nullopt, false},
        {"non-display attribute starting no field", false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFixture f;
        if (c.defineField)
            f.Field(20, 6, 0x27, c.format);
        else
            f.screen.SetByte(20, 0x27);
        const QList<ScreenCell> cells = f.screen.Snapshot();
        for (int i = 21; i <= 26; ++i) {
            EXPECT_EQ(cells[i].Underline(), c.underline) << i;
            EXPECT_EQ(cells[i].Attribute(), DisplayAttribute(0x27)) << i;
        }
        EXPECT_FALSE(cells[20].Underline());
    }
}

TEST(ScreenText, BytesReadTheSameInSnapshotAndText)
{
    ScreenFixture f;
    f.screen.SetByte(0, 0xC1); // A
    f.screen.SetByte(1, 0x1C); // DUP
    f.screen.SetByte(2, 0x00); // empty
    f.screen.SetByte(3, 0x3A); // attribute byte
    f.screen.SetByte(4, 0x81); // a
    f.screen.SetByte(5, 0x4A); // the code page's cent sign
    const QString expected = QStringLiteral("A*  a\u00A2");
    EXPECT_EQ(f.screen.ReadText(1, 1, 6), expected);
    const QList<ScreenCell> cells = f.screen.Snapshot();
    QString drawn;
    for (int i = 0; i < 6; ++i)
        drawn.append(cells[i].Character());
    EXPECT_EQ(drawn, expected);
}

TEST(ScreenText, NegativeZonedDigitsShowAsDigitsOnlyInTheSnapshotOfSignedFields)
{
    ScreenFixture f;
    f.Field(0, 6, 0x24, SignedFfw);
    f.screen.SetByte(3, 0xD5);
    f.screen.SetByte(20, 0xD5); // outside any field
    const QList<ScreenCell> cells = f.screen.Snapshot();
    EXPECT_EQ(cells[3].Character(), QLatin1Char('5'));
    EXPECT_EQ(cells[20].Character(), QLatin1Char('N'));
    EXPECT_EQ(f.screen.ReadText(1, 4, 1), QStringLiteral("N"));
}

TEST(ScreenText, ReadTextRunsAcrossRowsAndRefusesRunsPastTheEnd)
{
    ScreenFixture f;
    f.Text(78, QStringLiteral("WRAP"));
    EXPECT_EQ(f.screen.ReadText(1, 79, 4), QStringLiteral("WRAP"));
    EXPECT_EQ(f.screen.RowText(2).size(), 80);
    EXPECT_TRUE(f.screen.RowText(2).startsWith(QStringLiteral("AP ")));
    EXPECT_EQ(f.screen.ReadText(24, 80, 1), QStringLiteral(" "));
    EXPECT_EQ(f.screen.ReadText(5, 5, 0), QString());

    struct Case {
        int row, column, length;
        const char* parameter;
    };
    const Case cases[] = {
        {24, 80, 2, "length"},
        {1, 1, 1921, "length"},
        {1, 1, -1, "length"},
        {0, 1, -1, "length"},
        {0, 1, 1, "row"},
        {25, 1, 0, "row"},
        {1, 81, 0, "column"},
    };
    for (const auto& c : cases) {
        try {
            f.screen.ReadText(c.row, c.column, c.length);
            ADD_FAILURE() << c.row << "," << c.column << "," << c.length;
        } catch (const platform::ArgumentOutOfRangeError& e) {
            EXPECT_EQ(e.ParameterName(), QString::fromLatin1(c.parameter))
                << c.row << "," << c.column << "," << c.length;
        }
    }
    EXPECT_THROW(f.screen.RowText(25), platform::ArgumentOutOfRangeError);
}

TEST(ScreenText, FieldTextDropsTrailingBlanksAndKeepsTheSignPosition)
{
    ScreenFixture f;
    const auto name = f.Field(100, 10, 0x24);
    f.Text(102, QStringLiteral("AB"));
    f.screen.SetByte(104, 0x40);
    EXPECT_EQ(f.screen.FieldText(*name), QStringLiteral(" AB"));
    EXPECT_FALSE(f.screen.IsFieldEmpty(*name));

    const auto amount = f.Field(200, 4, 0x24, SignedFfw);
    f.Text(201, QStringLiteral("12"));
    f.screen.SetByte(204, 0x60); // sign position: minus
    EXPECT_EQ(f.screen.FieldText(*amount), QStringLiteral("12 -"));
    EXPECT_EQ(f.screen.FieldData(*amount), QByteArray("\xF1\xF2\x00", 3)); // no sign position, nulls as stored

    const auto blank = f.Field(300, 5, 0x24);
    f.screen.SetByte(302, 0x40);
    EXPECT_EQ(f.screen.FieldText(*blank), QString());
    EXPECT_TRUE(f.screen.IsFieldEmpty(*blank));
    const auto dup = f.Field(400, 5, 0x24);
    f.screen.SetByte(405, 0x1C);
    EXPECT_FALSE(f.screen.IsFieldEmpty(*dup));
}

namespace {

// All rows read at once are the rows read one by one, hidden positions and all.
void ExpectRowTextsReadAsEachRow(const ScreenBuffer& screen)
{
    const QStringList rows = screen.RowTexts();
    ASSERT_EQ(rows.size(), screen.Size().Rows());
    for (int row = 1; row <= screen.Size().Rows(); ++row)
        EXPECT_EQ(rows[row - 1], screen.RowText(row)) << "row " << row;
}

} // namespace

// What the display hides stays hidden in every read meant for people; only the read response
// (FieldData) and the raw accessors see it.
TEST(ScreenText, NonDisplayContentIsBlankEverywhereButTheFieldData)
{
    for (const uint8_t attribute : {uint8_t(0x27), uint8_t(0x2F), uint8_t(0x37), uint8_t(0x3F)}) {
        SCOPED_TRACE(int(attribute));
        ScreenFixture f;
        f.Text(80, QStringLiteral("Password"));
        const auto password = f.Field(90, 10, attribute);
        f.Text(91, QStringLiteral("SECRET"));
        f.screen.SetByte(101, 0x20);
        f.Text(102, QStringLiteral("next"));

        const QString row = f.screen.RowText(2);
        EXPECT_EQ(row,
            QStringLiteral("Password") + QString(14, QLatin1Char(' ')) + QStringLiteral("next")
                + QString(54, QLatin1Char(' ')));
        EXPECT_EQ(f.screen.ReadText(2, 12, 6), QString(6, QLatin1Char(' ')));
        EXPECT_EQ(f.screen.ReadText(1, 1, 1920).indexOf(QStringLiteral("SECRET")), -1);
        EXPECT_EQ(f.screen.FieldText(*password), QString());
        ExpectRowTextsReadAsEachRow(f.screen);

        const QList<ScreenCell> cells = f.screen.Snapshot();
        for (int i = 91; i <= 100; ++i) {
            EXPECT_EQ(cells[i].Character(), QLatin1Char(' ')) << i;
            EXPECT_TRUE(cells[i].Underline()) << i; // still shows where to type
        }

        EXPECT_EQ(f.screen.FieldData(*password), f.Encoded(QStringLiteral("SECRET")) + QByteArray(4, '\0'));
        EXPECT_FALSE(f.screen.IsFieldEmpty(*password)); // a mandatory-enter check sees it is filled
        EXPECT_EQ(f.screen.GetByte(91), f.Codec().EncodeChar(QLatin1Char('S')));
    }
}

TEST(ScreenText, HiddenTextOutsideFieldsAndBehindStrayAttributesStaysHidden)
{
    ScreenFixture f;
    // Text under a non-display attribute that starts no field.
    f.screen.SetByte(0, 0x27);
    f.Text(1, QStringLiteral("HIDDEN"));
    f.screen.SetByte(7, 0x20);
    f.Text(8, QStringLiteral("SHOWN"));
    EXPECT_EQ(f.screen.ReadText(1, 1, 13), QStringLiteral("        SHOWN"));

    // A display attribute byte written inside a non-display field does not reveal its rest.
    const auto pin = f.Field(160, 8, 0x27);
    f.Text(161, QStringLiteral("1234"));
    f.screen.SetByte(165, 0x20);
    f.Text(166, QStringLiteral("567"));
    EXPECT_EQ(f.screen.RowText(3).trimmed(), QString());
    EXPECT_EQ(f.screen.FieldText(*pin), QString());
    ExpectRowTextsReadAsEachRow(f.screen);
    const QList<ScreenCell> cells = f.screen.Snapshot();
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(cells[i].Character(), QLatin1Char(' ')) << i;
    EXPECT_EQ(cells[8].Character(), QLatin1Char('S'));
    for (int i = 161; i <= 168; ++i)
        EXPECT_EQ(cells[i].Character(), QLatin1Char(' ')) << i;
    EXPECT_EQ(f.screen.FieldData(*pin), QByteArray("\xF1\xF2\xF3\xF4\x20\xF5\xF6\xF7", 8));
}

// A read from the middle of the screen finds the attributes in force there without walking
// from the first position; on screens of random attribute bytes, fields of every kind (some
// overlapping, some redefined, some with their attribute byte written over) and text, every
// row and every run read alone equals the same part of one read of the whole screen.
TEST(ScreenText, ReadsFromAnyPositionAgreeWithOneReadOfTheWholeScreen)
{
    std::mt19937 random(20240518);
    const auto below = [&](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(::testing::Message() << "screen " << round);
        ScreenFixture f;
        // From an attribute byte in every ten positions to none outside the fields.
        const int attributeEvery = std::array{10, 60, 500, 0}[round % 4];
        for (int i = 0; i < 1920; ++i) {
            const bool attribute = attributeEvery > 0 && below(attributeEvery) == 0;
            f.screen.SetByte(i,
                attribute            ? uint8_t(0x20 + below(32))
                    : below(10) == 0 ? 0x00
                                     : uint8_t(0xC1 + below(9)));
        }
        const std::optional<FieldFormatWord> formats[] = {InputFfw, SignedFfw, FieldFormatWord(0x60, 0x00), {}};
        for (int n = below(60); n > 0; --n)
            f.Field(below(1919), below(200), uint8_t(0x20 + below(32)), formats[below(4)]);
        for (int n = below(5); n > 0; --n)
            f.screen.SetByte(below(1920), 0xC5);

        const QString whole = f.screen.ReadText(1, 1, 1920);
        const QStringList rows = f.screen.RowTexts();
        for (int row = 1; row <= 24; ++row) {
            EXPECT_EQ(f.screen.RowText(row), whole.mid((row - 1) * 80, 80)) << "row " << row;
            EXPECT_EQ(rows[row - 1], whole.mid((row - 1) * 80, 80)) << "row " << row;
        }
        for (int n = 0; n < 50; ++n) {
            const int start = below(1920);
            const int length = below(1920 - start + 1);
            EXPECT_EQ(f.screen.ReadText(start / 80 + 1, start % 80 + 1, length), whole.mid(start, length))
                << length << " from " << start;
        }
    }
}

TEST(ScreenBufferLock, IsReentrantAndKeepsReadersOutOfAHalfWrittenRecord)
{
    ScreenFixture f;
    {
        std::lock_guard outer(f.screen.Lock());
        std::lock_guard inner(f.screen.Lock());
        EXPECT_EQ(f.screen.Snapshot().size(), 1920);
        EXPECT_EQ(f.screen.RowText(1).size(), 80);
    }

    // A "record" fills the whole screen with one letter under the lock; a reader must never see
    // two letters at once.
    std::atomic<bool> done = false;
    std::thread host([&] {
        for (int round = 0; round < 300; ++round) {
            std::lock_guard guard(f.screen.Lock());
            f.screen.SetWriteAddress(0);
            f.screen.RepeatTo(1920, round % 2 ? 0xC1 : 0xC2);
        }
        done = true;
    });
    int mixed = 0;
    int reads = 0;
    while (!done || reads < 10) {
        const QString text = f.screen.ReadText(1, 1, 1920);
        const QList<ScreenCell> cells = f.screen.Snapshot();
        mixed += text.count(text.front()) != text.size();
        mixed += cells.count(cells.front()) != cells.size();
        ++reads;
    }
    host.join();
    EXPECT_EQ(mixed, 0);
}
