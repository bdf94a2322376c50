#include "ledger/query_result_exporter.h"

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "platform/zip_package_writer.h"

#include <QDateTime>

#include <cmath>
#include <limits>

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

QString Fixed(const char* part)
{
    return QString::fromLatin1(platform::XmlDeclaration) + QString::fromLatin1(part);
}

bool IsType(const DataValue& value, QMetaType type)
{
    return value.metaType() == type;
}

bool IsDecimal(const DataValue& value)
{
    return IsType(value, QMetaType::fromType<platform::Decimal>());
}

bool IsSignedInteger(int id)
{
    return id == QMetaType::SChar || id == QMetaType::Char || id == QMetaType::Short || id == QMetaType::Int
        || id == QMetaType::Long || id == QMetaType::LongLong;
}

bool IsUnsignedInteger(int id)
{
    return id == QMetaType::UChar || id == QMetaType::UShort || id == QMetaType::UInt || id == QMetaType::ULong
        || id == QMetaType::ULongLong;
}

bool IsFloating(int id)
{
    return id == QMetaType::Float || id == QMetaType::Double;
}

bool IsDateTime(const DataValue& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate;
}

QDateTime AsDateTime(const DataValue& value)
{
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    return value.toDateTime();
}

// The text of a value that cannot be a number: a float that is not finite.
QString NonFiniteText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

