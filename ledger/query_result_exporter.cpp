/*
 * Writes the rows of a query result to a device, as a JSON array of objects or as a one-sheet
 * workbook in a ZIP package. Both writers take their pages through RunPages, format each into a
 * byte buffer on a pool thread and empty that buffer into the output before the next page is read.
 * Each value is first sorted by KindOf; both formats then share the number and date text and
 * differ in how they quote or wrap it. The buffers need no lock, because the awaiting coroutine is
 * suspended while a step runs. The opening parts must be written before the pages and the closing
 * ones after them.
 */
#include "ledger/query_result_exporter.h"

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "platform/zip_package_writer.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QLocale>
#include <QPromise>
#include <QThreadPool>

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace ledger {
namespace {

// The fixed parts of the package, each one line without blanks between its elements.
constexpr const char* ContentTypesPart
    = R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/workbook.xml" )"
      R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
      R"(<Override PartName="/xl/worksheets/sheet1.xml" )"
      R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)";
constexpr const char* PackageRelationshipsPart
    = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" )"
      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
      R"(Target="xl/workbook.xml"/></Relationships>)";
constexpr const char* WorkbookPart = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                                     R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                                     R"(<sheets><sheet name="SQLResult" sheetId="1" r:id="rId1"/></sheets></workbook>)";
constexpr const char* WorkbookRelationshipsPart
    = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" )"
      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" )"
      R"(Target="worksheets/sheet1.xml"/></Relationships>)";
constexpr const char* SheetHeadPart = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                                      R"(<sheetData>)";
constexpr const char* SheetTail = "</sheetData></worksheet>";

// Puts the XML declaration before a part that is written whole. The sheet is streamed instead, so
// WriteWorkbook appends its declaration itself.
QString Fixed(const char* part)
{
    return QString::fromLatin1(platform::XmlDeclaration) + QString::fromLatin1(part);
}

// Bijective base 26: 0 is A, 25 Z, 26 AA.
std::string ColumnLetters(int columnIndex)
{
    // Built from the last letter to the first: 701 gives Z, then 701 / 26 - 1 = 25 gives another
    // Z, so "ZZ"; 702 gives "AAA".
    std::string letters;
    int v = columnIndex;
    while (true) {
        letters.insert(letters.begin(), char('A' + v % 26));
        if (v < 26)
            break;
        // The minus one is there because these letters have no zero: 26 leaves A and then 26 / 26
        // - 1 = 0, again A. Without it 26 would come out as "BA".
        v = v / 26 - 1;
    }
    return letters;
}

// What the writers tell apart in a value, by its type.
enum class ValueKind { Null, Boolean, Signed, Unsigned, Decimal, Float, Double, DateTime, Date, Bytes, Other };

ValueKind KindOf(const DataValue& value)
{
    // A missing value is settled here, before the type is looked at, so a typed variant that
    // reports null is also Null and the later conversions need not expect one.
    if (!value.isValid() || value.isNull())
        return ValueKind::Null;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return ValueKind::Signed;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return ValueKind::Unsigned;
    case QMetaType::Float:
        return ValueKind::Float;
    case QMetaType::Double:
        return ValueKind::Double;
    case QMetaType::QDateTime:
        return ValueKind::DateTime;
    case QMetaType::QDate:
        return ValueKind::Date;
    case QMetaType::QByteArray:
        return ValueKind::Bytes;
    default:
        // The id of the Decimal type is given at run time and cannot be a case label, so it is
        // compared here. Text and times of day are among the types that end as Other.
        return value.metaType() == QMetaType::fromType<platform::Decimal>() ? ValueKind::Decimal : ValueKind::Other;
    }
}

double FloatingOf(const DataValue& value, ValueKind kind)
{
    return kind == ValueKind::Float ? double(value.toFloat()) : value.toDouble();
}

// The text of a value that cannot be a number: a float that is not finite.
const char* NonFiniteText(double d)
{
    // NaN must be tested first: it compares false with 0 and would otherwise be written as
    // "-Infinity".
    if (std::isnan(d))
        return "NaN";
    return d > 0 ? "Infinity" : "-Infinity";
}

