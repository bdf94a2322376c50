/*
 * Puts a statement check in front of an open source and turns export outcomes into results.
 * Queries and commands both pass Gate, which throws on a refusal, and only then reach a helper
 * coroutine that awaits the source. Gate relies on Check, which relaxes the verdict when the
 * source is writable. Exports bypass the check, since they work on a result that is already open.
 */
#include "ledger/read_only_data_source.h"

#include "ledger/data_access_exception.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace ledger {
namespace {

// Keep the source alive for as long as its operation runs.
QCoro::Task<std::shared_ptr<IQueryResult>> QueryThrough(
    std::shared_ptr<IDataSource> source, QString statement, qint32 maxRows, platform::CancellationToken token)
{
    co_return co_await source->QueryAsync(std::move(statement), maxRows, std::move(token));
}

// The statement is taken by value, so the coroutine owns its text even after the caller's string
// is gone.
QCoro::Task<qint32> ExecuteThrough(
    std::shared_ptr<IDataSource> source, QString statement, platform::CancellationToken token)
{
    co_return co_await source->ExecuteAsync(std::move(statement), std::move(token));
}

QCoro::Task<ExportResult> Export(QCoro::Task<ExportOutcome> writer)
{
    const ExportOutcome outcome = co_await std::move(writer);
    co_return ExportResult(outcome.rowsWritten, outcome.truncated);
}

} // namespace

QString ExportResult::ToString() const
{
    return QStringLiteral("ExportResult { RowCount = ") + QString::number(m_rowCount)
        + QStringLiteral(", IsTruncated = ") + (m_isTruncated ? QStringLiteral("True") : QStringLiteral("False"))
        + QStringLiteral(" }");
}

ReadOnlyDataSource::ReadOnlyDataSource(std::shared_ptr<IDataSource> source)
    : m_source(std::move(source))
{
    // Tests the member because the parameter has been moved from; the other methods dereference it
    // without a check.
    platform::ThrowIfNull(m_source, "source");
}

SqlCheckResult ReadOnlyDataSource::Check(const QString& statement) const
{
    const SqlCheckResult check = ReadOnlySqlCheck::Check(statement, m_source->Dialect());
    // On a writable source "DELETE FROM T" fails the check but goes on to the line below: allowed,
    // not read-only, message kept. Blank text stays refused.
    if (m_source->IsReadOnly() || check.IsAllowed() || platform::IsNullOrWhiteSpace(statement))
        return check;
    return SqlCheckResult(true, check.Message(), false);
}

void ReadOnlyDataSource::Gate(const QString& statement) const
{
    const SqlCheckResult check = Check(statement);
    if (!check.IsAllowed())
        throw DataAccessException(check.Message(), QString::fromLatin1(RefusedSqlState), 0, QString());
}

QCoro::Task<std::shared_ptr<IQueryResult>> ReadOnlyDataSource::QueryAsync(
    const QString& statement, qint32 maxRows, platform::CancellationToken token) const
{
    // This method is no coroutine, so a refusal is thrown here and not at the co_await.
    Gate(statement);
    // Negative caps are folded into NoRowCap: -5 becomes 0, 200 stays 200.
    return QueryThrough(m_source, statement, maxRows > 0 ? maxRows : NoRowCap, std::move(token));
}

QCoro::Task<qint32> ReadOnlyDataSource::ExecuteAsync(const QString& statement, platform::CancellationToken token) const
{
    Gate(statement);
    return ExecuteThrough(m_source, statement, std::move(token));
}

QCoro::Task<ExportResult> ReadOnlyDataSource::ExportAsync(QIODevice* output, std::shared_ptr<IQueryResult> result,
    ExportFormat format, qint64 maxRows, ExportProgress progress, platform::CancellationToken token)
{
    // The writers check their arguments at the call, so the refusal is not deferred.
    if (format == ExportFormat::Json)
        return Export(QueryResultExporter::WriteJsonAsync(
            output, std::move(result), ExportPageSize, maxRows, std::move(progress), std::move(token)));
    return Export(QueryResultExporter::WriteWorkbookAsync(
        output, std::move(result), ExportPageSize, maxRows, std::move(progress), std::move(token)));
}

} // namespace ledger
