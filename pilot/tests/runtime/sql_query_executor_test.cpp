// The executor over the payroll tables in SQLite through unixODBC: the row limit and its
// probe, the time limit (shortened for the test) cancelling statements without end, the
// connections it refuses, and every read of the policy's table held to the row limit.

#include "pilot/runtime/agent_query_exception.h"
#include "pilot/runtime/agent_query_policy.h"
#include "pilot/runtime/sql_query_executor.h"
#include "policy_cases.h"
#include "sqlite_source.h"

#include "ledger/data_access_exception.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace pilot;
using namespace std::chrono_literals;

class SqlQueryExecutorTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing driver shows as this one
    // message and not as connection errors from each test.
    void SetUp() override
    {
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
    }

    // Waits for the task and passes an empty cancellation token, so only the executor's own time
    // limit can stop the statement.
    QueryResultTable Run(SqlQueryExecutor& executor, const char* statement, qint32 rowLimit)
    {
        return testsupport::Run(executor.ExecuteAsync(QString::fromLatin1(statement), rowLimit, {}));
    }

    // GoogleTest builds a new fixture object for each test, so each has its own database file and
    // no test sees another's changes.
    pilottest::PayrollDatabase m_database;
};

TEST_F(SqlQueryExecutorTest, KeepsTheRowLimitAndTellsACutResultFromAWholeOne)
{
    const auto source = m_database.ConnectWithFetch();
    SqlQueryExecutor executor(source);
    // Ten matches under a limit of 10 are a whole result and eleven are a cut one, so the executor
    // has to learn of a row past the limit without returning it. Limits of 0 and -5 act as 1. The
    // largest qint32 is there because one more than it would overflow.
    const struct {
        const char* statement;
        qint32 limit;
        int rows;
        bool truncated;
    } cases[] = {
        {"SELECT N FROM MAIN.NUMBERS WHERE N <= 10 ORDER BY N", 10, 10, false},
        {"SELECT N FROM MAIN.NUMBERS WHERE N <= 11 ORDER BY N", 10, 10, true},
        {"SELECT N FROM MAIN.NUMBERS WHERE N <= 0", 10, 0, false},
        {"SELECT N FROM MAIN.NUMBERS ORDER BY N", 0, 1, true},
        {"SELECT N FROM MAIN.NUMBERS WHERE N = 1", -5, 1, false},
        {"SELECT N FROM MAIN.NUMBERS ORDER BY N", 1000, 450, false},
        {"SELECT N FROM MAIN.NUMBERS ORDER BY N", std::numeric_limits<qint32>::max(), 450, false},
    };
    for (const auto& row : cases) {
        const QueryResultTable table = Run(executor, row.statement, row.limit);
        EXPECT_EQ(table.RowCount(), row.rows) << row.statement;
        EXPECT_EQ(table.Truncated(), row.truncated) << row.statement;
        ASSERT_EQ(table.Columns().size(), 1);
        EXPECT_EQ(table.Columns()[0].Name(), QStringLiteral("N"));
        // Checked for the empty result too: the column types must not depend on a row having been
        // read.
        EXPECT_TRUE(table.Columns()[0].IsNumeric());
        if (row.rows > 0) {
            EXPECT_EQ(table.Rows()[0][0].toLongLong(), 1) << row.statement;
        }
    }
}

