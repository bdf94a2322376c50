// The differential test of the read-only check against SQLite as a libFuzzer target (built by
// scripts/fuzz in its own tree). An input whose first byte is odd is the statement itself, as
// UTF-8 (the seeds are plain statements); any other input is the choices of the statement
// grammar. A statement that writes for SQLite and passes the check stops the run.

#include "ledger/fuzz/sql_differential.h"
#include "ledger/fuzz/sql_statement_grammar.h"

#include <cstdio>
#include <cstdlib>

// Longer statements only repeat the work of shorter ones.
static constexpr size_t MaxInputSize = 8 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MaxInputSize)
        return 0;
    static ledger::fuzzing::SqlDifferential differential;
    QString statement;
    if (size > 0 && (data[0] & 1) != 0) {
        statement = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    } else {
        ledger::fuzzing::ByteChoices choices(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
        statement = ledger::fuzzing::StatementGrammar::Generate(choices);
    }
    if (const auto finding = differential.Judge(statement)) {
        std::fprintf(stderr, "fuzz: %s: %s\n", qPrintable(finding->why), qPrintable(finding->statement));
        std::abort();
    }
    return 0;
}