// The number's invariant text for either format, or a null text when the value is no number
// or a float that is not finite. A double beyond the decimal range keeps its shortest form.
QString NumberText(const DataValue& value)
{
    const int id = value.metaType().id();
    if (IsSignedInteger(id))
        return QString::number(value.toLongLong());
    if (IsUnsignedInteger(id))
        return QString::number(value.toULongLong());
    if (IsDecimal(value))
        return value.value<platform::Decimal>().ToString();
    if (IsFloating(id)) {
        const double d = id == QMetaType::Float ? double(value.toFloat()) : value.toDouble();
        if (!std::isfinite(d))
            return QString();
        if (const std::optional<platform::Decimal> number = QueryResultExporter::TryGetNumber(value))
            return number->ToString();
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return QString();
}

// Date-times as ISO 8601 with their milliseconds, the offset only where the value has one.
QString IsoDateTime(const QDateTime& value, bool withMilliseconds)
{
    QString text = value.date().toString(QStringLiteral("yyyy-MM-dd")) + u'T'
        + value.time().toString(withMilliseconds ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    switch (value.timeSpec()) {
    case Qt::UTC:
        text += u'Z';
        break;
    case Qt::OffsetFromUTC: {
        const int offset = value.offsetFromUtc();
        const int minutes = std::abs(offset) / 60;
        text += (offset < 0 ? u'-' : u'+')
            + QStringLiteral("%1:%2")
                  .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                  .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        break;
    }
    default:
        break;
    }
    return text;
}

// The loop both writers share: pages until the result is complete or a page comes back
// empty, the limit obeyed, the buffered text handed to the stream and the count reported
// after every page.
template <typename WriteRow, typename Flush>
QCoro::Task<ExportOutcome> RunPages(IQueryResult& result, qint32 pageSize, qint64 limit, const ExportProgress& progress,
    const platform::CancellationToken& token, WriteRow writeRow, Flush flush)
{
    ExportOutcome outcome;
    while (!result.IsComplete()) {
        token.ThrowIfCancellationRequested();
        const QList<DataRow> page = co_await result.ReadPageAsync(pageSize, token);
        if (page.isEmpty())
            break;
        for (const DataRow& row : page) {
            if (limit > 0 && outcome.rowsWritten >= limit) {
                outcome.truncated = true;
                break;
            }
            writeRow(row, outcome.rowsWritten);
            ++outcome.rowsWritten;
        }
        flush();
        if (progress)
            progress(outcome.rowsWritten);
        if (outcome.truncated)
            break;
    }
    co_return outcome;
}

void WriteAll(QIODevice& output, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = output.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            throw platform::IoError(QStringLiteral("The export could not be written: ") + output.errorString());
        done += written;
    }
}

QCoro::Task<ExportOutcome> WriteJson(QIODevice* output, std::shared_ptr<IQueryResult> result, qint32 pageSize,
    qint64 maxRows, ExportProgress progress, platform::CancellationToken token)
{
    JsonRowWriter writer;
    const QList<DataColumn> columns = result->Columns();
    writer.StartArray();
    const ExportOutcome outcome = co_await RunPages(
        *result, pageSize, maxRows > 0 ? maxRows : 0, progress, token,
        [&](const DataRow& row, qint64) { QueryResultExporter::WriteRowObject(writer, columns, row); },
        [&] {
            WriteAll(*output, writer.Buffer());
            writer.Buffer().clear();
        });
    writer.EndArray();
    WriteAll(*output, writer.Buffer());
    output->waitForBytesWritten(-1);
    co_return outcome;
}

// One data row of the sheet: a numbers as a value, a date-time as an ISO date cell, anything
// else as an inline string that keeps its blanks; null gives no cell.
void AppendSheetRow(QString& xml, const DataRow& row, qsizetype columnCount, qint64 rowNumber)
{
    const QString number = QString::number(rowNumber);
    xml += QStringLiteral("<row r=\"") + number + QStringLiteral("\">");
    for (qsizetype i = 0; i < columnCount && i < row.size(); ++i) {
        const DataValue& value = row[i];
        if (!value.isValid() || value.isNull())
            continue;
        const QString reference = QueryResultExporter::CellReference(int(i), rowNumber);
        const QString numberText = NumberText(value);
        if (!numberText.isNull()) {
            xml += QStringLiteral("<c r=\"") + reference + QStringLiteral("\"><v>") + numberText
                + QStringLiteral("</v></c>");
        } else if (IsDateTime(value)) {
            // The date and time as the value holds them: a sheet cell has no time zone.
            const QDateTime when = AsDateTime(value);
            xml += QStringLiteral("<c r=\"") + reference + QStringLiteral("\" t=\"d\"><v>")
                + IsoDateTime(QDateTime(when.date(), when.time()), when.time().msec() != 0)
                + QStringLiteral("</v></c>");
        } else {
            const QString text = IsFloating(value.metaType().id()) ? NonFiniteText(value.toDouble())
                                                                   : QueryResultExporter::FormatCell(value);
            xml += QStringLiteral("<c r=\"") + reference
                + QStringLiteral("\" t=\"inlineStr\"><is><t xml:space=\"preserve\">")
                + QueryResultExporter::EscapeXml(text) + QStringLiteral("</t></is></c>");
        }
    }
    xml += QStringLiteral("</row>");
}

QCoro::Task<ExportOutcome> WriteWorkbook(QIODevice* output, std::shared_ptr<IQueryResult> result, qint32 pageSize,
    qint64 maxRows, ExportProgress progress, platform::CancellationToken token)
{
    const QList<DataColumn>& allColumns = result->Columns();
    const qsizetype columnCount = std::min<qsizetype>(allColumns.size(), QueryResultExporter::MaxWorkbookColumns);
    const qint64 limit = maxRows > 0 && maxRows <= QueryResultExporter::MaxWorkbookRows
        ? maxRows
        : QueryResultExporter::MaxWorkbookRows;

    // Straight into the output, the sheet streamed page by page.
    platform::ZipPackageWriter archive(*output,
        platform::ZipPackageWriter::Options{
            .packageNoun = QStringLiteral("workbook"), .partTime = std::nullopt, .utf8Names = true});
    QueryResultExporter::WriteZipEntry(archive, QStringLiteral("[Content_Types].xml"), Fixed(ContentTypesPart));
    QueryResultExporter::WriteZipEntry(archive, QStringLiteral("_rels/.rels"), Fixed(PackageRelationshipsPart));
    QueryResultExporter::WriteZipEntry(archive, QStringLiteral("xl/workbook.xml"), Fixed(WorkbookPart));
    QueryResultExporter::WriteZipEntry(
        archive, QStringLiteral("xl/_rels/workbook.xml.rels"), Fixed(WorkbookRelationshipsPart));

    archive.BeginPart(QStringLiteral("xl/worksheets/sheet1.xml"));
    QString xml = Fixed(SheetHeadPart);
    xml += QStringLiteral("<row r=\"1\">");
    for (qsizetype i = 0; i < columnCount; ++i)
        xml += QStringLiteral("<c r=\"") + QueryResultExporter::CellReference(int(i), 1)
            + QStringLiteral("\" t=\"inlineStr\"><is><t>") + QueryResultExporter::EscapeXml(allColumns[i].DisplayName())
            + QStringLiteral("</t></is></c>");
    xml += QStringLiteral("</row>");
    const auto flush = [&] {
        archive.WriteText(xml);
        xml.clear();
    };
    ExportOutcome outcome = co_await RunPages(
        *result, pageSize, limit, progress, token,
        [&](const DataRow& row, qint64 index) { AppendSheetRow(xml, row, columnCount, index + 2); }, flush);
    xml += QString::fromLatin1(SheetTail);
    flush();
    archive.EndPart();
    archive.Finish();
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
    for (qsizetype i = 0; i < columns.size(); ++i) {
        writer.WriteName(columns[i].DisplayName());
        writer.WriteValue(i < row.size() ? row[i] : DataValue());
    }
    writer.EndObject();
}

std::optional<platform::Decimal> QueryResultExporter::TryGetNumber(const DataValue& value)
{
    const int id = value.metaType().id();
    if (IsSignedInteger(id))
        return platform::Decimal(std::int64_t(value.toLongLong()));
    if (IsUnsignedInteger(id))
        return platform::Decimal(std::uint64_t(value.toULongLong()));
    if (IsDecimal(value))
        return value.value<platform::Decimal>();
    if (IsFloating(id)) {
        // A float keeps the 7 significant digits it has, a double its 15.
        const double d = id == QMetaType::Float ? double(value.toFloat()) : value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        if (id == QMetaType::Float)
            return platform::Decimal::TryParse(QString::number(d, 'g', 7));
        try {
            return platform::Decimal::FromDouble(d);
        } catch (const platform::Error&) {
            return std::nullopt; // beyond the decimal range
        }
    }
    return std::nullopt;
}

QString QueryResultExporter::FormatCell(const DataValue& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    if (IsDateTime(value))
        return AsDateTime(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray().toBase64());
    if (IsDecimal(value))
        return value.value<platform::Decimal>().ToString();
    const QString text = platform::FormatInvariant(value);
    return text.isNull() ? QStringLiteral("") : text;
}

QString QueryResultExporter::CellReference(int columnIndex, qint64 rowNumber)
{
    QString letters;
    qint64 v = columnIndex;
    while (true) {
        letters.prepend(QChar(u'A' + int(v % 26)));
        if (v < 26)
            break;
        v = v / 26 - 1;
    }
    return letters + QString::number(rowNumber);
}

QString QueryResultExporter::EscapeXml(const QString& text)
{
    static constexpr platform::XmlTextRules rules{.forbidden = platform::XmlForbidden::Drop,
        .carriageReturn = platform::XmlAllowed::Keep,
        .deleteAndC1 = platform::XmlAllowed::Drop,
        .surrogatePair = platform::XmlAllowed::Keep,
        .escapeApostrophe = true};
    return platform::EscapeXmlText(text, rules);
}

void QueryResultExporter::WriteZipEntry(
    platform::ZipPackageWriter& archive, const QString& entryName, const QString& text)
{
    archive.AddText(entryName, text);
}

// --- JSON ------------------------------------------------------------------------------------

void JsonRowWriter::Separate()
{
    if (m_afterName) {
        m_afterName = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back())
            m_buffer.append(',');
        m_first.back() = false;
    }
}

