#pragma once
// An open ODBC connection and its query results (see odbc_connector.h).

#include "ledger/data_source.h"
#include "ledger/odbc/odbc_row_reader.h"
#include "ledger/odbc/odbc_session.h"

#include <QFuture>

#include <deque>
#include <memory>
#include <optional>

namespace ledger::odbc {

class OdbcDataSource : public IDataSource {
public:
    OdbcDataSource(std::shared_ptr<Session> session, bool isReadOnly);
    ~OdbcDataSource() override;

    bool IsReadOnly() const override { return m_isReadOnly; }
    ReadOnlyEnforcement Enforcement() const override { return m_enforcement; }
    SqlDialect Dialect() const override { return m_dialect; }
    QCoro::Task<std::shared_ptr<IQueryResult>> QueryAsync(
        QString statement, qint32 maxRows, platform::CancellationToken token) override;
    QCoro::Task<qint32> ExecuteAsync(QString statement, platform::CancellationToken token) override;
    QCoro::Task<void> DisposeAsync() override;

private:
    std::shared_ptr<Session> m_session;
    bool m_isReadOnly;
    ReadOnlyEnforcement m_enforcement;
    SqlDialect m_dialect;
};

// The rows of one executed statement, fetched on the session's thread. One row is read ahead,
// so IsComplete turns true with the page that hands out the last row; and while a page is
// used, the next one is read (a page of the same size, handed out in parts when the next
// request is smaller).
class OdbcQueryResult : public IQueryResult {
public:
    // The statement is still running (BeginStatement) when it has a result set to read.
    OdbcQueryResult(
        std::shared_ptr<Session> session, SQLHSTMT statement, QList<ColumnDescription> columns, qint32 maxRows);
    ~OdbcQueryResult() override;

    const QList<DataColumn>& Columns() const override { return m_columns; }
    bool IsComplete() const override { return m_complete; }
    QCoro::Task<QList<DataRow>> ReadPageAsync(qint32 maxRows, platform::CancellationToken token) override;
    QCoro::Task<void> DisposeAsync() override;

private:
    // What the worker keeps between pages.
    struct Cursor {
        Session* session = nullptr;
        SQLHSTMT statement = SQL_NULL_HSTMT;
        bool running = false; // the session counts it among its running statements
        QList<ColumnDescription> columns;
        // Made on the worker at the first page, after the statement has run.
        std::unique_ptr<RowReader> reader;
        qint64 cap = 0; // 0: none
        qint64 handedOut = 0;
        std::optional<DataRow> ahead;
        bool exhausted = false;
        // The last two pages handed out. Rows are made on this thread, and freeing them here
        // (once the reader has moved on) keeps the two threads from contending for the
        // allocator, which they would while the reader frees a page and this thread makes the
        // next.
        std::deque<QList<DataRow>> handedPages;
    };
    struct Page {
        QList<DataRow> rows;
        bool complete = false;
    };
    static Page Fetch(Cursor& cursor, qint32 maxRows);
    static std::optional<DataRow> FetchRow(Cursor& cursor);
    static void Close(Cursor& cursor);
    static void Free(Cursor& cursor);
    QFuture<Page> StartFetch(qint32 maxRows);
    void CancelPrefetch();

    std::shared_ptr<Session> m_session;
    std::shared_ptr<Cursor> m_cursor;
    QList<DataColumn> m_columns;
    std::optional<QFuture<Page>> m_prefetch;
    QList<DataRow> m_leftover;
    bool m_sourceComplete = false;
    bool m_complete = false;
    bool m_disposed = false;
};

} // namespace ledger::odbc
