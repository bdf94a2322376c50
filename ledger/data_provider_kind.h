#pragma once
// The closed sets of the data access layer: which kind of connector serves a request, the
// naming convention of a connection, and the file format of a result export. Profiles keep
// the first two by name.

#include "ledger/ledger_export.h"
#include <QString>

namespace ledger {

enum class DataProviderKind : qint32 {
    // Through an ODBC driver for the host's database server.
    Odbc = 0,
    // Straight to the host's database server; needs the alternate-provider switch.
    HostServer = 1,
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
