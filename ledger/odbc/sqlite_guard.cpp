#include "ledger/odbc/sqlite_guard.h"

#include "ledger/odbc/sqlite_sums.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <utility>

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

// The functions a read may call: SQLite's core scalar and aggregate functions, its date and
// time, math, window and JSON functions (those of later versions too), and the full-text
// search's ranking and marking functions. Left out: load_extension, fts3_tokenizer, fts5
// (hands out a pointer), optimize (merges a full-text index), sqlite_log (writes to the log)
// and whatever a driver or extension registers (the SQLite driver's blob_export and
// blob_import write and read files).
// clang-format off
constexpr const char* AllowedFunctionNames[] = {
    // core scalar
    "abs", "changes", "char", "coalesce", "concat", "concat_ws", "format", "glob", "hex", "ifnull", "iif", "instr",
    "last_insert_rowid", "length", "like", "likelihood", "likely", "lower", "ltrim", "max", "min", "nullif",
    "octet_length", "printf", "quote", "random", "randomblob", "replace", "round", "rtrim", "sign", "soundex",
    "sqlite_compileoption_get", "sqlite_compileoption_used", "sqlite_offset", "sqlite_source_id", "sqlite_version",
    "substr", "substring", "subtype", "total_changes", "trim", "typeof", "unhex", "unicode", "unistr",
    "unistr_quote", "unlikely", "upper", "zeroblob",
    // aggregate
    "avg", "count", "group_concat", "string_agg", "sum", "total", "median", "percentile", "percentile_cont",
    "percentile_disc",
    // window
    "row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value",
    "last_value", "nth_value",
    // date and time
    "date", "time", "datetime", "julianday", "unixepoch", "strftime", "timediff", "current_date", "current_time",
    "current_timestamp",
    // math
    "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil", "ceiling", "cos", "cosh", "degrees", "exp",
    "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow", "power", "radians", "sin", "sinh", "sqrt", "tan",
    "tanh", "trunc",
    // JSON, and its operators
    "json", "json_array", "json_array_length", "json_error_position", "json_extract", "json_group_array",
    "json_group_object", "json_insert", "json_object", "json_patch", "json_pretty", "json_quote", "json_remove",
    "json_replace", "json_set", "json_type", "json_valid", "jsonb", "jsonb_array", "jsonb_extract",
    "jsonb_group_array", "jsonb_group_object", "jsonb_insert", "jsonb_object", "jsonb_patch", "jsonb_remove",
    "jsonb_replace", "jsonb_set", "->", "->>",
    // full-text search: matching, ranking and marking what matched
    "match", "bm25", "highlight", "snippet", "matchinfo", "offsets",
};
// clang-format on

// The built-in table functions that only read, made ready before the guard locks: SQLite
// builds a table function's table at its first use on a connection with what the authorizer
// sees as a change of the schema table.
void PrepareReadOnlyTableFunctions(sqlite3* db)
{
    const auto prepare = [db](const QByteArray& statement) {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db, statement.constData(), int(statement.size()), &prepared, nullptr) == SQLITE_OK)
            sqlite3_finalize(prepared);
        else if (prepared != nullptr)
            sqlite3_finalize(prepared);
    };
    prepare("SELECT * FROM json_each('[]')");
    prepare("SELECT * FROM json_tree('[]')");
    // Every pragma that SQLite offers as a table function reads and changes nothing.
    QList<QByteArray> pragmas;
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_pragma_list", -1, &list, nullptr) == SQLITE_OK) {
        while (sqlite3_step(list) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
            if (name != nullptr)
                pragmas.append(QByteArray(name));
        }
    }
    sqlite3_finalize(list);
    for (const QByteArray& pragma : pragmas)
        prepare("SELECT * FROM \"pragma_" + pragma + '"');
}

} // namespace

const QStringList& SqliteGuard::AllowedFunctions()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char* name : AllowedFunctionNames)
            list.append(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

bool SqliteGuard::IsAllowedFunction(const char* name)
{
    if (name == nullptr)
        return false;
    for (const char* allowed : AllowedFunctionNames) {
        if (sqlite3_stricmp(name, allowed) == 0)
            return true;
    }
    return false;
}

QString SqliteGuard::TakeRefusal()
{
    return std::exchange(m_refusal, QString());
}

void SqliteGuard::Refused(QString what)
{
    if (m_refusal.isEmpty())
        m_refusal = std::move(what);
}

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

void SqliteGuard::Interrupt() const
{
    if (m_db != nullptr)
        sqlite3_interrupt(m_db);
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
    PrepareReadOnlyTableFunctions(db);
    sqlite3_set_authorizer(db, &SqliteGuard::Authorize, guard);
    // No writing to the schema table or other tricks on a damaged file, and no code of the
    // schema (views, triggers) that calls functions with side effects.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return SQLITE_OK;
}

int SqliteGuard::Authorize(void* state, int action, const char* first, const char* second, const char*, const char*)
{
    auto* guard = static_cast<SqliteGuard*>(state);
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
        if (IsAllowedFunction(second))
            return SQLITE_OK;
        guard->Refused(QStringLiteral("a call of ") + QString::fromUtf8(second != nullptr ? second : "?"));
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        // A pragma without a value reads; with one it sets, unless it only describes a table.
        if (second == nullptr || (first != nullptr && IsDescribingPragma(first)))
            return SQLITE_OK;
        guard->Refused(QStringLiteral("a setting of the pragma ") + QString::fromUtf8(first != nullptr ? first : "?"));
        return SQLITE_DENY;
    default:
        // Every change, attachment (VACUUM INTO attaches its target), analysis and virtual
        // table, and whatever a later SQLite adds.
        guard->Refused(
            first != nullptr ? QStringLiteral("a change of ") + QString::fromUtf8(first) : QStringLiteral("a change"));
        return SQLITE_DENY;
    }
}

} // namespace ledger::odbc
