#include "ledger/odbc/odbc_data_source.h"

#include "ledger/data_access_exception.h"

#include "platform/errors.h"

#include <QCoroFuture>

namespace ledger::odbc {
namespace {

// A cancellation while the driver works reaches it from this thread (Session::Cancel); the
// interrupted call then fails, and that failure is told as the cancel.
platform::CancellationRegistration CancelOnToken(
    const platform::CancellationToken& token, Session& session, SQLHSTMT statement)
{
    Session* cancelled = &session;
    return token.Register([cancelled, statement] { cancelled->Cancel(statement); });
}

template <typename T>
QCoro::Task<T> AwaitWork(QFuture<T> future, const platform::CancellationToken& token)
{
    try {
        // Awaited as a future without a value, which is then taken out of the future's store:
        // a page of rows is released where it is used, not later, with the future's watcher,
        // while the worker already allocates the next page (the two threads would contend for
        // the worker's allocator all along the next page).
        co_await QFuture<void>(future);
        co_return future.takeResult();
    } catch (const DataAccessException&) {
        if (!token.IsCancellationRequested())
            throw;
    }
    throw platform::OperationCanceled(QStringLiteral("The statement was cancelled."));
}

// Room made at once for the rows of a page; a larger page grows as it fills.
constexpr qint32 ReservedPageRows = 4096;

} // namespace

OdbcDataSource::OdbcDataSource(std::shared_ptr<Session> session, bool isReadOnly)
    : m_session(std::move(session))
    , m_isReadOnly(isReadOnly)
    , m_enforcement(m_session->Enforcement())
    , m_dialect(m_session->Dialect())
{
}

OdbcDataSource::~OdbcDataSource() = default;

// Built outside the co_await expression: g++ 12 destroys temporaries of such an expression
// twice, and a lambda that holds a text is one.
static QFuture<bool> FreeStatement(Session& session, SQLHSTMT handle)
{
    return session.Run<bool>([handle] { return SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_STMT, handle)); });
}

// Each statement gets its handle in one call of the worker and runs in the next, so that a
// cancellation in between already has the handle to cancel.
static QCoro::Task<SQLHSTMT> AllocateStatement(Session& session)
{
    const SQLHDBC dbc = session.Connection();
    QFuture<SQLHSTMT> allocated = session.Run<SQLHSTMT>([dbc] {
        SQLHSTMT handle = SQL_NULL_HSTMT;
        Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle), SQL_HANDLE_DBC, dbc,
            QStringLiteral("Preparing a statement"));
        return handle;
    });
    co_return co_await std::move(allocated);
}

