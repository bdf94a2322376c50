#pragma once
// What one ODBC connection is made of: its environment and connection handles and the worker
// thread on which every call of the connection and its statements runs. The data source and
// its results share it; the last one to go disconnects and stops the thread.

#include "ledger/data_source.h"
#include "ledger/odbc/ledger_odbc_export.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <memory>
#include <optional>

namespace ledger::odbc {

class SqliteGuard;

// How a connection is to be opened, as far as the connector knows before it connects.
struct ConnectOptions {
    QString connectionString;
    bool readOnly = false;
    // The connection string itself makes the driver read-only (the IBM i driver's connection
    // type), in a way the user's extra properties cannot undo.
    bool readOnlyInConnectionString = false;
    // The driver's file name suggests SQLite's driver; and the connection string names the
    // database read-only. A hint only: the engine is the one the driver reports.
    bool sqlite = false;
    bool sqliteNamedReadOnly = false;
    // For a read-only request: the connection string that names the database read-only, used
    // when the driver turns out to be SQLite's though its name did not say so.
    QString sqliteReadOnlyConnectionString;
    int loginTimeoutSeconds = 30;
};

// What a driver lets a reader do with bound columns (SQL_GETDATA_EXTENSIONS and
// SQL_POS_OPERATIONS of SQLGetInfo): SQLGetData on any unbound column and on a bound one,
// SQLGetData within a block of rows, and moving to a row of the block.
// Also whether the driver's narrow text (SQL_C_CHAR) is UTF-8, which the reader then takes in
// place of wide text: known only where a probe showed it (SQLite's driver, whose text is
// SQLite's UTF-8, converts every wide value anew).
struct DriverReading {
    bool getDataAnyColumn = false;
    bool getDataBound = false;
    bool getDataBlock = false;
    bool positionInBlock = false;
    bool narrowTextIsUtf8 = false;
};

// A failed ODBC call as the data access layer reports it: the driver's first diagnostic with
// its SQLSTATE and native code.
[[noreturn]] void ThrowDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString& action);
// Throws when the return code is an error.
LEDGER_ODBC_EXPORT void Check(SQLRETURN code, SQLSMALLINT handleType, SQLHANDLE handle, const QString& action);

class LEDGER_ODBC_EXPORT Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs the work on the worker thread; the future holds its result or its exception.
    template <typename R>
    QFuture<R> Run(std::function<R()> work)
    {
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        QMetaObject::invokeMethod(
            m_context,
            [promise, work = std::move(work)] {
                try {
                    promise->addResult(work());
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            },
            Qt::QueuedConnection);
        return future;
    }
    // Runs the work on the worker thread and waits for it (destructors only).
    void RunBlocking(const std::function<void()>& work);

    // On the worker: connects, read-only when asked, and finds out how the connection keeps
    // to it: the driver itself, the SQLite database and its guard, a transaction rolled back
    // after every statement, or nothing but the statement check. The engine (and with it the
    // dialect) is the one the driver reports as its DBMS, never guessed from a file name; an
    // engine the program does not know gets the check alone.
    void Connect(const ConnectOptions& options);
    // The DBMS name and version the driver reported.
    const QString& EngineName() const { return m_engineName; }
    const QString& EngineVersion() const { return m_engineVersion; }
    SQLHDBC Connection() const { return m_dbc; }
    // Known once Connect has returned.
    ReadOnlyEnforcement Enforcement() const { return m_enforcement; }
    SqlDialect Dialect() const { return m_dialect; }
    const DriverReading& Reading() const { return m_reading; }

    // On the worker: runs the statement on the handle as the engine is to read it, with the
    // driver's escape processing off; a failure throws, one that the connection's guard caused
    // saying so. Returns the driver's code otherwise (SQL_NO_DATA among them).
    SQLRETURN ExecuteDirect(SQLHSTMT handle, const QString& statement);

    // From any thread: asks the driver to stop the call on the statement now running on the
    // worker, which then fails. ODBC lets SQLCancel come from another thread, but SQLite's
    // driver then also closes the statement's results on the calling thread while the worker
    // reads them: a database under the guard is interrupted through SQLite, whose interrupt is
    // made for it; one out of the guard's sight is left to end its call.
    void Cancel(SQLHSTMT statement) const;

    // On the worker: a statement starts, and ends (its cursor closed or its handle freed).
    // When the last one running ends on a connection that rolls back, its transaction is
    // rolled back.
    void BeginStatement();
    void EndStatement();

private:
    void Open(const QString& connectionString, bool readOnly, int loginTimeoutSeconds);
    void Disconnect();
    void Close();
    bool RollBackEveryStatement();
    void ReadDriverAbilities();
    QString InfoText(SQLUSMALLINT item) const;
    bool ExecuteOwn(const QString& statement);
    // The first value of the statement's first row as narrow text; none when it fails.
    std::optional<QByteArray> QueryOwnNarrow(const QString& statement, bool narrowStatement = false);

    QThread m_thread;
    QObject* m_context;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    std::unique_ptr<SqliteGuard> m_sqliteGuard;
    ReadOnlyEnforcement m_enforcement = ReadOnlyEnforcement::None;
    SqlDialect m_dialect = SqlDialect::Any;
    QString m_engineName;
    QString m_engineVersion;
    // Every statement's transaction is rolled back when it ends.
    bool m_rollsBack = false;
    DriverReading m_reading;
    // The driver's narrow statements reach the engine as UTF-8, characters beyond U+FFFF whole.
    bool m_narrowStatementsAreUtf8 = false;
    // The driver rewrites ODBC's escape clauses with escape processing off.
    bool m_rewritesEscapes = false;
    int m_runningStatements = 0;
};

// How a column's values are read, from the type the driver reports.
enum class ColumnReading { Boolean, Integer, Decimal, Floating, Date, Time, Timestamp, Binary, Text };

struct ColumnDescription {
    DataColumn column;
    ColumnReading reading;
};

// On the worker: the result columns of an executed statement.
LEDGER_ODBC_EXPORT QList<ColumnDescription> DescribeColumns(SQLHSTMT statement);

} // namespace ledger::odbc
