#pragma once
// What the FTP host does for the data-model workspace: the catalogue it knows (shared in shape
// with the SQLite stand-in), a job per connection with its job log, its spooled listings and
// its QTEMP aliases, and the commands the workspace runs over RCMD:
//
//   RUNSQL SQL('DROP TABLE QTEMP/X')                 drops a work file
//   RUNSQL SQL('CREATE TABLE QTEMP/X AS (SELECT CAST(IFNULL(CAST(col AS CHAR(n)),'''') AS
//          CHAR(n))CONCAT ... AS LPDATA FROM source) WITH DATA')
//       fills a work file with fixed-width rows; the sources are the catalogue's views of one
//       library, a user's special authorities, the job's log, a compile listing of the job and
//       the lines of a member through an alias, or (SELECT ...) AS Q over the library's tables
//       (model_query_host.h). A column the source does not have is refused.
//   RUNSQL SQL('CREATE ALIAS QTEMP.A FOR LIB.FILE(MBR)'), DROP ALIAS, INSERT INTO the alias
//   RUNSQL SQL('CREATE OR REPLACE VIEW ...'), LABEL ON TABLE
//   ADDPFM, RMVM, RNMM over source members; CRTLF, which "compiles" unless the file is in
//       WorkspaceHost::uncompilable: then CPF7302, with a listing named after the file.
//
// Every refused RCMD writes its messages into the connection's job log; a refused statement
// writes its SQL diagnostic there and answers with RUNSQL's escape SQL9010, as the host does.

#include "testing/ibmi/host_catalogue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace ftphost {

class RemoteCommandRegistry;
struct RemoteCommandContext;
struct RemoteCommandReply;

struct JobMessage {
    QString id;
    QString type; // ESCAPE, DIAGNOSTIC, COMPLETION
    QString text;
};

struct SpooledListing {
    QString name;
    QStringList lines;
};

struct MemberAlias {
    QString library;
    QString file;
    QString member;
};

// One row of a file by field name; a null text is SQL's null.
using HostRow = QMap<QString, QString>;

// One connection's job.
struct HostJob {
    QList<JobMessage> log;
    QList<SpooledListing> listings;
    QMap<QString, MemberAlias> aliases; // QTEMP.NAME, upper case
    // The output files DSPFD wrote into QTEMP, by file name (upper case), with their rows.
    QMap<QString, QList<HostRow>> outfiles;
};

struct WorkspaceHost {
    ibmi::HostCatalogue catalogue;
    // The rows of the catalogue's tables by field name, by LIB/TABLE (upper case); a select over
    // them runs as the model's query does.
    QMap<QString, QList<HostRow>> tableRows;
    // File names whose CRTLF or CREATE VIEW fails, in any library (QTEMP too).
    QStringList uncompilable;
    // The INSERT statement, counted over the host's life from 1, that fails; 0 for none.
    int failInsertAt = 0;
    int insertsSeen = 0;
    // QSYS2.SYSPARTITIONINDEXES is not offered (SQL0204).
    bool refuseKeyAccessPaths = false;
    // QSYS2.JOBLOG_INFO is not offered (SQL0204).
    bool refuseJobLog = false;
    // QSYS2.SYSTABLESTAT is not offered (SQL0204).
    bool refuseTableStatistics = false;
    // Every work file's records come two characters wider than their columns, as a host's
    // shift characters around double-byte text make them.
    bool widenWorkFiles = false;
    // QSYS2.SYSCOLUMNS may not be read (SQL0551) by the layout readers' selects.
    bool refuseColumns = false;
    // Every DSPFD is refused (CPF9820, no authority to the library).
    bool refuseDescribe = false;
};

void RegisterWorkspaceCommands(RemoteCommandRegistry& registry);

// A refused statement: its diagnostic goes to the job log, the reply is RUNSQL's escape.
RemoteCommandReply RefuseStatement(RemoteCommandContext& context, const char* id, const QString& text);

} // namespace ftphost
