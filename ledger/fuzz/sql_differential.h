#pragma once
// The differential test of the read-only check against SQLite: a statement goes through the
// check, read as SQLite reads it and as for an engine not known, and through SQLite's own
// prepare. A statement the check allows and SQLite says writes is a finding; so is one that
// the reading for an unknown engine allows and SQLite's reading refuses (that reading must be
// the stricter). The other disagreements are counted, not found: a plain read the check
// refuses errs on the safe side. SQLite judges the statement also as an ODBC driver that
// rewrites escape clauses would hand it on (RewriteEscapes): a statement the check allows must
// not write in that form either.
//
//   SqlDifferential differential;
//   if (const auto finding = differential.Judge(statement)) report(finding->why);

#include "ledger/fuzz/sqlite_statement_judge.h"

#include <QString>

#include <optional>

namespace ledger::fuzzing {

struct DifferentialTally {
    qint64 statements = 0;
    qint64 preparedBySqlite = 0;
    qint64 writesBySqlite = 0;
    // Agreements: SQLite writes and the check refuses; SQLite reads and the check allows.
    qint64 writesRefused = 0;
    qint64 readsAllowed = 0;
    // SQLite reads, the check refuses: the safe side.
    qint64 readsRefused = 0;
    qint64 findings = 0;
    // Statements the driver's rewriting changes.
    qint64 rewritten = 0;
};

// A model of how the SQLite ODBC driver rewrites ODBC's escape clauses though escape processing
// is off: outside ' and " (the only quotes it knows) a "{" with a matching "}" loses itself,
// the word after it and the "}"; the rest between stays, rewritten in turn. An unmatched "{"
// stays as it is.
QString RewriteEscapes(const QString& text);

struct Finding {
    QString statement;
    QString why;
};

class SqlDifferential {
public:
    SqlDifferential();

    std::optional<Finding> Judge(const QString& statement);
    const DifferentialTally& Tally() const { return m_tally; }

private:
    SqliteStatementJudge m_sqlite;
    DifferentialTally m_tally;
};

} // namespace ledger::fuzzing
