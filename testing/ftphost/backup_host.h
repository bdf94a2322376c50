#pragma once
// What the FTP host knows and does for the library backup: the libraries with their objects
// and authorities, the user profiles, the storage pools, and the CL commands a backup runs
// over RCMD (CHKOBJ, CRTSAVF, CLRSAVF, DLTF, SAVLIB, SNDMSG, RUNSQL). Refusals carry the
// message ids an IBM i host sends.
//
// Every command checks its keywords and values the way CL does: a keyword the command does
// not have, a keyword given twice, a positional parameter or a value outside the command's
// choices is refused (550, CPD...), so a name that smuggles in a parameter shows in the test.
//
// RUNSQL runs CREATE TABLE QTEMP/X AS (SELECT ... AS COL FROM source) WITH DATA: it takes
// the column widths from the statement's CAST(... AS CHAR(n)) and fills the table with the
// rows of the source (the user profiles, a library's size, the pools, a library's objects,
// the libraries, or the save's listing in the session's QTEMP), each column padded to its
// width; a table that exists already is refused (SQL0601), as the host does.
//
//   state.backup.libraries[0].objects.append({"PAYROLL", "*PGM"});
//   state.backup.notSaved = {"LOCKED *FILE"};  // the next SAVLIB ends with CPF3771

#include "testing/ibmi/cl_command.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace ftphost {

class RemoteCommandRegistry;

struct BackupObject {
    QString name;
    QString type; // *PGM, *FILE ...
    QString owner = QStringLiteral("TESTUSR");
    bool denied = false; // CHKOBJ ... AUT(*OBJEXIST) answers CPF9802
};

struct BackupLibrary {
    QString name;
    QString description;
    qint64 sizeBytes = 0;
    qint32 asp = 1;
    QList<BackupObject> objects;
    bool denied = false; // CHKOBJ of the library answers CPF9802
};

struct BackupProfile {
    QString name;
    QString specialAuthorities; // blank-separated: "*JOBCTL *SAVSYS"
    QString limitCapabilities = QStringLiteral("*NO");
    QString groupProfile = QStringLiteral("*NONE");
    QString supplementalGroups; // blank-separated
};

struct BackupPool {
    qint32 number = 1;
    qint64 capacityMegabytes = 0;
    qint64 availableMegabytes = 0;
};

struct SentMessage {
    QString user;
    QString text;
};

struct BackupHost {
    QList<BackupLibrary> libraries;
    QList<BackupProfile> profiles;
    QList<BackupPool> pools;
    // Commands (by name) whose *USE authority CHKOBJ denies.
    QStringList deniedCommands;
    // Files (LIB/FILE) that DLTF refuses as in use (CPF3202).
    QStringList lockedFiles;
    // What SAVLIB writes into the save file: this many deterministic bytes.
    qint64 saveBytes = 64 * 1024;
    // Objects ("NAME TYPE") the next saves leave out: SAVLIB ends with CPF3771 and lists them.
    QStringList notSaved;
    // SAVLIB refuses the output listing as an older release does (CPD0043, then CPF0001).
    bool refuseOutputListing = false;
    std::chrono::milliseconds saveDelay{0};
    // What SNDMSG sent, in order.
    QList<SentMessage> messages;

    BackupLibrary* FindLibrary(const QString& name);

    // MYLIB (three objects, 5 MB) and QGPL; TESTUSR without save authority in group
    // PROGRAMMER, which has none either; QSYSOPR; pool 1 with room to spare.
    static BackupHost Sample();
};

// The bytes SAVLIB writes for a library: the same for the same library and size.
QByteArray SaveFileContent(const QString& library, qint64 size);

void RegisterBackupCommands(RemoteCommandRegistry& registry);

struct RemoteCommandContext;
struct RemoteCommandReply;
// RUNSQL with the backup's statements; the workspace's RUNSQL hands it what it does not know.
QCoro::Task<RemoteCommandReply> RunBackupSql(RemoteCommandContext& context, const ibmi::ClCommand& command);

} // namespace ftphost
