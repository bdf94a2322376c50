// The two export writers over results held in memory: the JSON text and the workbook's parts
// read back out of the archive, the row limit and what counts as cut, the value kinds, the
// cell references and the XML escaping.

#include "fake_data_source.h"

#include "ledger/query_result_exporter.h"

#include "platform/decimal.h"

#include <testsupport/fixed_texts.h>
#include <testsupport/tasks.h>

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <gtest/gtest.h>

#include <limits>

using namespace ledger;
using ledgertest::Columns;
using ledgertest::MemoryResult;

namespace {

// Runs whole exports into memory and judges them by the bytes they leave, the outcome they return
// and the progress they report. Export feeds a MemoryResult to the writer that the format picks
// and gathers all three in a Written. JSON is compared as bytes, while a workbook is a zip
// archive, so Parts unpacks it and Sheet picks the part that holds the rows. In a sheet the column
// names take row 1, so the first data row is row 2.
struct Written {
    QByteArray bytes;
    ExportOutcome outcome;
    QList<qint64> progress;
};

enum class Format { Json, Workbook };

// A maxRows of 0 means no limit. The default page size is larger than any result used here, so
// paging matters only where a test passes a smaller one.
Written Export(
    Format format, QList<DataColumn> columns, QList<DataRow> rows, qint64 maxRows = 0, qint32 pageSize = 2000)
{
    Written written;
    // The buffer writes straight into the bytes that are returned.
    QBuffer buffer(&written.bytes);
    buffer.open(QIODevice::WriteOnly);
    auto result = std::make_shared<MemoryResult>(std::move(columns), std::move(rows));
    const ExportProgress progress = [&written](qint64 count) { written.progress.append(count); };
    // Run finishes the task before this function returns; the buffer and the progress callback
    // both refer to the local result and depend on that.
    written.outcome = testsupport::Run(format == Format::Json
            ? QueryResultExporter::WriteJsonAsync(&buffer, result, pageSize, maxRows, progress, {})
            : QueryResultExporter::WriteWorkbookAsync(&buffer, result, pageSize, maxRows, progress, {}));
    return written;
}

// The parts of a workbook, by name, in archive order.
QList<std::pair<QString, QString>> Parts(const QByteArray& workbook)
{
    // QBuffer wants a byte array it may change, so the const input is copied.
    QByteArray copy = workbook;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    QList<std::pair<QString, QString>> parts;
    // goToFirstFile is already false for an empty archive, so the loop then adds no parts.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // Opens the entry the archive currently stands on. It is created anew in each round, so it
        // is closed before the archive moves on.
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        parts.append({zip.getCurrentFileName(), QString::fromUtf8(file.readAll())});
    }
    return parts;
}

QString Sheet(const QByteArray& workbook)
{
    for (const auto& [name, text] : Parts(workbook)) {
        if (name == QLatin1String("xl/worksheets/sheet1.xml"))
            return text;
    }
    // A missing sheet gives a null text, in which a check that something is absent would pass.
    // Such a check needs one beside it that expects something to be present.
    return QString();
}

const QString SheetHead = QStringLiteral(
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)");

TEST(QueryResultExporterTest, TheWorkbookHasItsFourFixedPartsAndAStreamedSheet)
{
    const Written empty = Export(Format::Workbook, Columns({QStringLiteral("ID"), QStringLiteral("A&B")}), {});
    const auto parts = Parts(empty.bytes);
    // Fatal on a mismatch, because the lines below index the parts up to 4.
    ASSERT_EQ(parts.size(), 5);
    const std::pair<const char*, int> fixed[] = {{"[Content_Types].xml", 557}, {"_rels/.rels", 295},
        {"xl/workbook.xml", 286}, {"xl/_rels/workbook.xml.rels", 296}};
    testsupport::FixedTextTable table;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(parts[i].first, QLatin1String(fixed[i].first));
        table.Add(QLatin1String(fixed[i].first), parts[i].second, fixed[i].second);
        EXPECT_FALSE(parts[i].second.contains(u'\n')) << fixed[i].first;
    }
    // 143 is the length of the head: 55 characters of XML declaration, 77 of worksheet tag and 11
    // of sheetData tag.
    table.Add(QStringLiteral("sheet head"), SheetHead, 143);
    EXPECT_TRUE(table.MatchesGoldenFile(QStringLiteral("golden/workbook_fixed_parts.txt")));
    EXPECT_TRUE(parts[2].second.contains(QLatin1String(R"(<sheet name="SQLResult" sheetId="1" r:id="rId1"/>)")));
    // Compares the entire sheet, so with no data rows just the header row may stand there. The
    // name "A&B" also shows that column names are escaped.
    EXPECT_EQ(parts[4].second,
        SheetHead
            + R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ID</t></is></c><c r="B1" t="inlineStr"><is><t>A&amp;B</t></is></c></row>)"
            + "</sheetData></worksheet>");
    // The header row does not count as a written row.
    EXPECT_EQ(empty.outcome, (ExportOutcome{0, false}));
    EXPECT_EQ(Export(Format::Json, Columns({QStringLiteral("ID")}), {}).bytes, QByteArray("[]"));
}

