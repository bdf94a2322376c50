// The spooled report document: first-character forms control into pages, overprinting, and
// the plain-text output.

#include "keel/ftp/spool_document.h"
#include "keel/ftp/spool_record_reader.h"
#include "testsupport/tasks.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace keel {
namespace {

using Pages = QList<QStringList>;

// Reduces a document to its lines, page by page, so that one comparison checks both the page
// breaks and the text between them.
Pages PagesOf(const SpoolDocument& document)
{
    Pages pages;
    for (const SpoolPage& page : document.Pages())
        pages.append(page.Lines());
    return pages;
}

TEST(SpoolDocument, ReadsTheForms_controlCharactersOfEveryRecord)
{
    struct Case {
        const char* name;
        QString text;
        Pages pages;
    };
    // The partial overprint is the case to know: its underscores stand at positions 12 to 14
    // counted from 0, so they replace the "4.5" of "1,234.56", while the twelve blanks before them
    // leave the rest of the line as it was. A skip adds empty lines before its own line, even at
    // the top of a page.
    const QList<Case> cases{
        {"empty text gives no pages", QString(), {}},
        {"1 on the first line opens no empty page before it", QStringLiteral("1TITLE\n DETAIL\n"),
            {{QStringLiteral("TITLE"), QStringLiteral("DETAIL")}}},
        {"1, blank, 1 give two pages", QStringLiteral("1ONE\n TWO\n1THREE"),
            {{QStringLiteral("ONE"), QStringLiteral("TWO")}, {QStringLiteral("THREE")}}},
        {"0 skips one line first", QStringLiteral("0AFTER ONE"), {{QString(), QStringLiteral("AFTER ONE")}}},
        {"- skips two lines first", QStringLiteral(" A\n-B"),
            {{QStringLiteral("A"), QString(), QString(), QStringLiteral("B")}}},
        {"+ overprints the line before", QStringLiteral(" TOTAL     \n+_____  X"), {{QStringLiteral("_____  X")}}},
        {"+ keeps what its blanks do not cover", QStringLiteral(" AMOUNT  1,234.56\n+            ___"),
            {{QStringLiteral("AMOUNT  1,23___6")}}},
        {"+ of blanks only leaves the line", QStringLiteral(" KEEP\n+    "), {{QStringLiteral("KEEP")}}},
        {"+ on the first line is a line of its own", QStringLiteral("+FIRST"), {{QStringLiteral("FIRST")}}},
        {"other controls are dropped and the line kept", QStringLiteral("2TWO\nXEX\n9NINE"),
            {{QStringLiteral("TWO"), QStringLiteral("EX"), QStringLiteral("NINE")}}},
        {"an empty record stays an empty line", QStringLiteral(" A\n\n B"),
            {{QStringLiteral("A"), QString(), QStringLiteral("B")}}},
        {"trailing white space goes", QStringLiteral(" A \t\n B   "), {{QStringLiteral("A"), QStringLiteral("B")}}},
        {"CR LF, CR and LF break lines; a final break adds none", QStringLiteral(" A\r\n B\r C\n D\n"),
            {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}}},
    };
    // The expectation does not stop the loop, so every row is checked in one run and the name
    // tells which of them failed.
    for (const Case& c : cases)
        EXPECT_EQ(PagesOf(SpoolDocument::Parse(c.text, true)), c.pages) << c.name;
}

TEST(SpoolDocument, WithoutFormsControlIsOnePageOfTheLinesAsTheyAre)
{
    // With the flag off, the first characters stay in the text and start no page. White space at a
    // line's end is still cut: the second line loses its two blanks.
    const SpoolDocument document = SpoolDocument::Parse(QStringLiteral("1NOT A PAGE\n+NOR AN OVERPRINT  \n0"), false);
    EXPECT_EQ(PagesOf(document),
        (Pages{{QStringLiteral("1NOT A PAGE"), QStringLiteral("+NOR AN OVERPRINT"), QStringLiteral("0")}}));
}

TEST(SpoolDocument, CountsPagesLinesAndTheLongestLine)
{
    // Page one holds "AB" and "ABCDE"; page two holds "A", the empty line that the 0 skips, and
    // "ABC". That makes 2 + 3 = 5 lines, the skipped one included.
    const SpoolDocument document = SpoolDocument::Parse(QStringLiteral("1AB\n ABCDE\n1A\n0ABC"), true);
    EXPECT_EQ(document.PageCount(), 2);
    EXPECT_EQ(document.LineCount(), 5);
    EXPECT_EQ(document.MaxLineLength(), 5);
    EXPECT_EQ(document.AllLines(),
        (QStringList{
            QStringLiteral("AB"), QStringLiteral("ABCDE"), QStringLiteral("A"), QString(), QStringLiteral("ABC")}));

    // A document without pages has a longest line of 0, and its text has no lone form feed even
    // where form feeds are asked for.
    const SpoolDocument empty = SpoolDocument::Parse(QString(), true);
    EXPECT_EQ(empty.LineCount(), 0);
    EXPECT_EQ(empty.MaxLineLength(), 0);
    EXPECT_EQ(SpoolDocument::ToText(empty, true), QString());
}

TEST(SpoolDocument, PlainTextSeparatesPagesByAnEmptyLineOrAFormFeed)
{
    // The separator is a line of its own, either empty or holding just the form feed. It stands
    // between pages only: nothing follows the last page but its own line end.
    const SpoolDocument document = SpoolDocument::Parse(QStringLiteral("1ONE\n TWO\n1THREE"), true);
    EXPECT_EQ(SpoolDocument::ToText(document, false), QStringLiteral("ONE\nTWO\n\nTHREE\n"));
    EXPECT_EQ(SpoolDocument::ToText(document, true), QStringLiteral("ONE\nTWO\n\f\nTHREE\n"));
}

