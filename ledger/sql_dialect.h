#pragma once

namespace ledger {

// The SQL text conventions of an engine the program talks to.
enum class SqlDialect {
    Any = 0, // not known: every reading, and a statement must pass each
    Db2ForI = 1,
    Sqlite = 2,
};

} // namespace ledger