TEST(QueryResultExporterTest, EachValueKindIsWrittenAsItsKindInBothFormats)
{
    const QList<DataColumn> columns
        = Columns({QStringLiteral("N"), QStringLiteral("I"), QStringLiteral("D"), QStringLiteral("T"),
            QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("F"), QStringLiteral("X"), QStringLiteral("U")});
    // The values stand in the order of the column names. The two integer maxima and the decimal
    // 1.50 are chosen because a detour through double would change their digits or lose the last
    // zero.
    const DataRow row{DataValue(), std::numeric_limits<qint64>::max(),
        QVariant::fromValue(platform::Decimal::Parse(QStringLiteral("1.50"))), QStringLiteral(" lead\ffeed"),
        QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 250)), QByteArray::fromHex("00ff10"), true, 2.5,
        std::numeric_limits<quint64>::max()};

    const Written json = Export(Format::Json, columns, {row});
    // The bytes 00 ff 10 become "AP8Q" in Base64: their 24 bits split into 0, 15, 60 and 16. The
    // form feed is kept as an escape, unlike in the workbook, and the time keeps its 250
    // milliseconds.
    EXPECT_EQ(json.bytes,
        QByteArray(R"([{"N":null,"I":9223372036854775807,"D":1.50,"T":" lead\u000cfeed",)"
                   R"("W":"2024-01-02T03:04:05.250","B":"AP8Q","F":true,"X":2.5,"U":18446744073709551615}])"));
    // Equal bytes only prove the expected text was met; parsing it shows that the text is also
    // well formed.
    EXPECT_EQ(QJsonDocument::fromJson(json.bytes).array().size(), 1) << "valid JSON";

    const QString sheet = Sheet(Export(Format::Workbook, columns, {row}).bytes);
    // The row begins at B2. Because each cell carries its own reference, leaving out A2 does not
    // shift the cells behind it.
    EXPECT_TRUE(sheet.contains(QLatin1String(R"(<row r="2"><c r="B2"><v>9223372036854775807</v></c>)")))
        << "a null gives no cell: " << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QLatin1String(R"(<c r="C2"><v>1.50</v></c>)")));
    EXPECT_TRUE(
        sheet.contains(QLatin1String(R"(<c r="D2" t="inlineStr"><is><t xml:space="preserve"> leadfeed</t></is></c>)")))
        << "the leading blank stays, the form feed goes";
    // A date is text in its 19-character pattern: a workbook without a styles part would show
    // a date cell as its day number.
    EXPECT_TRUE(sheet.contains(
        QLatin1String(R"(<c r="E2" t="inlineStr"><is><t xml:space="preserve">2024-01-02 03:04:05</t></is></c>)")));
    EXPECT_TRUE(
        sheet.contains(QLatin1String(R"(<c r="F2" t="inlineStr"><is><t xml:space="preserve">AP8Q</t></is></c>)")));
    // A boolean becomes a word in a text cell, while the JSON has it as a bare true.
    EXPECT_TRUE(
        sheet.contains(QLatin1String(R"(<c r="G2" t="inlineStr"><is><t xml:space="preserve">True</t></is></c>)")));
    EXPECT_TRUE(sheet.contains(QLatin1String(R"(<c r="H2"><v>2.5</v></c>)")));
    EXPECT_TRUE(sheet.contains(QLatin1String(R"(<c r="I2"><v>18446744073709551615</v></c>)")));

    // Dates and times as they stand: a value without a zone (as databases hand them out) with
    // none, an offset where the value has one, a date alone (a DATE column) without a time.
    const QList<DataRow> stamps{{QDateTime(QDate(2024, 3, 15), QTime(10, 26), Qt::UTC)},
        {QDateTime(QDate(2024, 3, 15), QTime(10, 26), Qt::OffsetFromUTC, -5400)}, {QDate(999, 12, 31)}};
    // An offset of -5400 seconds is written as -01:30, the UTC value gets no suffix, and the year
    // 999 is padded to four digits.
    EXPECT_EQ(Export(Format::Json, Columns({QStringLiteral("S")}), stamps).bytes,
        QByteArray(R"([{"S":"2024-03-15T10:26:00.000"},{"S":"2024-03-15T10:26:00.000-01:30"},)"
                   R"({"S":"0999-12-31"}])"));
    const QString stampSheet = Sheet(Export(Format::Workbook, Columns({QStringLiteral("S")}), stamps).bytes);
    // The angle brackets on both sides pin the whole cell text, so neither a fraction nor a zone
    // may follow the seconds, nor a time the date.
    for (const char* text : {">2024-03-15 10:26:00<", ">0999-12-31<"})
        EXPECT_TRUE(stampSheet.contains(QLatin1String(text))) << text << " in " << stampSheet.toStdString();

    // Floats that are not numbers stay in the export as words instead of ending it.
    const Written nan = Export(Format::Json, Columns({QStringLiteral("F")}),
        {{std::numeric_limits<double>::quiet_NaN()}, {-std::numeric_limits<double>::infinity()}});
    // JSON has no number literal for these values, so they are written as quoted strings.
    EXPECT_EQ(nan.bytes, QByteArray(R"([{"F":"NaN"},{"F":"-Infinity"}])"));
}

