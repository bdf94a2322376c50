/*
 * Checks the small value types under the screen: the conversion between row and column and offset,
 * the attribute byte with its style, and the cell that combines a character with an attribute.
 * Conversions are checked in both directions over every position of the two sizes, and attribute
 * bytes over the full range of a byte. Beyond the arithmetic, the tests fix equality, hashing,
 * structured bindings and the exact printed form, because these types are meant to be compared,
 * stored in sets and printed.
 */
#include "keel/terminal/display_attribute.h"
#include "keel/terminal/screen_cell.h"
#include "keel/terminal/screen_size.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace keel;

namespace {

// A case either expects an offset or names an error, never both. Leaving out the last member gives
// the empty string, which marks success, and the offset is ignored when an error is named.
struct OffsetCase {
    ScreenSize size;
    int row;
    int column;
    int offset;             // expected, when error is empty
    const char* error = ""; // parameter named by the range error
};

} // namespace

TEST(ScreenSize, ToOffsetChecksRowBeforeColumn)
{
    // The offset is (row - 1) * columns + column - 1, so row 27, column 132 gives 26 * 132 + 131 =
    // 3563. Where both coordinates are wrong, as in (0, 81) and (28, 133), the error has to name
    // the row.
    const OffsetCase cases[] = {
        {ScreenSize::Standard(), 1, 1, 0},
        {ScreenSize::Standard(), 24, 80, 1919},
        {ScreenSize::Standard(), 2, 1, 80},
        {ScreenSize::Wide(), 27, 132, 3563},
        {ScreenSize::Wide(), 2, 1, 132},
        {ScreenSize::Standard(), 25, 1, 0, "row"},
        {ScreenSize::Standard(), 0, 1, 0, "row"},
        {ScreenSize::Standard(), 1, 81, 0, "column"},
        {ScreenSize::Standard(), 1, 0, 0, "column"},
        {ScreenSize::Standard(), 0, 81, 0, "row"},
        {ScreenSize::Wide(), 28, 133, 0, "row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
            << c.size.Rows() << "x" << c.size.Columns() << " (" << c.row << ", " << c.column << ")");
        // Looks at the first character, because comparing the pointer with a literal would not
        // compare the text.
        if (*c.error == '\0') {
            EXPECT_EQ(c.size.ToOffset(c.row, c.column), c.offset);
            continue;
        }
        try {
            c.size.ToOffset(c.row, c.column);
            // Reached only when the call returned normally; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const platform::ArgumentOutOfRangeError& e) {
            EXPECT_EQ(e.ParameterName(), QString::fromLatin1(c.error));
        }
    }
}

TEST(ScreenSize, ToRowColumnInvertsToOffsetOverBothSizes)
{
    for (const ScreenSize size : {ScreenSize::Standard(), ScreenSize::Wide()}) {
        for (int offset = 0; offset < size.CellCount(); ++offset) {
            const auto [row, column] = size.ToRowColumn(offset);
            // An assertion that ends the test at the first mismatch, so one wrong formula does not
            // report thousands of offsets.
            ASSERT_EQ(size.ToOffset(row, column), offset);
        }
        EXPECT_THROW(size.ToRowColumn(-1), platform::ArgumentOutOfRangeError);
        // The cell count is the first offset past the end, since offsets start at 0.
        EXPECT_THROW(size.ToRowColumn(size.CellCount()), platform::ArgumentOutOfRangeError);
    }
    // On the wide screen row 1 ends at offset 131, so 132 opens row 2. Dividing by 80 instead of
    // the size's own column count would give row 2, column 53.
    EXPECT_EQ(ScreenSize::Wide().ToRowColumn(132), std::make_pair(2, 1));
    EXPECT_EQ(ScreenSize::Standard().CellCount(), 1920);
    EXPECT_EQ(ScreenSize::Wide().CellCount(), 3564);
}

TEST(ScreenSize, IsAValueRecord)
{
    EXPECT_EQ(ScreenSize::Standard(), ScreenSize(24, 80));
    EXPECT_NE(ScreenSize::Standard(), ScreenSize::Wide());
    // Both have 1920 cells, so equality has to compare the two dimensions and not the count.
    EXPECT_NE(ScreenSize(24, 80), ScreenSize(80, 24));
    // Equal sizes must hash alike, or lookups in Qt's hash containers would miss them.
    EXPECT_EQ(qHash(ScreenSize(24, 80)), qHash(ScreenSize::Standard()));
    // Only the two stored dimensions can be bound; the cell count is derived, although the printed
    // form below includes it.
    const auto [rows, columns] = ScreenSize::Wide();
    EXPECT_EQ(rows, 27);
    EXPECT_EQ(columns, 132);
    EXPECT_EQ(
        ScreenSize::Standard().ToString(), QStringLiteral("ScreenSize { Rows = 24, Columns = 80, CellCount = 1920 }"));
}

TEST(DisplayAttribute, AcceptsExactlyTheAttributeBytes)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int b = 0; b < 256; ++b) {
        const bool valid = b >= 0x20 && b <= 0x3F;
        ASSERT_EQ(DisplayAttribute::IsValid(uint8_t(b)), valid) << b;
        if (valid) {
            ASSERT_EQ(DisplayAttribute(uint8_t(b)).Value(), b);
            continue;
        }
        try {
            DisplayAttribute attribute{uint8_t(b)};
            ADD_FAILURE() << "accepted " << b;
        } catch (const platform::ArgumentOutOfRangeError& e) {
            // The error carries the refused byte as decimal text, so 0x40 is reported as 64.
            ASSERT_EQ(e.ActualValue(), QString::number(b));
            ASSERT_FALSE(e.Message().isEmpty());
        }
    }
    EXPECT_EQ(DisplayAttribute(0x20), DisplayAttribute::Default());
    // Building an attribute without a value gives 0x20, so a default attribute is itself one of
    // the accepted bytes.
    EXPECT_EQ(DisplayAttribute(), DisplayAttribute::Default());
    EXPECT_NE(DisplayAttribute(0x21), DisplayAttribute::Default());
}

