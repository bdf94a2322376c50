// The PDF text-page writer: font fitting, pagination, the object and cross-reference framing,
// and the files it writes as qpdf, pdftotext and pdftoppm read them.

#include "document_tools.h"

#include "keel/ftp/pdf_text_document_writer.h"
#include "testing/ibmi/host_library.h"
#include "testing/ibmi/spooled_reports.h"

#include <testsupport/golden_file.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QRegularExpression>

#include <zlib.h>

namespace keel {
namespace {

using doctools::HasTool;
using doctools::RunTool;

// Builds small documents from generated lines and checks the writer at two levels: its single
// steps against exact values, and the finished bytes against their own offsets, kept digests and
// outside tools. OnePage and Lines supply the input, and ToBytes turns it into the PDF that the
// cross-reference and qpdf helpers examine. The expected numbers share one geometry: a Letter page
// of 612 by 792 points with a margin of 36 on each side leaves 540 by 720 for text, and lines
// stand 1.15 font sizes apart. Tests that cannot do without a tool skip themselves when it is
// absent.
SpoolDocument OnePage(const QStringList& lines)
{
    return SpoolDocument({SpoolPage(lines)});
}

// Each line starts with its own index from 0, so a test can tell which line landed where: Lines(3,
// 10) begins with "L0000 xxxx". Padding never shortens, so a width below 6 still gives the six
// characters of the prefix.
QStringList Lines(int count, int width)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("L%1 ").arg(i, 4, 10, QChar(u'0')).leftJustified(width, u'x'));
    return lines;
}

// The offsets of the cross-reference table, checked entry by entry against the objects.
void ExpectCrossReferencePointsAtEveryObject(const QByteArray& pdf, int objectCount)
{
    // Searched from the end, where the marker belongs; the 10 added below is the length of
    // "startxref" and its newline.
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    // An ASSERT leaves only this helper, not the calling test, which goes on with its next
    // statement.
    ASSERT_GE(start, 0);
    const qsizetype xref = pdf.mid(start + 10, pdf.indexOf('\n', start + 10) - start - 10).toLongLong();
    // The table has one entry more than there are objects, since entry 0 is the head of the free
    // list.
    const QByteArray head = "xref\n0 " + QByteArray::number(objectCount + 1) + "\n";
    ASSERT_EQ(pdf.mid(xref, head.size()), head);
    qsizetype at = xref + head.size();
    // Every entry is exactly 20 bytes: ten digits, a blank, five digits, a blank, the letter, and
    // a two-byte line end of blank and newline. Readers compute an entry's place from that size,
    // so the blank before the newline matters.
    EXPECT_EQ(pdf.mid(at, 20), QByteArray("0000000000 65535 f \n"));
    for (int number = 1; number <= objectCount; ++number) {
        at += 20;
        const QByteArray entry = pdf.mid(at, 20);
        // Past the end of the data mid() returns fewer bytes, so a table that is too short stops
        // here.
        ASSERT_EQ(entry.size(), 20);
        ASSERT_TRUE(entry.endsWith(" 00000 n \n")) << entry.constData();
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(number) + " 0 obj\n"))
            << "object " << number << " is not at " << offset;
    }
    // After the loop the position is still that of the last entry; one more step of 20 must reach
    // the trailer, which shows that the table has no surplus entries.
    EXPECT_TRUE(pdf.mid(at + 20).startsWith("trailer\n<< /Size "));
}

// Returns an empty string on success and the tool's own output otherwise, so comparing with
// QString() prints the complaint. The file stays in the folder under the given name, where later
// steps of a test can read it.
QString CheckWithQpdf(const QByteArray& pdf, const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    doctools::WriteFile(path, pdf);
    const doctools::ToolRun run = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // qpdf also ends with a nonzero code for mere warnings, so these count as failures too.
    return run.exitCode == 0 ? QString() : run.output + run.errors;
}