void AppendInteger(std::string& out, std::int64_t value)
{
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room and its result needs no check.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendUnsigned(std::string& out, std::uint64_t value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendDecimal(std::string& out, const platform::Decimal& value)
{
    char digits[platform::Decimal::MaxTextLength];
    out.append(digits, value.WriteInvariant(digits));
}

// The number's invariant text for either format; false when the value is no number or a
// float that is not finite. A double beyond the decimal range keeps its shortest form.
bool AppendNumber(std::string& out, const DataValue& value, ValueKind kind)
{
    // On false nothing has been appended, so a caller can write the value in another form at the
    // same place. Booleans, dates, bytes and nulls also give false.
    switch (kind) {
    case ValueKind::Signed:
        AppendInteger(out, value.toLongLong());
        return true;
    case ValueKind::Unsigned:
        AppendUnsigned(out, value.toULongLong());
        return true;
    case ValueKind::Decimal:
        // Read in place without a copy. The cast holds only because KindOf has matched the exact
        // type, so kind must be the one found for this same value.
        AppendDecimal(out, *static_cast<const platform::Decimal*>(value.constData()));
        return true;
    case ValueKind::Float:
    case ValueKind::Double: {
        const double d = FloatingOf(value, kind);
        if (!std::isfinite(d))
            return false;
        // Going through the decimal rounds away the noise of binary fractions: a float 0.1 is
        // written from its 7 digits, not as 0.10000000149011612, which is what it becomes when
        // widened to double.
        if (const std::optional<platform::Decimal> number = QueryResultExporter::TryGetNumber(value)) {
            AppendDecimal(out, *number);
        } else {
            // The shortest form of a double needs at most 24 characters, as in
            // -2.2250738585072014e-308, so 32 are enough.
            char digits[32];
            out.append(digits, std::to_chars(digits, digits + sizeof digits, d).ptr);
        }
        return true;
    }
    default:
        return false;
    }
}

void AppendTwoDigits(std::string& out, int value)
{
    // Takes 0 to 99 only: 7 gives "07", while 100 would put the character after '9' in the first
    // place.
    out += char('0' + value / 10);
    out += char('0' + value % 10);
}

// "yyyy-MM-dd" then the separator and "HH:mm:ss", with ".zzz" when asked: the date and time
// as the value holds them, whatever its zone (no conversion is made).
void AppendDateTime(std::string& out, QDate date, QTime time, char separator, bool milliseconds, bool withTime = true)
{
    // The year is written as two pairs of digits, 2024 as 20 and 24, and the year 7 as "0007". A
    // sign or a fifth digit does not fit that scheme, so other years go through QLocale.
    const int year = date.year();
    if (year >= 0 && year <= 9999) {
        AppendTwoDigits(out, year / 100);
        AppendTwoDigits(out, year % 100);
    } else {
        out += QLocale::c().toString(date, QStringLiteral("yyyy")).toStdString();
    }
    out += '-';
    AppendTwoDigits(out, date.month());
    out += '-';
    AppendTwoDigits(out, date.day());
    // A date alone ends here, before the time is read; DateAndTime hands over a null QTime for it,
    // whose parts are not valid digits.
    if (!withTime)
        return;
    out += separator;
    AppendTwoDigits(out, time.hour());
    out += ':';
    AppendTwoDigits(out, time.minute());
    out += ':';
    AppendTwoDigits(out, time.second());
    if (milliseconds) {
        // Always three digits: 250 is '2' and "50", 7 is '0' and "07".
        const int ms = time.msec();
        out += '.';
        out += char('0' + ms / 100);
        AppendTwoDigits(out, ms % 100);
    }
}

std::pair<QDate, QTime> DateAndTime(const DataValue& value, ValueKind kind)
{
    if (kind == ValueKind::Date)
        return {value.toDate(), QTime()};
    // The date and time are taken from the value as they stand. The cast needs a kind of DateTime,
    // the only other kind the callers pass.
    const QDateTime& when = *static_cast<const QDateTime*>(value.constData());
    return {when.date(), when.time()};
}

// A date and time as AppendDateTime writes it; a date alone (a DATE column) without a time.
void AppendValueDateTime(std::string& out, const DataValue& value, ValueKind kind, char separator, bool milliseconds)
{
    const auto [date, time] = DateAndTime(value, kind);
    AppendDateTime(out, date, time, separator, milliseconds, kind != ValueKind::Date);
}

// ISO 8601 with milliseconds; the offset only where the value carries one (a value without
// a zone comes as Qt::UTC and is written as it stands, without one).
void AppendIsoDateTime(std::string& out, const DataValue& value, ValueKind kind)
{
    AppendValueDateTime(out, value, kind, 'T', true);
    // A date alone has no zone, and its value is not a QDateTime, so the cast below must not be
    // reached with it.
    if (kind != ValueKind::DateTime)
        return;
    const QDateTime& when = *static_cast<const QDateTime*>(value.constData());
    // Local time, like UTC, is written without an offset; only a fixed offset or a named time zone
    // adds one.
    if (when.timeSpec() != Qt::OffsetFromUTC && when.timeSpec() != Qt::TimeZone)
        return;
    const int offset = when.offsetFromUtc();
    // The sign is written apart, so the division works on a positive number: -12600 seconds are
    // 210 minutes, written as "-03:30".
    const int minutes = std::abs(offset) / 60;
    out += offset < 0 ? '-' : '+';
    AppendTwoDigits(out, minutes / 60);
    out += ':';
    AppendTwoDigits(out, minutes % 60);
}

// Formatting, compressing and writing run off the calling thread, one step at a time, so the
// thread that awaits (the UI's) stays free while a large result is written; a failure of the
// step is thrown where it is awaited.
template <typename Step>
QCoro::Task<void> OffThread(Step& step)
{
    // Shared because the pool takes a copyable function and a QPromise can only be moved. The step
    // itself is held by reference, so the caller must keep it alive until the task ends, which
    // awaiting the call at once ensures.
    auto promise = std::make_shared<QPromise<std::exception_ptr>>();
    QFuture<std::exception_ptr> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, &step] {
        // An exception must not leave a pool thread, where it would end the program. It travels as
        // the result of the future, and a null pointer means success.
        std::exception_ptr failure;
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
        promise->addResult(failure);
        promise->finish();
    });
    const std::exception_ptr failure = co_await future;
    if (failure)
        std::rethrow_exception(failure);
}