TEST(SpoolDocument, OverprintExtendsTheLineWhereTheOverlayIsLonger)
{
    // The two blanks of the overlay keep "AB", and "CD" lies past the end of the line, so the
    // result grows to four characters.
    EXPECT_EQ(SpoolDocument::Overprint(QStringLiteral("AB"), QStringLiteral("  CD")), QStringLiteral("ABCD"));
    EXPECT_EQ(SpoolDocument::Overprint(QStringLiteral("ABCD"), QString()), QStringLiteral("ABCD"));
}

QStringList ReadRecords(const QByteArray& bytes)
{
    // QBuffer works on the array it is pointed to, so the copy is declared before the device and
    // outlives it.
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    QStringList records;
    // The receiver gets a view, which is turned into a string of its own, so the list does not
    // depend on the storage behind the view.
    const SpoolRecordReader::RecordReceiver take
        = [&records](QStringView record) { records.append(record.toString()); };
    // The reader's own count has to match the number of records it handed out, whatever the input
    // of the calling test.
    const qint64 count = testsupport::Run(SpoolRecordReader::ReadAsync(device, take, platform::CancellationToken()));
    EXPECT_EQ(count, records.size());
    return records;
}

// The reader cuts records as SplitLines cuts the text, also where a line end falls on the
// border of its pieces, and takes a record as long as its limit but not one more.
TEST(SpoolRecordReader, CutsTheRecordsSplitLinesCutsAcrossItsPieces)
{
    constexpr qsizetype piece = qsizetype(SpoolRecordReader::PieceSize);
    // Puts the tail at exactly the given offset, so that a test chooses which of its bytes falls
    // on the border. The line feed at each hundredth byte keeps the filler from becoming one huge
    // record.
    const auto ending = [](qsizetype at, const QByteArray& tail) {
        QByteArray bytes(at, 'a');
        for (qsizetype i = 100; i < at; i += 100)
            bytes[i] = '\n';
        return bytes + tail;
    };
    // With the tail at piece - 1, the CR is the last byte of the first piece and its LF the first
    // of the next, and the two must still count as one break. The bytes E9 and FF check that both
    // sides read the text as Latin-1.
    for (const QByteArray& bytes : {ending(piece - 1, "\r\nnext"), ending(piece - 1, "\rnext\r"),
             ending(piece, "\nnext\n\n"), ending(piece - 2, "\xE9\r\r\n\xFF"), QByteArray("\r\n\n\r"), QByteArray()})
        EXPECT_EQ(ReadRecords(bytes), SpoolDocument::SplitLines(QString::fromLatin1(bytes)))
            << bytes.right(8).toHex().constData();

    // The line end does not count towards the length, so a record of exactly the limit passes.
    const QByteArray longest(SpoolRecordReader::MaxRecordLength, 'x');
    EXPECT_EQ(ReadRecords("one\r\n" + longest + "\r\n").size(), 2);
    // The third record is one byte over the limit and has no line end, so the reader must refuse
    // it by its length alone. Records count from 1, hence the 3 expected below.
    QByteArray beyond = "one\r\ntwo\r\n" + longest + "x";
    QBuffer device(&beyond);
    device.open(QIODevice::ReadOnly);
    // A catch block is used because the error's values are checked too; an error of another type
    // leaves the test and fails it.
    try {
        testsupport::Run(SpoolRecordReader::ReadAsync(
            device, [](QStringView) {}, platform::CancellationToken()));
        ADD_FAILURE() << "a record beyond the limit was taken";
    } catch (const SpoolRecordTooLongError& error) {
        EXPECT_EQ(error.Record(), 3);
        EXPECT_EQ(error.Limit(), SpoolRecordReader::MaxRecordLength);
    }
}

// Line by line, the parser hands on what Parse puts on the pages, each page's first line
// marked, and the shape counts what the whole document holds.
TEST(SpoolLineParser, HandsOnTheLinesOfTheParsedPagesAndTheirShape)
{
    // Page one is HEAD, the overprinted total "_____ X", two skipped lines and AFTER: five lines.
    // Page two is NEXT, a skipped line, the empty line of the 0 itself, which the bare + leaves
    // empty, and the eight digits: four lines.
    const QString text = QStringLiteral("1HEAD\n TOTAL\n+_____ X\n-AFTER\n1NEXT\n0\n+\n 12345678");
    const SpoolDocument document = SpoolDocument::Parse(text, true);
    QList<QStringList> pages;
    SpoolDocumentShape shape;
    // The receiver can only append, so a line must reach it after its overprints are applied;
    // handing on TOTAL first would leave a line too many.
    SpoolLineParser parser(true, [&](const QString& line, bool startsPage) {
        // The very first line has to be marked as well, because back() on an empty list is
        // undefined.
        if (startsPage)
            pages.append(QStringList());
        pages.back().append(line);
        shape.Add(line, startsPage);
    });
    for (const QString& record : SpoolDocument::SplitLines(text))
        parser.Add(record);
    // Finish tells the parser that no further + can change the last line.
    parser.Finish();
    // The loop below indexes the document's pages by the collected ones, so a difference in number
    // has to stop the test here.
    ASSERT_EQ(pages.size(), document.PageCount());
    for (qsizetype i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i], document.Pages()[i].Lines());
    EXPECT_EQ(shape, SpoolDocumentShape::Of(document));
    EXPECT_EQ(shape.PageLineCounts(), (QList<qint64>{5, 4}));
    EXPECT_EQ(shape.MaxLineLength(), 8);
    EXPECT_EQ(shape.FirstLine(), std::optional(QStringLiteral("HEAD")));
}

} // namespace
} // namespace keel
