#pragma once
// The wrapper through which the data access panel runs what the user types: the read-only
// statement check in front of every call to an open data source. Its static ExportAsync is
// the one entry to the result exports.
//
//   ReadOnlyDataSource source(connection);
//   auto result = co_await source.QueryAsync(statement, ReadOnlyDataSource::NoRowCap, token);
//   const ExportResult written = co_await ReadOnlyDataSource::ExportAsync(&file, result,
//       ExportFormat::Workbook, 0, progress, token);

#include "ledger/data_provider_kind.h"
#include "ledger/data_source.h"
#include "ledger/ledger_export.h"
#include "ledger/query_result_exporter.h"
#include "ledger/read_only_sql_check.h"

#include <QIODevice>

#include <memory>

namespace ledger {

class LEDGER_EXPORT ExportResult {
public:
    ExportResult(qint64 rowCount, bool isTruncated)
        : m_rowCount(rowCount)
        , m_isTruncated(isTruncated)
    {
    }
    // The data rows written.
    qint64 RowCount() const { return m_rowCount; }
    // Rows or columns were left out: the row limit was reached with more rows in the result,
    // or the result had more columns than a workbook holds.
    bool IsTruncated() const { return m_isTruncated; }

    bool operator==(const ExportResult&) const = default;
    QString ToString() const;

private:
    qint64 m_rowCount;
    bool m_isTruncated;
};

class LEDGER_EXPORT ReadOnlyDataSource {
public:
    // The cap of the two-argument QueryAsync, and the value that asks for no cap at all.
    static constexpr qint32 DefaultRowCap = 200;
    static constexpr qint32 NoRowCap = 0;
    // The page size with which the exports read a result.
    static constexpr qint32 ExportPageSize = 2000;
    // The SQL state of a statement refused by the check: a syntax or access rule violation.
    static constexpr const char* RefusedSqlState = "42000";

    // A null source is an ArgumentNullError.
    explicit ReadOnlyDataSource(std::shared_ptr<IDataSource> source);

    bool IsReadOnly() const { return m_source->IsReadOnly(); }
    const std::shared_ptr<IDataSource>& Source() const { return m_source; }

    // The read-only check, reading the statement as the source's engine does; on a writable
    // source a statement that is not a plain query (but not a blank one) is let through with
    // the check's message kept as a warning.
    SqlCheckResult Check(const QString& statement) const;

    // Check, then the source's query with at most maxRows rows (NoRowCap or below: every row).
    // A refused statement is a DataAccessException thrown by the call, with nothing sent.
    QCoro::Task<std::shared_ptr<IQueryResult>> QueryAsync(
        const QString& statement, qint32 maxRows, platform::CancellationToken token) const;
    QCoro::Task<std::shared_ptr<IQueryResult>> QueryAsync(
        const QString& statement, platform::CancellationToken token) const
    {
        return QueryAsync(statement, DefaultRowCap, std::move(token));
    }
    // Check, then the source's statement; the number of rows affected (negative: unknown).
    QCoro::Task<qint32> ExecuteAsync(const QString& statement, platform::CancellationToken token) const;

    // Writes the result as JSON (ExportFormat::Json) or a workbook (any other value), read in
    // pages of ExportPageSize. maxRows 0 or below means no limit. The output stays open; the
    // result is not disposed. A null output or result is an ArgumentNullError thrown by the call.
    static QCoro::Task<ExportResult> ExportAsync(QIODevice* output, std::shared_ptr<IQueryResult> result,
        ExportFormat format, qint64 maxRows, ExportProgress progress, platform::CancellationToken token);

private:
    void Gate(const QString& statement) const;

    std::shared_ptr<IDataSource> m_source;
};

} // namespace ledger