// The loop both writers share: pages until the result is complete or a page comes back
// empty, the limit obeyed, the buffered text handed to the stream and the count reported
// after every page.
template <typename WriteRow, typename Flush>
QCoro::Task<ExportOutcome> RunPages(IQueryResult& result, qint32 pageSize, qint64 limit, const ExportProgress& progress,
    const platform::CancellationToken& token, WriteRow writeRow, Flush flush)
{
    // A limit of 0 means none. Truncated is set only when a row beyond the limit is really met:
    // with a limit of 3 and pages of 3, a second page is still read, and a result of exactly 3
    // rows does not count as truncated.
    ExportOutcome outcome;
    while (!result.IsComplete()) {
        // Checked before each page. A cancellation or a failure leaves by exception, so the
        // closing steps of WriteJson and WriteWorkbook do not run.
        token.ThrowIfCancellationRequested();
        const QList<DataRow> page = co_await result.ReadPageAsync(pageSize, token);
        if (page.isEmpty())
            break;
        // Works on the page and the outcome by reference; both live in this coroutine's frame,
        // which waits until the step has ended.
        const auto writePage = [&] {
            for (const DataRow& row : page) {
                if (limit > 0 && outcome.rowsWritten >= limit) {
                    outcome.truncated = true;
                    break;
                }
                // The second argument is the zero-based index of the row in the whole export, not
                // in its page, since the count is raised only after the row is written.
                writeRow(row, outcome.rowsWritten);
                ++outcome.rowsWritten;
            }
            // Also reached when the limit has cut the page short, so the rows before the cut still
            // go out.
            flush();
        };
        co_await OffThread(writePage);
        // Called after the step, outside the pool thread, with the total so far and not the rows
        // of this page.
        if (progress)
            progress(outcome.rowsWritten);
        if (outcome.truncated)
            break;
    }
    co_return outcome;
}

void WriteAll(QIODevice& output, const char* bytes, qint64 size)
{
    // A device may take fewer bytes than it is offered, so the rest is offered again from where it
    // stopped.
    qint64 done = 0;
    while (done < size) {
        const qint64 written = output.write(bytes + done, size - done);
        // Zero counts as a failure like a negative result; going on would repeat the same write
        // without end.
        if (written <= 0)
            throw platform::IoError(QStringLiteral("The export could not be written: ") + output.errorString());
        done += written;
    }
}

