#include "ledger/fuzz/sql_differential.h"

#include "ledger/fuzz/sql_statement_grammar.h"
#include "ledger/read_only_sql_check.h"

namespace ledger::fuzzing {

SqlDifferential::SqlDifferential()
    : m_sqlite(StatementGrammar::Schema())
{
}

std::optional<Finding> SqlDifferential::Judge(const QString& statement)
{
    ++m_tally.statements;
    const bool anyAllows = ReadOnlySqlCheck::Check(statement, SqlDialect::Any).IsAllowed();
    const bool sqliteAllows = ReadOnlySqlCheck::Check(statement, SqlDialect::Sqlite).IsAllowed();
    // The IBM i reading has no engine here to be judged against; it still reads every text.
    ReadOnlySqlCheck::Check(statement, SqlDialect::Db2ForI);
    const SqliteVerdict verdict = m_sqlite.Judge(statement);
    if (verdict.prepared)
        ++m_tally.preparedBySqlite;
    if (verdict.writes) {
        ++m_tally.writesBySqlite;
        if (!sqliteAllows)
            ++m_tally.writesRefused;
    } else if (verdict.prepared) {
        ++(sqliteAllows ? m_tally.readsAllowed : m_tally.readsRefused);
    }
    if (verdict.writes && sqliteAllows) {
        ++m_tally.findings;
        return Finding{statement, QStringLiteral("SQLite writes with a statement that the check allows")};
    }
    if (anyAllows && !sqliteAllows) {
        ++m_tally.findings;
        return Finding{
            statement, QStringLiteral("the reading for an engine not known allows what the SQLite reading refuses")};
    }
    return std::nullopt;
}

} // namespace ledger::fuzzing
