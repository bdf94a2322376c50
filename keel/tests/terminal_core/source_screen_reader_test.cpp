/*
 * Checks how a source editor's screens are recognised and read, using page images built row by
 * row. EditScreen and ExitScreen lay out text together with input fields, since some queries look
 * only at text and others return fields. The tests hand those screens to the reader's static
 * functions, which take everything they need as arguments, so the tests can run in any order.
 * Captured pages carry their lines, whether the top and bottom markers were seen, and the width at
 * which a date column was cut, with 0 meaning that nothing was cut.
 */
#include "row_screen.h"

#include "keel/terminal/source_screen_reader.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace keel;
using keel::testing::RowScreen;

namespace {

// A source row as the editor shows it: sequence number, blank, text in 64 columns, blank,
// change date.
QString SourceRow(const QString& sequence, const QString& text, const QString& date = QStringLiteral("240315"))
{
    // The last argument of leftJustified also cuts longer text, so the layout is fixed: the
    // sequence number in columns 1-7, text in 9-72 and the date in 74-79. That is why the captures
    // below expect a width of 72, which is 8 columns of prefix plus 64 of text.
    return sequence + u' ' + text.leftJustified(64, u' ', true) + u' ' + date;
}

const QString TopMarker
    = QStringLiteral("        ****************** Beginning of data ***********************************");
const QString BottomMarker
    = QStringLiteral("        ********************* End of data **************************************");

// The editor's edit screen: header rows, the marker rows and lines between them, and the
// fields the editor defines (command line, line-command and data fields).
std::unique_ptr<RowScreen> EditScreen(const QStringList& rows, int firstColumn = 1)
{
    // The screen is built behind a pointer and returned that way, so the reference f stays valid
    // while the rows and fields are added.
    auto owner = std::make_unique<RowScreen>();
    RowScreen& f = *owner;
    // The header shows the first and last visible column. The last is firstColumn + 63 to fit the
    // 64 text columns: 1 gives 64 and 21 gives 84.
    f.Put(1, 1,
        QStringLiteral(" Columns . . . : %1 %2           Edit                      MYLIB/QRPGLESRC")
            .arg(firstColumn, 4)
            .arg(firstColumn + 63, 4));
    f.Put(2, 1, QStringLiteral(" SEU==>"));
    f.Input(2, 9, 59, 0x24);
    f.Put(2, 71, QStringLiteral("HELLO"));
    f.Put(3, 1, QStringLiteral(" FMT **  ...+... 1 ...+... 2 ...+... 3 ...+... 4 ...+... 5 ...+... 6 ...."));
    // The list starts at screen row 4, so element i lands on row 4 + i. The row numbers expected
    // by the tests depend on this offset.
    f.Rows(rows, 4);
    for (int i = 0; i < rows.size(); ++i) {
        // Marker rows get no input fields. The test is on the text alone, so a source row
        // containing " of data " would lose its fields too.
        if (rows[i].contains(QStringLiteral(" of data ")))
            continue;
        f.Input(4 + i, 1, 7);  // the line-command field over the sequence number
        f.Input(4 + i, 9, 64); // the source data
    }
    f.Put(22, 1, QStringLiteral(" F3=Exit   F4=Prompt   F5=Refresh   F9=Retrieve   F10=Cursor   F11=Toggle"));
    return owner;
}

std::unique_ptr<RowScreen> ExitScreen()
{
    auto owner = std::make_unique<RowScreen>();
    RowScreen& f = *owner;
    // Rows is called without a start row and fills from row 1, which puts the change/create
    // question on row 5 and the return-to-editing question on row 14.
    f.Rows({QStringLiteral("                                      Exit"), QString(),
        QStringLiteral(" Type choices, press Enter."), QString(),
        QStringLiteral("   Change/create member  . . . . . .   Y             Y=Yes, N=No"),
        QStringLiteral("     Member  . . . . . . . . . . . .   HELLO         Name, F4 for list"),
        QStringLiteral("     File  . . . . . . . . . . . . .   QRPGLESRC     Name, F4 for list"),
        QStringLiteral("       Library . . . . . . . . . . .     MYLIB       Name"),
        QStringLiteral("     Text  . . . . . . . . . . . . .   Hello world"),
        QStringLiteral("     Resequence member . . . . . . .   Y             Y=Yes, N=No"),
        QStringLiteral("       Start . . . . . . . . . . . .   0001.00       0000.01-9999.99"),
        QStringLiteral("       Increment . . . . . . . . . .   01.00         00.01-99.99"),
        QStringLiteral("   Print member  . . . . . . . . . .   N             Y=Yes, N=No"),
        QStringLiteral("   Return to editing . . . . . . . .   N             Y=Yes, N=No"),
        QStringLiteral("   Go to member list . . . . . . . .   N             Y=Yes, N=No")});
    // Column 40 is where the Y or N stands in the row text, so the one-position field reads back
    // the answer that was already written there.
    f.Input(5, 40, 1);
    f.Input(14, 40, 1);
    f.Put(23, 1, QStringLiteral(" F3=Exit   F4=Prompt   F5=Refresh   F12=Cancel"));
    return owner;
}

} // namespace