// The result, the callback and the token are taken by value so that they live in this frame across
// every suspension, as RunPages holds only references to them. The output is a bare pointer and
// must outlive the task.
QCoro::Task<ExportOutcome> WriteJson(QIODevice* output, std::shared_ptr<IQueryResult> result, qint32 pageSize,
    qint64 maxRows, ExportProgress progress, platform::CancellationToken token)
{
    JsonRowWriter writer;
    const QList<DataColumn> columns = result->Columns();
    writer.StartArray();
    // Zero or a negative maxRows becomes 0, which RunPages takes as no limit.
    const ExportOutcome outcome = co_await RunPages(
        *result, pageSize, maxRows > 0 ? maxRows : 0, progress, token,
        [&](const DataRow& row, qint64) { QueryResultExporter::WriteRowObject(writer, columns, row); },
        [&] {
            // Only the bytes are cleared. The writer keeps its comma state apart from them, so the
            // first object of the next page still gets its comma.
            WriteAll(*output, writer.Buffer().data(), qint64(writer.Buffer().size()));
            writer.Buffer().clear();
        });
    const auto finish = [&] {
        writer.EndArray();
        WriteAll(*output, writer.Buffer().data(), qint64(writer.Buffer().size()));
    };
    co_await OffThread(finish);
    // Waits without a time limit for a device that buffers its writes. This runs in the coroutine
    // itself, not on the pool.
    output->waitForBytesWritten(-1);
    co_return outcome;
}

// Shared by the cells written here and by QueryResultExporter::EscapeXml, so both treat the same
// text alike.
constexpr platform::XmlTextRules CellTextRules{.forbidden = platform::XmlForbidden::Drop,
    .carriageReturn = platform::XmlAllowed::Keep,
    .deleteAndC1 = platform::XmlAllowed::Drop,
    .surrogatePair = platform::XmlAllowed::Keep,
    .escapeApostrophe = true};

void AppendEscaped(std::string& out, QStringView text)
{
    platform::AppendXmlTextUtf8(out, text, CellTextRules);
}

// The sheet's bytes, written straight as UTF-8: each column's reference letters are made
// once, each row number once per row.
class SheetRows {
public:
    explicit SheetRows(qsizetype columnCount)
    {
        // Each entry stops in the middle of the reference, as in <c r="AA, so that the row's
        // digits and the closing quote can follow: with row 5 the cell becomes AA5.
        m_cellStarts.reserve(size_t(columnCount));
        for (qsizetype i = 0; i < columnCount; ++i)
            m_cellStarts.push_back("<c r=\"" + ColumnLetters(int(i)));
    }

    // The header takes row 1, and the literal 1 below completes each reference. The list must hold
    // at least as many columns as the sheet was made for; further ones are not written.
    void AppendHeader(std::string& xml, const QList<DataColumn>& columns) const
    {
        xml += R"(<row r="1">)";
        for (size_t i = 0; i < m_cellStarts.size(); ++i) {
            xml += m_cellStarts[i];
            xml += R"(1" t="inlineStr"><is><t>)";
            AppendEscaped(xml, columns[qsizetype(i)].DisplayName());
            xml += "</t></is></c>";
        }
        xml += "</row>";
    }

    // A number as a value, anything else as an inline string that keeps its blanks (a date in
    // the 19-character pattern, which every reader shows as written); null gives no cell.
    void AppendRow(std::string& xml, const DataRow& row, qint64 rowNumber) const
    {
        char number[24];
        // The row number is turned into text once and reused by every cell of the row; the view
        // points into the local array above.
        const std::string_view digits(
            number, size_t(std::to_chars(number, number + sizeof number, rowNumber).ptr - number));
        xml += R"(<row r=")";
        xml += digits;
        xml += R"(">)";
        // A row shorter than the columns simply ends early, and values beyond the sheet's columns
        // are left out.
        const qsizetype count = std::min<qsizetype>(qsizetype(m_cellStarts.size()), row.size());
        for (qsizetype i = 0; i < count; ++i) {
            const DataValue& value = row[i];
            const ValueKind kind = KindOf(value);
            // A skipped cell does not shift the ones after it, as each cell carries its own
            // reference.
            if (kind == ValueKind::Null)
                continue;
            xml += m_cellStarts[size_t(i)];
            xml += digits;
            // Marks the end of the bare reference. The cell is opened as a number on trial; if the
            // value turns out not to be one, the text is cut back to this mark, for example to <c
            // r="B7, and opened again as an inline string.
            const size_t valueStart = xml.size();
            xml += R"("><v>)";
            if (AppendNumber(xml, value, kind)) {
                xml += "</v></c>";
                continue;
            }
            xml.resize(valueStart);
            xml += R"(" t="inlineStr"><is><t xml:space="preserve">)";
            AppendCellText(xml, value, kind);
            xml += "</t></is></c>";
        }
        xml += "</row>";
    }

