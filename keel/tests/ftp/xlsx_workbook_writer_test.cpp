// The workbook writer: sheet names, column letters, escaping and the grid's limits, and the
// package as unzip, xmllint and openpyxl read it.

#include "document_tools.h"

#include <testsupport/fixed_texts.h>
#include <testsupport/xml_probe.h>

#include "keel/ftp/xlsx_workbook_writer.h"
#include "platform/errors.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace keel {
namespace {

using doctools::HasTool;
using doctools::RunTool;

// Checks the workbook writer at two depths: the static helpers for names, escapes, numbers and one
// worksheet's XML against exact strings, and whole packages by opening them again with other
// readers. Texts builds rows of cells that carry no number. Parts unzips a package in memory with
// QuaZip, and CheckWithUnzipAndXmllint sends the same bytes through the command-line tools, taking
// from Parts the names to check. Tests that need outside tools skip themselves where those are not
// installed, so a run without them covers less.
SheetRow Texts(const QStringList& texts)
{
    SheetRow row;
    for (const QString& text : texts)
        row.append(SheetCell(text));
    return row;
}

// Maps each part's name to its text. The map sorts by name, so its keys say nothing about the
// order inside the archive. The expectations do not stop the function: a package that fails to
// open is reported and gives an empty map.
QMap<QString, QString> Parts(const QByteArray& package)
{
    QMap<QString, QString> parts;
    // Declared before the QuaZip that reads from it, so it is destroyed after it. The data is set
    // while the buffer is still closed, since QBuffer ignores setData once open; QuaZip opens it.
    QBuffer buffer;
    buffer.setData(package);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // Reads whichever entry the archive stands at. Being local to the loop body, it is closed
        // before goToNextFile moves on.
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        parts.insert(zip.getCurrentFileName(), QString::fromUtf8(file.readAll()));
    }
    return parts;
}

// The package unpacked into the folder, each part checked by xmllint; empty when all pass.
QString CheckWithUnzipAndXmllint(const QByteArray& package, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    doctools::WriteFile(path, package);
    // Tests the archive's checksums first; if they fail, unpacking and linting would only add
    // noise.
    const doctools::ToolRun test = RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    if (test.exitCode != 0)
        return QStringLiteral("unzip -t: ") + test.output + test.errors;
    const QString unpacked = dir.filePath(QStringLiteral("parts"));
    // The -o overwrites without asking, which matters because a test may call this twice with one
    // folder, as the packing test does. Parts left from the first package do no harm, since only
    // names found in the current one are checked.
    const doctools::ToolRun unzip = RunTool(
        QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), path, QStringLiteral("-d"), unpacked});
    if (unzip.exitCode != 0)
        return QStringLiteral("unzip: ") + unzip.errors;
    QString problems;
    // Goes through all parts even after a failure, so one run reports each broken part with
    // xmllint's own words.
    for (const QString& part : Parts(package).keys()) {
        const doctools::ToolRun lint
            = RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), unpacked + u'/' + part});
        if (lint.exitCode != 0)
            problems += part + QStringLiteral(": ") + lint.errors;
    }
    return problems;
}

// Column letters have no zero digit. One and two letters give 26 + 26 * 26 = 702 names, for the
// indexes 0 to 701, so 702 is the first with three letters. XFD is 24 * 676 + 6 * 26 + 4 = 16384
// counted from one, hence index 16383, the grid's last column. The other cases sit on both sides
// of a carry.
TEST(XlsxWorkbookWriter, NamesColumnsInBijectiveBase26)
{
    struct Case {
        qsizetype index;
        const char* letters;
    };
    for (const Case& c : {Case{0, "A"}, Case{25, "Z"}, Case{26, "AA"}, Case{27, "AB"}, Case{51, "AZ"}, Case{52, "BA"},
             Case{701, "ZZ"}, Case{702, "AAA"}, Case{16383, "XFD"}})
        EXPECT_EQ(XlsxWorkbookWriter::ColumnName(c.index), QLatin1String(c.letters)) << c.index;
}