TEST(SourceScreenReader, SequenceNumberedRows)
{
    // A source row needs four digits, a period or comma, two digits and then a blank. Blanks at
    // the end of the text go and those at the start stay, as "0001,00   indented" shows: one blank
    // separates and two belong to the text. "9999.99 " is an empty line, but without its blank a
    // bare number is no source row at all.
    struct Case {
        QString row;
        std::optional<SourceLine> line;
    };
    // clang-format off
    const Case cases[] = {
        {QStringLiteral("0001.00 hello  "), SourceLine(QStringLiteral("0001.00"), QStringLiteral("hello"))},
        {QStringLiteral("0001,00   indented"), SourceLine(QStringLiteral("0001,00"), QStringLiteral("  indented"))},
        {QStringLiteral("9999.99 "), SourceLine(QStringLiteral("9999.99"), QString())},
        {QStringLiteral("0001.0A hello"), std::nullopt},
        {QStringLiteral("000100  hello"), std::nullopt},
        {QStringLiteral("0001.00hello"), std::nullopt},
        {QStringLiteral("0001.00"), std::nullopt},
        {QStringLiteral(" 001.00 hello"), std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(SourceScreenReader::TryParseSourceLine(c.row), c.line) << c.row.toStdString();
    // A null string is a caller's mistake and throws, unlike a row that merely fails to match,
    // which gives nullopt.
    EXPECT_THROW(SourceScreenReader::TryParseSourceLine(QString()), platform::ArgumentNullError);
}

TEST(SourceScreenReader, CapturesAPageAndCutsTheDateColumn)
{
    // The four lines cover an ordinary text, an empty one, one with blanks at its end and a
    // different date, and one that fills all 64 columns. The full one shows that the cut at 72
    // takes no character of the text.
    const auto f = EditScreen({TopMarker, SourceRow("0001.00", "     H DFTACTGRP(*NO)"), SourceRow("0002.00", ""),
        SourceRow("0003.00", "     C                   EVAL      *INLR = *ON  ", "231201"),
        SourceRow("0004.00", QString(64, u'x'))});
    // A width of 0 leaves it to the reader to find the date column from the page itself.
    const SourceCapture capture = SourceScreenReader::CaptureSourceLines(f->screen, 0);
    EXPECT_EQ(capture.Width(), 72);
    EXPECT_TRUE(capture.TopMarkerSeen());
    EXPECT_FALSE(capture.BottomMarkerSeen());
    EXPECT_EQ(capture.Lines(),
        (QList<SourceLine>{{"0001.00", "     H DFTACTGRP(*NO)"}, {"0002.00", ""},
            {"0003.00", "     C                   EVAL      *INLR = *ON"}, {"0004.00", QString(64, u'x')}}));
    // Every other reader sees the same page.
    EXPECT_TRUE(SourceScreenReader::IsSourceEditScreen(f->screen));
    EXPECT_FALSE(SourceScreenReader::IsKnownTitleScreen(f->screen));
    EXPECT_EQ(SourceScreenReader::FindHeaderRow(f->screen), 4);
    // The marker is on row 4 and the source lines are on rows 5 to 8. With source lines present
    // the anchor is the last of them, not the marker.
    EXPECT_EQ(SourceScreenReader::LastSourceLineRow(f->screen), 8);
    EXPECT_EQ(SourceScreenReader::SourceAnchorRow(f->screen), 8);
    EXPECT_EQ(SourceScreenReader::KeywordNumber(f->screen), 1);
    EXPECT_TRUE(SourceScreenReader::MarkedRows(f->screen).isEmpty());
}

TEST(SourceScreenReader, ADateColumnNeedsTwoLinesOrTheCallersWidth)
{
    // With one line there is nothing to compare the date's position with, so it could be part of
    // the source text. The date therefore stays in the text and the width stays 0.
    const auto one = EditScreen({SourceRow("0001.00", "     H DFTACTGRP(*NO)")});
    const SourceCapture kept = SourceScreenReader::CaptureSourceLines(one->screen, 0);
    EXPECT_EQ(kept.Width(), 0);
    ASSERT_EQ(kept.Lines().size(), 1);
    EXPECT_TRUE(kept.Lines()[0].Text().endsWith(QStringLiteral(" 240315")));
    // A width known from elsewhere replaces the detection, so the same single line is now cut
    // after column 72.
    const SourceCapture cut = SourceScreenReader::CaptureSourceLines(one->screen, 72);
    EXPECT_EQ(cut.Width(), 72);
    EXPECT_EQ(cut.Lines()[0].Text(), QStringLiteral("     H DFTACTGRP(*NO)"));

    // Dates at different places are no column: nothing is cut.
    RowScreen ragged;
    // The first date starts in column 15 and the second in column 23, so both rows keep their
    // dates.
    ragged.Rows({QStringLiteral("0001.00 short 240315"), QStringLiteral("0002.00 a longer line 240315")});
    const SourceCapture whole = SourceScreenReader::CaptureSourceLines(ragged.screen, 0);
    EXPECT_EQ(whole.Width(), 0);
    EXPECT_EQ(whole.Lines()[1].Text(), QStringLiteral("a longer line 240315"));
}

TEST(SourceScreenReader, MarkerRowsAloneAreContent)
{
    const auto empty = EditScreen({TopMarker, BottomMarker});
    const SourceCapture capture = SourceScreenReader::CaptureSourceLines(empty->screen, 0);
    // No lines but both markers seen still counts as content: an empty member can be told from a
    // screen that shows no source.
    EXPECT_EQ(capture, SourceCapture({}, true, true, 0));
    EXPECT_TRUE(capture.HasContent());
    EXPECT_EQ(SourceScreenReader::SourceAnchorRow(empty->screen), 4); // the top marker row

    // Spanish marker rows; a row of asterisks without a marker text is none.
    RowScreen spanish;
    // The first two rows are enough to set both flags. "fin DE DATOS" also shows that upper and
    // lower case do not matter in the marker text.
    spanish.Rows({QStringLiteral("   ****** Principio de datos ******"), QStringLiteral("****** fin DE DATOS ******"),
        QStringLiteral("**** End of data ****"), QStringLiteral("***************")});
    EXPECT_EQ(SourceScreenReader::CaptureSourceLines(spanish.screen, 0), SourceCapture({}, true, true, 0));
    RowScreen stars;
    stars.Put(5, 1, QStringLiteral("***************"));
    EXPECT_FALSE(SourceScreenReader::CaptureSourceLines(stars.screen, 0).HasContent());
}

TEST(SourceScreenReader, OverlappingPagesGiveEachLineOnce)
{
    const SourceCapture first({{"0001.00", "a"}, {"0002.00", "b"}, {"0003.00", "c"}}, true, false, 72);
    const SourceCapture second({{"0003.00", "c changed"}, {"0004.00", ""}, {"0005.00", "e"}}, false, true, 72);
    EXPECT_EQ(SourceScreenReader::DistinctValues({first, second}), (QStringList{"a", "b", "c", "", "e"}));
    EXPECT_TRUE(SourceScreenReader::DistinctValues({}).isEmpty());
}

TEST(SourceScreenReader, NewLinePlaceholdersAndMarkedRows)
{
    // The rows land on screen rows 4 to 8. Row 6 mixes both kinds of mark and still counts, while
    // row 7 has only three marks and is left out.
    auto f = EditScreen({SourceRow("0001.00", "first"), QStringLiteral("'''''''"), QStringLiteral("\"\"''\"\"\"  "),
        QStringLiteral("'''    "), QStringLiteral("''''")});
    // Four or more quotation marks or apostrophes in the sequence area make a new line.
    EXPECT_EQ(SourceScreenReader::InsertedLineRows(f->screen), (QList<int>{5, 6, 8}));

    RowScreen menu;
    // Only the arrow on row 20 counts. Row 2 holds the editor's own "SEU==>" prompt, which rules
    // the row out even though "===>" follows, and the arrow on row 5 has one equals sign too few.
    menu.Put(20, 1, QStringLiteral(" ===>"));
    menu.Put(2, 1, QStringLiteral(" SEU==> ===>"));
    menu.Put(5, 1, QStringLiteral(" ==>"));
    EXPECT_EQ(SourceScreenReader::MarkedRows(menu.screen), (QList<int>{20}));
    EXPECT_FALSE(SourceScreenReader::IsSourceEditScreen(RowScreen().screen));
    RowScreen placeholdersOnly;
    // One placeholder row is enough to recognise an edit screen, with no header, marker or
    // numbered line present.
    placeholdersOnly.Put(10, 1, QStringLiteral("'''''''"));
    EXPECT_TRUE(SourceScreenReader::IsSourceEditScreen(placeholdersOnly.screen));
}

TEST(SourceScreenReader, FindsTheEditorsFields)
{
    // The top marker is on row 4, the source line on row 5 and the bottom marker on row 6, so row
    // 5 is the one with a line-command field and a data field.
    const auto f = EditScreen({TopMarker, SourceRow("0001.00", "first"), BottomMarker});
    const ScreenFieldPtr header = SourceScreenReader::HeaderField(f->screen);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Length(), 59);
    const ScreenFieldPtr lineCommand = SourceScreenReader::LeadingFieldOnRow(f->screen, 5);
    ASSERT_NE(lineCommand, nullptr);
    EXPECT_EQ(lineCommand->DataStart(), f->screen.Size().ToOffset(5, 1));
    EXPECT_EQ(SourceScreenReader::LeadingFieldOnRow(f->screen, 4), nullptr); // the top marker row has none here
    // Row 0 lies outside the 1-based rows and gives null, so a caller may pass on the 0 that a row
    // search returns for "not found".
    EXPECT_EQ(SourceScreenReader::LeadingFieldOnRow(f->screen, 0), nullptr);
    // The fields on this row are 7 and 64 positions long, and neither qualifies as a short field.
    EXPECT_EQ(SourceScreenReader::ShortFieldOnRow(f->screen, 5), nullptr);
    EXPECT_EQ(SourceScreenReader::HeaderField(ExitScreen()->screen), nullptr);

    // A short field far to the right is no line-command field; the leftmost qualifying one is.
    RowScreen g;
    g.Input(3, 20, 4);
    EXPECT_EQ(SourceScreenReader::LeadingFieldOnRow(g.screen, 3), nullptr);
    // These fields are added from right to left, so a search that took the first one defined would
    // return the wrong field. Both lookups must compare columns and settle on the field at column
    // 2.
    g.Input(3, 11, 8);
    const ScreenFieldPtr left = g.Input(3, 2, 2);
    EXPECT_EQ(SourceScreenReader::LeadingFieldOnRow(g.screen, 3), left);
    EXPECT_EQ(SourceScreenReader::ShortFieldOnRow(g.screen, 3), left);
    // A further field to the right of the others must not change the answer.
    g.Input(3, 40, 9);
    EXPECT_EQ(SourceScreenReader::LeadingFieldOnRow(g.screen, 3), left);
}

TEST(SourceScreenReader, TheExitScreensAnswerRows)
{
    const auto f = ExitScreen();
    EXPECT_TRUE(SourceScreenReader::IsKnownTitleScreen(f->screen));
    EXPECT_TRUE(SourceScreenReader::IsSupportedScreen(f->screen));
    EXPECT_FALSE(SourceScreenReader::IsSourceEditScreen(f->screen));
    // The two rows are found by their text, and the field on each is then looked up by row number.
    // That pairing is what lets a caller answer the question.
    EXPECT_EQ(SourceScreenReader::TitleRowA(f->screen), 5);
    EXPECT_EQ(SourceScreenReader::TitleRowB(f->screen), 14);
    const ScreenFieldPtr save = SourceScreenReader::ShortFieldOnRow(f->screen, 5);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(f->screen.FieldText(*save), QStringLiteral("Y"));
    EXPECT_NE(SourceScreenReader::ShortFieldOnRow(f->screen, 14), nullptr);

    // Any one group of title texts is enough, in either language.
    for (const QString& row : {QStringLiteral("   Cambiar/crear miembro . . :   S"),
             QStringLiteral("   Volver a editar . . :   N"), QStringLiteral("   PRINT MEMBER  . . :   N")}) {
        // Each text stands alone on row 7 of an otherwise empty screen, so neither the title nor a
        // fixed row can be what identifies it. The upper-case "PRINT MEMBER" shows that case is
        // ignored.
        RowScreen one;
        one.Put(7, 1, row);
        EXPECT_TRUE(SourceScreenReader::IsKnownTitleScreen(one.screen)) << row.toStdString();
    }

    // A member whose source mentions the exit screen's words is still only an editor page.
    const auto page = EditScreen({SourceRow("0001.00", "/* Change/create member, then Print member */"),
        SourceRow("0002.00", "/* Return to editing */")});
    EXPECT_FALSE(SourceScreenReader::IsKnownTitleScreen(page->screen));
    EXPECT_EQ(SourceScreenReader::TitleRowA(page->screen), 0);
    EXPECT_EQ(SourceScreenReader::TitleRowB(page->screen), 0);
}

TEST(SourceScreenReader, KeywordNumber)
{
    // The first column shown, and how many the window shows.
    struct Case {
        // Where the header cannot be used, the number falls back to 1 and the width to 0. The
        // width counts both ends: 11 to 74 is 74 - 11 + 1 = 64. The two can fail separately, as
        // with "30  20", where 30 is still a valid first column but the range runs backwards, so
        // only the width is dropped.
        QStringList rows;
        int number;
        int width;
    };
    // clang-format off
    const Case cases[] = {
        {{" Columns . . . :    1  71           Edit"}, 1, 71},
        {{" Columns . . . :   11  74           Browse"}, 11, 64},
        {{" Columnas  . . :  200 263"}, 200, 0},
        {{" Columns . . . :  250 313"}, 1, 0},
        {{" Columns . . . :    0  63"}, 1, 0},
        {{" Columns . . . :   30  20"}, 30, 0},
        {{" Columns . . . :    1"}, 1, 0},
        {{" Columns: x 5"}, 1, 0},
        // No colon after the keyword on row 1: row 2 decides.
        {{" Columns 40", " COLUMNS . . . :   30  93"}, 30, 64},
        {{" Line . . . :  40  80"}, 1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        RowScreen f;
        f.Rows(c.rows);
        EXPECT_EQ(SourceScreenReader::KeywordNumber(f.screen), c.number) << c.rows.join(u'|').toStdString();
        EXPECT_EQ(SourceScreenReader::WindowWidth(f.screen), c.width) << c.rows.join(u'|').toStdString();
    }
    // An edit screen without any source rows still has its header, and that alone gives the first
    // column.
    EXPECT_EQ(SourceScreenReader::KeywordNumber(EditScreen({}, 21)->screen), 21);
    // The same number is returned in two spellings, with and without a blank after the W.
    EXPECT_EQ(SourceScreenReader::NumberLabels(1), (std::array<QString, 2>{"W 1", "W1"}));
}