private:
    // Called only after AppendNumber has refused the value, so a float or double that arrives here
    // is not finite. Dates, booleans and these names hold no character that needs escaping; text
    // and whatever FormatCell returns are escaped.
    static void AppendCellText(std::string& xml, const DataValue& value, ValueKind kind)
    {
        switch (kind) {
        case ValueKind::DateTime:
        case ValueKind::Date:
            AppendValueDateTime(xml, value, kind, ' ', false);
            return;
        case ValueKind::Float:
        case ValueKind::Double:
            xml += NonFiniteText(FloatingOf(value, kind));
            return;
        case ValueKind::Boolean:
            xml += value.toBool() ? "True" : "False";
            return;
        case ValueKind::Other:
            if (value.metaType().id() == QMetaType::QString) {
                AppendEscaped(xml, *static_cast<const QString*>(value.constData()));
                return;
            }
            break;
        default:
            break;
        }
        AppendEscaped(xml, QueryResultExporter::FormatCell(value));
    }

    // One entry for each written column, in order; its size is the sheet's column count.
    std::vector<std::string> m_cellStarts;
};

// Bytes gathered before they go to the archive; a page of rows at most, flushed earlier when
// a page of long texts would make it larger than this.
constexpr size_t SheetFlushBytes = 1 << 20;

QCoro::Task<ExportOutcome> WriteWorkbook(QIODevice* output, std::shared_ptr<IQueryResult> result, qint32 pageSize,
    qint64 maxRows, ExportProgress progress, platform::CancellationToken token)
{
    const QList<DataColumn>& allColumns = result->Columns();
    const qsizetype columnCount = std::min<qsizetype>(allColumns.size(), QueryResultExporter::MaxWorkbookColumns);
    // Unlike the JSON export, the workbook always has a limit: 0, a negative number or one above
    // the sheet's maximum all fall back to that maximum.
    const qint64 limit = maxRows > 0 && maxRows <= QueryResultExporter::MaxWorkbookRows
        ? maxRows
        : QueryResultExporter::MaxWorkbookRows;

    // Straight into the output, the sheet streamed page by page.
    platform::ZipPackageWriter archive(*output,
        platform::ZipPackageWriter::Options{
            .packageNoun = QStringLiteral("workbook"), .partTime = std::nullopt, .utf8Names = true});
    const SheetRows sheet(columnCount);
    // Holds the sheet's bytes that the archive has not yet received; the steps below all append to
    // it or empty it.
    std::string xml;
    // The small parts are written whole before the sheet is begun, because the sheet's part then
    // stays open over all the pages.
    const auto start = [&] {
        QueryResultExporter::WriteZipEntry(archive, QStringLiteral("[Content_Types].xml"), Fixed(ContentTypesPart));
        QueryResultExporter::WriteZipEntry(archive, QStringLiteral("_rels/.rels"), Fixed(PackageRelationshipsPart));
        QueryResultExporter::WriteZipEntry(archive, QStringLiteral("xl/workbook.xml"), Fixed(WorkbookPart));
        QueryResultExporter::WriteZipEntry(
            archive, QStringLiteral("xl/_rels/workbook.xml.rels"), Fixed(WorkbookRelationshipsPart));
        archive.BeginPart(QStringLiteral("xl/worksheets/sheet1.xml"));
        // The size is checked only after a row, so the text can pass the mark by one row. A
        // quarter more, 1,310,720 bytes in all, lets rows of up to 256 KiB do so without a
        // reallocation.
        xml.reserve(SheetFlushBytes + (SheetFlushBytes >> 2));
        // The sheet's head and header row wait in the buffer for the first flush. With no rows at
        // all, the flush in the finish step writes them.
        xml += platform::XmlDeclaration;
        xml += SheetHeadPart;
        sheet.AppendHeader(xml, allColumns);
    };
    co_await OffThread(start);
    const auto flush = [&] {
        archive.Write(xml.data(), qsizetype(xml.size()));
        xml.clear();
    };
    ExportOutcome outcome = co_await RunPages(
        *result, pageSize, limit, progress, token,
        [&](const DataRow& row, qint64 index) {
            // Index 0 becomes row 2, as the header has taken row 1.
            sheet.AppendRow(xml, row, index + 2);
            if (xml.size() >= SheetFlushBytes)
                flush();
        },
        flush);
    // The order matters: the tail must reach the part before it is ended, and the part must be
    // ended before the package is finished, since a ZIP file closes with the directory of its
    // entries.
    const auto finish = [&] {
        xml += SheetTail;
        flush();
        archive.EndPart();
        archive.Finish();
    };
    co_await OffThread(finish);
    // Left-out columns count as truncation too, even when every row was written.
    if (allColumns.size() > columnCount)
        outcome.truncated = true;
    co_return outcome;
}

