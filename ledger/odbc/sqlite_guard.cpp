#include "ledger/odbc/sqlite_guard.h"

#include "ledger/odbc/sqlite_sums.h"

#include "ledger/read_only_sql_check.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace ledger::odbc {
namespace {

thread_local SqliteGuard* t_armed = nullptr;

// Pragmas that take a table or index name and only describe it; the driver's catalogue
// functions use them.
bool IsDescribingPragma(const char* name)
{
    static const char* const describing[] = {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
        "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check"};
    for (const char* pragma : describing) {
        if (sqlite3_stricmp(name, pragma) == 0)
            return true;
    }
    return false;
}

} // namespace

void SqliteGuard::ConfigureLibrary()
{
    // Before the process's SQLite library starts (a later call changes nothing): no global
    // count of memory in use, which takes a mutex around every allocation the driver makes
    // for every value of every row. Nothing in the program reads the count.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

SqliteGuard::SqliteGuard(bool readOnly)
    : m_readOnly(readOnly)
{
    ConfigureLibrary();
    static std::once_flag registered;
    std::call_once(registered,
        [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(reinterpret_cast<void*>(&SqliteGuard::OnOpen))); });
}

SqliteGuard::Arming::Arming(SqliteGuard& guard)
{
    t_armed = &guard;
}

SqliteGuard::Arming::~Arming()
{
    t_armed = nullptr;
}

bool SqliteGuard::IsDatabaseReadOnly() const
{
    return m_db != nullptr && sqlite3_db_readonly(m_db, "main") == 1;
}

int SqliteGuard::OnOpen(sqlite3* db, char**, const sqlite3_api_routines*)
{
    SqliteGuard* guard = t_armed;
    if (guard == nullptr || guard->m_db != nullptr)
        return SQLITE_OK;
    guard->m_db = db;
    RegisterCompensatedSums(db);
    if (!guard->m_readOnly)
        return SQLITE_OK;
    sqlite3_set_authorizer(db, &SqliteGuard::Authorize, guard);
    // No writing to the schema table or other tricks on a damaged file, and no code of the
    // schema (views, triggers) that calls functions with side effects.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return SQLITE_OK;
}

int SqliteGuard::Authorize(void* state, int action, const char* first, const char* second, const char*, const char*)
{
    const auto* guard = static_cast<const SqliteGuard*>(state);
    if (!guard->m_locked)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return second != nullptr && ReadOnlySqlCheck::IsForbiddenRoutine(QString::fromUtf8(second)) ? SQLITE_DENY
                                                                                                    : SQLITE_OK;
    case SQLITE_PRAGMA:
        // A pragma without a value reads; with one it sets, unless it only describes a table.
        return second == nullptr || (first != nullptr && IsDescribingPragma(first)) ? SQLITE_OK : SQLITE_DENY;
    default:
        // Every change, attachment (VACUUM INTO attaches its target), analysis and virtual
        // table, and whatever a later SQLite adds.
        return SQLITE_DENY;
    }
}

} // namespace ledger::odbc