TEST(DisplayAttribute, StylesOfTheBytesOperatorsSeeMost)
{
    using C = ScreenColor;
    struct Case {
        uint8_t byte;
        DisplayAttributeStyle style; // colour, reverse, underline, blink, column separator, non-display
    };
    // The rows show why a style has to be looked up as a whole: 0x30 and 0x35 are both turquoise,
    // but only 0x30 has the column separator, and 0x33 has it together with reverse.
    const Case cases[] = {
        {0x20, {C::Green, false, false, false, false, false}},
        {0x21, {C::Green, true, false, false, false, false}},
        {0x22, {C::White, false, false, false, false, false}},
        {0x24, {C::Green, false, true, false, false, false}},
        {0x27, {C::Green, false, true, false, false, true}},
        {0x2A, {C::Red, false, false, true, false, false}},
        {0x2F, {C::Red, false, true, false, false, true}},
        {0x30, {C::Turquoise, false, false, false, true, false}},
        {0x33, {C::Yellow, true, false, false, true, false}},
        {0x35, {C::Turquoise, true, true, false, false, false}},
        {0x37, {C::Yellow, false, true, false, false, true}},
        {0x3D, {C::Pink, true, true, false, false, false}},
        {0x3E, {C::Blue, false, true, false, false, false}},
        {0x3F, {C::Blue, false, true, false, false, true}},
    };
    for (const auto& c : cases) {
        const DisplayAttribute attribute(c.byte);
        EXPECT_EQ(attribute.Style(), c.style) << int(c.byte) << ": " << attribute.ToString().toStdString();
        EXPECT_EQ(attribute.Color(), c.style.Color());
        EXPECT_EQ(attribute.NonDisplay(), c.style.NonDisplay());
        // The table starts at byte 0x20, so the index is the byte minus 0x20: 0x3F is entry 31.
        // Reordering it would change the style of existing bytes.
        EXPECT_EQ(DisplayAttribute::Styles()[c.byte - 0x20], c.style);
    }
    // Goes through all 32 bytes and not just the table above, so that no other byte hides its
    // text. The four that do are those whose low three bits are all set.
    QList<int> nonDisplay;
    for (int b = 0x20; b <= 0x3F; ++b) {
        if (DisplayAttribute(uint8_t(b)).NonDisplay())
            nonDisplay.append(b);
    }
    EXPECT_EQ(nonDisplay, (QList<int>{0x27, 0x2F, 0x37, 0x3F}));
}

TEST(ScreenCell, ValueRecordsCompareHashDeconstructAndPrint)
{
    const ScreenCell cell(QLatin1Char('A'), DisplayAttribute(0x27), false, true);
    EXPECT_EQ(cell, ScreenCell(QLatin1Char('A'), DisplayAttribute(0x27), false, true));
    // Differs from the cell only in the attribute position flag, and the next one only in the
    // attribute, so equality must take in each of them.
    EXPECT_NE(cell, ScreenCell(QLatin1Char('A'), DisplayAttribute(0x27), true, true));
    EXPECT_NE(cell, ScreenCell(QLatin1Char('A'), DisplayAttribute(0x26), false, true));
    EXPECT_EQ(qHash(cell), qHash(ScreenCell(QLatin1Char('A'), DisplayAttribute(0x27), false, true)));
    EXPECT_EQ(ScreenCell(), ScreenCell(QLatin1Char(' '), DisplayAttribute::Default(), false, false));

    // The cell's underline flag is a member of its own, apart from the underline in the
    // attribute's style, which is why the second binding needs another name. The order of the
    // bindings is part of what callers rely on.
    const auto [character, attribute, isAttributePosition, underline] = cell;
    EXPECT_EQ(character, QLatin1Char('A'));
    EXPECT_EQ(attribute.Value(), 0x27);
    EXPECT_FALSE(isAttributePosition);
    EXPECT_TRUE(underline);
    const auto [color, reverse, styleUnderline, blink, columnSeparator, hidden] = attribute.Style();
    EXPECT_EQ(color, ScreenColor::Green);
    EXPECT_TRUE(styleUnderline && hidden && !reverse && !blink && !columnSeparator);

    // The set drops duplicates by hash and equality, so 32 entries mean 32 different styles, as
    // many as there are attribute bytes from 0x20 to 0x3F.
    QSet<DisplayAttributeStyle> styles;
    for (const auto& style : DisplayAttribute::Styles())
        styles.insert(style);
    EXPECT_EQ(styles.size(), 32);

    // The attribute prints nested inside the cell, with its byte in decimal, so 0x27 appears as
    // 39. Both underline values appear, one from the style and one from the cell.
    EXPECT_EQ(cell.ToString(),
        QStringLiteral("ScreenCell { Character = A, Attribute = DisplayAttribute { Value = 39, Color = Green, "
                       "Reverse = False, Underline = True, Blink = False, ColumnSeparator = False, "
                       "NonDisplay = True }, IsAttributePosition = False, Underline = True }"));
    EXPECT_EQ(DisplayAttribute(0x30).Style().ToString(),
        QStringLiteral("DisplayAttributeStyle { Color = Turquoise, Reverse = False, Underline = False, "
                       "Blink = False, ColumnSeparator = True, NonDisplay = False }"));
}
