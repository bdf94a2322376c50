// What the data-access workbook makes of each character: its table (the controls but tab, line
// feed and carriage return dropped, the C1 controls and delete too, and whatever else XML 1.0
// forbids), and the probe characters as openpyxl and LibreOffice read them back.

#include "fake_data_source.h"

#include "ledger/query_result_exporter.h"

#include <testsupport/tasks.h>
#include <testsupport/xml_probe.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ledger;

namespace {

struct Ran {
    int exitCode = -1;
    QString output;
    QString errors;
};

Ran RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForStarted(10000)) {
        ran.errors = program + QStringLiteral(" did not start: ") + process.errorString();
        return ran;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        ran.errors = program + QStringLiteral(" did not finish in time");
        return ran;
    }
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.output = QString::fromUtf8(process.readAllStandardOutput());
    ran.errors = QString::fromUtf8(process.readAllStandardError());
    return ran;
}

// Debian's Python, where python3-openpyxl is installed, even when another one comes first.
QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// A workbook of one data row holding the probe, written to a file.
QString WriteProbeWorkbook(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("probe.xlsx"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    auto result = std::make_shared<ledgertest::MemoryResult>(
        ledgertest::Columns({QStringLiteral("PROBE")}), QList<DataRow>{{testsupport::XmlProbeText()}});
    testsupport::Run(QueryResultExporter::WriteWorkbookAsync(&file, result, 100, 0, {}, {}));
    return path;
}

// The probe as the file holds it: U+FFFF, U+0085 and the C0 control dropped, the emoji and
// the carriage return kept. Readers see that carriage return as a line feed, as XML's
// end-of-line handling asks of every parser.
const QString ReadBack = QStringLiteral("123\U0001F6004\n56'7");

} // namespace

TEST(WorkbookCharacters, EachCharacterIsKeptOrDroppedByTheTable)
{
    struct Case {
        const char* name;
        QString text;
        QString escaped;
    };
    const Case cases[] = {
        {"entities", QStringLiteral("a&b<c>\"d'"), QStringLiteral("a&amp;b&lt;c&gt;&quot;d&apos;")},
        {"tab, line feed, carriage return", QStringLiteral("\t\n\r"), QStringLiteral("\t\n\r")},
        {"C0 controls", QStringLiteral("a\u0001\u000B\u001Fb"), QStringLiteral("ab")},
        {"delete and C1 controls", QStringLiteral("a\u007F\u0085\u009Fb"), QStringLiteral("ab")},
        {"U+FFFE and U+FFFF", QStringLiteral("a\uFFFE\uFFFFb"), QStringLiteral("ab")},
        {"an emoji", QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600")},
        {"lone halves", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00),
            QStringLiteral("ab")},
        {"the probe", testsupport::XmlProbeText(), QStringLiteral("123\U0001F6004\r56&apos;7")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryResultExporter::EscapeXml(c.text), c.escaped) << c.name;
}

TEST(WorkbookCharacters, OpenpyxlReadsTheProbeAsTheTableSays)
{
    const QTemporaryDir folder;
    const QString workbook = WriteProbeWorkbook(folder);
    const Ran ran
        = RunProgram(Python(), {QStringLiteral("-"), workbook}, QByteArray(testsupport::PythonCodePoints()) + R"py(
import sys, warnings
warnings.simplefilter("ignore")
import openpyxl
print(code_points(openpyxl.load_workbook(sys.argv[1]).active["A2"].value))
)py");
    ASSERT_EQ(ran.exitCode, 0) << ran.errors.toStdString();
    EXPECT_EQ(ran.output.trimmed(), testsupport::CodePoints(ReadBack));
}

TEST(WorkbookCharacters, LibreOfficeReadsTheProbeAsTheTableSays)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice (libreoffice-calc-nogui) is missing";
    const QTemporaryDir folder;
    const QString workbook = WriteProbeWorkbook(folder);
    const QString profile = QUrl::fromLocalFile(folder.filePath(QStringLiteral("lo-profile"))).toString();
    // Comma-separated, quoted, UTF-8 (76).
    const Ran ran = RunProgram(soffice,
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
            QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), folder.path(),
            workbook});
    ASSERT_EQ(ran.exitCode, 0) << (ran.output + ran.errors).toStdString();
    QFile csv(folder.filePath(QStringLiteral("probe.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << (ran.output + ran.errors).toStdString();
    // The header row, then the cell, quoted for its line break.
    EXPECT_EQ(testsupport::CodePoints(QString::fromUtf8(csv.readAll())),
        testsupport::CodePoints(QStringLiteral("PROBE\n\"") + ReadBack + QStringLiteral("\"\n")));
}