TEST(XlsxWorkbookWriter, MakesSheetNamesValidAndUniqueIgnoringCase)
{
    EXPECT_EQ(XlsxWorkbookWriter::SheetName(QStringLiteral("  a:b/c  ")), QStringLiteral("a-b-c"));
    EXPECT_EQ(XlsxWorkbookWriter::SheetName(QStringLiteral("[x]*?\\")), QStringLiteral("-x----"));
    EXPECT_EQ(XlsxWorkbookWriter::SheetName(QStringLiteral("   ")), QStringLiteral("Data"));
    EXPECT_EQ(XlsxWorkbookWriter::SheetName(QString(40, u'n')), QString(31, u'n'));

    const QString long31 = QStringLiteral("A name of exactly thirty-one ch");
    // The suffix case below needs a name exactly at the limit: " (2)" takes four characters, so 27
    // of the name's 31 remain.
    ASSERT_EQ(long31.size(), 31);
    QList<WorkbookSheet> sheets;
    for (const QString& name : {QStringLiteral("Report"), QStringLiteral("report"), QStringLiteral("REPORT"), long31,
             long31, QStringLiteral("Report (2)")})
        sheets.append(WorkbookSheet(name, {}, false));
    QStringList names;
    for (const WorkbookSheet& sheet : XlsxWorkbookWriter::UniqueSheetNames(sheets))
        names.append(sheet.Name());
    // Earlier sheets keep their names and later ones give way. REPORT gets (3) because "REPORT
    // (2)" would equal "report (2)" when case is ignored. The sheet that came in as "Report (2)"
    // finds that name taken for the same reason and gets a second suffix.
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("Report"), QStringLiteral("report (2)"), QStringLiteral("REPORT (3)"), long31,
            long31.left(27) + QStringLiteral(" (2)"), QStringLiteral("Report (2) (2)")}));
}

// The spooled-file workbook's table: every control below U+0020 but tab and line feed, the
// carriage return too, and each half of a surrogate pair become blanks, as do U+FFFE and U+FFFF;
// the apostrophe is an entity; the C1 controls stay.
TEST(XlsxWorkbookWriter, EscapesEachCharacterByItsTable)
{
    struct Case {
        const char* name;
        QString text;
        QString escaped;
    };
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"entities", QStringLiteral("a&b<c>\"d'"), QStringLiteral("a&amp;b&lt;c&gt;&quot;d&apos;")},
        {"tab and line feed", QStringLiteral("tab\there\nnext"), QStringLiteral("tab\there\nnext")},
        {"carriage return", QStringLiteral("a\rb"), QStringLiteral("a b")},
        {"C0 controls", QStringLiteral("\u0001\u000B\u001F"), QStringLiteral("   ")},
        {"U+FFFE and U+FFFF", QStringLiteral("|\uFFFE\uFFFF|"), QStringLiteral("|  |")},
        {"an emoji, two halves", QStringLiteral("\U0001F600"), QStringLiteral("  ")},
        {"a lone half", QStringLiteral("x") + QChar(0xD800), QStringLiteral("x ")},
        {"delete and C1 controls", QStringLiteral("\u007F\u0085\u009F"), QStringLiteral("\u007F\u0085\u009F")},
        {"the probe", testsupport::XmlProbeText(), QStringLiteral("1 2\u00853  4 5 6&apos;7")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XlsxWorkbookWriter::EscapeXml(c.text), c.escaped) << c.name;
}

TEST(XlsxWorkbookWriter, WritesNumbersAsValuesAndTextsInline)
{
    // Covers the cell kinds: a text with a number beside it, a text that only looks like a number,
    // an empty cell, and a row without cells.
    const WorkbookSheet sheet(QStringLiteral("Sheet"),
        {{SheetCell(QStringLiteral("1234.5"), 1234.5), SheetCell(QStringLiteral("00123")), SheetCell(),
             SheetCell(QStringLiteral("x"))},
            {}, {SheetCell(QStringLiteral("-0.25"), -0.25), SheetCell(QStringLiteral("1e21"), 1e21)}},
        false);
    const QString xml = XlsxWorkbookWriter::WorksheetXml(sheet);
    // The empty third cell is left out altogether, so x has to carry its own reference D1. 00123
    // has no number, so it goes in as text and keeps its zeros.
    EXPECT_TRUE(xml.contains(QStringLiteral(
        R"(<row r="1"><c r="A1"><v>1234.5</v></c><c r="B1" t="inlineStr"><is><t xml:space="preserve">00123</t></is></c><c r="D1" t="inlineStr"><is><t xml:space="preserve">x</t></is></c></row>)")))
        << qPrintable(xml);
    // A row without cells is still written, and the next one is numbered 3.
    EXPECT_TRUE(xml.contains(QStringLiteral(R"(<row r="2"></row>)")));
    EXPECT_TRUE(
        xml.contains(QStringLiteral(R"(<c r="A3"><v>-0.25</v></c><c r="B3"><v>1000000000000000000000</v></c>)")));
    // The plain-text flag puts style 1 on the cell; the openpyxl test below sees the same flag as
    // the font Consolas.
    EXPECT_TRUE(
        XlsxWorkbookWriter::WorksheetXml(sheet.WithPlainText(true)).contains(QStringLiteral(R"(<c r="A1" s="1"><v>)")));

    struct Case {
        double number;
        const char* text;
    };
    // Numbers come out with at most 15 significant digits and no exponent. 0.1 + 0.2 is
    // 0.30000000000000004 as a double and reads 0.3; 123456789012345678 is rounded at its
    // fifteenth digit and filled up with zeros; 1e-20 is too small to show and becomes 0.
    for (const Case& c : {Case{0.1, "0.1"}, Case{0.1 + 0.2, "0.3"}, Case{-12, "-12"}, Case{1234.56, "1234.56"},
             Case{1e-20, "0"}, Case{123456789012345678.0, "123456789012346000"}})
        EXPECT_EQ(XlsxWorkbookWriter::FormatNumber(c.number), QLatin1String(c.text)) << c.number;
}

