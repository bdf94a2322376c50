#pragma once
// What the FTP host answers a reader of a file's layout: the fixed-width selects of the column
// catalogue, the key access paths, the table catalogue and DSPFD output files, stored into
// QTEMP work files by RUNSQL, and DSPFD itself:
//
//   RUNSQL SQL('CREATE TABLE QTEMP/W AS (SELECT CAST(SUBSTR(COALESCE(CAST(col AS VARCHAR(n)),
//          '''')||''   '', 1, w)||SUBSTR(...) AS CHAR(t)) AS LAYOUT_LINE FROM source
//          WHERE COL = ''x'' AND COL IN (''a'', ''b'')) WITH DATA')
//       one record per row of the source: each value (a column, or COALESCE of columns) cast
//       to at most n characters, the blanks appended, cut to w, the whole cut or padded to t.
//       Sources: QSYS2.SYSCOLUMNS, QSYS2.SYSPARTITIONINDEXES, QSYS2.SYSTABLES of the catalogue,
//       and a QTEMP output file of DSPFD.
//   DSPFD FILE(LIB/FILE) TYPE(*RCDFMT) OUTPUT(*OUTFILE) OUTFILE(QTEMP/X)
//       one row per record format of a database file of the library: RFFILE, RFLIB, RFNAME
//       (the format), RFTXT (the file's text), RFFTXT (the format's text).
//
// WorkspaceHost's switches refuse the key select (refuseKeyAccessPaths), the column select
// (refuseColumns) and DSPFD (refuseDescribe).

#include "testing/ftphost/remote_commands.h"

#include <QString>

#include <optional>

namespace ftphost {

// The reply to a layout select stored by RUNSQL; none for another statement.
std::optional<RemoteCommandReply> RunLayoutSql(RemoteCommandContext& context, const QString& statement);
void RegisterLayoutCommands(RemoteCommandRegistry& registry);

} // namespace ftphost