TEST(QueryResultExporterTest, ShortRowsGiveNullsAndLongRowsAreCutToTheColumns)
{
    // The first row lacks a value for B, and the second has a third value with no column to go to.
    const Written json = Export(Format::Json, Columns({QStringLiteral("A"), QStringLiteral("B")}), {{1}, {1, 2, 3}});
    EXPECT_EQ(json.bytes, QByteArray(R"([{"A":1,"B":null},{"A":1,"B":2}])"));
}

TEST(QueryResultExporterTest, TheRowLimitCutsOnlyWhenARowWasLeftOut)
{
    const QList<DataRow> three{{1}, {2}, {3}};
    for (const Format format : {Format::Json, Format::Workbook}) {
        // With a limit of 2, page size 2 ends a page exactly on the limit, size 1 reaches it over
        // two pages, and size 2000 could bring the surplus row along in the same page. The outcome
        // has to be the same for all three.
        for (const qint32 pageSize : {2000, 2, 1}) {
            EXPECT_EQ(
                Export(format, Columns({QStringLiteral("A")}), three, 2, pageSize).outcome, (ExportOutcome{2, true}))
                << "page size " << pageSize;
            // Exactly as many rows as the limit allows: the limit is reached but nothing was left
            // out, so the result does not count as cut.
            EXPECT_EQ(Export(format, Columns({QStringLiteral("A")}), three.mid(0, 2), 2, pageSize).outcome,
                (ExportOutcome{2, false}));
            EXPECT_EQ(
                Export(format, Columns({QStringLiteral("A")}), three, 0, pageSize).outcome, (ExportOutcome{3, false}));
        }
    }
    // Progress after every page, with the rows written so far.
    EXPECT_EQ(Export(Format::Json, Columns({QStringLiteral("A")}), three, 0, 2).progress, (QList<qint64>{2, 3}));
}

TEST(QueryResultExporterTest, AWorkbookKeepsTheFirst16384ColumnsAndSaysItCutTheRest)
{
    QStringList names;
    DataRow row;
    // One column more than fits, so the indexes run from 0 to 16384 and only the last has to go.
    // Each value equals its column index, which makes the cut visible in the cells.
    for (int i = 0; i < QueryResultExporter::MaxWorkbookColumns + 1; ++i) {
        names.append(QStringLiteral("C%1").arg(i));
        row.append(i);
    }
    const Written wide = Export(Format::Workbook, Columns(names), {row});
    // The single row was written, yet the outcome says cut: the flag covers columns as well as
    // rows.
    EXPECT_EQ(wide.outcome, (ExportOutcome{1, true}));
    const QString sheet = Sheet(wide.bytes);
    // XFD is column 24 * 676 + 6 * 26 + 4 = 16384 counted from one, which is index 16383.
    EXPECT_TRUE(sheet.contains(QLatin1String(R"(<c r="XFD2"><v>16383</v></c>)")));
    EXPECT_FALSE(sheet.contains(QLatin1String("16384</v>")));
    // Would also catch a header cell written past the last column, since row 1 uses the same
    // letters.
    EXPECT_FALSE(sheet.contains(QLatin1String("XFE")));
}

