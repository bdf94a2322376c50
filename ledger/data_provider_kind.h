#pragma once
// The closed sets of the data access layer: which kind of connector serves a request, the
// naming convention of a connection, and the file format of a result export. Profiles keep
// the first two by name.

#include "ledger/ledger_export.h"
#include <QString>

namespace ledger {

enum class DataProviderKind : qint32 {
    // The host's database through the IBM i Access ODBC driver, reached at the request's host.
    Odbc = 0,
    // Any ODBC data source that the request's extra properties name (a DSN or a whole driver
    // connection string), for a database reached another way; needs the alternate-provider switch.
    OdbcDsn = 1,
};

enum class SqlNaming : qint32 {
    Sql = 0,
    System = 1,
};

enum class ExportFormat : qint32 {
    Workbook = 0,
    Json = 1,
};

// The value's name ("Odbc"), or its number for a value without a name.
LEDGER_EXPORT QString DataProviderKindName(DataProviderKind kind);
QString SqlNamingName(SqlNaming naming);

// The value whose name equals the text ignoring case; a text that names no value gives 0.
LEDGER_EXPORT DataProviderKind ParseDataProviderKind(const QString& name);
LEDGER_EXPORT SqlNaming ParseSqlNaming(const QString& name);

} // namespace ledger
