#pragma once
// Turns an agent's statement into tokens over the ledger statement reader's lexemes, so that
// the policy reads literals, delimited names and comments exactly where the read-only check
// and the engine do. What the policy will not read at all is reported instead of tokens: a
// comment, a control character or unusual blank outside a literal, a backtick, bracket or
// variable, a literal or delimited name the text ends inside, and a statement that the
// engines of an unknown dialect would read differently.

#include "pilot/pilot_export.h"
#include "pilot/runtime/sql_token.h"

#include "ledger/sql_dialect.h"

#include <QList>
#include <QString>

namespace pilot {

enum class SqlTextProblem : qint32 {
    None = 0,
    Comment = 1,
    ControlCharacter = 2, // or a blank other than space, tab, line feed and carriage return
    ForeignQuoting = 3,   // backticks, square brackets, variables
    Unclosed = 4,         // a literal or delimited name without its closing quote
    Ambiguous = 5,        // the engines read the text differently, or a malformed number
};

struct PILOT_EXPORT SqlTokenization {
    QList<SqlToken> tokens;
    SqlTextProblem problem = SqlTextProblem::None;
};

class PILOT_EXPORT SqlTokenizer {
public:
    // A null statement counts as empty. Tokens are empty when there is a problem.
    static SqlTokenization Read(const QString& statement, ledger::SqlDialect dialect);
    // The tokens of Read, or none at all when it found a problem.
    static QList<SqlToken> Tokenize(const QString& statement, ledger::SqlDialect dialect = ledger::SqlDialect::Any);
};

} // namespace pilot
