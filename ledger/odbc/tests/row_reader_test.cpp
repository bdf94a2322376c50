// The reading of rows over the SQLite ODBC driver, under each plan a driver's abilities lead to:
// bound buffers a row at a time or in blocks, narrow or wide text, SQLGetData alone. Every
// plan reads the same rows, values longer than their bound buffers and text in the wrong form
// for its column among them.

#include "ledger/odbc/odbc_row_reader.h"
#include "ledger/odbc/odbc_session.h"

#include "platform/decimal.h"

#include <testsupport/sqlite_database.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

using namespace ledger;
using namespace ledger::odbc;

namespace {

// The driver's connection and one statement, without the connector around them.
class Statement {
public:
    explicit Statement(const QString& connectionString)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        const std::u16string text = connectionString.toStdU16String();
        Check(SQLDriverConnectW(m_dbc, nullptr, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                  SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
            SQL_HANDLE_DBC, m_dbc, QStringLiteral("Connecting"));
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_statement);
    }
    ~Statement()
    {
        SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    QList<DataRow> ReadAll(const QString& sql, const DriverReading& reading, qsizetype* rowsPerFetch = nullptr)
    {
        const std::u16string text = sql.toStdU16String();
        Check(SQLExecDirectW(m_statement, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())), SQL_NTS),
            SQL_HANDLE_STMT, m_statement, QStringLiteral("Running"));
        QList<DataRow> rows;
        {
            RowReader reader(m_statement, DescribeColumns(m_statement), reading);
            if (rowsPerFetch)
                *rowsPerFetch = reader.RowsPerFetch();
            while (std::optional<DataRow> row = reader.Next())
                rows.append(*row);
        }
        SQLFreeStmt(m_statement, SQL_CLOSE);
        SQLFreeStmt(m_statement, SQL_UNBIND);
        SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        return rows;
    }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_statement = SQL_NULL_HSTMT;
};

class RowReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SqliteDatabase database(m_folder.filePath(QStringLiteral("mixed.db")));
        // Values longer than their columns say, text beyond ASCII, NULL in every kind, a
        // timestamp and an integer in forms that only the driver converts, and 600 plain rows.
        database.Execute(QStringLiteral(
            "CREATE TABLE mixed (id INTEGER, short VARCHAR(4), price DECIMAL TEXT, stamp TIMESTAMP, day DATE, "
            "at TIME, ratio REAL, flag BOOLEAN, photo BLOB, note TEXT);"
            "INSERT INTO mixed VALUES (1, printf('%.300c', 'w'), '123456789012345678.90', '2024-03-15 10:26:00.250', "
            "'2024-03-15', '10:26:00', 0.1, 1, x'00ff', printf('%.20000c', 'n'));"
            "INSERT INTO mixed VALUES (2, 'caf\u00e9 \u20ac\U0001F600', '1e5', '2024-1-2 3:04:05', '2024-02-29', "
            "'23:59:59', -2.5, 0, zeroblob(9000), '');"
            "INSERT INTO mixed VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO mixed VALUES ('12abc', 'x', '-0.001', '2024-03-15T10:26:00', '2024-03-15', '10:26', 3, 1, "
            "x'01', 'y');"
            "WITH RECURSIVE c(x) AS (SELECT 5 UNION ALL SELECT x + 1 FROM c WHERE x < 604) "
            "INSERT INTO mixed SELECT x, 'r' || x, x || '.50', datetime('2024-01-01', '+' || x || ' minutes'), "
            "date('2024-01-01', '+' || x || ' days'), time('00:00', '+' || x || ' seconds'), x * 0.25, x % 2, "
            "x'aa', 'note ' || x FROM c;"));
        m_connection = testsupport::SqliteOdbcDriver::ConnectionString(database.Path());
    }

    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
    QString m_connection;
};

