// The differential test of the read-only check against SQLite, run standalone: statements of
// the grammar from a seed, until a count or a time is reached, with the rate and what SQLite
// and the check said of them. Exits 1 when a statement writes for SQLite and passes the check.
//
//   sql_differential [--seed N] [--count N] [--seconds S] [--print N]
//
// --print shows the first N statements with SQLite's judgement and the check's, to see what
// the grammar makes.

#include "ledger/fuzz/sql_differential.h"
#include "ledger/fuzz/sql_statement_grammar.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace ledger::fuzzing;

namespace {

// The statement with what cannot be printed as \uXXXX, so a finding can be typed in again.
QString Printable(const QString& text)
{
    QString printable;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\')
            printable += c;
        else
            printable += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return printable;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t seed = std::random_device()();
    qint64 count = 1000000;
    double seconds = 0;
    qint64 shown = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0)
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--count") == 0)
            count = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::strtod(argv[i + 1], nullptr);
        else if (std::strcmp(argv[i], "--print") == 0)
            shown = std::strtoll(argv[i + 1], nullptr, 10);
    }
    // How many findings are printed; all are counted.
    constexpr int PrintedFindings = 20;
    SqlDifferential differential;
    SeededChoices choices(seed);
    QElapsedTimer clock;
    clock.start();
    int printed = 0;
    for (qint64 i = 0; i < count; ++i) {
        if (seconds > 0 && (i & 1023) == 0 && clock.elapsed() > seconds * 1000)
            break;
        const QString statement = StatementGrammar::Generate(choices);
        if (i < shown) {
            const DifferentialTally before = differential.Tally();
            differential.Judge(statement);
            const DifferentialTally& after = differential.Tally();
            const char* what = after.writesRefused > before.writesRefused ? "write, refused"
                : after.readsAllowed > before.readsAllowed                ? "read, allowed"
                : after.readsRefused > before.readsRefused                ? "read, refused"
                : after.findings > before.findings                        ? "FINDING"
                                                                          : "not prepared";
            std::printf("%-15s %s\n", what, qPrintable(Printable(statement)));
            continue;
        }
        const std::optional<Finding> finding = differential.Judge(statement);
        if (finding && printed++ < PrintedFindings)
            std::printf("finding: %s\n  %s\n", qPrintable(finding->why), qPrintable(Printable(finding->statement)));
    }
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    const DifferentialTally& tally = differential.Tally();
    std::printf("seed %llu: %lld statements in %.1f s (%.0f per second)\n", (unsigned long long)seed,
        (long long)tally.statements, elapsed, elapsed > 0 ? double(tally.statements) / elapsed : 0.0);
    std::printf("SQLite prepared %lld: %lld writes (%lld refused by the check), %lld reads (%lld allowed, %lld "
                "refused)\n",
        (long long)tally.preparedBySqlite, (long long)tally.writesBySqlite, (long long)tally.writesRefused,
        (long long)(tally.readsAllowed + tally.readsRefused), (long long)tally.readsAllowed,
        (long long)tally.readsRefused);
    std::printf("rewritten by the driver's escape processing: %lld\n", (long long)tally.rewritten);
    std::printf("findings: %lld\n", (long long)tally.findings);
    return tally.findings == 0 ? 0 : 1;
}
