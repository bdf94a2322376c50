/*
 * Prepares SQL text statement by statement against an in-memory SQLite database, without stepping
 * it, and reports whether it would change something. The constructor makes the schema and then
 * installs the authorizer, which SQLite calls back while it compiles. Judge and that callback
 * share the change flag and the list of reads, so one object serves one Judge call at a time.
 */
#include "ledger/fuzz/sqlite_statement_judge.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace ledger::fuzzing {

SqliteStatementJudge::SqliteStatementJudge(const char* schema)
{
    if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite3_open: ") + sqlite3_errmsg(m_db));
    char* error = nullptr;
    if (sqlite3_exec(m_db, schema, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("the schema: " + message);
    }
    // The SQLite ODBC driver's functions that write and read files, as names a statement can
    // call (they do nothing here).
    for (const char* name : {"blob_export", "blob_import"})
        sqlite3_create_function(
            m_db, name, -1, SQLITE_UTF8, nullptr, &SqliteStatementJudge::DoNothing, nullptr, nullptr);
    // Installed after the schema is made, so the CREATE statements do not go through the callback.
    sqlite3_set_authorizer(m_db, &SqliteStatementJudge::Authorize, this);
}

void SqliteStatementJudge::DoNothing(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_null(context);
}

SqliteStatementJudge::~SqliteStatementJudge()
{
    sqlite3_close(m_db);
}

int SqliteStatementJudge::Authorize(
    void* state, int action, const char* first, const char* second, const char* database, const char*)
{
    auto* judge = static_cast<SqliteStatementJudge*>(state);
    switch (action) {
    case SQLITE_READ:
        judge->m_reads.append(QString::fromUtf8(database ? database : "") + u'.' + QString::fromUtf8(first ? first : "")
            + u'.' + QString::fromUtf8(second ? second : ""));
        break;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        break;
    case SQLITE_FUNCTION:
        // For a function, SQLite passes the name as the second text; the comparison ignores ASCII
        // case.
        if (second
            && (sqlite3_stricmp(second, "load_extension") == 0 || sqlite3_stricmp(second, "fts3_tokenizer") == 0
                || sqlite3_stricmp(second, "blob_export") == 0 || sqlite3_stricmp(second, "blob_import") == 0))
            judge->m_sawChange = true;
        break;
    case SQLITE_PRAGMA:
        if (second != nullptr)
            judge->m_sawChange = true;
        break;
    // An action not named above counts as a change, so BEGIN is caught here although
    // sqlite3_stmt_readonly calls it read-only.
    default:
        judge->m_sawChange = true;
        (void)first;
        break;
    }
    // Nothing is denied: a refusal would fail the prepare, and Judge would stop there instead of
    // recording a write.
    return SQLITE_OK;
}

SqliteVerdict SqliteStatementJudge::Judge(const QString& text)
{
    SqliteVerdict verdict;
    m_reads.clear();
    const QByteArray utf8 = text.toUtf8();
    const char* next = utf8.constData();
    const char* const end = next + utf8.size();
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        // Reset for each statement, while verdict.writes stays set: in "DELETE FROM t; SELECT 1"
        // the second statement does not clear the first one's write.
        m_sawChange = false;
        const int code = sqlite3_prepare_v2(m_db, next, int(end - next), &statement, &tail);
        if (code != SQLITE_OK) {
            sqlite3_finalize(statement);
            break; // SQLite stops at the first statement it cannot read
        }
        if (statement == nullptr) {
            // Only blanks and comments were left; or a lone semicolon.
            if (tail == nullptr || tail <= next)
                break;
            next = tail;
            continue;
        }
        verdict.prepared = true;
        ++verdict.statements;
        if (!sqlite3_stmt_readonly(statement) || m_sawChange)
            verdict.writes = true;
        sqlite3_finalize(statement);
        if (tail == nullptr || tail <= next)
            break;
        next = tail;
    }
    verdict.reads = m_reads;
    return verdict;
}

} // namespace ledger::fuzzing