void CheckArguments(QIODevice* output, const std::shared_ptr<IQueryResult>& result)
{
    platform::ThrowIfNull(output, "output");
    platform::ThrowIfNull(result, "result");
}

} // namespace

// Not a coroutine itself: the arguments are checked during the call, so a bad one is reported to
// the caller at once and not when the task is awaited.
QCoro::Task<ExportOutcome> QueryResultExporter::WriteJsonAsync(QIODevice* output, std::shared_ptr<IQueryResult> result,
    qint32 pageSize, qint64 maxRows, ExportProgress progress, platform::CancellationToken token)
{
    CheckArguments(output, result);
    return WriteJson(output, std::move(result), pageSize, maxRows, std::move(progress), std::move(token));
}

QCoro::Task<ExportOutcome> QueryResultExporter::WriteWorkbookAsync(QIODevice* output,
    std::shared_ptr<IQueryResult> result, qint32 pageSize, qint64 maxRows, ExportProgress progress,
    platform::CancellationToken token)
{
    CheckArguments(output, result);
    return WriteWorkbook(output, std::move(result), pageSize, maxRows, std::move(progress), std::move(token));
}

void QueryResultExporter::WriteRowObject(JsonRowWriter& writer, const QList<DataColumn>& columns, const DataRow& row)
{
    writer.StartObject();
    // Goes by the columns, not the row, so every object has the same names in the same order. With
    // three columns and a row of two values, the third is written as null.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        writer.WriteName(columns[i].DisplayName());
        writer.WriteValue(i < row.size() ? row[i] : DataValue());
    }
    writer.EndObject();
}

std::optional<platform::Decimal> QueryResultExporter::TryGetNumber(const DataValue& value)
{
    const ValueKind kind = KindOf(value);
    switch (kind) {
    case ValueKind::Signed:
        return platform::Decimal(std::int64_t(value.toLongLong()));
    case ValueKind::Unsigned:
        return platform::Decimal(std::uint64_t(value.toULongLong()));
    case ValueKind::Decimal:
        return value.value<platform::Decimal>();
    case ValueKind::Float:
    case ValueKind::Double: {
        // A float keeps the 7 significant digits it has, a double its 15.
        const double d = FloatingOf(value, kind);
        if (!std::isfinite(d))
            return std::nullopt;
        // Seven digits are taken from the text form: a float 0.1 widened to double prints as
        // "0.1". Text that does not parse as a decimal gives an empty result, not an exception.
        if (kind == ValueKind::Float)
            return platform::Decimal::TryParse(QString::number(d, 'g', 7));
        try {
            return platform::Decimal::FromDouble(d);
        } catch (const platform::Error&) {
            return std::nullopt; // beyond the decimal range
        }
    }
    default:
        return std::nullopt;
    }
}

QString QueryResultExporter::FormatCell(const DataValue& value)
{
    const ValueKind kind = KindOf(value);
    switch (kind) {
    case ValueKind::Null:
        // An empty string, not a null one; the default case below turns a null string into an
        // empty one for the same result.
        return QStringLiteral("");
    case ValueKind::DateTime:
    case ValueKind::Date: {
        std::string text;
        AppendValueDateTime(text, value, kind, ' ', false);
        return QString::fromStdString(text);
    }
    case ValueKind::Bytes:
        return QString::fromLatin1(value.toByteArray().toBase64());
    case ValueKind::Decimal:
        return value.value<platform::Decimal>().ToString();
    default: {
        const QString text = platform::FormatInvariant(value);
        return text.isNull() ? QStringLiteral("") : text;
    }
    }
}

// The column counts from 0 and the row number is written as given: column 27 and row 5 give "AB5".
QString QueryResultExporter::CellReference(int columnIndex, qint64 rowNumber)
{
    return QString::fromStdString(ColumnLetters(columnIndex)) + QString::number(rowNumber);
}

