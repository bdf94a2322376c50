// The differential test of the read-only check against SQLite, bounded: a fixed seed of the
// statement grammar, and SQLite's judge on statements whose answer is known.

#include "ledger/fuzz/sql_differential.h"
#include "ledger/fuzz/sql_statement_grammar.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ledger::fuzzing;

namespace {

TEST(SqlDifferentialTest, NoStatementOfASeededRunWritesForSqliteAndPassesTheCheck)
{
    constexpr int Statements = 20000;
    SqlDifferential differential;
    SeededChoices choices(20240611);
    QStringList findings;
    for (int i = 0; i < Statements; ++i) {
        const std::optional<Finding> finding = differential.Judge(StatementGrammar::Generate(choices));
        if (finding && findings.size() < 10)
            findings.append(finding->why + QStringLiteral(": ") + finding->statement);
    }
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
    // The run has teeth: SQLite reads a good share, many of them writes that the check
    // refuses, and many plain reads that it lets through.
    const DifferentialTally& tally = differential.Tally();
    EXPECT_EQ(tally.statements, Statements);
    EXPECT_GT(tally.writesRefused, Statements / 10);
    EXPECT_GT(tally.readsAllowed, Statements / 10);
    // And the driver's rewriting of escape clauses changes enough of them to be judged.
    EXPECT_GT(tally.rewritten, Statements / 100);

    // The same seed, the same statements.
    SeededChoices first(7);
    SeededChoices second(7);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(StatementGrammar::Generate(first), StatementGrammar::Generate(second));
    // The fuzzer's bytes make statements too, also when there are none.
    ByteChoices none(nullptr, 0);
    EXPECT_FALSE(StatementGrammar::Generate(none).isEmpty());
}

TEST(SqlDifferentialTest, TheDriversRewritingOfEscapesMakesWritesOfWhatTheEngineWouldRefuse)
{
    SqliteStatementJudge judge(StatementGrammar::Schema());
    struct Case {
        const char* text;
        const char* handedOn;
    };
    const Case cases[] = {
        {"WITH a AS (SELECT 1) {x' DELETE FROM t RETURNING id --' }",
            "WITH a AS (SELECT 1)  DELETE FROM t RETURNING id --' "},
        {"WITH a AS (SELECT 1) /{x}* ' */ DELETE FROM t RETURNING id --'",
            "WITH a AS (SELECT 1) /* ' */ DELETE FROM t RETURNING id --'"},
        {"WITH{oj  a AS (SELECT 1) DELE}TE FROM t RETURN{x}ING id", "WITH  a AS (SELECT 1) DELETE FROM t RETURNING id"},
        {"SELECT '{x}', \"{y}\"", "SELECT '{x}', \"{y}\""},
        {"SELECT {fn upper('a')}", "SELECT  upper('a')"},
        {"SELECT {x", "SELECT {x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewriteEscapes(QString::fromUtf8(c.text)), QString::fromUtf8(c.handedOn)) << c.text;
    // Each of the first three is a plain error as written, and a write as handed on.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(judge.Judge(QString::fromUtf8(cases[i].text)).writes) << cases[i].text;
        EXPECT_TRUE(judge.Judge(RewriteEscapes(QString::fromUtf8(cases[i].text))).writes) << cases[i].text;
    }
    // The driver's file functions count as writes.
    EXPECT_TRUE(judge.Judge(QStringLiteral("SELECT blob_export(x'41', '/tmp/x')")).writes);
}

TEST(SqlDifferentialTest, TheJudgeTellsReadsFromWritesInEveryStatementOfAText)
{
    SqliteStatementJudge judge(StatementGrammar::Schema());
    struct Case {
        const char* text;
        bool prepared;
        bool writes;
        int statements;
    };
    const Case cases[] = {
        {"SELECT id, [update] FROM t", true, false, 1},
        {"WITH c AS (SELECT 1) SELECT * FROM c", true, false, 1},
        {"DELETE FROM t", true, true, 1},
        {"WITH c AS (SELECT 1) DELETE FROM t RETURNING id", true, true, 1},
        {"SELECT 1; DELETE FROM t", true, true, 2},
        {"SELECT 1; -- nothing more", true, false, 1},
        {"SELECT 1 -- a comment to the line feed\r; DELETE FROM t", true, false, 1},
        {"SELECT load_extension('x')", true, true, 1},
        {"SELECT fts3_tokenizer('simple')", true, true, 1},
        {"PRAGMA user_version", true, false, 1},
        {"PRAGMA user_version = 1", true, true, 1},
        {"ATTACH 'x.db' AS y", true, true, 1},
        {"VACUUM INTO 'copy.db'", true, true, 1},
        {"BEGIN", true, true, 1},
        {"SELEC 1", false, false, 0},
        {"SELECT * FROM missing", false, false, 0},
    };
    for (const Case& c : cases) {
        const SqliteVerdict verdict = judge.Judge(QString::fromUtf8(c.text));
        EXPECT_EQ(verdict.prepared, c.prepared) << c.text;
        EXPECT_EQ(verdict.writes, c.writes) << c.text;
        EXPECT_EQ(verdict.statements, c.statements) << c.text;
    }
}

} // namespace