QCoro::Task<std::shared_ptr<IQueryResult>> OdbcDataSource::QueryAsync(
    QString statement, qint32 maxRows, platform::CancellationToken token)
{
    if (!m_session)
        throw platform::ObjectDisposedError(QStringLiteral("The connection is closed."));
    token.ThrowIfCancellationRequested();
    std::shared_ptr<Session> session = m_session;
    const SQLHSTMT handle = co_await AllocateStatement(*session);
    QList<ColumnDescription> columns;
    std::exception_ptr failure;
    try {
        const platform::CancellationRegistration cancel = CancelOnToken(token, *session, handle);
        Session* raw = session.get();
        const bool readOnly = m_isReadOnly;
        QFuture<QList<ColumnDescription>> executed = session->Run<QList<ColumnDescription>>(
            [raw, handle, statement, readOnly] {
                raw->BeginStatement();
                try {
                    raw->ExecuteDirect(handle, statement);
                    QList<ColumnDescription> described = DescribeColumns(handle);
                    // The SQLite driver takes only a statement that starts with SELECT or WITH for a
                    // query, and runs any other without handing out its rows: a read must not come
                    // back empty without a word.
                    if (described.isEmpty() && readOnly && raw->Dialect() == SqlDialect::Sqlite)
                        throw DataAccessException(QStringLiteral("The SQLite driver ran the statement without handing "
                                                                 "out its rows (it takes only a statement that starts "
                                                                 "with SELECT or WITH for a query): for VALUES, write "
                                                                 "SELECT * FROM (VALUES ...)."),
                            QStringLiteral("42000"), 0, QString());
                    // Without a result set the statement has ended already.
                    if (described.isEmpty())
                        raw->EndStatement();
                    return described;
                } catch (...) {
                    raw->EndStatement();
                    throw;
                }
            });
        columns = co_await AwaitWork(std::move(executed), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QFuture<bool> freed = FreeStatement(*session, handle);
        co_await std::move(freed);
        std::rethrow_exception(failure);
    }
    co_return std::make_shared<OdbcQueryResult>(session, handle, columns, maxRows);
}

QCoro::Task<qint32> OdbcDataSource::ExecuteAsync(QString statement, platform::CancellationToken token)
{
    if (!m_session)
        throw platform::ObjectDisposedError(QStringLiteral("The connection is closed."));
    token.ThrowIfCancellationRequested();
    std::shared_ptr<Session> session = m_session;
    const SQLHSTMT handle = co_await AllocateStatement(*session);
    qint32 count = -1;
    std::exception_ptr failure;
    try {
        const platform::CancellationRegistration cancel = CancelOnToken(token, *session, handle);
        Session* raw = session.get();
        QFuture<qint32> executed = session->Run<qint32>([raw, handle, statement] {
            raw->BeginStatement();
            struct Ended {
                Session* session;
                ~Ended() { session->EndStatement(); }
            } ended{raw};
            if (raw->ExecuteDirect(handle, statement) == SQL_NO_DATA)
                return qint32(0);
            SQLLEN rows = -1;
            if (!SQL_SUCCEEDED(SQLRowCount(handle, &rows)))
                rows = -1;
            return rows > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(rows);
        });
        count = co_await AwaitWork(std::move(executed), token);
    } catch (...) {
        failure = std::current_exception();
    }
    QFuture<bool> freed = FreeStatement(*session, handle);
    co_await std::move(freed);
    if (failure)
        std::rethrow_exception(failure);
    co_return count;
}

QCoro::Task<void> OdbcDataSource::DisposeAsync()
{
    // The connection closes once the results still open are disposed too.
    m_session.reset();
    co_return;
}

OdbcQueryResult::OdbcQueryResult(
    std::shared_ptr<Session> session, SQLHSTMT statement, QList<ColumnDescription> columns, qint32 maxRows)
    : m_session(std::move(session))
    , m_cursor(std::make_shared<Cursor>())
{
    m_cursor->session = m_session.get();
    m_cursor->statement = statement;
    m_cursor->cap = maxRows > 0 ? maxRows : 0;
    for (const ColumnDescription& description : columns)
        m_columns.append(description.column);
    m_cursor->columns = std::move(columns);
    if (m_columns.isEmpty()) {
        // A statement without a result set has no rows to hand out, and has ended.
        m_complete = true;
        m_cursor->exhausted = true;
    } else {
        m_cursor->running = true;
    }
}

OdbcQueryResult::~OdbcQueryResult()
{
    if (!m_disposed) {
        CancelPrefetch();
        std::shared_ptr<Cursor> cursor = m_cursor;
        m_session->RunBlocking([cursor] { Free(*cursor); });
    }
}

std::optional<DataRow> OdbcQueryResult::FetchRow(Cursor& cursor)
{
    if (cursor.exhausted)
        return std::nullopt;
    if (!cursor.reader)
        cursor.reader = std::make_unique<RowReader>(cursor.statement, cursor.columns, cursor.session->Reading());
    std::optional<DataRow> row = cursor.reader->Next();
    if (!row)
        Close(cursor);
    return row;
}

OdbcQueryResult::Page OdbcQueryResult::Fetch(Cursor& cursor, qint32 maxRows)
{
    // The page before the last one handed out is no longer being read: its last reference,
    // dropped here, frees it on this thread, which made it (see Cursor::handedPages).
    while (cursor.handedPages.size() >= 2)
        cursor.handedPages.pop_front();
    Page page;
    page.rows.reserve(std::min(maxRows, ReservedPageRows));
    const auto capReached = [&cursor] { return cursor.cap > 0 && cursor.handedOut >= cursor.cap; };
    while (page.rows.size() < maxRows && !capReached()) {
        std::optional<DataRow> row = cursor.ahead ? std::move(cursor.ahead) : FetchRow(cursor);
        cursor.ahead.reset();
        if (!row)
            break;
        page.rows.append(std::move(*row));
        ++cursor.handedOut;
    }
    if (!capReached() && !cursor.ahead)
        cursor.ahead = FetchRow(cursor);
    page.complete = capReached() || !cursor.ahead;
    if (page.complete && !cursor.exhausted)
        Close(cursor);
    cursor.handedPages.push_back(page.rows);
    return page;
}

void OdbcQueryResult::Close(Cursor& cursor)
{
    cursor.exhausted = true;
    SQLCloseCursor(cursor.statement);
    if (cursor.running) {
        cursor.running = false;
        cursor.session->EndStatement();
    }
}

void OdbcQueryResult::Free(Cursor& cursor)
{
    if (cursor.statement != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, cursor.statement);
    cursor.statement = SQL_NULL_HSTMT;
    cursor.handedPages.clear();
    cursor.ahead.reset();
    if (cursor.running) {
        cursor.running = false;
        cursor.session->EndStatement();
    }
}

QFuture<OdbcQueryResult::Page> OdbcQueryResult::StartFetch(qint32 maxRows)
{
    std::shared_ptr<Cursor> cursor = m_cursor;
    return m_session->Run<Page>([cursor, maxRows] { return Fetch(*cursor, maxRows); });
}

void OdbcQueryResult::CancelPrefetch()
{
    // A read ahead that nobody will take ends early.
    if (m_prefetch && !m_prefetch->isFinished())
        m_session->Cancel(m_cursor->statement);
    m_prefetch.reset();
}

QCoro::Task<QList<DataRow>> OdbcQueryResult::ReadPageAsync(qint32 maxRows, platform::CancellationToken token)
{
    if (m_disposed)
        throw platform::ObjectDisposedError(QStringLiteral("The query result is closed."));
    token.ThrowIfCancellationRequested();
    if (m_complete || maxRows <= 0)
        co_return QList<DataRow>();
    if (m_leftover.isEmpty()) {
        const platform::CancellationRegistration cancel = CancelOnToken(token, *m_session, m_cursor->statement);
        QFuture<Page> fetched = m_prefetch ? *m_prefetch : StartFetch(maxRows);
        m_prefetch.reset();
        Page page = co_await AwaitWork(std::move(fetched), token);
        m_leftover = std::move(page.rows);
        m_sourceComplete = page.complete;
        // The next page is read while this one is used: the database and the reader work
        // side by side.
        if (!m_sourceComplete && !m_disposed)
            m_prefetch = StartFetch(maxRows);
    }
    // A page read ahead for a larger request is handed out in parts.
    QList<DataRow> rows;
    if (m_leftover.size() <= maxRows) {
        rows = std::move(m_leftover);
        m_leftover = QList<DataRow>();
    } else {
        rows = m_leftover.first(maxRows);
        m_leftover.remove(0, maxRows);
    }
    m_complete = m_sourceComplete && m_leftover.isEmpty();
    co_return rows;
}

QCoro::Task<void> OdbcQueryResult::DisposeAsync()
{
    if (m_disposed)
        co_return;
    m_disposed = true;
    CancelPrefetch();
    m_leftover.clear();
    m_complete = true;
    std::shared_ptr<Cursor> cursor = m_cursor;
    QFuture<bool> freed = m_session->Run<bool>([cursor] {
        Free(*cursor);
        return true;
    });
    co_await std::move(freed);
}

} // namespace ledger::odbc
