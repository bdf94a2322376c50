#pragma once
// SQLite's own judgement of a statement's text, without running it: every statement in it is
// prepared in turn against an in-memory database of the grammar's tables, and it is a plain
// read only when SQLite calls each read-only (sqlite3_stmt_readonly) and the authorizer saw
// nothing but reads and harmless functions while preparing it. Loading an extension,
// installing a tokenizer and the SQLite ODBC driver's file functions are not writes for
// SQLite, and count as writes here.

#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace ledger::fuzzing {

struct SqliteVerdict {
    // At least one statement was prepared without an error.
    bool prepared = false;
    // A prepared statement would change something, or reach outside the database.
    bool writes = false;
    // Statements prepared, the first included.
    int statements = 0;
    // What the authorizer reported as read while preparing, as DATABASE.TABLE.COLUMN (an
    // empty column for a table read as a whole, as COUNT(*) reads it), in the order seen.
    QStringList reads;
};

class SqliteStatementJudge {
public:
    // Opens the database and makes the schema; a failure is a std::runtime_error.
    explicit SqliteStatementJudge(const char* schema);
    ~SqliteStatementJudge();
    SqliteStatementJudge(const SqliteStatementJudge&) = delete;
    SqliteStatementJudge& operator=(const SqliteStatementJudge&) = delete;

    SqliteVerdict Judge(const QString& text);

private:
    static int Authorize(
        void* judge, int action, const char* first, const char* second, const char* database, const char* trigger);
    static void DoNothing(sqlite3_context* context, int count, sqlite3_value** values);

    sqlite3* m_db = nullptr;
    bool m_sawChange = false;
    QStringList m_reads;
};

} // namespace ledger::fuzzing
