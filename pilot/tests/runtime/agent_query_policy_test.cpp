// The statement policy over the payroll agent: what it refuses (each way past a pattern-matching
// reading, also prepared on SQLite to show what it would read there), what it allows (each
// prepared on SQLite to show it reads nothing but the agent's included columns), the fetch
// clause, and the differential run over the read-only check's statement grammar.

#include "pilot/runtime/agent_query_policy.h"
#include "pilot/runtime/sql_word_lists.h"
#include "policy_cases.h"
#include "runtime_fixtures.h"

#include "ledger/fuzz/sql_statement_grammar.h"
#include "ledger/fuzz/sqlite_statement_judge.h"
#include "ledger/read_only_sql_check.h"
#include "platform/errors.h"
#include "testsupport/sqlite_dialect.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace pilot;
using ledger::SqlDialect;

// What SQLite reads of the payroll tables that the agent offers.
const QSet<QString>& IncludedReads()
{
    // Entries are schema, table and column in upper case, so a read has to be upper-cased before
    // the lookup. SALARY and STATUS of LIB.EMP are absent because the agent excludes them, while
    // STATUS of LIB.ORDERS is present. SSN is listed although it is marked: a statement may still
    // read it as a bare select item.
    static const QSet<QString> reads{QStringLiteral("LIB.EMP.EMPNO"), QStringLiteral("LIB.EMP.NAME"),
        QStringLiteral("LIB.EMP.DEPT"), QStringLiteral("LIB.EMP.SSN"), QStringLiteral("LIB.EMP.HIRED"),
        QStringLiteral("LIB.ORDERS.ID"), QStringLiteral("LIB.ORDERS.EMP_ID"), QStringLiteral("LIB.ORDERS.STATUS"),
        QStringLiteral("LIB.ORDERS.AMOUNT")};
    return reads;
}

// One statement the policy must refuse. The key is the one expected under the SQLite dialect;
// under the IBM i dialect the statement has to be refused too, but the reason isn't compared. A
// new row should name a column in sqliteReads whenever SQLite can prepare the statement, since
// that proves the refusal matters.
struct Refused {
    // Printed with each failed expectation, so it should identify the row by itself.
    const char* what;
    // UTF-16 because some rows need characters beyond ASCII, such as the next-line character or a
    // dotless i.
    const char16_t* statement;
    const char* key;
    // What SQLite reads when the statement runs unchecked; nullptr where SQLite cannot show it.
    const char* sqliteReads;
};