TEST(XlsxWorkbookWriter, ChecksTheGridBeforeWritingAnything)
{
    // One empty row more than the grid holds: 1048576 + 1.
    QList<SheetRow> rows(XlsxWorkbookWriter::MaxRows + 1);
    QByteArray written;
    QBuffer output(&written);
    output.open(QIODevice::WriteOnly);
    // Caught by hand and not with EXPECT_THROW, because the message has to name the sheet and both
    // counts.
    try {
        XlsxWorkbookWriter::Write(output,
            {WorkbookSheet(QStringLiteral("Fits"), {{SheetCell(QStringLiteral("a"))}}, false),
                WorkbookSheet(QStringLiteral("Tall"), rows, false)});
        ADD_FAILURE() << "a sheet of 1048577 rows was written";
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'Tall' holds 1048577 rows; the grid holds 1048576."));
    }
    // The first sheet fits, so a writer that checked each sheet only on reaching it would already
    // have put out bytes. Nothing written means that all sheets are checked first.
    EXPECT_TRUE(written.isEmpty());

    // A row exactly at the limit has to pass and end in column XFD; one cell more is refused.
    const SheetRow widest(XlsxWorkbookWriter::MaxCellsPerRow, SheetCell(QStringLiteral("c")));
    const QByteArray fits = XlsxWorkbookWriter::ToBytes({WorkbookSheet(QStringLiteral("Wide"), {widest}, false)});
    EXPECT_TRUE(
        Parts(fits).value(QStringLiteral("xl/worksheets/sheet1.xml")).contains(QStringLiteral(R"(<c r="XFD1")")));
    SheetRow tooWide = widest;
    tooWide.append(SheetCell(QStringLiteral("one more")));
    EXPECT_THROW(XlsxWorkbookWriter::ToBytes({WorkbookSheet(QStringLiteral("Wide"), {tooWide}, false)}),
        platform::ArgumentError);
}

