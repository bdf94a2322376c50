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

namespace ledger::odbc {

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

    // On the worker: connects with the connection string, read-only when asked.
    void Connect(const QString& connectionString, bool readOnly, int loginTimeoutSeconds);
    SQLHDBC Connection() const { return m_dbc; }

private:
    void Close();

    QThread m_thread;
    QObject* m_context;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

// How a column's values are read, from the type the driver reports.
enum class ColumnReading { Boolean, Integer, Decimal, Floating, Date, Time, Timestamp, Binary, Text };

struct ColumnDescription {
    DataColumn column;
    ColumnReading reading;
};

// On the worker: the result columns of an executed statement.
QList<ColumnDescription> DescribeColumns(SQLHSTMT statement);
// On the worker: one value of the current row.
LEDGER_ODBC_EXPORT DataValue ReadValue(SQLHSTMT statement, SQLUSMALLINT column, ColumnReading reading);

} // namespace ledger::odbc
