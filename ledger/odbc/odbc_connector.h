#pragma once
// Opens connections to a database through the ODBC driver manager. Kind Odbc reaches the IBM i
// database through the IBM i Access ODBC driver, with a connection string built from the
// request; kind OdbcDsn reaches any ODBC data source that the request's extra properties name
// (a DSN, or a whole driver connection string). Every call of a connection runs on a worker
// thread of its own; rows come page by page through SQLFetch, a cancellation reaches SQLCancel
// (SQLite's interrupt for a SQLite database under the guard), and a failure carries the
// SQLSTATE and the driver's native code.
//
// A read-only request is held read-only by the connection too, whatever the statement check
// misses (IDataSource::Enforcement tells how):
// - the IBM i driver gets its read-only connection type, and no spelling of a key the
//   connector sets survives from the extra properties;
// - a SQLite database (the driver known from odbcinst.ini before connecting) is named as a
//   read-only URI at both ends of the connection string, gets PRAGMA query_only and SQLite's
//   own guard (sqlite_guard.h);
// - any other driver is asked for the read-only access mode and read back; where it ignores
//   it, every statement runs in a transaction that is rolled back when the statement ends.
//
//   auto guard = std::make_shared<DataAccessGuard>(DataFeatureSwitches::Current());
//   RegisterOdbcConnectors(*guard);

#include "ledger/data_access_guard.h"
#include "ledger/data_source.h"
#include "ledger/odbc/ledger_odbc_export.h"

#include <QString>

namespace ledger {

class LEDGER_ODBC_EXPORT OdbcConnector : public IDataSourceConnector {
public:
    static constexpr const char* HostDriverName = "IBM i Access ODBC Driver";
    // The IBM i driver's read-only connection type: SELECT statements only.
    static constexpr const char* HostReadOnlyConnectionType = "2";
    static constexpr int LoginTimeoutSeconds = 30;

    explicit OdbcConnector(DataProviderKind kind);

    QCoro::Task<std::shared_ptr<IDataSource>> ConnectAsync(
        DataAccessRequest request, platform::CancellationToken token) override;

    // The connection string for the request; it holds the password, so it is never logged
    // or shown. Values are braced, so none can add a key of its own.
    static QString ConnectionString(const DataAccessRequest& request);

private:
    DataProviderKind m_kind;
};

// Registers a connector for each of the two provider kinds.
LEDGER_ODBC_EXPORT void RegisterOdbcConnectors(DataAccessGuard& guard);

// RegisterOdbcConnectors as the program finds it when it loads this library itself rather
// than linking it (a C name).
using RegisterOdbcConnectorsFunction = void (*)(DataAccessGuard& guard);
inline constexpr const char* RegisterOdbcConnectorsEntryName = "bridge_register_odbc_connectors";

} // namespace ledger

extern "C" LEDGER_ODBC_EXPORT void bridge_register_odbc_connectors(ledger::DataAccessGuard& guard);
