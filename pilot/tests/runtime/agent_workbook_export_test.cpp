// The run workbook read by the programs users open it with: unzip, xmllint, openpyxl and
// LibreOffice; its small rules; and a save cut short by a file size limit.

#include "pilot/runtime/agent_workbook_export.h"
#include "runtime_fixtures.h"

#include "keel/tests/ftp/document_tools.h"
#include "platform/decimal.h"
#include "platform/errors.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using namespace pilot;

// Builds run workbooks in memory or on disk and has other programs read them back, so the format
// is judged by unzip, xmllint, openpyxl and LibreOffice and not by the code that wrote it. A
// sample request and a sample table feed most tests; their values are picked to need escaping,
// typing or dropping. Tests that need an outside tool skip themselves when it is not installed.
// The remaining ones check naming, date and width rules and a save that runs out of room.
AgentExportRequest Request(std::optional<QueryResultTable> table)
{
    AgentDefinition agent = pilottest::PayrollAgent();
    // The With methods return changed copies, so each edited list has to be put back a level
    // higher: columns into the table, tables into the agent. Leaving out one of these steps would
    // silently keep the old descriptions.
    QList<AgentTable> tables = agent.TableList();
    QList<AgentColumn> columns = tables[1].ColumnList();
    // The ampersand has to be escaped in the XML; written raw, it would make the sheet fail the
    // xmllint check.
    columns[3] = columns[3].WithDescription(QStringLiteral("Amount in euros & cents"));
    columns[2] = columns[2].WithDescription(QStringLiteral("status")); // the name apart from case
    tables[1] = tables[1].WithColumns(columns);
    agent = agent.WithTables(tables);
    return AgentExportRequest(agent, QStringLiteral("Which orders?"), QStringLiteral("Two."),
        QStringLiteral("Read them."), QStringLiteral("SELECT HIRED, AMOUNT, CODE, STATUS FROM LIB.ORDERS"),
        std::move(table), QDateTime(QDate(2026, 12, 27), QTime(10, 30), Qt::OffsetFromUTC, 3600), QStringLiteral("ANA"),
        QStringLiteral("ibmi.example.com"));
}

QueryResultTable Orders()
{
    // Each value tests one rule. Midnight should be shown as a date and 13:30 as date and time,
    // 1234.50 and -7 should be numbers, 007 should keep its zeros as text, and nulls should give
    // empty cells. The vertical tab is not allowed in XML 1.0 and has to disappear, leaving Ax.
    return QueryResultTable({QueryColumn(QStringLiteral("HIRED"), QStringLiteral("DATE"), false),
                                QueryColumn(QStringLiteral("AMOUNT"), QStringLiteral("DECIMAL"), true),
                                QueryColumn(QStringLiteral("CODE"), QStringLiteral("TEXT"), false),
                                QueryColumn(QStringLiteral("STATUS"), QStringLiteral("TEXT"), false)},
        {{QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC)),
             QVariant::fromValue(platform::Decimal::Parse(QStringLiteral("1234.50"))), QVariant(QStringLiteral("007")),
             QVariant(QStringLiteral("A\u000Bx"))},
            {QVariant(QDateTime(QDate(2024, 3, 6), QTime(13, 30), Qt::UTC)), QVariant(qint64(-7)), QVariant(),
                QVariant()}},
        false, {});
}

QByteArray Build(const AgentExportRequest& request)
{
    // The workbook is written to any open device, so a memory buffer serves in place of a file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    AgentWorkbookExport::BuildWorkbook(&buffer, &request);
    return buffer.data();
}