// What SQLite's driver offers, and the plainer drivers the reader must also serve.
struct Plan {
    const char* name;
    DriverReading reading;
};
const Plan Plans[] = {
    {"bound, narrow UTF-8 text, a row at a time", {true, true, false, true, true}},
    {"bound, wide text", {true, true, false, true, false}},
    {"no SQLGetData on a bound column: text unbound", {true, false, false, true, true}},
    {"no SQLGetData before a bound column: nothing bound after the first long column",
        {false, true, false, true, false}},
    {"SQLGetData alone", {false, false, false, false, false}},
};

TEST_F(RowReaderTest, EveryPlanReadsTheSameRows)
{
    Statement statement(m_connection);
    const QString sql = QStringLiteral("SELECT * FROM mixed ORDER BY rowid");
    const QList<DataRow> reference = statement.ReadAll(sql, Plans[4].reading);
    ASSERT_EQ(reference.size(), 604);
    for (const Plan& plan : Plans) {
        const QList<DataRow> rows = statement.ReadAll(sql, plan.reading);
        ASSERT_EQ(rows.size(), reference.size()) << plan.name;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r], reference[r]) << plan.name << ", row " << r;
            for (qsizetype c = 0; c < rows[r].size(); ++c)
                ASSERT_EQ(rows[r][c].metaType(), reference[r][c].metaType()) << plan.name << ", row " << r;
        }
    }

    // The values themselves: nothing cut, nothing lost in conversion.
    const DataRow& first = reference[0];
    EXPECT_EQ(first[1].toString(), QString(300, u'w'));
    ASSERT_EQ(first[2].metaType(), QMetaType::fromType<platform::Decimal>());
    EXPECT_EQ(first[2].value<platform::Decimal>().ToString(), QStringLiteral("123456789012345678.90"));
    EXPECT_EQ(first[3].toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(10, 26, 0, 250), Qt::UTC));
    EXPECT_EQ(first[3].toDateTime().timeSpec(), Qt::UTC) << "a timestamp without a zone, not local time";
    EXPECT_EQ(first[4].toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(first[5].toTime(), QTime(10, 26));
    EXPECT_EQ(first[8].toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(first[9].toString(), QString(20000, u'n'));
    const DataRow& second = reference[1];
    EXPECT_EQ(second[1].toString(), QStringLiteral("caf\u00e9 \u20ac\U0001F600"));
    EXPECT_EQ(second[2].value<platform::Decimal>(), platform::Decimal(100000)) << "1e5";
    EXPECT_EQ(second[3].toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)) << "the driver's reading";
    EXPECT_EQ(second[8].toByteArray(), QByteArray(9000, '\0'));
    EXPECT_EQ(second[9].toString(), QStringLiteral(""));
    EXPECT_FALSE(second[9].isNull());
    for (const QVariant& value : reference[2])
        EXPECT_FALSE(value.isValid()) << "SQL null";
    EXPECT_EQ(reference[3][0].metaType().id(), QMetaType::LongLong) << "the driver's conversion of '12abc'";
    EXPECT_EQ(reference[603][1].toString(), QStringLiteral("r604"));
}

TEST_F(RowReaderTest, RowsOfFixedSizeComeInBlocksAndTextOneRowAtATime)
{
    Statement statement(m_connection);
    qsizetype rowsPerFetch = 0;
    const QList<DataRow> fixed
        = statement.ReadAll(QStringLiteral("SELECT ratio, flag FROM mixed WHERE rowid > 4 ORDER BY rowid"),
            Plans[0].reading, &rowsPerFetch);
    EXPECT_GT(rowsPerFetch, 1);
    ASSERT_EQ(fixed.size(), 600);
    EXPECT_EQ(fixed[599][0].toDouble(), 604 * 0.25);
    EXPECT_EQ(fixed[599][1].toBool(), false);
    // SQLite keeps text longer than a column declares, and its driver cannot read a value of
    // a block again: text comes a row at a time.
    statement.ReadAll(QStringLiteral("SELECT short FROM mixed"), Plans[0].reading, &rowsPerFetch);
    EXPECT_EQ(rowsPerFetch, 1);
}

} // namespace
