#pragma once
// The host's SQL catalogue views in a SQLite database of their own, for tests that read a
// catalogue through the ODBC connector: attached to the test's database as QSYS2, the
// catalogue queries of the data model run unchanged against tables named and shaped like
// QSYS2.SYSTABLES, SYSCOLUMNS, SYSPARTITIONINDEXES, SYSCST, SYSKEYCST and SYSTABLESTAT.
//
//   testsupport::WriteCatalogueDatabase(folder.filePath("qsys2.db"), ibmi::HostCatalogue::Sample());
//   co_await source->ExecuteAsync(testsupport::AttachCatalogueStatement(path), {});

#include "testing/ibmi/host_catalogue.h"

#include <QString>

namespace testsupport {

struct CatalogueViews {
    // Without SYSPARTITIONINDEXES, as on a host that does not offer it.
    bool keyAccessPaths = true;
    // Without SYSTABLESTAT: no row counts.
    bool tableStatistics = true;
};

// Creates the database file anew with the catalogue's rows.
void WriteCatalogueDatabase(const QString& path, const ibmi::HostCatalogue& catalogue, CatalogueViews views = {});
// ATTACH DATABASE 'path' AS QSYS2
QString AttachCatalogueStatement(const QString& path);

} // namespace testsupport