TEST(AgentWorkbookExportTest, SpreadsheetProgramsReadTheTypedCellsTheFilterThePaneAndTheComment)
{
    if (!doctools::HasTool(QStringLiteral("unzip")) || !doctools::HasTool(QStringLiteral("xmllint"))
        || !doctools::HasOpenpyxl())
        GTEST_SKIP() << "unzip, xmllint and python3-openpyxl are installed by scripts/setup";
    const QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("answer.xlsx"));
    doctools::WriteFile(book, Build(Request(Orders())));

    // The -t option makes unzip test the checksum of every entry.
    EXPECT_EQ(doctools::RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), book}).exitCode, 0);
    // The last three parts exist because one header carries a comment: the comment text, the
    // drawing that places it and the relations that tie both to the first sheet.
    const QStringList parts{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
        QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
        QStringLiteral("xl/styles.xml"), QStringLiteral("xl/worksheets/sheet1.xml"),
        QStringLiteral("xl/worksheets/sheet2.xml"), QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
        QStringLiteral("xl/comments1.xml"), QStringLiteral("xl/drawings/vmlDrawing1.vml")};
    for (const QString& part : parts) {
        // unzip reads the name as a pattern: brackets stand for themselves escaped.
        const QString pattern = QString(part).replace(u'[', QStringLiteral("\\[")).replace(u']', QStringLiteral("\\]"));
        const doctools::ToolRun xml = doctools::RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), book, pattern});
        ASSERT_FALSE(xml.output.isEmpty()) << part.toStdString();
        // Reads the part from standard input and prints nothing on success, so the exit code tells
        // whether it is well-formed.
        const doctools::ToolRun lint = doctools::RunTool(
            QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, 60000, xml.output.toUtf8());
        EXPECT_EQ(lint.exitCode, 0) << part.toStdString() << ": " << lint.errors.toStdString();
    }

    // Prints one line per fact for an exact comparison. The Python type name is included because
    // the text 007 and the number 7 could otherwise pass for each other.
    const doctools::ToolRun read = doctools::RunOpenpyxl(book, R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
for ref in ("A1", "B1", "C1", "D1", "A2", "B2", "C2", "D2", "A3", "B3", "C3"):
    v = ws[ref].value
    print(ref, type(v).__name__, v)
print("filter", ws.auto_filter.ref)
print("pane", ws.freeze_panes)
print("comment", ws["B1"].comment.text if ws["B1"].comment else None, ws["D1"].comment)
print("dates", ws["A2"].number_format, ws["A3"].number_format)
info = wb.worksheets[1]
print("facts", info.max_row, info["A3"].value, info["B3"].value, info["B10"].value, info["B11"].value)
)");
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    const QStringList lines = read.output.split(u'\n', Qt::SkipEmptyParts);
    // The header shows the description where there is one, and the comment then keeps the column
    // name, as for AMOUNT. STATUS gets none because its description differs from the name in case
    // alone. The filter spans the header and two rows, A1:D3, and a pane at A2 freezes the header
    // row.
    const QStringList expected{QStringLiteral("A1 str HIRED"), QStringLiteral("B1 str Amount in euros & cents"),
        QStringLiteral("C1 str CODE"), QStringLiteral("D1 str status"),
        QStringLiteral("A2 datetime 2024-03-05 00:00:00"), QStringLiteral("B2 float 1234.5"),
        QStringLiteral("C2 str 007"), QStringLiteral("D2 str Ax"), QStringLiteral("A3 datetime 2024-03-06 13:30:00"),
        QStringLiteral("B3 int -7"), QStringLiteral("C3 NoneType None"), QStringLiteral("filter A1:D3"),
        QStringLiteral("pane A2"), QStringLiteral("comment AMOUNT None"),
        QStringLiteral("dates yyyy\\-mm\\-dd yyyy\\-mm\\-dd\\ hh:mm:ss"),
        QStringLiteral("facts 11 Question Which orders? 2 No")};
    EXPECT_EQ(lines, expected) << read.output.toStdString();
}

TEST(AgentWorkbookExportTest, LibreOfficeConvertsItToTheSameCells)
{
    if (!doctools::HasTool(QStringLiteral("soffice")))
        GTEST_SKIP() << "libreoffice-calc-nogui is installed by scripts/setup";
    const QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("answer.xlsx"));
    doctools::WriteFile(book, Build(Request(Orders())));
    // A profile of its own inside the temporary directory keeps this run apart from any
    // LibreOffice the user has open, whose profile would be locked.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    const doctools::ToolRun run = doctools::RunTool(QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
            QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), dir.path(), book},
        240000);
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.output + run.errors);
    QFile csv(dir.filePath(QStringLiteral("answer.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << qPrintable(run.output + run.errors);
    // A CSV file holds one sheet, so this covers the first. The two trailing commas of the last
    // line are the null cells.
    EXPECT_EQ(QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts),
        (QStringList{QStringLiteral("HIRED,Amount in euros & cents,CODE,status"),
            QStringLiteral("2024-03-05,1234.5,007,Ax"), QStringLiteral("2024-03-06 13:30:00,-7,,")}));
}

TEST(AgentWorkbookExportTest, WithoutATableTheSheetHasAnEmptyHeaderAndNoFilterOrComments)
{
    const QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("none.xlsx"));
    doctools::WriteFile(book, Build(Request(std::nullopt)));
    if (!doctools::HasTool(QStringLiteral("unzip")))
        GTEST_SKIP() << "unzip is installed by scripts/setup";
    // The -Z1 option lists bare entry names in archive order, so this fixes the order of the parts
    // as well as the absence of the comment, drawing and sheet relation parts.
    const QString list = doctools::RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), book}).output;
    EXPECT_EQ(list.split(u'\n', Qt::SkipEmptyParts),
        (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
            QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
            QStringLiteral("xl/styles.xml"), QStringLiteral("xl/worksheets/sheet1.xml"),
            QStringLiteral("xl/worksheets/sheet2.xml")}));
    const QString sheet = doctools::RunTool(
        QStringLiteral("unzip"), {QStringLiteral("-p"), book, QStringLiteral("xl/worksheets/sheet1.xml")})
                              .output;
    // The header row is written even when it has no cells.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<sheetData><row r=\"1\"></row></sheetData>")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("autoFilter")));
}