void JsonRowWriter::StartObject()
{
    Separate();
    m_buffer.append('{');
    m_first.push_back(true);
}

void JsonRowWriter::WriteName(const QString& name)
{
    Separate();
    WriteString(name);
    m_buffer.append(':');
    m_afterName = true;
}

void JsonRowWriter::WriteString(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            escaped += u'\\';
            escaped += c;
        } else if (u < 0x20 || u == 0x2028 || u == 0x2029) {
            // Control characters, and the two line separators that JavaScript takes for line ends.
            escaped += QStringLiteral("\\u");
            escaped += QChar(hex[(u >> 12) & 0xF]);
            escaped += QChar(hex[(u >> 8) & 0xF]);
            escaped += QChar(hex[(u >> 4) & 0xF]);
            escaped += QChar(hex[u & 0xF]);
        } else {
            escaped += c;
        }
    }
    escaped += u'"';
    m_buffer.append(escaped.toUtf8());
}

void JsonRowWriter::WriteValue(const DataValue& value)
{
    Separate();
    if (!value.isValid() || value.isNull()) {
        m_buffer.append("null");
        return;
    }
    const int id = value.metaType().id();
    if (id == QMetaType::Bool) {
        m_buffer.append(value.toBool() ? "true" : "false");
        return;
    }
    const QString number = NumberText(value);
    if (!number.isNull()) {
        m_buffer.append(number.toLatin1());
        return;
    }
    if (IsFloating(id)) {
        WriteString(NonFiniteText(value.toDouble()));
        return;
    }
    if (IsDateTime(value)) {
        WriteString(IsoDateTime(AsDateTime(value), true));
        return;
    }
    if (id == QMetaType::QByteArray) {
        WriteString(QString::fromLatin1(value.toByteArray().toBase64()));
        return;
    }
    WriteString(QueryResultExporter::FormatCell(value));
}

} // namespace ledger
