#pragma once
// Writes an open query result into a byte stream: a JSON array of row objects, or a workbook
// in the Office Open XML package format (a ZIP of XML parts, the sheet streamed into it). Both
// read the result page by page and hold one page at most, report the rows written after every
// page, obey a row limit and say whether anything was cut. Neither closes the stream nor
// disposes the result. The stream is written from a pool thread, one step at a time, so it
// must be a device any thread may write (a file or a buffer, not a socket). Reached through
// ReadOnlyDataSource::ExportAsync.

#include "ledger/data_source.h"
#include "ledger/ledger_export.h"

#include "platform/cancellation.h"
#include "platform/decimal.h"

#include <QCoroTask>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ZipPackageWriter;
}

namespace ledger {

class JsonRowWriter;

// Receives the number of rows written so far, after every page.
using ExportProgress = std::function<void(qint64 rowsWritten)>;

struct LEDGER_EXPORT ExportOutcome {
    qint64 rowsWritten = 0;
    // Rows beyond the limit, or columns beyond the workbook's, were left out.
    bool truncated = false;
    bool operator==(const ExportOutcome&) const = default;
};

class LEDGER_EXPORT QueryResultExporter {
public:
    // At most this many data rows (one sheet row is the header) and columns in a workbook.
    static constexpr qint64 MaxWorkbookRows = 1048575;
    static constexpr int MaxWorkbookColumns = 16384;
    static constexpr const char* SheetName = "SQLResult";

    // maxRows above 0 limits the rows; 0 or below writes every row (for the workbook, up to
    // MaxWorkbookRows). A null output or result is an ArgumentNullError thrown by the call.
    static QCoro::Task<ExportOutcome> WriteJsonAsync(QIODevice* output, std::shared_ptr<IQueryResult> result,
        qint32 pageSize, qint64 maxRows, ExportProgress progress, platform::CancellationToken token);
    static QCoro::Task<ExportOutcome> WriteWorkbookAsync(QIODevice* output, std::shared_ptr<IQueryResult> result,
        qint32 pageSize, qint64 maxRows, ExportProgress progress, platform::CancellationToken token);

    // One row as a JSON object named by the columns' display names; a short row gives null
    // for the missing values, values beyond the columns are ignored.
    static void WriteRowObject(JsonRowWriter& writer, const QList<DataColumn>& columns, const DataRow& row);
    // An integer, floating-point or decimal value as a decimal; anything else (booleans,
    // texts, dates, null) gives none.
    static std::optional<platform::Decimal> TryGetNumber(const DataValue& value);
    // The text of a cell that is no number: dates as "yyyy-MM-dd HH:mm:ss" (the date and time
    // as the value holds them, in whatever zone), bytes in Base64,
    // booleans True and False, anything else its invariant text, null the empty text.
    static QString FormatCell(const DataValue& value);
    // "A1" style: the column's letters from its index (0 is A, 26 is AA), then the row number.
    static QString CellReference(int columnIndex, qint64 rowNumber);
    // Safe in XML character data and attribute values: the five entities; the other control
    // characters but tab, line feed and carriage return (the C1 controls and delete included),
    // and whatever else XML 1.0 forbids (U+FFFE, U+FFFF, a surrogate half alone), dropped.
    static QString EscapeXml(const QString& text);
    // Adds one part, deflated at the default level, as UTF-8 without a byte-order mark.
    static void WriteZipEntry(platform::ZipPackageWriter& archive, const QString& entryName, const QString& text);
};

// A compact JSON writer over a byte buffer that the exporter empties into the stream after
// every page.
class JsonRowWriter {
public:
    void StartArray()
    {
        m_buffer += '[';
        m_first.push_back(true);
    }
    void EndArray()
    {
        m_buffer += ']';
        m_first.pop_back();
    }
    void StartObject();
    void EndObject()
    {
        m_buffer += '}';
        m_first.pop_back();
    }
    void WriteName(const QString& name);
    void WriteValue(const DataValue& value);

    // UTF-8.
    std::string& Buffer() { return m_buffer; }

private:
    void Separate();
    void WriteString(QStringView text);

    std::string m_buffer;
    std::vector<bool> m_first;
    bool m_afterName = false;
};

} // namespace ledger