TEST(QueryResultExporterTest, CellReferencesNumbersAndTextsFollowTheirRules)
{
    // The column counts from zero and the row is printed as given. The letters have no zero digit:
    // 26 single letters and 676 pairs cover indexes 0 to 701, so 702 is the first with three
    // letters.
    const std::pair<int, const char*> references[]
        = {{0, "A3"}, {25, "Z3"}, {26, "AA3"}, {27, "AB3"}, {701, "ZZ3"}, {702, "AAA3"}, {16383, "XFD3"}};
    for (const auto& [column, expected] : references)
        EXPECT_EQ(QueryResultExporter::CellReference(column, 3), QLatin1String(expected));
    EXPECT_EQ(QueryResultExporter::CellReference(27, 10), QStringLiteral("AB10"));

    // Five characters become entities, while tab, carriage return and line feed stay. The control
    // characters 01 and 7f are dropped without a replacement.
    EXPECT_EQ(QueryResultExporter::EscapeXml(QStringLiteral("<a href=\"x\">'&'</a>\t\r\n\x01\x7f")),
        QStringLiteral("&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;\t\r\n"));
    // QString compares null and empty as equal, so this pins that there is no text, not which of
    // the two comes back.
    EXPECT_EQ(QueryResultExporter::EscapeXml(QString()), QStringLiteral(""));

    EXPECT_EQ(QueryResultExporter::TryGetNumber(qint16(-7)), platform::Decimal(-7));
    // A float widened to double would read 0.10000000149011612, so the number has to come from the
    // float's own short form.
    EXPECT_EQ(QueryResultExporter::TryGetNumber(0.1f)->ToString(), QStringLiteral("0.1"));
    // A boolean and a text of digits do not count as numbers, although QVariant could convert
    // both. A code such as "12" therefore stays text in a sheet.
    EXPECT_FALSE(QueryResultExporter::TryGetNumber(true).has_value());
    EXPECT_FALSE(QueryResultExporter::TryGetNumber(QStringLiteral("12")).has_value());
    EXPECT_FALSE(QueryResultExporter::TryGetNumber(QDateTime::currentDateTime()).has_value());

    EXPECT_EQ(QueryResultExporter::FormatCell(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58))),
        QStringLiteral("2024-12-31 23:59:58"));
    EXPECT_EQ(QueryResultExporter::FormatCell(false), QStringLiteral("False"));
    EXPECT_EQ(QueryResultExporter::FormatCell(DataValue()), QStringLiteral(""));
    EXPECT_EQ(QueryResultExporter::FormatCell(QString()), QStringLiteral(""));
}

TEST(QueryResultExporterTest, AbsentArgumentsFailAtTheCallAndACancelStopsBeforeTheNextPage)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    auto result = std::make_shared<MemoryResult>(Columns({QStringLiteral("A")}), QList<DataRow>{{1}, {2}});
    // Thrown by the call itself, as nothing is awaited here. The buffer's size below shows that
    // not even the opening bracket was written.
    EXPECT_THROW(QueryResultExporter::WriteJsonAsync(nullptr, result, 10, 0, {}, {}), platform::ArgumentNullError);
    EXPECT_THROW(QueryResultExporter::WriteWorkbookAsync(&buffer, nullptr, 10, 0, {}, {}), platform::ArgumentNullError);
    EXPECT_EQ(buffer.size(), 0);

    platform::CancellationSource cancel;
    // Progress is reported after a page is written, so the cancel falls between the first page and
    // the second.
    const ExportProgress cancelAfterFirstPage = [&cancel](qint64) { cancel.Cancel(); };
    EXPECT_THROW(testsupport::Run(
                     QueryResultExporter::WriteJsonAsync(&buffer, result, 1, 0, cancelAfterFirstPage, cancel.Token())),
        platform::OperationCanceled);
    // The array is left open, so the output of a cancelled export is not valid JSON.
    EXPECT_EQ(buffer.data(), QByteArray(R"([{"A":1})")) << "what was flushed stays";
    // MemoryResult checks the token before it records a size, so one entry means that no second
    // page was handed out.
    EXPECT_EQ(result->pageSizes.size(), 1);
}

} // namespace