TEST(AgentWorkbookExportTest, SerialsNamesAndWidths)
{
    // Serials count days from 30 December 1899, which makes 1 January 1900 day 2. The time is the
    // fraction of a day: 18:00 is 18 / 24 = 0.75.
    EXPECT_EQ(AgentWorkbookExport::DateSerial(QDateTime(QDate(1900, 1, 1), QTime(0, 0))), 2.0);
    EXPECT_EQ(AgentWorkbookExport::DateSerial(QDateTime(QDate(2024, 3, 5), QTime(18, 0))), 45356.75);
    // Text with no usable character falls back to a fixed word, and longer text is cut to the
    // given length, here from 60 to 40.
    EXPECT_EQ(AgentWorkbookExport::FileNamePart(QStringLiteral(" !?* "), 24), QStringLiteral("workbook"));
    EXPECT_EQ(AgentWorkbookExport::FileNamePart(QString(60, u'q'), 40), QString(40, u'q'));
    // Accented letters stay, spaces turn into hyphens and the question marks go. Underscores
    // separate agent, question and time, and 9:05 is padded to 0905.
    EXPECT_EQ(AgentWorkbookExport::SuggestFileName(QStringLiteral("Ventas Ñ"), QStringLiteral("¿Cuántos pedidos?"),
                  QDateTime(QDate(2026, 12, 27), QTime(9, 5))),
        QStringLiteral("Ventas-Ñ_Cuántos-pedidos_20261227-0905.xlsx"));
    const QList<QueryColumn> columns{QueryColumn(QString(70, u'H'), QStringLiteral("T"), false),
        QueryColumn(QStringLiteral("X"), QStringLiteral("T"), false)};
    // Neither column is known to the agent, so the result's own names become the headers, uncut
    // even at 70 characters.
    const QStringList headers = AgentWorkbookExport::ColumnHeaders(pilottest::PayrollAgent(), columns);
    EXPECT_EQ(headers, (QStringList{QString(70, u'H'), QStringLiteral("X")}));
    if (doctools::HasTool(QStringLiteral("unzip"))) {
        const QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("wide.xlsx"));
        doctools::WriteFile(book,
            Build(Request(QueryResultTable(
                columns, {{QVariant(QStringLiteral("y")), QVariant(QStringLiteral("z"))}}, false, {}))));
        const QString sheet = doctools::RunTool(
            QStringLiteral("unzip"), {QStringLiteral("-p"), book, QStringLiteral("xl/worksheets/sheet1.xml")})
                                  .output;
        // Widths are held between 10 and 60: the header of 70 characters gets 60, the one of a
        // single character gets 10.
        EXPECT_TRUE(sheet.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"60\" customWidth=\"1\"/>")));
        EXPECT_TRUE(sheet.contains(QStringLiteral("<col min=\"2\" max=\"2\" width=\"10\" customWidth=\"1\"/>")));
        EXPECT_TRUE(sheet.contains(QStringLiteral("<autoFilter ref=\"A1:B2\"/>")));
    }
    EXPECT_THROW(AgentWorkbookExport::BuildWorkbook(nullptr, nullptr), platform::ArgumentNullError);
}

TEST(AgentWorkbookExportTest, ASaveCutShortByAFileSizeLimitLeavesTheOldFileByteForByte)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("answer.xlsx"));
    // A complete save first, so that there is an old file to lose.
    AgentWorkbookExport::SaveWorkbook(path, Request(Orders()));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    QProcess tool;
    // Runs in the child between fork and exec, so the limit binds the tool and leaves the test
    // process alone.
    tool.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Going over the size limit raises SIGXFSZ, which by default kills the process. With the
        // signal ignored, a setting that survives exec, the write fails with an error instead and
        // the tool can clean up. The limit is 8192 bytes.
        const rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    tool.start(QStringLiteral(PILOT_STORE_TOOL), {QStringLiteral("save-workbook"), path, QStringLiteral("20000")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    // An exit code of 1 shows that the tool noticed the failed write and ended by itself.
    EXPECT_EQ(tool.exitCode(), 1) << tool.readAllStandardError().toStdString();
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
    // No half-written temporary file may stay beside the old workbook.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("answer.xlsx")});
}

} // namespace