TEST_F(SqlQueryExecutorTest, AStatementPastTheTimeLimitFailsAsAStepAndTheNextOneRuns)
{
    const auto source = m_database.ConnectWithFetch();
    SqlQueryExecutor executor(source, 300ms);
    // The first would count 450^4, about 41 billion, combinations; the second recurses without a
    // stop. Both give their single row only at the end, so the row limit cannot finish them early.
    const char* endless[] = {
        "SELECT COUNT(*) FROM MAIN.NUMBERS A, MAIN.NUMBERS B, MAIN.NUMBERS C, MAIN.NUMBERS D",
        "WITH RECURSIVE R (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM R) SELECT COUNT(*) FROM R",
    };
    for (const char* statement : endless) {
        try {
            Run(executor, statement, 10);
            // Reached only when the statement returned, as a thrown error skips it; without it a
            // missing time limit would pass unnoticed.
            ADD_FAILURE() << "ran to its end: " << statement;
        } catch (const AgentQueryException& error) {
            EXPECT_TRUE(error.ModelText().contains(QStringLiteral("300 ms"))) << error.ModelText().toStdString();
            EXPECT_EQ(error.Error().Key(), QString::fromLatin1(AgentQueryException::FailedKey));
        }
        // Uses the same executor and connection, so a cancelled statement must not leave either of
        // them unusable.
        const QueryResultTable next = Run(executor, "SELECT COUNT(*) FROM MAIN.NUMBERS", 10);
        ASSERT_EQ(next.RowCount(), 1);
        EXPECT_EQ(next.Rows()[0][0].toLongLong(), 450);
    }
}

TEST_F(SqlQueryExecutorTest, ACancelByTheCallerStaysACancel)
{
    const auto source = m_database.ConnectWithFetch();
    // No short time limit is given here, so the caller's cancel after 200 ms is what should end
    // the query, and it must not come out as an AgentQueryException.
    SqlQueryExecutor executor(source);
    platform::CancellationSource cancel;
    cancel.CancelAfter(200ms);
    EXPECT_THROW(
        testsupport::Run(executor.ExecuteAsync(
            QStringLiteral("WITH RECURSIVE R (X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM R) SELECT COUNT(*) FROM R"),
            10, cancel.Token())),
        platform::OperationCanceled);
}

TEST_F(SqlQueryExecutorTest, AWriteFailsAtTheCheckAndPastEveryCheckAtTheDriver)
{
    const auto source = m_database.ConnectWithFetch();
    SqlQueryExecutor executor(source);
    try {
        Run(executor, "INSERT INTO MAIN.NUMBERS VALUES (451)", 10);
        ADD_FAILURE() << "the insert ran";
    } catch (const AgentQueryException& error) {
        EXPECT_FALSE(error.ModelText().isEmpty());
    }
    // Handed to the connection itself, the driver refuses it.
    EXPECT_THROW(
        testsupport::Run(source->Inner()->ExecuteAsync(QStringLiteral("INSERT INTO NUMBERS VALUES (451)"), {})),
        ledger::DataAccessException);
    // Counted through the database object and not the read-only source: a single insert that got
    // through would make it 451.
    EXPECT_EQ(m_database.Database().QueryNumber(QStringLiteral("SELECT COUNT(*) FROM NUMBERS")), 450);
}

// A source that says what keeps it read-only, and runs nothing.
class DeclaredSource : public ledger::IDataSource {
public:
    // Takes both answers as given, even a pair that does not fit together such as not read-only
    // with Driver, which the table of cases below needs.
    DeclaredSource(bool readOnly, ledger::ReadOnlyEnforcement enforcement)
        : m_readOnly(readOnly)
        , m_enforcement(enforcement)
    {
    }
    bool IsReadOnly() const override { return m_readOnly; }
    ledger::ReadOnlyEnforcement Enforcement() const override { return m_enforcement; }
    QCoro::Task<std::shared_ptr<ledger::IQueryResult>> QueryAsync(QString, qint32, platform::CancellationToken) override
    {
        // With no co_await or co_return in it, this is an ordinary function, so it throws at the
        // call itself and not when a task is awaited.
        throw platform::InvalidOperationError(QStringLiteral("not here"));
    }
    QCoro::Task<qint32> ExecuteAsync(QString, platform::CancellationToken) override
    {
        throw platform::InvalidOperationError(QStringLiteral("not here"));
    }
    // The co_return makes this a coroutine, so a caller gets a real task that completes without
    // doing anything.
    QCoro::Task<void> DisposeAsync() override { co_return; }

private:
    bool m_readOnly;
    ledger::ReadOnlyEnforcement m_enforcement;
};

