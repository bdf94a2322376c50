// A spooled-file workbook opened by LibreOffice: converted to CSV headless, in a profile
// folder of its own, the values come back as they were written.

#include "../ftp/document_tools.h"

#include "keel/ftp/xlsx_workbook_writer.h"

#include <testsupport/xml_probe.h>

#include <QUrl>

namespace keel {
namespace {

// Each cell carries a text and, for some, a number. Where there is a number the CSV gives the
// number and not the text: "1,234.56-" with -1234.56 comes back as -1234.56, and "4,250.00" as
// 4250. "00123" has no number, so it stays a text and keeps its zeros.
TEST(WorkbookInLibreOffice, ConvertsToCsvWithTheSameValues)
{
    if (!doctools::HasTool(QStringLiteral("soffice")))
        GTEST_SKIP() << "libreoffice-calc-nogui is installed by scripts/setup";
    const QTemporaryDir dir;
    // The last row holds the edge cases: the control character U+0001 comes back as a blank, and
    // the empty cell leaves nothing between its two commas, so "GROSS" still lines up with 0.5.
    const QList<SheetRow> rows{
        {SheetCell(QStringLiteral("EMP NO")), SheetCell(QStringLiteral("NAME")), SheetCell(QStringLiteral("GROSS"))},
        {SheetCell(QStringLiteral("100101"), 100101), SheetCell(QStringLiteral("ANDERSEN, KAREN")),
            SheetCell(QStringLiteral("4,250.00"), 4250)},
        {SheetCell(QStringLiteral("00123")), SheetCell(QStringLiteral("A&B <x>")),
            SheetCell(QStringLiteral("1,234.56-"), -1234.56)},
        {SheetCell(QStringLiteral("ctl\u0001")), SheetCell(), SheetCell(QStringLiteral("0.5"), 0.5)},
    };
    const QString book = dir.filePath(QStringLiteral("report.xlsx"));
    doctools::WriteFile(book, XlsxWorkbookWriter::ToBytes({WorkbookSheet(QStringLiteral("Report"), rows, false)}));
    // The option takes a URL, not a plain path. A profile inside the temporary folder keeps the
    // run apart from a LibreOffice already open on the user's own profile.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    const doctools::ToolRun run = doctools::RunTool(QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
            QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), dir.path(), book},
        240000);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.output + run.errors);
    // The converter names its output after the workbook, so report.xlsx becomes report.csv in the
    // output folder.
    QFile csv(dir.filePath(QStringLiteral("report.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << qPrintable(run.output + run.errors);
    // Skipping empty parts drops the piece after the closing newline, which would otherwise count
    // as a fifth line.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines,
        (QStringList{QStringLiteral("EMP NO,NAME,GROSS"), QStringLiteral("100101,\"ANDERSEN, KAREN\",4250"),
            QStringLiteral("00123,A&B <x>,-1234.56"), QStringLiteral("ctl ,,0.5")}));
}

// LibreOffice's reading of the probe characters: blanks where the writer's table puts them,
// the C1 control kept.
TEST(WorkbookInLibreOffice, FindsTheProbeCharactersAsTheTableSays)
{
    if (!doctools::HasTool(QStringLiteral("soffice")))
        GTEST_SKIP() << "libreoffice-calc-nogui is installed by scripts/setup";
    const QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("probe.xlsx"));
    doctools::WriteFile(book,
        XlsxWorkbookWriter::ToBytes(
            {WorkbookSheet(QStringLiteral("Probe"), {{SheetCell(testsupport::XmlProbeText())}}, false)}));
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    // Comma-separated, quoted, UTF-8 (76).
    const doctools::ToolRun run = doctools::RunTool(QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
            QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
            QStringLiteral("--outdir"), dir.path(), book},
        240000);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.output + run.errors);
    QFile csv(dir.filePath(QStringLiteral("probe.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << qPrintable(run.output + run.errors);
    // Compared as code points, because U+0085 and the blanks are hard to tell apart in a failure
    // message. Trimming removes the line end; it would also take blanks at either end of the cell,
    // so the probe result begins and ends with a digit.
    EXPECT_EQ(testsupport::CodePoints(QString::fromUtf8(csv.readAll()).trimmed()),
        testsupport::CodePoints(QStringLiteral("1 2\u00853  4 5 6'7")));
}

} // namespace
} // namespace keel