// The bytes of the PDFs users already have stay as they are: the digest of every sample
// report's PDF, compressed and plain, and of the edge cases, against the ones kept.
TEST(PdfTextDocumentWriter, WritesTheBytesItAlwaysWrote)
{
    QByteArray digests;
    // Each sample becomes one line of name and digest, so a mismatch with the kept file shows
    // which PDF changed. The order of the calls is part of the kept text.
    const auto add = [&digests](const QString& name, const QByteArray& pdf) {
        digests += name.toUtf8() + ' ' + QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex() + '\n';
    };
    for (const ibmi::HostSpooledFile& file : ibmi::HostLibrary::Sample().spooledFiles) {
        const SpoolDocument document
            = SpoolDocument::Parse(QString::fromLatin1(ibmi::StreamFileText(file.records)), true);
        const QString name = QStringLiteral("%1-%2-%3").arg(file.jobName, file.name).arg(file.number);
        const PdfPageOptions options(PdfPageSize(), 36, 10, name, true);
        add(name, PdfTextDocumentWriter::ToBytes(document, options));
        // The packed digest can also change with the deflate implementation, the plain one only
        // with what the writer itself puts out; comparing the two tells these causes apart.
        add(name + QStringLiteral("-plain"), PdfTextDocumentWriter::ToBytes(document, options.WithCompress(false)));
    }
    add(QStringLiteral("empty"), PdfTextDocumentWriter::ToBytes(SpoolDocument()));
    add(QStringLiteral("cut"),
        PdfTextDocumentWriter::ToBytes(
            SpoolDocument({SpoolPage(Lines(300, 200)), SpoolPage(), SpoolPage(Lines(3, 10))})));
    add(QStringLiteral("a4"),
        PdfTextDocumentWriter::ToBytes(OnePage(Lines(70, 90)),
            PdfPageOptions().WithPageSize(PdfPageSize::A4()).WithTitle(QStringLiteral("(A4)"))));
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("golden/spool_pdf_digests.txt"), digests));
}

TEST(PdfTextDocumentWriter, FitsTheFontToTheWidestLineAndTheLongestPage)
{
    struct Case {
        const char* name;
        int width;
        int lines;
        double size;
    };
    for (const Case& c : {Case{"132 columns on Letter", 132, 90, 6.8}, Case{"80 columns and a few lines", 80, 20, 10},
             Case{"a long page", 40, 120, 5.2}, Case{"never below 5", 400, 10, 5}, Case{"no lines", 0, 0, 10}}) {
        const SpoolDocument document = c.lines == 0 ? SpoolDocument() : OnePage(Lines(c.lines, c.width));
        EXPECT_DOUBLE_EQ(PdfTextDocumentWriter::FitFontSize(document, PdfPageOptions()), c.size) << c.name;
    }
    // The largest size of the options holds even where more would fit.
    EXPECT_DOUBLE_EQ(
        PdfTextDocumentWriter::FitFontSize(OnePage(Lines(5, 20)), PdfPageOptions().WithMaxFontSize(7.5)), 7.5);
}

TEST(PdfTextDocumentWriter, CutsALongReportPageIntoPdfPagesThatFit)
{
    const SpoolDocument document({SpoolPage(Lines(300, 200)), SpoolPage(), SpoolPage(Lines(3, 10))});
    // 200 columns would need 540 / (200 * 0.6) = 4.5, so the lower limit of 5 applies and the
    // lines run wider than the text area.
    const double size = PdfTextDocumentWriter::FitFontSize(document, PdfPageOptions());
    ASSERT_DOUBLE_EQ(size, 5);
    const QList<QStringList> pages = PdfTextDocumentWriter::Paginate(document, PdfPageOptions(), size);
    ASSERT_EQ(pages.size(), 5);
    // At size 5 a line takes 5.75 points, and 720 / 5.75 = 125.2, so 125 lines fit and 300 lines
    // become 125, 125 and 50.
    EXPECT_EQ(pages[0].size(), 125);
    EXPECT_EQ(pages[1].size(), 125);
    EXPECT_EQ(pages[2].size(), 50);
    EXPECT_EQ(pages[2].front(), QStringLiteral("L0250 ").leftJustified(200, u'x'));
    EXPECT_TRUE(pages[3].isEmpty()) << "a report page without lines is a PDF page without lines";
    EXPECT_EQ(pages[4].size(), 3);

    const QByteArray pdf = PdfTextDocumentWriter::ToBytes(document);
    // Page objects have the odd numbers from 5, as each page takes two objects after the first
    // four. Five pages therefore make 4 + 2 * 5 = 14 objects.
    EXPECT_TRUE(pdf.contains("/Count 5 /Kids [ 5 0 R 7 0 R 9 0 R 11 0 R 13 0 R ]"));
    ExpectCrossReferencePointsAtEveryObject(pdf, 4 + 2 * 5);
}