TEST_F(SqlQueryExecutorTest, OnlyAConnectionTheDriverKeepsReadOnlyWillDo)
{
    using ledger::ReadOnlyEnforcement;
    // Both answers must hold: Driver alone is refused when the source is not read-only, and
    // read-only alone is refused when only a rollback or a check stands behind it.
    const struct {
        bool readOnly;
        ReadOnlyEnforcement enforcement;
        bool accepted;
    } cases[] = {
        {true, ReadOnlyEnforcement::Driver, true},
        {true, ReadOnlyEnforcement::Rollback, false},
        {true, ReadOnlyEnforcement::CheckOnly, false},
        {false, ReadOnlyEnforcement::None, false},
        {false, ReadOnlyEnforcement::Driver, false},
    };
    for (const auto& row : cases) {
        // The constructor does the refusing, so building the executor is the whole action and no
        // statement is run.
        const auto make
            = [&row] { SqlQueryExecutor executor(std::make_shared<DeclaredSource>(row.readOnly, row.enforcement)); };
        if (row.accepted) {
            EXPECT_NO_THROW(make()) << int(row.enforcement);
        } else {
            // Caught by hand because the message is compared as well, which EXPECT_THROW does not
            // do.
            try {
                make();
                ADD_FAILURE() << "accepted " << int(row.enforcement);
            } catch (const ledger::DataAccessException& error) {
                EXPECT_EQ(error.Message(), QString::fromLatin1(SqlQueryExecutor::ReadOnlyRequiredText));
            }
        }
    }
    // The same rule on a real connection, opened writable, and not only on a source that declares
    // its state.
    EXPECT_THROW(SqlQueryExecutor(m_database.Connect(false)), ledger::DataAccessException);
    EXPECT_THROW(SqlQueryExecutor(nullptr), platform::ArgumentNullError);
}

TEST_F(SqlQueryExecutorTest, EveryAllowedReadWithItsFetchClauseReturnsAtMostTheRowLimit)
{
    const auto source = m_database.ConnectWithFetch();
    SqlQueryExecutor executor(source);
    const AgentDefinition agent = pilottest::MainPayrollAgent();
    // Far below the 150 employees and 450 orders, so a plain read without a working fetch clause
    // would return too many rows and fail.
    constexpr qint32 RowLimit = 7;
    for (const pilottest::AllowedStatement& row : pilottest::AllowedStatements) {
        if (!row.onSqlite)
            continue;
        // The agent here has its tables under MAIN, so the statement must name them there too. The
        // delimited form needs its own replacement, because in "LIB"."EMP" a quote stands between
        // the name and the dot.
        const QString statement = QString::fromUtf16(row.statement)
                                      .replace(QStringLiteral("LIB."), QStringLiteral("MAIN."))
                                      .replace(QStringLiteral("lib."), QStringLiteral("main."))
                                      .replace(QStringLiteral("\"LIB\""), QStringLiteral("\"MAIN\""));
        const AgentQueryCheck check = AgentQueryPolicy::Check(agent, statement, RowLimit, source->Dialect());
        // Fatal, so a refused statement ends the test here and is not run.
        ASSERT_TRUE(check.Allowed()) << row.what << ": " << check.Error().ToString().toStdString();
        EXPECT_EQ(source->Dialect(), ledger::SqlDialect::Sqlite);
        // Run with a limit above the clause's: only the clause holds the rows down.
        const QueryResultTable table = testsupport::Run(executor.ExecuteAsync(check.Statement(), 1000, {}));
        EXPECT_LE(table.RowCount(), RowLimit) << row.what << ": " << check.Statement().toStdString();
        // At most 7 rows under an executor limit of 1000 are a whole result; a cut one would mean
        // the clause had not reached SQLite.
        EXPECT_FALSE(table.Truncated()) << row.what;
    }
}

} // namespace
