#pragma once
// SQLite's own barrier on a database that an ODBC driver opens for a read-only connection, and
// the compensated sums (sqlite_sums.h) on every database the connector opens.
// The SQLite driver runs in this process on the process's SQLite library, so an automatic
// extension registered with that library sees every database opened while a guard is armed on
// the opening thread. On the one the driver opens, the guard installs an authorizer that,
// once locked, refuses at prepare time every change, every attachment (VACUUM INTO included),
// every pragma that sets something, and every function call but those of a named list (the
// core, date, math, window and JSON functions of SQLite that a read needs): whatever the
// driver or anyone else registered besides (the SQLite driver's blob_export and blob_import,
// load_extension, fts3_tokenizer) is refused. SQLite's built-in read-only table functions
// (json_each, json_tree, the pragma functions) are made ready before it locks, so that a read
// through them runs.
//
//   SqliteGuard guard;
//   { const SqliteGuard::Arming armed(guard); SQLDriverConnectW(...); }
//   ... PRAGMA query_only = 1 through the driver ...
//   guard.Lock();
//   if (guard.IsEngaged() && guard.IsDatabaseReadOnly()) ...
//
// A driver built with a SQLite of its own opens its databases out of the guard's sight:
// IsEngaged stays false, and the connector falls back on what it can see through ODBC.

#include "ledger/odbc/ledger_odbc_export.h"

#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_api_routines;

namespace ledger::odbc {

class LEDGER_ODBC_EXPORT SqliteGuard {
public:
    // Settings of the process's SQLite library made before it starts; every connection to a
    // SQLite database makes them first.
    static void ConfigureLibrary();

    // A guard of a writable connection only gives the database the compensated sums
    // (sqlite_sums.h); a read-only one also its authorizer.
    explicit SqliteGuard(bool readOnly = true);
    SqliteGuard(const SqliteGuard&) = delete;
    SqliteGuard& operator=(const SqliteGuard&) = delete;

    // While it lives, the first SQLite database opened on this thread comes under the guard.
    class Arming {
    public:
        explicit Arming(SqliteGuard& guard);
        ~Arming();
        Arming(const Arming&) = delete;
        Arming& operator=(const Arming&) = delete;
    };

    // A database came under the guard.
    bool IsEngaged() const { return m_db != nullptr; }
    // SQLite itself holds the main database read-only (opened with mode=ro or read-only).
    bool IsDatabaseReadOnly() const;
    // From now on the authorizer refuses; before, it lets the driver set the connection up.
    void Lock() { m_locked = true; }
    // The driver closed the database (a failed connect): nothing is under the guard.
    void Release() { m_db = nullptr; }
    // From any thread: the statement running on the database stops, failing as interrupted.
    void Interrupt() const;

    // What the guard refused since the last call, in a few words ("a call of blob_export"),
    // or empty; the worker of the connection asks after a statement failed.
    QString TakeRefusal();

    // The functions a read may call, in lower case.
    static const QStringList& AllowedFunctions();
    static bool IsAllowedFunction(const char* name);

private:
    static int OnOpen(sqlite3* db, char** error, const sqlite3_api_routines* api);
    static int Authorize(
        void* guard, int action, const char* first, const char* second, const char* database, const char* trigger);

    void Refused(QString what);

    sqlite3* m_db = nullptr;
    bool m_readOnly;
    bool m_locked = false;
    QString m_refusal;
};

} // namespace ledger::odbc