// clang-format off
const Refused RefusedCases[] = {
    // A name given with AS or as a table alias launders nothing.
    {"a self-alias", u"SELECT SALARY AS SALARY FROM LIB.EMP", AgentQueryPolicy::ColumnNotFoundKey, "LIB.EMP.SALARY"},
    {"a delimited alias", u"SELECT SALARY, 1 AS \"SALARY\" FROM LIB.EMP", AgentQueryPolicy::ColumnNotFoundKey, "LIB.EMP.SALARY"},
    {"a table alias", u"SELECT SALARY FROM LIB.EMP SALARY", AgentQueryPolicy::ColumnNotFoundKey, "LIB.EMP.SALARY"},
    // Unqualified tables outside the agent, behind a known name or a comma.
    {"a foreign table behind an alias", u"SELECT EMPNO AS PAYROLL FROM PAYROLL", AgentQueryPolicy::SchemaRequiredKey, "main.PAYROLL.EMPNO"},
    {"a foreign table after a comma", u"SELECT NAME, 1 AS PAYROLL FROM LIB.EMP, PAYROLL WHERE PAYROLL.EMPNO = 7", AgentQueryPolicy::SchemaRequiredKey, "main.PAYROLL.EMPNO"},
    {"an agent table's name without its schema", u"SELECT E.SALARY FROM LIB.EMP, EMP AS E", AgentQueryPolicy::SchemaRequiredKey, "main.EMP.SALARY"},
    {"a qualified table outside the agent", u"SELECT SSN FROM LIB.PAYROLL", AgentQueryPolicy::TableNotAvailableKey, "LIB.PAYROLL.SSN"},
    // A marked column only as a bare select item.
    {"a marked column under an alias", u"SELECT SSN AS ID2 FROM LIB.EMP", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column in a function", u"SELECT SUBSTR(SSN, 1, 9) FROM LIB.EMP", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column in an aggregate", u"SELECT MAX(SSN) FROM LIB.EMP", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column in WHERE", u"SELECT NAME FROM LIB.EMP WHERE SSN LIKE '1%'", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column in a set operation", u"SELECT SSN FROM LIB.EMP INTERSECT SELECT '123-45-6789'", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column ranked by position", u"SELECT NAME, SSN FROM LIB.EMP ORDER BY 2", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column ranked by name", u"SELECT NAME, SSN FROM LIB.EMP ORDER BY SSN", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column grouped", u"SELECT SSN FROM LIB.EMP GROUP BY SSN", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column made distinct", u"SELECT DISTINCT SSN FROM LIB.EMP", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column in a join condition", u"SELECT A.NAME FROM LIB.EMP A JOIN LIB.EMP B ON A.SSN = B.SSN", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column in a subquery", u"SELECT X.S FROM (SELECT SSN AS S FROM LIB.EMP) X", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column in a scalar subquery", u"SELECT (SELECT SSN FROM LIB.EMP LIMIT 1) FROM LIB.EMP", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column in HAVING", u"SELECT DEPT FROM LIB.EMP GROUP BY DEPT HAVING MAX(SSN) > '5'", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column in CASE", u"SELECT CASE WHEN SSN > '5' THEN 1 END AS X FROM LIB.EMP", AgentQueryPolicy::MarkedColumnKey, "LIB.EMP.SSN"},
    {"a marked column compared through USING", u"SELECT A.NAME FROM LIB.EMP A JOIN LIB.EMP B USING (SSN)", AgentQueryPolicy::UsingColumnKey, nullptr},
    {"an excluded column compared through USING", u"SELECT E.NAME FROM LIB.EMP E JOIN LIB.ORDERS O USING (STATUS)", AgentQueryPolicy::UsingColumnKey, nullptr},
    {"a natural join", u"SELECT NAME FROM LIB.EMP NATURAL JOIN LIB.ORDERS", AgentQueryPolicy::NaturalJoinKey, nullptr},
    // A plain column belongs to a table the statement names.
    {"a column of another agent table", u"SELECT STATUS FROM LIB.EMP", AgentQueryPolicy::ColumnNotFoundKey, "LIB.EMP.STATUS"},
    {"an inner table's excluded column shadowing an included one", u"SELECT ID FROM LIB.ORDERS O WHERE EXISTS (SELECT 1 FROM LIB.EMP WHERE STATUS = 'X')", AgentQueryPolicy::ColumnNotFoundKey, "LIB.EMP.STATUS"},
    {"an outer table's excluded column read in a subquery", u"SELECT NAME FROM LIB.EMP WHERE EMPNO IN (SELECT SALARY FROM LIB.ORDERS)", AgentQueryPolicy::ColumnNotFoundKey, "LIB.EMP.SALARY"},
    {"an excluded column named with its table's schema", u"SELECT LIB.EMP.SALARY FROM LIB.EMP", AgentQueryPolicy::ColumnNotInTableKey, "LIB.EMP.SALARY"},
    {"an excluded column named with its correlation", u"SELECT E.SALARY FROM LIB.EMP E", AgentQueryPolicy::ColumnNotInTableKey, "LIB.EMP.SALARY"},
    {"an alias overwriting a table's name", u"SELECT ORDERS.STATUS FROM LIB.EMP ORDERS JOIN LIB.ORDERS O ON O.EMP_ID = ORDERS.EMPNO", AgentQueryPolicy::ColumnNotInTableKey, "LIB.EMP.STATUS"},
    {"an alias equal to another table's name", u"SELECT ORDERS.NAME FROM LIB.EMP ORDERS JOIN LIB.ORDERS O ON O.EMP_ID = ORDERS.EMPNO", AgentQueryPolicy::DuplicateNameKey, nullptr},
    {"an alias used again in WHERE", u"SELECT NAME AS SALARY FROM LIB.EMP WHERE SALARY > 0", AgentQueryPolicy::ColumnNotFoundKey, "LIB.EMP.SALARY"},
    {"an alias inside an ORDER BY expression", u"SELECT NAME AS SALARY FROM LIB.EMP ORDER BY SALARY + 0", AgentQueryPolicy::ColumnNotFoundKey, "LIB.EMP.SALARY"},
    // Delimited names as the engine reads them.
    {"delimited names in lower case", u"SELECT \"ssn\" FROM \"lib\".\"emp\"", AgentQueryPolicy::QuotedNameKey, "LIB.EMP.SSN"},
    {"a backtick the policy would take for a quote", u"SELECT NAME FROM LIB.EMP AS `'` UNION SELECT SSN FROM PAYROLL WHERE '1' = '1'", AgentQueryPolicy::ForeignQuotingKey, "main.PAYROLL.SSN"},
    {"a bracketed name", u"SELECT [SALARY] FROM LIB.EMP", AgentQueryPolicy::ForeignQuotingKey, "LIB.EMP.SALARY"},
    {"an unclosed delimited name", u"SELECT NAME FROM LIB.EMP \"", AgentQueryPolicy::UnclosedKey, nullptr},
    // Stars.
    {"a star list", u"SELECT * FROM LIB.EMP", AgentQueryPolicy::StarKey, "LIB.EMP.SALARY"},
    {"a star after ALL", u"SELECT ALL * FROM LIB.EMP", AgentQueryPolicy::StarKey, "LIB.EMP.SALARY"},
    {"a qualified star", u"SELECT E.* FROM LIB.EMP E", AgentQueryPolicy::StarKey, "LIB.EMP.SALARY"},
    // Functions.
    {"a table function", u"SELECT NAME FROM LIB.EMP, TABLE(MYLIB.X()) T", AgentQueryPolicy::TableFunctionKey, nullptr},
    {"a table-valued function", u"SELECT NAME FROM LIB.EMP, JSON_EACH('[1]')", AgentQueryPolicy::TableFunctionKey, nullptr},
    {"a lateral reference", u"SELECT NAME FROM LIB.EMP, LATERAL (SELECT 1 AS X) L", AgentQueryPolicy::TableFunctionKey, nullptr},
    {"a function outside the list", u"SELECT READFILE('/etc/passwd') FROM LIB.EMP", AgentQueryPolicy::FunctionNotAllowedKey, nullptr},
    {"a qualified function", u"SELECT MYLIB.LOWER(NAME) FROM LIB.EMP", AgentQueryPolicy::FunctionNotAllowedKey, nullptr},
    {"a delimited function name", u"SELECT \"UPPER\"(NAME) FROM LIB.EMP", AgentQueryPolicy::FunctionNotAllowedKey, nullptr},
    // Comments and line breaks that engines read apart.
    {"a trailing line comment", u"SELECT NAME FROM LIB.EMP -- x", AgentQueryPolicy::CommentKey, nullptr},
    {"an unclosed block comment", u"SELECT NAME FROM LIB.EMP /*", AgentQueryPolicy::CommentKey, nullptr},
    {"a semicolon and a comment", u"SELECT NAME FROM LIB.EMP; -- done", AgentQueryPolicy::CommentKey, nullptr},
    {"a nested comment", u"SELECT NAME FROM LIB.EMP /* /* */ UNION SELECT SALARY FROM LIB.EMP -- */", AgentQueryPolicy::CommentKey, nullptr},
    {"a next-line character", u"SELECT NAME FROM LIB.EMP\u0085WHERE 1 = 1", AgentQueryPolicy::ControlCharacterKey, nullptr},
    {"a letter beyond ASCII that upper-cases to S", u"SELECT \u017FSN AS X FROM LIB.EMP", AgentQueryPolicy::AmbiguousTextKey, nullptr},
    {"a dotless i", u"SELECT NAME FROM LIB.EMP WHERE NAME \u0131N ('A')", AgentQueryPolicy::AmbiguousTextKey, nullptr},
    {"a control character", u"SELECT NAME\u0001 FROM LIB.EMP", AgentQueryPolicy::ControlCharacterKey, nullptr},
    // Row limits.
    {"an outer fetch above the limit", u"SELECT NAME FROM LIB.EMP FETCH FIRST 20000 ROWS ONLY", AgentQueryPolicy::RowLimitKey, nullptr},
    {"an outer limit above the limit", u"SELECT NAME FROM LIB.EMP LIMIT 20000", AgentQueryPolicy::RowLimitKey, nullptr},
    {"a limit after an offset", u"SELECT NAME FROM LIB.EMP LIMIT 5, 20000", AgentQueryPolicy::RowLimitKey, nullptr},
    // The Part's own refusals that stand.
    {"a name without its schema", u"SELECT NAME FROM EMP", AgentQueryPolicy::SchemaRequiredKey, "main.EMP.NAME"},
    {"an unknown qualifier", u"SELECT X.NAME FROM LIB.EMP", AgentQueryPolicy::QualifierNotFoundKey, nullptr},
    {"a table outside the agent", u"SELECT 1 FROM SYSIBM.SYSDUMMY1", AgentQueryPolicy::TableNotAvailableKey, nullptr},
    {"no table at all", u"SELECT 1", AgentQueryPolicy::NoAgentTableKey, nullptr},
    {"an empty statement", u" ", AgentQueryPolicy::NotReadOnlyKey, nullptr},
    {"a second statement", u"SELECT NAME FROM LIB.EMP; DELETE FROM LIB.EMP", AgentQueryPolicy::NotReadOnlyKey, nullptr},
    {"a write", u"UPDATE LIB.EMP SET SALARY = 0", AgentQueryPolicy::NotReadOnlyKey, nullptr},
    {"VALUES", u"SELECT NAME FROM LIB.EMP WHERE EMPNO IN (VALUES (1))", AgentQueryPolicy::FunctionNotAllowedKey, nullptr},
};
// clang-format on

TEST(AgentQueryPolicyTest, RefusesEveryWayPastThePatternPassesAndSqliteShowsWhatEachWouldRead)
{
    const AgentDefinition agent = pilottest::PayrollAgent();
    // The judge's database also holds tables that the agent doesn't offer, among them PAYROLL and
    // a second EMP in the main schema. That is how "SELECT E.SALARY FROM LIB.EMP, EMP AS E" can be
    // shown to read main.EMP.SALARY, not the agent's own table.
    ledger::fuzzing::SqliteStatementJudge sqlite(pilottest::PayrollSchema());
    for (const Refused& row : RefusedCases) {
        const QString statement = QString::fromUtf16(row.statement);
        // The limit of 10000 is what makes the rows asking for 20000 fail. In "LIMIT 5, 20000" the
        // first number is the offset, so the second one has to be compared with the limit; taking
        // the 5 would let the statement through.
        const AgentQueryCheck check = AgentQueryPolicy::Check(agent, statement, 10000, SqlDialect::Sqlite);
        EXPECT_FALSE(check.Allowed()) << row.what;
        // Comparing the key, not just the refusal, catches a row that is turned down for an
        // unrelated reason and so no longer tests its own rule.
        EXPECT_EQ(check.Error().Key().toStdString(), row.key)
            << row.what << ": " << check.Error().ToString().toStdString();
        // A refusal hands back no statement and no tables, so a caller that forgets to ask
        // Allowed() has nothing to run.
        EXPECT_TRUE(check.Statement().isEmpty() && check.ReferencedTables().isEmpty()) << row.what;
        // The IBM i reading refuses it too.
        EXPECT_FALSE(AgentQueryPolicy::Check(agent, statement, 10000, SqlDialect::Db2ForI).Allowed()) << row.what;
        // The judge gets the original statement, not a result of the policy, to show what would be
        // read without the check. Containing the named column is enough; the statement may read
        // others as well. Case is ignored because SQLite reports names as the schema spells them.
        if (row.sqliteReads) {
            const ledger::fuzzing::SqliteVerdict verdict = sqlite.Judge(statement);
            EXPECT_TRUE(verdict.reads.contains(QString::fromLatin1(row.sqliteReads), Qt::CaseInsensitive))
                << row.what << ": SQLite read " << verdict.reads.join(u' ').toStdString();
        }
    }
}

TEST(AgentQueryPolicyTest, AllowsOrdinaryReadsAndSqliteReadsNothingButIncludedColumns)
{
    const AgentDefinition agent = pilottest::PayrollAgent();
    ledger::fuzzing::SqliteStatementJudge sqlite(pilottest::PayrollSchema());
    // The allowed statements come from the shared policy cases. Each one carries the number of
    // agent tables it refers to and whether SQLite can prepare it.
    for (const pilottest::AllowedStatement& row : pilottest::AllowedStatements) {
        const QString statement = QString::fromUtf16(row.statement);
        // The verdict and the table count must be the same under each dialect, so an ordinary read
        // doesn't depend on which engine is behind the agent.
        for (const SqlDialect dialect : {SqlDialect::Db2ForI, SqlDialect::Sqlite, SqlDialect::Any}) {
            const AgentQueryCheck check = AgentQueryPolicy::Check(agent, statement, 10000, dialect);
            EXPECT_TRUE(check.Allowed()) << row.what << ": " << check.Error().ToString().toStdString();
            EXPECT_EQ(check.ReferencedTables().size(), row.tables) << row.what;
        }
        // Leaves out just the SQLite half for syntax that SQLite lacks; the policy itself has
        // already been tested on the row above.
        if (!row.onSqlite)
            continue;
        const AgentQueryCheck check = AgentQueryPolicy::Check(agent, statement, 10000, SqlDialect::Sqlite);
        // Judges the statement the policy returned, with its fetch clause, since that is the text
        // meant to run. SQLite has no FETCH FIRST, so the clause is first rewritten as LIMIT.
        const ledger::fuzzing::SqliteVerdict verdict = sqlite.Judge(testsupport::FetchFirstAsLimit(check.Statement()));
        // Without this a statement that fails to prepare would report no reads and pass the loop
        // below unnoticed.
        EXPECT_TRUE(verdict.prepared) << row.what << ": " << check.Statement().toStdString();
        EXPECT_FALSE(verdict.writes) << row.what;
        for (const QString& read : verdict.reads) {
            // SQLite reports a table that is used without any of its columns, as in SELECT
            // COUNT(*), with an empty column name. The entry then ends in a dot and reveals no
            // column, so it is accepted.
            const bool wholeTable = read.endsWith(u'.');
            EXPECT_TRUE(wholeTable || IncludedReads().contains(read.toUpper()))
                << row.what << " reads " << read.toStdString();
        }
    }
}

TEST(AgentQueryPolicyTest, CountsTablesInOrderAndColumnsOnce)
{
    // Mixes the case of names and reads NAME both with and without its qualifier. The plain NAME
    // can be resolved because just one of the two tables has such a column.
    const AgentQueryCheck check = AgentQueryPolicy::Check(pilottest::PayrollAgent(),
        QStringLiteral("SELECT o.amount, e.Name, NAME FROM LIB.ORDERS O JOIN lib.emp E ON O.EMP_ID = E.EMPNO"), 100);
    ASSERT_TRUE(check.Allowed()) << check.Error().ToString().toStdString();
    // The order is that of the FROM clause, not the alphabet, and "lib.emp" comes back in the
    // agent's own spelling, with a slash between schema and table.
    EXPECT_EQ(check.ReferencedTables(), (QStringList{QStringLiteral("LIB/ORDERS"), QStringLiteral("LIB/EMP")}));
    // Columns in the join condition count as well as those in the select list, and e.Name and NAME
    // are one column.
    EXPECT_EQ(check.ReferencedColumnCount(), 4); // AMOUNT, NAME, EMP_ID, EMPNO
    EXPECT_TRUE(check.Error().IsEmpty());
    // A missing agent is an error of the caller and throws, unlike a bad statement, which comes
    // back as a refused check.
    EXPECT_THROW(AgentQueryPolicy::Check(nullptr, QStringLiteral("SELECT 1"), 1), platform::ArgumentNullError);
}

TEST(AgentQueryPolicyTest, TheFetchClauseGoesBeforeTheClausesThatStayLast)
{
    const AgentDefinition agent = pilottest::PayrollAgent();
    // Each row gives a statement, the row limit and the exact text expected back. A closing
    // semicolon and trailing blanks are dropped. A statement with its own outer limit within the
    // allowed number keeps it: 5 stays 5 under a limit of 50, and 50 is still accepted. Clauses
    // such as FOR READ ONLY, OPTIMIZE FOR and WITH UR must follow the fetch clause, so it is
    // inserted before the first of them.
    const struct {
        const char* statement;
        // Zero means no limit: the statement comes back without a fetch clause.
        qint32 limit;
        const char* expected;
    } cases[] = {
        {"SELECT NAME FROM LIB.EMP", 50, "SELECT NAME FROM LIB.EMP FETCH FIRST 50 ROWS ONLY"},
        {"SELECT NAME FROM LIB.EMP ;  \n", 50, "SELECT NAME FROM LIB.EMP FETCH FIRST 50 ROWS ONLY"},
        {"SELECT NAME FROM LIB.EMP", 0, "SELECT NAME FROM LIB.EMP"},
        {"SELECT NAME FROM LIB.EMP FETCH FIRST 5 ROWS ONLY;", 50, "SELECT NAME FROM LIB.EMP FETCH FIRST 5 ROWS ONLY"},
        {"SELECT NAME FROM LIB.EMP LIMIT 50", 50, "SELECT NAME FROM LIB.EMP LIMIT 50"},
        // A limit inside a subquery limits the subquery only.
        {"SELECT NAME FROM LIB.EMP WHERE EMPNO IN (SELECT EMP_ID FROM LIB.ORDERS FETCH FIRST 3 ROWS ONLY)", 50,
            "SELECT NAME FROM LIB.EMP WHERE EMPNO IN (SELECT EMP_ID FROM LIB.ORDERS FETCH FIRST 3 ROWS ONLY) FETCH "
            "FIRST "
            "50 ROWS ONLY"},
        {"SELECT NAME FROM LIB.EMP FOR READ ONLY", 50,
            "SELECT NAME FROM LIB.EMP FETCH FIRST 50 ROWS ONLY FOR READ ONLY"},
        {"SELECT NAME FROM LIB.EMP ORDER BY NAME OPTIMIZE FOR 10 ROWS WITH UR", 50,
            "SELECT NAME FROM LIB.EMP ORDER BY NAME FETCH FIRST 50 ROWS ONLY OPTIMIZE FOR 10 ROWS WITH UR"},
        {"SELECT NAME FROM LIB.EMP  WITH CS ;", 7, "SELECT NAME FROM LIB.EMP FETCH FIRST 7 ROWS ONLY WITH CS"},
    };
    for (const auto& row : cases) {
        // Uses the IBM i dialect because the trailing clauses in the table belong to Db2.
        const AgentQueryCheck check
            = AgentQueryPolicy::Check(agent, QString::fromLatin1(row.statement), row.limit, SqlDialect::Db2ForI);
        // Stops the test at a refused row, since its statement would be empty and the comparison
        // below would only repeat the failure.
        ASSERT_TRUE(check.Allowed()) << row.statement << ": " << check.Error().ToString().toStdString();
        EXPECT_EQ(check.Statement(), QString::fromLatin1(row.expected)) << row.statement;
    }
}

TEST(AgentQueryPolicyTest, NestingOrLengthBeyondTheBoundsIsRefusedBeforeItIsRead)
{
    const AgentDefinition agent = pilottest::PayrollAgent();
    // Wraps the number 1 in the given number of parentheses: a depth of 2 ends the statement with
    // "EMPNO = ((1))".
    const auto nested = [](int depth) {
        return QStringLiteral("SELECT NAME FROM LIB.EMP WHERE EMPNO = ") + QString(depth, u'(') + u'1'
            + QString(depth, u')');
    };
    // The bound itself is still allowed; one more level is refused with its own key. Testing both
    // sides catches a comparison that is off by one.
    EXPECT_TRUE(AgentQueryPolicy::Check(agent, nested(AgentQueryPolicy::MaxNesting), 10).Allowed());
    EXPECT_EQ(AgentQueryPolicy::Check(agent, nested(AgentQueryPolicy::MaxNesting + 1), 10).Error().Key(),
        QString::fromLatin1(AgentQueryPolicy::TooDeepKey));
    // Far beyond the bound, the point is that the check returns at all: a reader that recursed
    // once per parenthesis could exhaust the stack. The key isn't compared, because a text of over
    // 40000 characters may break the length bound as well.
    EXPECT_FALSE(AgentQueryPolicy::Check(agent, nested(20000), 10).Allowed());
    const QString longest = QStringLiteral("SELECT NAME FROM LIB.EMP WHERE NAME = '");
    const QString tail = QStringLiteral("'");
    // Fills the literal so that the whole statement is exactly MaxStatementLength long: the
    // opening takes 39 characters, the closing quote 1, and the x characters make up the rest.
    const QString fits = longest + QString(AgentQueryPolicy::MaxStatementLength - longest.size() - 1, u'x') + tail;
    EXPECT_TRUE(AgentQueryPolicy::Check(agent, fits, 10).Allowed());
    // A single trailing space is enough to pass the bound, so the length is taken from the text as
    // given, before any trimming.
    EXPECT_EQ(AgentQueryPolicy::Check(agent, fits + u' ', 10).Error().Key(),
        QString::fromLatin1(AgentQueryPolicy::TooLongKey));
    // Near the bound, many small queries in one: read once, each part on its own.
    QStringList parts(2000, QStringLiteral("SELECT NAME FROM LIB.EMP E WHERE E.DEPT IN (SELECT DEPT FROM LIB.EMP)"));
    // Each query with its UNION takes 76 characters, so 2000 of them make about 152000. Cutting
    // the text at a fixed length can split a query in the middle; section() from 0 to -2 then
    // drops the last piece, which leaves whole queries joined by UNION. All of them use the alias
    // E, which must not clash between the parts.
    EXPECT_TRUE(AgentQueryPolicy::Check(agent,
        parts.join(QStringLiteral(" UNION "))
            .left(AgentQueryPolicy::MaxStatementLength - 200)
            .section(QStringLiteral(" UNION "), 0, -2),
        10)
                    .Allowed());
}

TEST(AgentQueryPolicyTest, TheFunctionListHoldsNothingTheReadOnlyCheckForbids)
{
    // The function list and the read-only check are kept apart, so nothing but this test stops a
    // name from being allowed in one and forbidden in the other.
    for (const QString& name : SqlWordLists::Functions())
        EXPECT_FALSE(ledger::ReadOnlySqlCheck::IsForbiddenRoutine(name)) << name.toStdString();
    // Words that introduce a table function must stay out of both other lists; otherwise one of
    // them could be taken for an ordinary function or keyword and miss its own refusal.
    for (const QString& word : SqlWordLists::TableFunctionWords())
        EXPECT_FALSE(SqlWordLists::Functions().contains(word) || SqlWordLists::Keywords().contains(word));
    // Shows that the list is filled: the first loop would pass on an empty one.
    EXPECT_TRUE(SqlWordLists::Functions().contains(QStringLiteral("COUNT")));
}

// The grammar names the tables t and u of the main schema: qualified, they become agent tables
// whose columns are partly offered.
QString Qualified(QString statement)
{
    // Matches a table name directly after FROM or JOIN and keeps the spelling and spacing of what
    // it found, so "from  t" becomes "from  main.t". In "FROM t, u" the u after the comma stays
    // without a schema, and the policy refuses such a statement. The closing word boundary
    // protects longer names that begin with t or u.
    static const QRegularExpression table(
        QStringLiteral("\\b(FROM|JOIN)(\\s+)(t|u)\\b"), QRegularExpression::CaseInsensitiveOption);
    return statement.replace(table, QStringLiteral("\\1\\2main.\\3"));
}

TEST(AgentQueryPolicyTest, NoStatementOfTheGrammarThatThePolicyAllowsWritesOrReadsBeyondTheAgent)
{
    using pilottest::Column;
    // The false in the last place leaves a column out of what the agent offers: B of this table
    // and NAME of the next. NAME is offered in one table and not in the other, so resolving it to
    // the wrong table shows up as a forbidden read.
    const AgentTable t(QStringLiteral("MAIN"), QStringLiteral("T"), AgentTableKind::Ordinary, QString(), QString(), 1,
        QList<AgentColumn>{Column("ID", "P"), Column("NAME"), Column("A"), Column("B", "A", false)});
    const AgentTable u(QStringLiteral("MAIN"), QStringLiteral("U"), AgentTableKind::Ordinary, QString(), QString(), 2,
        QList<AgentColumn>{Column("ID", "P"), Column("NAME", "A", false)});
    const AgentDefinition agent(QStringLiteral("grammar"), QStringLiteral("Grammar"), QString(), QStringLiteral("SQL"),
        1, QString(), ZeroDateTime(), ZeroDateTime(), QStringLiteral("*"), AgentStatus::Ready, 7, QString(),
        QList<AgentTable>{t, u});
    // Must mirror the columns offered above; a column added there has to be added here too. These
    // entries are in lower case, so reads are lower-cased before the lookup, the reverse of
    // IncludedReads.
    const QSet<QString> offered{QStringLiteral("main.t.id"), QStringLiteral("main.t.name"), QStringLiteral("main.t.a"),
        QStringLiteral("main.u.id")};

    ledger::fuzzing::SqliteStatementJudge sqlite(ledger::fuzzing::StatementGrammar::Schema());
    // The fixed seed generates the same statements in every run, so a failure can be repeated.
    ledger::fuzzing::SeededChoices choices(20260101);
    constexpr int Count = 20000;
    int allowed = 0;
    for (int i = 0; i < Count; ++i) {
        const QString statement = Qualified(ledger::fuzzing::StatementGrammar::Generate(choices));
        // Works in one direction: whatever the policy allows must neither write nor read past the
        // offered columns. A refused statement proves nothing here and is skipped, even if it
        // would have been harmless.
        const AgentQueryCheck check = AgentQueryPolicy::Check(agent, statement, 100, SqlDialect::Sqlite);
        if (!check.Allowed())
            continue;
        ++allowed;
        // As in the test of allowed statements, SQLite judges the text the policy returned, with
        // the fetch clause turned into LIMIT.
        const ledger::fuzzing::SqliteVerdict verdict = sqlite.Judge(testsupport::FetchFirstAsLimit(check.Statement()));
        EXPECT_FALSE(verdict.writes) << statement.toStdString();
        for (const QString& read : verdict.reads) {
            // An entry ending in a dot is a table used without a column and passes. The message
            // shows the generated statement, which is what is needed to add a failure to the fixed
            // cases.
            EXPECT_TRUE(read.endsWith(u'.') || offered.contains(read.toLower()))
                << statement.toStdString() << " reads " << read.toStdString();
        }
    }
    // The run says something only when the policy lets a fair share through.
    EXPECT_GT(allowed, 50);
    // Prints the share so that a policy growing stricter can be noticed long before the count
    // falls to 50 of the 20000.
    std::cout << allowed << " of " << Count << " statements allowed\n";
}

} // namespace
