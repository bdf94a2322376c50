// A 5,000-row query result from the real database exported through the read-only wrapper, and
// opened by the programs our users open such files with: python3-openpyxl and LibreOffice
// (headless, with a profile folder of its own) read the workbook with its value kinds,
// unzip and xmllint find every part sound, and Python's JSON tool reads the JSON.

#include "ledger/odbc/odbc_connector.h"
#include "ledger/read_only_data_source.h"

#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ledger;

namespace {

// Exports query results to files and has other programs judge them, so that a mistake shared by
// the exporter and a reader of our own could not hide. SetUp fills the database and opens
// m_source; Export runs a query through the read-only wrapper, writes the file and returns its
// path; RunProgram starts a reader on that path and hands back its exit code and text. The number
// here must agree with the 5000 in SetUp's SQL and with the counts written out in the Python
// scripts.
constexpr int RowCount = 5000;

// Debian's Python, where python3-openpyxl is installed, even when another one comes first.
QString Python()
{
    // The bare name is the fallback, which QProcess looks up on the PATH.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// The timestamp of row n as the database holds it and every reader shows it.
QString Stamp(int secondsAfter2024)
{
    // Counting in UTC keeps a change to summer time from shifting the result. Stamp(5000) is 1 h
    // 23 min 20 s after midnight: "2024-01-01 01:23:20".
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)
        .addSecs(secondsAfter2024)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// An exit code of -1 stands for a program that did not start, did not finish in time or crashed; a
// check for 0 therefore fails in these cases too, with the reason in output where there is one.
struct Ran {
    int exitCode = -1;
    QString output;
};

// Blocks until the program ends or the time is up. Failures come back in the result and not as
// exceptions, so the caller has to check exitCode.
Ran RunProgram(const QString& program, const QStringList& arguments, int timeoutMs = 60000,
    const QString& workingFolder = QString())
{
    QProcess process;
    // Error output joins the normal output, so the traceback of a failed Python assert lands in
    // the message of the failed check.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForStarted(10000)) {
        ran.output = program + QStringLiteral(" did not start: ") + process.errorString();
        return ran;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed, which must not
        // happen to a running one.
        process.waitForFinished();
        ran.output = program + QStringLiteral(" did not finish in time");
        return ran;
    }
    // The exit code of a crashed process means nothing, so it is replaced by -1.
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.output = QString::fromUtf8(process.readAll());
    return ran;
}

class ExportProgramsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SqliteDatabase database(m_folder.filePath(QStringLiteral("export.db")));
        // Row x holds x itself, x padded to five digits, x with ".50" as text, and x seconds after
        // the start of 2024; row 1 is 1, "00001", "1.50", 00:00:01. The note has <, & and quotes,
        // which XML has to escape and CSV has to quote.
        database.Execute(QStringLiteral(
            "CREATE TABLE orders (id INTEGER, code VARCHAR(8), price DECIMAL TEXT, stamp TIMESTAMP, note VARCHAR(20));"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) "
            "INSERT INTO orders SELECT x, printf('%05d', x), printf('%d.50', x), "
            "datetime('2024-01-01 00:00:00', '+' || x || ' seconds'), 'a<b & \"c\"' FROM c;"
            // Decimals with more digits than a double holds.
            "CREATE TABLE exact (amount DECIMAL TEXT);"
            "INSERT INTO exact VALUES ('12345678901234567.89'), ('-0.10');"));
        OdbcConnector connector(DataProviderKind::OdbcDsn);
        m_source = testsupport::Run(
            connector.ConnectAsync(DataAccessRequest(QStringLiteral("localhost"), 8471, QStringLiteral("tester"),
                                       QString(), DataProviderKind::OdbcDsn, QString(), SqlNaming::Sql,
                                       testsupport::SqliteOdbcDriver::ConnectionString(database.Path()), true),
                {}));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp failed, and then there may be no source to
        // dispose.
        if (m_source)
            testsupport::Run(m_source->DisposeAsync());
    }

    // Runs the query again for each export, as the panel does, and writes every row.
    QString Export(ExportFormat format, const QString& name,
        const QString& query = QStringLiteral("SELECT id, code, price, stamp, note FROM orders ORDER BY id"),
        qint64 rowCount = RowCount)
    {
        const ReadOnlyDataSource source(m_source);
        const auto result = testsupport::Run(source.QueryAsync(query, ReadOnlyDataSource::NoRowCap, {}));
        const QString path = m_folder.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot stand
        // in a function that returns a QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const ExportResult written
            = testsupport::Run(ReadOnlyDataSource::ExportAsync(&file, result, format, 0, {}, {}));
        // Closing writes out what is still buffered; the programs open the path on their own and
        // would otherwise find a short file.
        file.close();
        testsupport::Run(result->DisposeAsync());
        EXPECT_EQ(written, ExportResult(rowCount, false));
        return path;
    }

    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
    std::shared_ptr<IDataSource> m_source;
};

TEST_F(ExportProgramsTest, TheWorkbookOpensInOpenpyxlWithItsValueKinds)
{
    const QString workbook = Export(ExportFormat::Workbook, QStringLiteral("orders.xlsx"));
    // The script gets the workbook as sys.argv[1]; a failed assert ends Python with a code other
    // than 0. It expects 5001 rows, the header included, the code as text with its zeros, and the
    // price as a number, 1.5 for the stored "1.50".
    const Ran ran = RunProgram(Python(),
        {QStringLiteral("-c"), QStringLiteral(R"(
import sys, warnings
warnings.simplefilter("ignore")
import openpyxl
rows = list(openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True))
assert len(rows) == 5001, len(rows)
assert rows[0] == ("id", "code", "price", "stamp", "note"), rows[0]
first, last = rows[1], rows[5000]
assert first[0] == 1 and isinstance(first[0], int), first
assert first[1] == "00001", first
assert first[2] == 1.5 and isinstance(first[2], float), first
assert first[3] == "2024-01-01 00:00:01", first
assert first[4] == 'a<b & "c"', first
assert last[0] == 5000 and last[1] == "05000" and last[2] == 5000.5, last
print("ok")
)"),
            workbook});
    EXPECT_EQ(ran.exitCode, 0) << ran.output.toStdString();
}