TEST(XlsxWorkbookWriter, PacksEveryPartForUnzipAndXmllint)
{
    if (!HasTool(QStringLiteral("unzip")) || !HasTool(QStringLiteral("xmllint")))
        GTEST_SKIP() << "unzip and libxml2-utils are installed by scripts/setup";
    const QTemporaryDir dir;
    // Characters XML 1.0 refuses, in cells and in a sheet name.
    const QByteArray hostile = XlsxWorkbookWriter::ToBytes({WorkbookSheet(QStringLiteral("A&B <\u0001>"),
        {Texts({QStringLiteral("ctl\u0001"), QStringLiteral("nc\uFFFF"), QStringLiteral("emoji \U0001F600"),
            QStringLiteral("lone ") + QChar(0xDC00), QStringLiteral("<&>\"'")})},
        true)});
    // Compared with an empty string and not merely tested for emptiness, so that a failure prints
    // what the tool said.
    EXPECT_EQ(CheckWithUnzipAndXmllint(hostile, dir), QString());
    const QMap<QString, QString> parts = Parts(hostile);
    // In the map's sorted order, where the bracket comes before the underscore and that before x.
    EXPECT_EQ(parts.keys(),
        (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
            QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/styles.xml"),
            QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/worksheets/sheet1.xml")}));
    testsupport::FixedTextTable fixed;
    // These two parts are held against a golden file, so an intended change to either has to be
    // made there as well.
    fixed.Add(QStringLiteral("_rels/.rels"), parts.value(QStringLiteral("_rels/.rels")), 295);
    fixed.Add(QStringLiteral("xl/styles.xml"), parts.value(QStringLiteral("xl/styles.xml")), 818);
    EXPECT_TRUE(fixed.MatchesGoldenFile(QStringLiteral("golden/workbook_fixed_parts.txt")));

    // No sheets: one empty sheet of the default name.
    const QByteArray empty = XlsxWorkbookWriter::ToBytes({});
    EXPECT_EQ(CheckWithUnzipAndXmllint(empty, dir), QString());
    EXPECT_TRUE(Parts(empty)
                    .value(QStringLiteral("xl/workbook.xml"))
                    .contains(QStringLiteral(R"(<sheet name="Contents" sheetId="1" r:id="rId1"/>)")));
}

TEST(XlsxWorkbookWriter, WritesWhatOpenpyxlReads)
{
    if (!doctools::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is installed by scripts/setup";
    // Only the cells 0, 26 and 27 are filled, which are A, AA and AB. The reader has to place the
    // last two by their references across 25 empty cells.
    SheetRow wide(28, SheetCell());
    wide[0] = SheetCell(QStringLiteral("first"));
    wide[26] = SheetCell(QStringLiteral("at AA"));
    wide[27] = SheetCell(QStringLiteral("1234.5"), 1234.5);
    // The names clash when case is ignored, so the script has to ask for the second sheet as
    // "report (2)". The third has no rows and must still appear in the book.
    const QList<WorkbookSheet> sheets{
        WorkbookSheet(QStringLiteral("Report"), {wide, Texts({QStringLiteral("00123"), QStringLiteral("a&b")})}, false),
        WorkbookSheet(QStringLiteral("report"), {Texts({QStringLiteral("line \U0001F600 \uFFFF")})}, true),
        WorkbookSheet(QStringLiteral("REPORT"), {}, false)};
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    doctools::WriteFile(path, XlsxWorkbookWriter::ToBytes(sheets));
    // Prints type and repr, so the text '00123' cannot pass for a number and trailing blanks stay
    // visible.
    const doctools::ToolRun run = doctools::RunOpenpyxl(path, R"py(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print("|".join(book.sheetnames))
s = book["Report"]
for ref in ("A1", "AA1", "AB1", "A2", "B2"):
    c = s[ref]
    print(ref, type(c.value).__name__, repr(c.value))
print("plain", repr(book["report (2)"]["A1"].value), book["report (2)"]["A1"].font.name)
)py");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errors);
    // The five blanks after "line" are the space, the emoji's two halves, the next space and
    // U+FFFF. Empty pieces are skipped because the output ends with a line feed.
    EXPECT_EQ(run.output.split(u'\n', Qt::SkipEmptyParts),
        (QStringList{QStringLiteral("Report|report (2)|REPORT (3)"), QStringLiteral("A1 str 'first'"),
            QStringLiteral("AA1 str 'at AA'"), QStringLiteral("AB1 float 1234.5"), QStringLiteral("A2 str '00123'"),
            QStringLiteral("B2 str 'a&b'"), QStringLiteral("plain 'line     ' Consolas")}));
}

// The escape table again, but through a whole package and a foreign parser: the entity for the
// apostrophe has to come back as the plain character.
TEST(XlsxWorkbookWriter, OpenpyxlFindsTheProbeCharactersAsTheTableSays)
{
    if (!doctools::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is installed by scripts/setup";
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probe.xlsx"));
    doctools::WriteFile(path,
        XlsxWorkbookWriter::ToBytes(
            {WorkbookSheet(QStringLiteral("Probe"), {Texts({testsupport::XmlProbeText()})}, false)}));
    // The Python text put in front defines code_points, which the script calls. Comparing code
    // points keeps U+0085 apart from a blank or a line break in the tool's output.
    const doctools::ToolRun run = doctools::RunOpenpyxl(path, QByteArray(testsupport::PythonCodePoints()) + R"py(
import sys, openpyxl
print(code_points(openpyxl.load_workbook(sys.argv[1])["Probe"]["A1"].value))
)py");
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errors);
    // U+FFFF, the emoji's halves, the carriage return and the C0 control as blanks.
    EXPECT_EQ(run.output.trimmed(), testsupport::CodePoints(QStringLiteral("1 2\u00853  4 5 6'7")));
}

} // namespace
} // namespace keel
