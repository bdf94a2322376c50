// Report table extraction: columns found from how characters line up, numbers recognised in
// cells, and the sheets of a spooled-file workbook.

#include "keel/ftp/report_columns.h"
#include "keel/ftp/spooled_file_exporter.h"
#include "keel/ftp/xlsx_workbook_writer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace keel {
namespace {

// Follows a report from raw lines to workbook cells, testing each stage alone and then the whole.
// Detect derives column spans from the lines, SplitRow cuts a line at those spans, and SheetCell
// turns each piece into trimmed text with a number where one is recognised. The exporter tests run
// these stages together on one small report of two pages and check how its rows are spread over
// sheets.
TEST(SheetCell, RecognisesReportNumbers)
{
    struct Case {
        const char* text;
        int hint;
        std::optional<double> number;
    };
    // Left empty on purpose: it marks the cases that must stay text.
    const std::optional<double> text;
    // Hint 1 reads the comma as grouping and the period as decimal, hint 2 the reverse. With hint
    // 0 the text must decide: where both marks occur the last is the decimal one, "12,5" can only
    // be a decimal, but a single mark before exactly three digits is ambiguous and stays text.
    // Leading zeros as in "007" also keep a cell text, and a sign on both ends still means one
    // minus.
    const QList<Case> cases{
        {"1,234.56", 0, 1234.56},
        {"1.234,56", 0, 1234.56},
        {"12,5", 0, 12.5},
        {"1,234", 0, text},
        {"1234.567", 0, text},
        {"12-", 0, -12},
        {"1,234.56-", 0, -1234.56},
        {"- 12", 0, -12},
        {"+7", 0, 7},
        {".5", 0, 0.5},
        {"5.", 0, 5},
        {"0", 0, 0},
        {"0.75", 0, 0.75},
        {"007", 0, text},
        {"1 234", 0, text},
        {"(12)", 0, text},
        {"-", 0, text},
        {"", 0, text},
        {".", 0, text},
        {"12a", 0, text},
        {"1.2.3", 0, text},
        {"1,234", 1, 1234},
        {"1.234", 1, 1.234},
        {"1.234", 2, 1234},
        {"1,234", 2, 1.234},
        {"1,234,567", 1, 1234567},
        {"1,234,567", 0, text},
        {"-12-", 0, -12},
        {"1.234,5.6", 0, text},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the check for 0 after a failed parse shows that
        // the function resets it.
        double number = 99;
        const bool parsed = SheetCell::TryParseNumber(QString::fromLatin1(c.text), c.hint, number);
        EXPECT_EQ(parsed, c.number.has_value()) << c.text << " hint " << c.hint;
        if (c.number)
            EXPECT_DOUBLE_EQ(number, *c.number) << c.text << " hint " << c.hint;
        else
            EXPECT_EQ(number, 0) << c.text;
    }
}

TEST(SheetCell, KeepsTheTrimmedTextBesideItsNumber)
{
    EXPECT_EQ(
        SheetCell::FromText(QStringLiteral("  1,234.56- "), true, 0), SheetCell(QStringLiteral("1,234.56-"), -1234.56));
    // With recognition off even a plain 42 carries no number, though it is still trimmed.
    EXPECT_EQ(SheetCell::FromText(QStringLiteral(" 42 "), false, 0), SheetCell(QStringLiteral("42")));
    EXPECT_EQ(SheetCell::FromText(QString(), true, 0), SheetCell(QString()));
}

TEST(ReportColumns, FindsColumnsWhereCharactersLineUp)
{
    struct Case {
        const char* name;
        QStringList lines;
        QList<ColumnSpan> columns;
    };
    // A span is a start and a width. A lone line gives no evidence of columns, so its double blank
    // does not split it; the span ends after the last character at 14 and leaves out the trailing
    // blanks.
    const QList<Case> cases{
        {"no lines", {}, {}},
        {"blank lines only", {QStringLiteral("   "), QString()}, {}},
        {"one text line spans the line", {QStringLiteral("ONE LINE  ONLY  ")}, {ColumnSpan(0, 14)}},
        {"one blank between keeps one column",
            {QStringLiteral("AB CD"), QStringLiteral("EF GH"), QStringLiteral("IJ KL")}, {ColumnSpan(0, 5)}},
        {"two blanks separate", {QStringLiteral("AB  CD"), QStringLiteral("EF  GH"), QStringLiteral("IJ  KL")},
            {ColumnSpan(0, 2), ColumnSpan(4, 2)}},
        {"a tab counts as a character", {QStringLiteral("AB\t\tCD"), QStringLiteral("EF\t\tGH")}, {ColumnSpan(0, 6)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportColumns::Detect(c.lines), c.columns) << c.name;
}

TEST(ReportColumns, DropsAStrayHeadingWordAtTheThresholdThatLastsLongest)
{
    // A title word over the gap between two columns joins them at threshold 0 only.
    QStringList lines{QStringLiteral("NAME    TITLE WORD  AMOUNT")};
    // The names fill positions 0 to 5 and the amounts, right-aligned in ten places, end at 26.
    // Taking i modulo 10 keeps the eleventh name as long as the others.
    for (int i = 0; i < 11; ++i)
        lines.append(QStringLiteral("ALPHA%1          %2").arg(i % 10).arg(1000 + i * 7, 10));
    // With a single character enough to fill a position, the heading makes three spans: 0 to 5, 8
    // to 17 for the title words and 20 to 25.
    const QList<ColumnSpan> fixedZero = ReportColumns::Detect(lines, 0);
    // From threshold 1 on, positions used by the heading alone no longer count, which removes the
    // title words and leaves two columns.
    const QList<ColumnSpan> chosen = ReportColumns::Detect(lines);
    EXPECT_EQ(fixedZero.size(), 3) << "at threshold 0 the title words make a column of their own";
    ASSERT_EQ(chosen.size(), 2) << "the two data columns";
    EXPECT_EQ(chosen[0], ColumnSpan(0, 6));
    // Only the right edge is checked; the left one depends on whether the heading's wider word
    // still counts.
    EXPECT_EQ(chosen[1].Start() + chosen[1].Width(), 26);
    EXPECT_EQ(
        ReportColumns::SplitRow(lines[1], chosen), (QStringList{QStringLiteral("ALPHA0"), QStringLiteral("1000")}));
}

TEST(ReportColumns, SpansAtAThresholdEndColumnsAtTwoEmptyPositions)
{
    // The numbers say how many lines have a character at each position, and a position is filled
    // when its count is above the threshold. The single gap at 2 is bridged, the double gap at 4
    // and 5 ends the column.
    EXPECT_EQ(
        ReportColumns::SpansAt({2, 2, 0, 2, 0, 0, 1, 3}, 0), (QList<ColumnSpan>{ColumnSpan(0, 4), ColumnSpan(6, 2)}));
    // The count of 1 at position 6 is no longer above the threshold, so the second column shrinks
    // to position 7.
    EXPECT_EQ(
        ReportColumns::SpansAt({2, 2, 0, 2, 0, 0, 1, 3}, 1), (QList<ColumnSpan>{ColumnSpan(0, 4), ColumnSpan(7, 1)}));
    EXPECT_EQ(ReportColumns::SpansAt({0, 0, 0}, 0), QList<ColumnSpan>());
}

TEST(ReportColumns, SlicesShortLinesIntoEmptyCells)
{
    const QList<ColumnSpan> columns{ColumnSpan(0, 4), ColumnSpan(6, 4), ColumnSpan(12, 3)};
    // The line ends at 8, before the third column starts at 12, yet the row still has one cell for
    // each column.
    EXPECT_EQ(ReportColumns::SplitRow(QStringLiteral("AB    CD"), columns),
        (QStringList{QStringLiteral("AB"), QStringLiteral("CD"), QString()}));
    EXPECT_EQ(ColumnSpan(3, 5).Slice(QString()), QString());
}

// Nothing of a line is lost between the columns: what lies outside every column joins the
// cell whose text it touches, else the nearest cell (the left one when both are as near).
TEST(ReportColumns, EveryCharacterOfALineLandsInACell)
{
    const QList<ColumnSpan> two{ColumnSpan(0, 4), ColumnSpan(10, 4)};
    struct Case {
        const char* line;
        QList<ColumnSpan> columns;
        QStringList cells;
    };
    // In the second case X has two blanks on its left and three on its right and goes left; in the
    // fourth it has three and two and goes right. In the fifth both sides have three and the left
    // wins. Words in one gap are placed one by one, so XY and ZW part. A word wider than its
    // column, such as MANUFACTURING, keeps the letters on both sides.
    const Case cases[] = {
        {"ABCDEFGHIJKLMN", two, {"ABCDEFGHIJ", "KLMN"}},
        {"ABCD  X   EFGH", two, {"ABCD  X", "EFGH"}},
        {"ABCD    X EFGH", two, {"ABCD", "X EFGH"}},
        {"ABCD   X  EFGH", two, {"ABCD", "X  EFGH"}},
        {"ABCD   X   EFGH", {ColumnSpan(0, 4), ColumnSpan(11, 4)}, {"ABCD   X", "EFGH"}},
        {"ABCD  XY ZW EFGH", {ColumnSpan(0, 4), ColumnSpan(12, 4)}, {"ABCD  XY", "ZW EFGH"}},
        {"XY  ABCD", {ColumnSpan(4, 4)}, {"XY  ABCD"}},
        {"ABCD    PAGE 1", {ColumnSpan(0, 4)}, {"ABCD    PAGE 1"}},
        {" MANUFACTURING  PAGE", {ColumnSpan(2, 11), ColumnSpan(16, 4)}, {"MANUFACTURING", "PAGE"}},
        {"AB", two, {"AB", ""}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const QString& cell : c.cells)
            expected.append(cell);
        EXPECT_EQ(ReportColumns::SplitRow(QString::fromLatin1(c.line), c.columns), expected) << c.line;
    }
}

// The first character of each line is print control and not part of the text: 1 starts a page, a
// blank continues it. The result is a page of three lines and one of two.
SpoolDocument Report()
{
    return SpoolDocument::Parse(QStringLiteral("1EMP NO  NAME        AMOUNT\n"
                                               " 100101  ANDERSEN  1,234.56\n"
                                               " 100102  BAKER       250.00-\n"
                                               "1EMP NO  NAME        AMOUNT\n"
                                               " 100103  CHEN         10.00\n"),
        true);
}

TEST(SpooledFileExporterSheets, CutsTheReportIntoCellsWithNumbers)
{
    const SpooledFileExportOptions oneSheet = SpooledFileExportOptions().WithSheetPerPage(false).WithRepeatHeader(true);
    const QList<WorkbookSheet> sheets = SpooledFileExporter::BuildSheets(Report(), oneSheet);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].Name(), QStringLiteral("Listing"));
    EXPECT_FALSE(sheets[0].PlainText());
    // Three lines and two, so the second page's own heading is still among the rows.
    ASSERT_EQ(sheets[0].Rows().size(), 5) << "the header is not repeated in one sheet";
    EXPECT_EQ(sheets[0].Rows()[1],
        (SheetRow{SheetCell(QStringLiteral("100101"), 100101), SheetCell(QStringLiteral("ANDERSEN")),
            SheetCell(QStringLiteral("1,234.56"), 1234.56)}));
    EXPECT_EQ(sheets[0].Rows()[2][2], SheetCell(QStringLiteral("250.00-"), -250.0));
}

TEST(SpooledFileExporterSheets, PutsEachPageOnASheetWithTheHeaderRepeated)
{
    const QList<WorkbookSheet> sheets = SpooledFileExporter::BuildSheets(
        Report(), SpooledFileExportOptions().WithSheetPerPage(true).WithRepeatHeader(true));
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].Name(), QStringLiteral("Report 1"));
    EXPECT_EQ(sheets[1].Name(), QStringLiteral("Report 2"));
    EXPECT_EQ(sheets[0].Rows().size(), 3);
    // Page two has a heading of its own, so with the repeated one it stands there twice above the
    // single data line.
    ASSERT_EQ(sheets[1].Rows().size(), 3) << "the header, then the page's own two lines";
    EXPECT_EQ(sheets[1].Rows()[0], sheets[0].Rows()[0]);

    // Without any page there is still one sheet, as a workbook cannot be without one.
    const QList<WorkbookSheet> none = SpooledFileExporter::BuildSheets(SpoolDocument(), SpooledFileExportOptions());
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].Name(), QStringLiteral("Listing"));
    EXPECT_TRUE(none[0].Rows().isEmpty());
    EXPECT_TRUE(none[0].PlainText());
}

TEST(SpooledFileExporterSheets, KeepsWholeLinesAsPlainText)
{
    const QList<WorkbookSheet> sheets = SpooledFileExporter::BuildSheets(
        Report(), SpooledFileExportOptions().WithTableLayout(SpoolTableLayout::WholeLines));
    // The options do not mention sheets per page, so two sheets show that this is the default.
    ASSERT_EQ(sheets.size(), 2);
    for (const WorkbookSheet& sheet : sheets) {
        EXPECT_TRUE(sheet.PlainText());
        for (const SheetRow& row : sheet.Rows())
            EXPECT_EQ(row.size(), 1);
    }
    EXPECT_EQ(sheets[0].Rows()[2][0], SheetCell(QStringLiteral("100102  BAKER       250.00-")));
    // Without columns the line becomes a single cell as it stands; unlike a cut cell it keeps its
    // leading blanks.
    EXPECT_EQ(SpooledFileExporter::BuildRow(QStringLiteral("   leading blanks"), {}),
        (SheetRow{SheetCell(QStringLiteral("   leading blanks"))}));
}

} // namespace
} // namespace keel