TEST(PdfTextDocumentWriter, WritesAFileThatQpdfAcceptsAndPdftotextReadsBack)
{
    // pdfinfo, used further down, comes in the same package as pdftotext and is not asked for
    // separately.
    if (!HasTool(QStringLiteral("qpdf")) || !HasTool(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "qpdf and poppler-utils are installed by scripts/setup";
    // The samples hold what a literal string must escape, parentheses and backslashes, and what
    // the font's encoding cannot show as it stands.
    const QStringList lines{QStringLiteral("PAYROLL REGISTER (MARCH)              PAGE    1"),
        QStringLiteral("C:\\REPORTS\\PAYROLL   total (net)   1,234.56-"), QStringLiteral("TAB\tAND NEL\u0085HERE"),
        QStringLiteral("LATIN-1 \u00C9T\u00C9 AND \u20AC BEYOND")};
    const QTemporaryDir dir;
    for (const bool compress : {true, false}) {
        const QByteArray pdf = PdfTextDocumentWriter::ToBytes(
            OnePage(lines), PdfPageOptions().WithTitle(QStringLiteral("QPRINT (1) \\ test")).WithCompress(compress));
        // This call also writes report.pdf, which pdftotext and pdfinfo read below, so it has to
        // come first in each round.
        EXPECT_EQ(CheckWithQpdf(pdf, dir, QStringLiteral("report.pdf")), QString()) << "compress " << compress;
        EXPECT_EQ(pdf.contains("/Filter /FlateDecode"), compress);
        const doctools::ToolRun text = RunTool(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), dir.filePath(QStringLiteral("report.pdf")), QStringLiteral("-")});
        ASSERT_EQ(text.exitCode, 0) << qPrintable(text.errors);
        const QStringList read = text.output.split(u'\n');
        ASSERT_GE(read.size(), 4);
        // -layout keeps the columns, though not always each run of blanks.
        EXPECT_EQ(read[0].simplified(), lines[0].simplified());
        EXPECT_EQ(read[1].simplified(), lines[1].simplified());
        // A tab and a C1 control are blanks; a character beyond Latin-1 is a question mark.
        EXPECT_EQ(read[2].trimmed(), QStringLiteral("TAB AND NEL HERE"));
        EXPECT_EQ(read[3].trimmed(), QStringLiteral("LATIN-1 \u00C9T\u00C9 AND ? BEYOND"));
        // The title holds parentheses and a backslash as well, so its escaping is checked apart
        // from that of the page text.
        const doctools::ToolRun info = RunTool(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("report.pdf"))});
        EXPECT_TRUE(info.output.contains(QStringLiteral("QPRINT (1) \\ test"))) << qPrintable(info.output);
    }
}

TEST(PdfTextDocumentWriter, GivesAReportWithoutPagesOneEmptyPage)
{
    const QByteArray pdf = PdfTextDocumentWriter::ToBytes(SpoolDocument());
    EXPECT_TRUE(pdf.contains("/Count 1 /Kids [ 5 0 R ]"));
    // The four leading objects and the two of the single page.
    ExpectCrossReferencePointsAtEveryObject(pdf, 6);
    if (HasTool(QStringLiteral("qpdf"))) {
        const QTemporaryDir dir;
        EXPECT_EQ(CheckWithQpdf(pdf, dir, QStringLiteral("empty.pdf")), QString());
    }
    // The text starts at 36 from the left and at 792 - 36 - 10 = 746 from the bottom, one font
    // size below the top margin. The content ends with a newline of its own and the framing adds
    // another, hence the empty line before endstream.
    const QByteArray plain = PdfTextDocumentWriter::ToBytes(SpoolDocument(), PdfPageOptions().WithCompress(false));
    EXPECT_TRUE(plain.contains("stream\nBT\n/F1 10 Tf\n11.5 TL\n36 746 Td\nET\n\nendstream")) << plain.constData();
}

TEST(PdfTextDocumentWriter, FramesStreamsWithTheirLengthAndFilter)
{
    const SpoolDocument document = OnePage({QStringLiteral("ONE LINE")});
    // TL sets the line distance of 10 * 1.15 = 11.5, and the T* after each line moves down by it,
    // so no line needs a position of its own.
    const QByteArray content = PdfTextDocumentWriter::PageContent(document.AllLines(), PdfPageOptions(), 10);
    EXPECT_EQ(content, QByteArray("BT\n/F1 10 Tf\n11.5 TL\n36 746 Td\n(ONE LINE) Tj T*\nET\n"));

    // The length counts the content alone, without the newline that the framing puts before
    // endstream.
    const QByteArray plain = PdfTextDocumentWriter::ToBytes(document, PdfPageOptions().WithCompress(false));
    EXPECT_TRUE(plain.contains(
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n"));

    const QByteArray packed = PdfTextDocumentWriter::ToBytes(document);
    const QRegularExpression stream(QStringLiteral("<< /Length (\\d+) /Filter /FlateDecode >>\nstream\n"));
    // Latin-1 gives one character for each byte, so the match offsets are valid byte offsets in
    // the packed data; decoding as UTF-8 could shift them.
    const QRegularExpressionMatch match = stream.match(QString::fromLatin1(packed));
    ASSERT_TRUE(match.hasMatch());
    const qsizetype length = match.captured(1).toLongLong();
    const QByteArray data = packed.mid(match.capturedEnd(), length);
    // On entry this is the room in the buffer, on return the number of bytes unpacked. The content
    // here has 51 bytes; with too little room uncompress would not return Z_OK.
    uLongf size = 4096;
    QByteArray unpacked(4096, Qt::Uninitialized);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size())),
        Z_OK);
    EXPECT_EQ(unpacked.left(qsizetype(size)), content);
    EXPECT_TRUE(packed.mid(match.capturedEnd() + length).startsWith("\nendstream\nendobj\n"));
}