QString QueryResultExporter::EscapeXml(const QString& text)
{
    return platform::EscapeXmlText(text, CellTextRules);
}

void QueryResultExporter::WriteZipEntry(
    platform::ZipPackageWriter& archive, const QString& entryName, const QString& text)
{
    archive.AddText(entryName, text);
}

// --- JSON ------------------------------------------------------------------------------------

void JsonRowWriter::Separate()
{
    // Called before every name and value. The value after a name needs no comma, so the mark is
    // cleared and nothing else changes. Otherwise the top of m_first tells whether the innermost
    // open container is still empty: in {"a":1,"b":2} the name a clears it and the name b gets the
    // comma.
    if (m_afterName) {
        m_afterName = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back())
            m_buffer += ',';
        m_first.back() = false;
    }
}

void JsonRowWriter::StartObject()
{
    // Must come before the push, as the comma belongs to the enclosing container and not to the
    // one being opened.
    Separate();
    m_buffer += '{';
    m_first.push_back(true);
}

void JsonRowWriter::WriteName(const QString& name)
{
    Separate();
    // WriteString adds no separator of its own, so names and values must call Separate first, and
    // only once.
    WriteString(name);
    m_buffer += ':';
    m_afterName = true;
}

void JsonRowWriter::WriteString(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    m_buffer += '"';
    for (qsizetype i = 0; i < text.size();) {
        const char16_t u = text[i].unicode();
        if (u == u'"' || u == u'\\') {
            m_buffer += '\\';
            m_buffer += char(u);
            ++i;
        } else if (u < 0x20 || u == 0x2028 || u == 0x2029) {
            // Control characters, and the two line separators that JavaScript takes for line ends.
            const char escaped[]
                = {'\\', 'u', hex[(u >> 12) & 0xF], hex[(u >> 8) & 0xF], hex[(u >> 4) & 0xF], hex[u & 0xF]};
            m_buffer.append(escaped, sizeof escaped);
            ++i;
        } else if (u < 0x80) {
            m_buffer += char(u);
            ++i;
        } else {
            // A run of other characters, encoded as QString encodes them.
            qsizetype end = i + 1;
            // Both halves of a surrogate pair are above 0x80, so they stay in one run and are
            // encoded together: U+1F600, two units here, becomes four bytes. Encoded one by one
            // they would be lost.
            while (end < text.size() && text[end].unicode() >= 0x80 && text[end].unicode() != 0x2028
                && text[end].unicode() != 0x2029)
                ++end;
            const QByteArray utf8 = text.sliced(i, end - i).toUtf8();
            m_buffer.append(utf8.constData(), size_t(utf8.size()));
            i = end;
        }
    }
    m_buffer += '"';
}

void JsonRowWriter::WriteValue(const DataValue& value)
{
    Separate();
    const ValueKind kind = KindOf(value);
    switch (kind) {
    case ValueKind::Null:
        m_buffer += "null";
        return;
    case ValueKind::Boolean:
        m_buffer += value.toBool() ? "true" : "false";
        return;
    case ValueKind::Float:
    case ValueKind::Double:
        // JSON has no number for NaN or the infinities, so they are written as quoted strings.
        if (!AppendNumber(m_buffer, value, kind))
            WriteString(QString::fromLatin1(NonFiniteText(FloatingOf(value, kind))));
        return;
    case ValueKind::DateTime:
    case ValueKind::Date: {
        m_buffer += '"';
        AppendIsoDateTime(m_buffer, value, kind);
        m_buffer += '"';
        return;
    }
    case ValueKind::Bytes: {
        const QByteArray base64 = value.toByteArray().toBase64();
        // Base64 uses no character that JSON must escape, so the bytes are appended directly
        // between the quotes.
        m_buffer += '"';
        m_buffer.append(base64.constData(), size_t(base64.size()));
        m_buffer += '"';
        return;
    }
    case ValueKind::Other:
        if (value.metaType().id() == QMetaType::QString) {
            WriteString(*static_cast<const QString*>(value.constData()));
            return;
        }
        break;
    default:
        // Signed, unsigned and decimal values arrive here, and AppendNumber accepts all three.
        if (AppendNumber(m_buffer, value, kind))
            return;
        break;
    }
    // What remains, such as a time of day, is written as a string in the form FormatCell gives it.
    WriteString(QueryResultExporter::FormatCell(value));
}

} // namespace ledger
