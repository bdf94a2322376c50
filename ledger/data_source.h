#pragma once
// The contracts through which every deliverable reaches the host database. The database
// client itself is not part of the system: a connector of one provider kind opens an
// IDataSource, whose queries hand out rows page by page through an IQueryResult.

#include "ledger/data_access_request.h"
#include "ledger/data_column.h"
#include "ledger/ledger_export.h"
#include "ledger/read_only_sql_check.h"

#include "platform/cancellation.h"

#include <QCoroTask>
#include <QList>
#include <QVariant>

#include <memory>

namespace ledger {

// One value of a row: an invalid QVariant is SQL null; otherwise bool, an integer of 8 to 64
// bits (signed or unsigned), float, double, a decimal type, QDateTime, QDate, QTime, QByteArray,
// QString, or another type that converts to text. Exports tell these kinds apart. A date and
// time without a zone (as databases hand them out) is a QDateTime of Qt::UTC, which no
// local-time rule touches; it is shown and written as it stands, without a zone.
using DataValue = QVariant;
// One value per column, in column order.
using DataRow = QList<DataValue>;

// An open query result. Whoever opens it disposes it (exporters never do).
class LEDGER_EXPORT IQueryResult {
public:
    virtual ~IQueryResult() = default;
    virtual const QList<DataColumn>& Columns() const = 0;
    // True once the last row has been handed out.
    virtual bool IsComplete() const = 0;
    // The next rows, at most maxRows of them; an empty list when none are left.
    virtual QCoro::Task<QList<DataRow>> ReadPageAsync(qint32 maxRows, platform::CancellationToken token) = 0;
    virtual QCoro::Task<void> DisposeAsync() = 0;
};

// What keeps a read-only connection from changing anything, besides the statement check.
enum class ReadOnlyEnforcement {
    None = 0,      // a connection that may change data
    Driver = 1,    // the driver (and the database behind it) refuses every change
    Rollback = 2,  // the driver does not: every statement runs in a transaction that is rolled back
    CheckOnly = 3, // neither: the driver can do no transactions, only the check stands in the way
};

// An open connection. A failing statement ends its task with a DataAccessException.
class LEDGER_EXPORT IDataSource {
public:
    virtual ~IDataSource() = default;
    // The connection was opened to refuse every change (see Enforcement for how it does).
    virtual bool IsReadOnly() const = 0;
    virtual ReadOnlyEnforcement Enforcement() const
    {
        return IsReadOnly() ? ReadOnlyEnforcement::Driver : ReadOnlyEnforcement::None;
    }
    // How the engine behind the connection reads a statement's text.
    virtual SqlDialect Dialect() const { return SqlDialect::Any; }
    // Runs one query; the result hands out at most maxRows rows, every row for 0 or below.
    virtual QCoro::Task<std::shared_ptr<IQueryResult>> QueryAsync(
        QString statement, qint32 maxRows, platform::CancellationToken token)
        = 0;
    // Runs one statement that returns no rows; the number of rows affected, negative when the
    // database does not say.
    virtual QCoro::Task<qint32> ExecuteAsync(QString statement, platform::CancellationToken token) = 0;
    virtual QCoro::Task<void> DisposeAsync() = 0;
};

// Opens connections of one provider kind. Parameters are taken by value: the task may
// outlive the caller's objects.
class LEDGER_EXPORT IDataSourceConnector {
public:
    virtual ~IDataSourceConnector() = default;
    virtual QCoro::Task<std::shared_ptr<IDataSource>> ConnectAsync(
        DataAccessRequest request, platform::CancellationToken token)
        = 0;
};

} // namespace ledger