TEST(PdfTextDocumentWriter, UsesLetterWhereThePageSizeIsNotUsable)
{
    // One unusable side discards the whole size: 595 by 0 becomes 612 by 792, not 595 by 792.
    for (const PdfPageSize size : {PdfPageSize(), PdfPageSize(-595, 842), PdfPageSize(595, 0)}) {
        const QByteArray pdf = PdfTextDocumentWriter::ToBytes(SpoolDocument(), PdfPageOptions().WithPageSize(size));
        EXPECT_TRUE(pdf.contains("/MediaBox [ 0 0 612 792 ]"));
    }
    const QByteArray a4
        = PdfTextDocumentWriter::ToBytes(SpoolDocument(), PdfPageOptions().WithPageSize(PdfPageSize::A4()));
    EXPECT_TRUE(a4.contains("/MediaBox [ 0 0 595.28 841.89 ]"));
    EXPECT_EQ(PdfPageSize::A4().Landscape(), PdfPageSize(841.89, 595.28));
    EXPECT_EQ(PdfPageSize::A4().Landscape().Portrait(), PdfPageSize::A4());
}

TEST(PdfTextDocumentWriter, FormatsNumbersRoundedHalfToEvenWithoutTrailingZeros)
{
    struct Case {
        double number;
        const char* text;
    };
    // 0.125 and 0.375 are exact in binary and so real ties, which go to the even digit: 0.12 and
    // 0.38. The product 6.8 * 1.15 must come out as 7.82 whatever its last bits are, and a small
    // negative that rounds to zero loses its sign.
    for (const Case& c : {Case{612, "612"}, Case{841.89, "841.89"}, Case{11.5, "11.5"}, Case{7.82, "7.82"},
             Case{6.8 * 1.15, "7.82"}, Case{0.125, "0.12"}, Case{0.375, "0.38"}, Case{2.5, "2.5"}, Case{-0.001, "0"},
             Case{-3.256, "-3.26"}, Case{0, "0"}})
        EXPECT_EQ(PdfTextDocumentWriter::FormatNumber(c.number), QLatin1String(c.text)) << c.number;
}

TEST(PdfTextDocumentWriter, EscapesLiteralStrings)
{
    EXPECT_EQ(PdfTextDocumentWriter::EscapeText(QString()), QString());
    EXPECT_EQ(PdfTextDocumentWriter::EscapeText(QStringLiteral("(a)\\b")), QStringLiteral("\\(a\\)\\\\b"));
    // The tab and the two C1 controls become one blank each, while U+00A0 and U+00FF stay. The
    // last character is a surrogate pair in UTF-16 and gives two question marks, so there are
    // three with the one for U+0100.
    EXPECT_EQ(PdfTextDocumentWriter::EscapeText(QStringLiteral("\tx\u0085\u009F\u00A0\u00FF\u0100\U0001F600")),
        QStringLiteral(" x  \u00A0\u00FF???"));
}

// A payroll register of the sample host, drawn and rendered by poppler: the picture in
// docs/screenshots/spool-pdf-page.png comes from here.
TEST(PdfTextDocumentWriter, RendersAPayrollRegisterPage)
{
    if (!HasTool(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "poppler-utils is installed by scripts/setup";
    // Kept in a local because the iterator found below points into its list.
    const ibmi::HostLibrary library = ibmi::HostLibrary::Sample();
    const auto payroll = std::find_if(library.spooledFiles.begin(), library.spooledFiles.end(),
        [](const ibmi::HostSpooledFile& f) { return f.jobName == QLatin1String("PAYROLL") && f.number == 3; });
    ASSERT_NE(payroll, library.spooledFiles.end());
    QString text;
    // Every record gets its newline back, since the parser takes the report as one text.
    for (const QString& record : payroll->records)
        text += record + u'\n';
    const SpoolDocument document = SpoolDocument::Parse(text, true);
    const QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("payroll.pdf"));
    doctools::WriteFile(pdf, PdfTextDocumentWriter::ToBytes(document, PdfPageOptions().WithTitle(payroll->name)));
    const QString picture = doctools::ArtifactPath(QStringLiteral("screenshots/spool-pdf-page"));
    // With -singlefile pdftoppm adds only .png to the given name and no page number, which is the
    // name checked below. At 80 dots per inch a Letter page is 680 by 880 pixels.
    const doctools::ToolRun run = RunTool(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, picture});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errors);
    EXPECT_TRUE(QFile::exists(picture + QStringLiteral(".png")));
}

} // namespace
} // namespace keel