TEST_F(ExportProgramsTest, DecimalsKeepEveryDigitAndOpenpyxlReadsThemAsNumbers)
{
    // rowid follows the order of insertion, so the long amount comes first. As a double it would
    // turn into 12345678901234568, and -0.10 would lose its last zero.
    const QString query = QStringLiteral("SELECT amount FROM exact ORDER BY rowid");
    const QString json = Export(ExportFormat::Json, QStringLiteral("exact.json"), query, 2);
    // parse_float hands Decimal the digits as they stand in the file; by default Python would make
    // doubles of them and hide a loss, or report one of its own.
    const Ran read = RunProgram(Python(),
        {QStringLiteral("-c"),
            QStringLiteral(
                "import decimal, json, sys; "
                "print([str(r['amount']) for r in json.load(open(sys.argv[1]), parse_float=decimal.Decimal)])"),
            json});
    EXPECT_EQ(read.output.trimmed(), QStringLiteral("['12345678901234567.89', '-0.10']")) << read.output.toStdString();
    const QString workbook = Export(ExportFormat::Workbook, QStringLiteral("exact.xlsx"), query, 2);
    // Looks at the cells twice: openpyxl must see floats, which proves number cells, but floats
    // cannot show the digits, so the sheet's XML is searched for the exact text as well.
    const Ran cells = RunProgram(Python(),
        {QStringLiteral("-c"), QStringLiteral(R"(
import sys, warnings, zipfile
warnings.simplefilter("ignore")
import openpyxl
rows = list(openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True))
assert all(isinstance(r[0], float) for r in rows[1:]), rows
sheet = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
assert "<v>12345678901234567.89</v>" in sheet and "<v>-0.10</v>" in sheet, sheet
print("ok")
)"),
            workbook});
    EXPECT_EQ(cells.exitCode, 0) << cells.output.toStdString();
}

TEST_F(ExportProgramsTest, LibreOfficeConvertsTheWorkbookToTheSameCells)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-calc-nogui) is missing";
    const QString workbook = Export(ExportFormat::Workbook, QStringLiteral("orders.xlsx"));
    // LibreOffice lets one instance use a profile at a time, so a folder of its own keeps a
    // session already open from interfering. The option takes a URL, not a path.
    const QString profile = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("lo-profile"))).toString();
    const QString out = m_folder.filePath(QStringLiteral("csv"));
    // The first start on an empty profile also sets it up; this call may take four minutes where
    // the default is one.
    const Ran ran = RunProgram(soffice,
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
            QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
            QStringLiteral("--outdir"), out, workbook},
        240000);
    ASSERT_EQ(ran.exitCode, 0) << ran.output.toStdString();
    QFile csv(out + QStringLiteral("/orders.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << ran.output.toStdString();
    // The newline at the end of the file would give an empty last piece, so empty parts are
    // skipped: 5000 rows and the header remain.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), RowCount + 1);
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("id,code,price,stamp,note"));
    // Dates show as written, not as day numbers (the workbook has no styles part to format them).
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral(R"(1,00001,1.5,%1,"a<b & ""c""")").arg(Stamp(1)));
    EXPECT_EQ(lines[RowCount].trimmed(), QStringLiteral(R"(5000,05000,5000.5,%1,"a<b & ""c""")").arg(Stamp(5000)));
}

TEST_F(ExportProgramsTest, UnzipAndXmllintFindEveryPartSoundAndTheJsonHoldsEveryRow)
{
    const QString workbook = Export(ExportFormat::Workbook, QStringLiteral("orders.xlsx"));
    // unzip -t unpacks in memory and compares each entry with its checksum.
    const Ran test = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), workbook});
    EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
    const QString parts = m_folder.filePath(QStringLiteral("parts"));
    ASSERT_EQ(
        RunProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), workbook, QStringLiteral("-d"), parts}).exitCode, 0);
    // Parts are looked up by name, so one that is missing fails the loop just as one that is not
    // well-formed does.
    const QStringList names{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
        QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
        QStringLiteral("xl/worksheets/sheet1.xml")};
    for (const QString& name : names) {
        const Ran lint = RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), parts + u'/' + name});
        EXPECT_EQ(lint.exitCode, 0) << name.toStdString() << ": " << lint.output.toStdString();
    }

    const QString json = Export(ExportFormat::Json, QStringLiteral("orders.json"));
    EXPECT_EQ(RunProgram(Python(), {QStringLiteral("-m"), QStringLiteral("json.tool"), json}).exitCode, 0);
    // repr tells a number from text: a price exported as a string would print in quotes. The JSON
    // stamp has a T and milliseconds, unlike the form with a blank in the workbook.
    const Ran count = RunProgram(Python(),
        {QStringLiteral("-c"),
            QStringLiteral("import json,sys; rows=json.load(open(sys.argv[1])); "
                           "print(len(rows), rows[0]['code'], repr(rows[0]['price']), rows[0]['stamp'])"),
            json});
    EXPECT_EQ(count.output.trimmed(), QStringLiteral("5000 00001 1.5 2024-01-01T00:00:01.000"));
}

} // namespace
