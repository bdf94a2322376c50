/*
 * Runs one statement through the read-only gate, pages its rows into memory up to the limit and
 * returns them as a table. A linked cancellation source joins the caller's token with the time
 * limit, and its token goes to the query and to each page read. A failure is held until the result
 * is disposed, then sorted: time limit and database errors become AgentQueryException, while the
 * caller's own cancellation passes through unchanged.
 */
#include "pilot/runtime/sql_query_executor.h"

#include "pilot/runtime/agent_query_exception.h"

#include "ledger/data_access_exception.h"
#include "ledger/read_only_data_source.h"
#include "platform/errors.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

namespace pilot {
namespace {

// What the model reads for a statement stopped by the time limit.
QString TimeLimitText(std::chrono::milliseconds limit)
{
    return QStringLiteral("The statement ran longer than %1 ms and was cancelled; read fewer rows or join less.")
        .arg(limit.count());
}

// The data source names a column's type, the model wants to know whether it is a number.
bool IsNumericType(const QString& typeName)
{
    // Matching by prefix accepts lengths and long forms: "decimal(9,2)" begins with DEC, "INTEGER"
    // with INT. The answer decides whether the formatter computes statistics for the column.
    const QString upper = typeName.trimmed().toUpper();
    for (const char* lead :
        {"INT", "SMALLINT", "BIGINT", "TINYINT", "DEC", "NUMERIC", "NUMBER", "REAL", "FLOAT", "DOUBLE", "ZONED"}) {
        if (upper.startsWith(QLatin1String(lead)))
            return true;
    }
    return false;
}

} // namespace

SqlQueryExecutor::SqlQueryExecutor(std::shared_ptr<ledger::IDataSource> source, std::chrono::milliseconds timeLimit)
    : m_source(std::move(source))
    , m_timeLimit(timeLimit)
{
    // The null check has to come first, as the next condition already calls the source.
    platform::ThrowIfNull(m_source, "source");
    if (!m_source->IsReadOnly() || m_source->Enforcement() != ledger::ReadOnlyEnforcement::Driver)
        throw ledger::DataAccessException(
            QString::fromLatin1(ReadOnlyRequiredText), QStringLiteral(""), 0, QStringLiteral(""));
}

QCoro::Task<QueryResultTable> SqlQueryExecutor::ExecuteAsync(
    QString statement, qint32 rowLimit, platform::CancellationToken token)
{
    // A limit of zero or less still reads one row.
    const qint32 maxRows = std::max(rowLimit, 1);
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::unique_ptr<platform::CancellationSource> limit = platform::CancellationSource::CreateLinked(token);
    limit->CancelAfter(m_timeLimit);
    const platform::CancellationToken statementToken = limit->Token();
    const ledger::ReadOnlyDataSource gate(m_source);

    std::shared_ptr<ledger::IQueryResult> result;
    QList<ledger::DataRow> rows;
    QList<QueryColumn> columns;
    bool truncated = false;
    std::exception_ptr failure;
    try {
        // One row beyond the limit, for the probe that tells a cut result from a whole one.
        const qint32 withProbe = maxRows < std::numeric_limits<qint32>::max() ? maxRows + 1 : maxRows;
        result = co_await gate.QueryAsync(statement, withProbe, statementToken);
        rows.reserve(std::min(maxRows, 256));
        // A page may hold fewer rows than asked for: with a limit of 100 and a first page of 60,
        // the next call asks for 40. An empty page ends the loop even if the result does not
        // report itself complete.
        while (rows.size() < maxRows && !result->IsComplete()) {
            const QList<ledger::DataRow> page
                = co_await result->ReadPageAsync(maxRows - qint32(rows.size()), statementToken);
            if (page.isEmpty())
                break;
            rows.append(page);
        }
        if (rows.size() > maxRows)
            rows.resize(maxRows);
        // Only a full list needs the probe. Exactly 100 rows under a limit of 100 give an empty
        // probe page and stay untruncated. A cancellation during the probe is not caught here and
        // fails the whole statement.
        if (rows.size() >= maxRows && !result->IsComplete()) {
            try {
                truncated = !(co_await result->ReadPageAsync(1, statementToken)).isEmpty();
            } catch (const ledger::DataAccessException&) {
                // The rows held are whole; only whether more existed is unknown.
            }
        }
        for (const ledger::DataColumn& column : result->Columns())
            columns.append(QueryColumn(column.Name(), column.TypeName(), IsNumericType(column.TypeName())));
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the exception is stored and the disposal
        // awaited outside it.
        failure = std::current_exception();
    }
    // Still null when the query itself failed to start.
    if (result)
        co_await result->DisposeAsync();
    if (failure) {
        // The time limit, not the caller, stopped it: a failed step for the model.
        const bool timedOut = limit->IsCancellationRequested() && !token.IsCancellationRequested();
        // Rethrown to sort it by type; a type not caught below leaves as it is. If the caller has
        // cancelled too, the time limit is not blamed.
        try {
            std::rethrow_exception(failure);
        } catch (const ledger::DataAccessException& error) {
            // A cancelled statement may also surface as a database error, so the time limit is
            // checked here as well as under OperationCanceled.
            if (timedOut)
                throw AgentQueryException(
                    QStringLiteral(""), TimeLimitText(m_timeLimit), platform::CaptureError(failure));
            const QString provider = error.DisplayText();
            throw AgentQueryException(error.Detail(), provider.trimmed().isEmpty() ? error.Message() : provider,
                platform::CaptureError(failure));
        } catch (const platform::OperationCanceled&) {
            if (timedOut)
                throw AgentQueryException(
                    QStringLiteral(""), TimeLimitText(m_timeLimit), platform::CaptureError(failure));
            throw;
        }
    }
    // The elapsed time includes the disposal of the result.
    co_return QueryResultTable(
        std::move(columns), std::move(rows), truncated, std::chrono::nanoseconds(stopwatch.nsecsElapsed()));
}

} // namespace pilot
