// The ODBC connector against a real database: the SQLite ODBC driver through unixODBC, on a
// database file the test makes. Pages, value kinds, failures with their SQLSTATE, a cancel in
// the middle of a long statement, and the connection strings built for the IBM i driver.

#include "ledger/data_access_exception.h"
#include "ledger/odbc/odbc_connector.h"
#include "ledger/read_only_data_source.h"

#include "platform/decimal.h"

#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace ledger;

namespace {

// Exercises OdbcConnector in two ways. The fixture's tests open a source on a fresh SQLite file
// and read, cancel, fail and sum through the real driver; the OdbcConnectionStringTest cases
// mostly compare the text that ConnectionString builds, which needs no database. In the fixture,
// SetUp makes the tables, Connect turns Request into a source, and each test disposes its results
// before the source they came from. Several tests finish with a plain query on the same source, to
// show that what went before did not harm the connection.
class OdbcConnectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
        m_database = std::make_unique<testsupport::SqliteDatabase>(m_folder.filePath(QStringLiteral("test.db")));
        // A decimal column kept as text the way the host keeps decimals: exactly.
        m_database->Execute(QStringLiteral(
            "CREATE TABLE kinds (n INTEGER, price DECIMAL TEXT, big INTEGER, stamp TIMESTAMP, photo BLOB, "
            "code VARCHAR(10), flag BOOLEAN, ratio REAL);"
            "INSERT INTO kinds VALUES (NULL, '1.50', 9223372036854775807, '2024-01-02 03:04:05', "
            "x'000102030405060708090a0b0c0d0e0f', '00123', 1, 2.5);"
            "CREATE TABLE numbers (n INTEGER);"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 450) "
            "INSERT INTO numbers SELECT x FROM c;"));
    }

    // The password is the short "pw" so that the failure test can search the driver's message for
    // it.
    DataAccessRequest Request(bool readOnly = true) const
    {
        return DataAccessRequest(QStringLiteral("localhost"), 8471, QStringLiteral("tester"), QStringLiteral("pw"),
            DataProviderKind::OdbcDsn, QString(), SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(m_database->Path()), readOnly);
    }

    // The connector is a local and is gone when this returns; the source has to work without it,
    // and the caller has to dispose it.
    std::shared_ptr<IDataSource> Connect(bool readOnly = true)
    {
        OdbcConnector connector(DataProviderKind::OdbcDsn);
        return testsupport::Run(connector.ConnectAsync(Request(readOnly), {}));
    }

    // Destruction runs from the last member to the first, so the database object goes before the
    // folder with its file.
    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
    std::unique_ptr<testsupport::SqliteDatabase> m_database;
};

TEST_F(OdbcConnectorTest, AQueryPagesThroughEveryRowAndIsCompleteWithTheLastPage)
{
    const auto source = Connect();
    EXPECT_TRUE(source->IsReadOnly());
    // A row cap of 0 means no cap: all 450 rows come through. The capped query further down passes
    // 5.
    const auto result = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT n FROM numbers ORDER BY n"), 0, {}));
    ASSERT_EQ(result->Columns().size(), 1);
    EXPECT_EQ(result->Columns()[0].Name(), QStringLiteral("n"));
    QList<qsizetype> pages;
    qint64 last = 0;
    // 450 rows in pages of 200 make 200, 200 and 50. IsComplete must turn true with the 50, or the
    // loop would add an empty fourth page and the list would not match.
    while (!result->IsComplete()) {
        const QList<DataRow> page = testsupport::Run(result->ReadPageAsync(200, {}));
        pages.append(page.size());
        // last() may not be called on an empty list, so an empty page leaves the value as it was.
        last = page.isEmpty() ? last : page.last().value(0).toLongLong();
    }
    EXPECT_EQ(pages, (QList<qsizetype>{200, 200, 50})) << "complete with the page that holds the last row";
    EXPECT_EQ(last, 450);
    // Reading past the end gives an empty page, not an error.
    EXPECT_TRUE(testsupport::Run(result->ReadPageAsync(200, {})).isEmpty());
    testsupport::Run(result->DisposeAsync());

    // Pages of another size than the one before (which was read ahead at that size): each
    // has at most the rows asked, and none is lost or repeated.
    const auto mixed = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT n FROM numbers ORDER BY n"), 0, {}));
    QList<qint64> seen;
    // The sizes add up to 851 for 450 rows, so a page may come back shorter than asked, for
    // example where the rows read ahead run out, and the result can still finish within five
    // reads.
    for (const qint32 size : {200, 50, 1, 300, 300}) {
        const QList<DataRow> page = testsupport::Run(mixed->ReadPageAsync(size, {}));
        EXPECT_LE(page.size(), size);
        for (const DataRow& row : page)
            seen.append(row.value(0).toLongLong());
    }
    EXPECT_TRUE(mixed->IsComplete());
    ASSERT_EQ(seen.size(), 450);
    EXPECT_EQ(seen.first(), 1);
    EXPECT_EQ(seen.last(), 450);
    // Sorted without equal neighbours means strictly rising. 450 whole numbers that rise strictly
    // from 1 to 450 can only be 1, 2, 3 and so on, so this, with the checks before it, rules out
    // both a lost and a repeated row.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()) && std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    testsupport::Run(mixed->DisposeAsync());

    // A cap hands out no more than it says, and says it is complete then.
    const auto capped = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT n FROM numbers"), 5, {}));
    // The page asks for 200, so it is the cap that stops at 5.
    EXPECT_EQ(testsupport::Run(capped->ReadPageAsync(200, {})).size(), 5);
    EXPECT_TRUE(capped->IsComplete());
    testsupport::Run(capped->DisposeAsync());
    testsupport::Run(source->DisposeAsync());
}

TEST_F(OdbcConnectorTest, EachColumnKindArrivesAsItsValueKind)
{
    const auto source = Connect();
    // The columns arrive in the order of the CREATE TABLE in SetUp, and the indexes below rely on
    // it.
    const auto result = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT * FROM kinds"), 0, {}));
    const QList<DataRow> rows = testsupport::Run(result->ReadPageAsync(10, {}));
    ASSERT_EQ(rows.size(), 1);
    const DataRow& row = rows[0];
    ASSERT_EQ(row.size(), 8);
    EXPECT_FALSE(row[0].isValid()) << "SQL null";
    ASSERT_EQ(row[1].metaType(), QMetaType::fromType<platform::Decimal>());
    EXPECT_EQ(row[1].value<platform::Decimal>().ToString(), QStringLiteral("1.50")) << "read as text, scale kept";
    EXPECT_EQ(row[2].metaType().id(), QMetaType::LongLong);
    // The largest 64-bit integer; a double has 53 bits for its digits and would round it, so the
    // value must have travelled as an integer.
    EXPECT_EQ(row[2].toLongLong(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(row[3].toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)) << "no zone, no local time";
    EXPECT_EQ(row[4].toByteArray(), QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(row[5].metaType().id(), QMetaType::QString);
    // The zeros in front survive only if the code is never taken for a number.
    EXPECT_EQ(row[5].toString(), QStringLiteral("00123"));
    // SQLite has no boolean storage and keeps the 1 as an integer, so the kind must come from the
    // declared column type.
    EXPECT_EQ(row[6].metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(row[6].toBool());
    // 2.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(row[7].toDouble(), 2.5);
    EXPECT_EQ(result->Columns()[1].TypeName(), QStringLiteral("DECIMAL TEXT"));
    EXPECT_TRUE(result->Columns()[1].Label().isEmpty()) << "no label apart from the name";
    testsupport::Run(result->DisposeAsync());
    testsupport::Run(source->DisposeAsync());
}

TEST_F(OdbcConnectorTest, FailuresCarryTheDriversStateAndCodeAndTheConnectionStaysUsable)
{
    const auto source = Connect();
    try {
        // The bad statement must fail in QueryAsync itself, before any page is asked for;
        // ADD_FAILURE catches the case where it is accepted.
        testsupport::Run(source->QueryAsync(QStringLiteral("SELEC 1"), 0, {}));
        ADD_FAILURE() << "a syntax error was taken";
    } catch (const DataAccessException& e) {
        // An SQLSTATE has five characters by the ODBC standard. The test does not fix which one
        // the driver picks.
        EXPECT_EQ(e.SqlState().size(), 5);
        EXPECT_NE(e.ErrorCode(), 0);
        EXPECT_TRUE(e.DisplayText().contains(QStringLiteral("(SQLSTATE ") + e.SqlState()))
            << e.DisplayText().toStdString();
        EXPECT_FALSE(e.DisplayText().contains(QStringLiteral("pw"))) << "no password in a failure";
        // The driver's words, with the lead the interface translates before them.
        EXPECT_EQ(e.UserMessage(),
            platform::LocalizedMessage::Create(
                QString::fromLatin1(DataAccessException::DriverFailedKey), {e.DisplayText()}));
    }
    EXPECT_THROW(
        testsupport::Run(source->QueryAsync(QStringLiteral("SELECT * FROM missing"), 0, {})), DataAccessException);
    // Runs on the connection that has just failed twice; a state left over from either failure
    // would show here.
    const auto result = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT 42"), 0, {}));
    EXPECT_EQ(testsupport::Run(result->ReadPageAsync(1, {})).value(0).value(0).toLongLong(), 42);
    testsupport::Run(result->DisposeAsync());

    OdbcConnector connector(DataProviderKind::OdbcDsn);
    DataAccessRequest missing(QStringLiteral("h"), 1, QStringLiteral("u"), QString(), DataProviderKind::OdbcDsn,
        QString(), SqlNaming::Sql,
        testsupport::SqliteOdbcDriver::ConnectionString(m_folder.filePath(QStringLiteral("none.db"))), true);
    // A read-only request opens the file with mode=ro, under which SQLite does not create a
    // missing database. Without it, the connect could succeed on a new, empty file.
    EXPECT_THROW(testsupport::Run(connector.ConnectAsync(missing, {})), DataAccessException) << "no such database";
    testsupport::Run(source->DisposeAsync());
}

TEST_F(OdbcConnectorTest, ACancelReachesTheDriverInTheMiddleOfALongStatement)
{
    const auto source = Connect();
    platform::CancellationSource cancel;
    // The timer fires from this thread's event loop, so the cancel arrives while Run is waiting
    // for the statement.
    QTimer::singleShot(200, [&cancel] { cancel.Cancel(); });
    // MAX has no row to give until the recursion is through its 100,000,000,000 steps, so the test
    // can end in time only if the running statement is interrupted.
    const QString endless = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000000) SELECT MAX(x) FROM c");
    // The long work may happen in the query or in the first read, depending on where the driver
    // steps the statement, so both stand inside the check.
    EXPECT_THROW(
        {
            auto result = testsupport::Run(source->QueryAsync(endless, 0, cancel.Token()));
            testsupport::Run(result->ReadPageAsync(200, cancel.Token()));
        },
        platform::OperationCanceled);
    // An interrupt that stuck to the connection would make this query fail too.
    const auto after = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT COUNT(*) FROM numbers"), 0, {}));
    EXPECT_EQ(testsupport::Run(after->ReadPageAsync(1, {})).value(0).value(0).toLongLong(), 450);
    testsupport::Run(after->DisposeAsync());
    testsupport::Run(source->DisposeAsync());
}

// The page read ahead is still being fetched on the connection's worker when the result is
// disposed or its read cancelled: the cancel reaches the driver from this thread while the
// worker is inside it, many times over, and the connection reads on afterwards.
TEST_F(OdbcConnectorTest, AResultDisposedOrCancelledWhileItsNextPageIsReadLeavesTheConnectionSound)
{
    const auto source = Connect();
    // A million rows leave plenty to fetch after the first page of 2,000, so there is a read ahead
    // for the dispose to run into.
    const QString many = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) SELECT x, x * 2 FROM c");
    for (int i = 0; i < 150; ++i) {
        const auto result = testsupport::Run(source->QueryAsync(many, 0, {}));
        ASSERT_EQ(testsupport::Run(result->ReadPageAsync(2000, {})).size(), 2000);
        testsupport::Run(result->DisposeAsync()); // the next 2,000 rows are being read
    }
    int cancelled = 0;
    for (int i = 0; i < 150; ++i) {
        const auto result = testsupport::Run(source->QueryAsync(many, 0, {}));
        platform::CancellationSource cancel;
        // The delay goes 0, 1, 2 ms and round again, 50 rounds of each, so that the cancel meets
        // the worker at different points of its read.
        QTimer::singleShot(i % 3, [&cancel] { cancel.Cancel(); });
        try {
            // Reading everything takes about 200 pages. A round that gets to the end before its
            // cancel is no failure; it is simply not counted.
            while (!result->IsComplete())
                testsupport::Run(result->ReadPageAsync(5000, cancel.Token()));
        } catch (const platform::OperationCanceled&) {
            ++cancelled;
        }
        // Reached after a cancelled read as well as after a complete one, so dispose must work in
        // both states.
        testsupport::Run(result->DisposeAsync());
    }
    // Without a single cancelled round the loop would have proved nothing about cancelling.
    EXPECT_GT(cancelled, 0);
    const auto after = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT COUNT(*) FROM numbers"), 0, {}));
    EXPECT_EQ(testsupport::Run(after->ReadPageAsync(1, {})).value(0).value(0).toLongLong(), 450);
    testsupport::Run(after->DisposeAsync());
    testsupport::Run(source->DisposeAsync());
}

// 10,000 amounts of two decimals, in the way SQLite keeps DECIMAL(12,2): as REAL.
QString AmountsTable()
{
    // A fixed formula in place of random numbers, so that AmountsInCents can repeat it. For x = 1
    // it gives 1015568748; the remainder by 1000000 is 568748, stored as 5687.48. For x = 2 it
    // gives 1017233273, stored as 2332.73.
    return QStringLiteral(
        "CREATE TABLE orders (id INTEGER, amount DECIMAL(12,2));"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000) "
        "INSERT INTO orders SELECT x, printf('%d.%02d', ((x * 1664525 + 1013904223) % 2147483648) % 1000000 / 100, "
        "((x * 1664525 + 1013904223) % 2147483648) % 100) FROM c;");
}

// Their sum in cents, without floating point.
qint64 AmountsInCents()
{
    // Must stay the same formula as in AmountsTable, or the expected sums are wrong. x is 64 bits
    // wide because 10000 * 1664525 is already beyond 32 bits. The remainder by 1000000 is the
    // whole amount in cents, 568748 for x = 1.
    qint64 cents = 0;
    for (qint64 x = 1; x <= 10000; ++x)
        cents += ((x * 1664525 + 1013904223) % 2147483648) % 1000000;
    return cents;
}

// Writes a whole number with the point moved left by the given places: 802021 gives "8020.21".
// With six places it yields the average, since dividing the cents by 100 and then by the 10,000
// rows divides by 1,000,000.
QString Cents(qint64 cents, int decimals = 2)
{
    return platform::Decimal::FromParts(std::uint64_t(cents), decimals, false).ToString();
}

TEST_F(OdbcConnectorTest, SumsOfAmountsShowTheirExactDecimalsAndKeepSqlitesKinds)
{
    m_database->Execute(AmountsTable());
    const qint64 cents = AmountsInCents();
    // Both kinds of connection run the same cases, since the compensated sums belong on writable
    // ones as well as on read-only ones.
    for (const bool readOnly : {true, false}) {
        const auto source = Connect(readOnly);
        struct Case {
            const char* sql;
            QVariant expected; // an invalid value: SQL null
        };
        // No rows give null for SUM but 0.0 for TOTAL. The numbers 1 to 450 add up to 450 * 451 /
        // 2 = 101475, without a decimal point because integers stay integers. Of the three text
        // values '2.5' counts as 2.5, 'abc' as 0 and the null not at all. The window query returns
        // the row with id 2, whose frame holds both amounts: 5687.48 + 2332.73 = 8020.21.
        const Case cases[] = {
            // A naive sum of the REAL values comes out 0.0000071 off.
            {"SELECT SUM(amount) FROM orders", Cents(cents)},
            {"SELECT TOTAL(amount) FROM orders", Cents(cents)},
            {"SELECT AVG(amount) FROM orders", Cents(cents, 6)},
            {"SELECT SUM(amount) FROM orders WHERE id <= 0", QVariant()},
            {"SELECT TOTAL(amount) FROM orders WHERE id <= 0", QStringLiteral("0.0")},
            {"SELECT SUM(n) FROM numbers", QStringLiteral("101475")},
            {"SELECT SUM(x) FROM (SELECT '2.5' AS x UNION ALL SELECT 'abc' UNION ALL SELECT NULL)",
                QStringLiteral("2.5")},
            {"SELECT SUM(amount) OVER (ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM orders "
             "WHERE id IN (1, 2) ORDER BY id DESC LIMIT 1",
                QStringLiteral("8020.21")},
        };
        for (const Case& c : cases) {
            const auto result = testsupport::Run(source->QueryAsync(QString::fromLatin1(c.sql), 0, {}));
            // value(0) on an empty page gives an empty row instead of reading out of range, so a
            // missing row fails the checks and does not stop the program.
            const DataRow row = testsupport::Run(result->ReadPageAsync(1, {})).value(0);
            EXPECT_EQ(row.value(0).toString().toStdString(), c.expected.toString().toStdString()) << c.sql;
            // Null and an empty string look the same as text, so whether there is a value is
            // checked apart from what it says.
            EXPECT_EQ(row.value(0).isValid(), c.expected.isValid()) << c.sql;
            testsupport::Run(result->DisposeAsync());
        }
        // The first value is the largest 64-bit integer, so adding 1 leaves the range and SUM
        // reports an error when its result is asked for. The read is inside the check because the
        // error may come with the first row.
        EXPECT_THROW(
            {
                const auto result = testsupport::Run(source->QueryAsync(
                    QStringLiteral("SELECT SUM(x) FROM (SELECT 9223372036854775807 AS x UNION ALL SELECT 1)"), 0, {}));
                testsupport::Run(result->ReadPageAsync(1, {}));
            },
            DataAccessException)
            << "an integer sum beyond 64 bits";
        testsupport::Run(source->DisposeAsync());
    }
}

TEST_F(OdbcConnectorTest, AWritableConnectionCountsTheRowsAStatementChanged)
{
    const auto source = Connect(false);
    EXPECT_FALSE(source->IsReadOnly());
    // SQLite counts the rows an UPDATE matches, even when the new value equals the old one. The
    // numbers 1 to 7 match, so the count is 7 and the data stays as it was.
    EXPECT_EQ(testsupport::Run(source->ExecuteAsync(QStringLiteral("UPDATE numbers SET n = n WHERE n <= 7"), {})), 7);
    testsupport::Run(source->DisposeAsync());
}

TEST(OdbcConnectionStringTest, TheHostDriverGetsTheRequestBracedAndReadOnlyLast)
{
    const DataAccessRequest request(QStringLiteral(" as400.example "), 8471, QStringLiteral(" QPGMR "),
        QStringLiteral("p;w}d"), DataProviderKind::Odbc, QStringLiteral("APPLIB, QGPL"), SqlNaming::System,
        QStringLiteral("CONNTYPE=0; TRANSLATE=1;PWD=other;DRIVER={X};FILEDSN=/tmp/f.dsn"), true);
    // The password p;w}d is put in braces with its closing brace doubled, giving {p;w}}d}. System
    // naming becomes NAM=1, and the library list loses its blank. Of the extra properties
    // TRANSLATE=1 alone survives: CONNTYPE, PWD, DRIVER and FILEDSN are the program's to set or
    // leave out, and CONNTYPE=2 closes the string.
    EXPECT_EQ(OdbcConnector::ConnectionString(request),
        QStringLiteral("DRIVER=IBM i Access ODBC Driver;SYSTEM=as400.example;UID=QPGMR;PWD={p;w}}d};NAM=1;"
                       "DBQ=APPLIB,QGPL;TRANSLATE=1;CONNTYPE=2"));
    // A writable request leaves the connection type to the profile's settings.
    EXPECT_EQ(OdbcConnector::ConnectionString(request.WithIsReadOnly(false)),
        QStringLiteral("DRIVER=IBM i Access ODBC Driver;SYSTEM=as400.example;UID=QPGMR;PWD={p;w}}d};NAM=1;"
                       "DBQ=APPLIB,QGPL;CONNTYPE=0;TRANSLATE=1"));
    // A user or password that tries to add a key stays one value.
    const DataAccessRequest sly(QStringLiteral("h"), 1, QStringLiteral("U;CONNTYPE=0"), QStringLiteral(" x=1"),
        DataProviderKind::Odbc, QString(), SqlNaming::Sql, QString(), true);
    // Braces keep the semicolon and the equals sign inside the value. The blank before x=1 stays,
    // as it may be part of the password, while host and user are trimmed in the request above.
    EXPECT_EQ(OdbcConnector::ConnectionString(sly),
        QStringLiteral("DRIVER=IBM i Access ODBC Driver;SYSTEM=h;UID={U;CONNTYPE=0};PWD={ x=1};NAM=0;CONNTYPE=2"));

    const DataAccessRequest named(QStringLiteral("h"), 1, QStringLiteral("U"), QStringLiteral("pw"),
        DataProviderKind::OdbcDsn, QString(), SqlNaming::Sql, QStringLiteral("Payroll"), true);
    // Text without a key is taken as the name of a data source. CONNTYPE is not added on this
    // path, although the request is read-only.
    EXPECT_EQ(OdbcConnector::ConnectionString(named), QStringLiteral("DSN=Payroll;UID=U;PWD=pw"));
    const DataAccessRequest full(QStringLiteral("h"), 1, QStringLiteral("U"), QStringLiteral("pw"),
        DataProviderKind::OdbcDsn, QString(), SqlNaming::Sql, QStringLiteral("Driver={X Y};Database=/d;UID=me"), true);
    // With keys in it, the text is a whole connection string and stays in front. Its own UID=me
    // wins over the request's U, and the password is added because the string has none.
    EXPECT_EQ(OdbcConnector::ConnectionString(full), QStringLiteral("Driver={X Y};Database=/d;UID=me;PWD=pw"));
}

TEST(OdbcConnectionStringTest, TheHostDriverKeepsOnlyTheProgramsValuesWhateverTheExtraPropertiesCallThem)
{
    const QString base = QStringLiteral("DRIVER=IBM i Access ODBC Driver;SYSTEM=h;UID=U;PWD=pw;NAM=0");
    // Each pair is the user's extra text and what must remain of it. Long and short names of a key
    // count as the same, whatever their case and the blanks around them, and brackets or braces
    // around a name do not disguise it. "CONN;TYPE=0" is two entries: CONN has no value and is
    // dropped, while TYPE is another key and stays.
    const std::pair<const char*, const char*> cases[] = {
        {"ConnectionType=0;conntype=0;UserID=X;DefaultLibraries=Y", ""},
        {"Password=p2;PWD=p3;Naming=1;nam=1;DBQ=LIB", ""},
        {" connectiontype = 0 ; AllowProcCalls=1;ALLOWPROCCALLS=1", ""},
        {"System=other;Database=RDB;DSN=x;FILEDSN=/f;SAVEFILE=/s;Driver={X};userid=Y", ""},
        {"{CONNTYPE}=0;[CONNTYPE]=0;CONN;TYPE=0", ";TYPE=0"},
        {"CONNTYPE=0;TRANSLATE=1;ConnectionType={0}", ";TRANSLATE=1"},
    };
    // The whole string is compared, so a second CONNTYPE anywhere, or a dropped entry that comes
    // back, fails the case.
    for (const auto& [extra, kept] : cases) {
        const DataAccessRequest request(QStringLiteral("h"), 1, QStringLiteral("U"), QStringLiteral("pw"),
            DataProviderKind::Odbc, QString(), SqlNaming::Sql, QString::fromLatin1(extra), true);
        EXPECT_EQ(
            OdbcConnector::ConnectionString(request), base + QString::fromLatin1(kept) + QStringLiteral(";CONNTYPE=2"))
            << extra;
    }
    // A writable build leaves the connection type to the profile.
    const DataAccessRequest writable(QStringLiteral("h"), 1, QStringLiteral("U"), QStringLiteral("pw"),
        DataProviderKind::Odbc, QString(), SqlNaming::Sql, QStringLiteral("ConnectionType=0;UserID=X"), false);
    // ConnectionType=0 stays in the user's own spelling, but UserID is dropped here too: the
    // sign-in comes from the request whether or not it is read-only.
    EXPECT_EQ(OdbcConnector::ConnectionString(writable), base + QStringLiteral(";ConnectionType=0"));
}

TEST(OdbcConnectionStringTest, ANulCharacterNeverCutsTheSettingsShort)
{
    // The driver manager would read up to the NUL, and the read-only connection type after it
    // would be lost.
    const DataAccessRequest request(QStringLiteral("h"), 1, QStringLiteral("U"), QStringLiteral("pw") + QChar(0) + u'x',
        DataProviderKind::Odbc, QString(), SqlNaming::Sql, QString(), true);
    OdbcConnector connector(DataProviderKind::Odbc);
    try {
        testsupport::Run(connector.ConnectAsync(request, {}));
        ADD_FAILURE() << "connected";
    } catch (const DataAccessException& e) {
        // A connect that fails in the driver is reported with the same exception type, so the
        // message has to name the NUL to show that this is what stopped it.
        EXPECT_TRUE(e.Message().contains(QLatin1String("NUL"))) << e.Message().toStdString();
    }
}

TEST_F(OdbcConnectorTest, ASqliteDatabaseIsNamedReadOnlyAtBothEndsOfTheConnectionString)
{
    // An odd file name survives as a URI, and the driver opens it.
    const QString odd = m_folder.filePath(QStringLiteral("a b#1%.db"));
    testsupport::SqliteDatabase database(odd);
    database.Execute(QStringLiteral("CREATE TABLE t (a); INSERT INTO t VALUES (1);"));
    const DataAccessRequest request(QStringLiteral("localhost"), 8471, QString(), QString(), DataProviderKind::OdbcDsn,
        QString(), SqlNaming::Sql, testsupport::SqliteOdbcDriver::ConnectionString(odd), true);
    // In a URI # begins a fragment and % an escape, so the raw name would point to another file.
    // Encoded, "a b#1%.db" becomes "a%20b%231%25.db"; the slashes are left as they are to keep the
    // path.
    const QString uri = QStringLiteral("Database=file:") + QString::fromUtf8(odd.toUtf8().toPercentEncoding("/"))
        + QStringLiteral("?mode=ro");
    // The user's own string stands in the middle with its Database key intact. With the read-only
    // name at both ends, it holds whether the first or the last of the repeated keys counts. The
    // empty user and password add no UID or PWD.
    EXPECT_EQ(OdbcConnector::ConnectionString(request),
        uri + u';' + testsupport::SqliteOdbcDriver::ConnectionString(odd) + u';' + uri);
    OdbcConnector connector(DataProviderKind::OdbcDsn);
    const auto source = testsupport::Run(connector.ConnectAsync(request, {}));
    EXPECT_EQ(source->Enforcement(), ReadOnlyEnforcement::Driver);
    // Reading the row back proves that the encoded name led to the file made above.
    const auto result = testsupport::Run(source->QueryAsync(QStringLiteral("SELECT a FROM t"), 0, {}));
    EXPECT_EQ(testsupport::Run(result->ReadPageAsync(1, {})).value(0).value(0).toLongLong(), 1);
    testsupport::Run(result->DisposeAsync());
    testsupport::Run(source->DisposeAsync());

    // A URI of the user's keeps its parameters, all but the mode.
    const DataAccessRequest given(QStringLiteral("localhost"), 8471, QString(), QString(), DataProviderKind::OdbcDsn,
        QString(), SqlNaming::Sql,
        QStringLiteral("DRIVER={%1};Database=file:/d.db?mode=rw&cache=shared;x=1")
            .arg(QString::fromLatin1(testsupport::SqliteOdbcDriver::DriverName)),
        true);
    // mode=rw is taken out, cache=shared stays and mode=ro goes to the end of the parameters. Only
    // the front of the string is compared here.
    EXPECT_TRUE(OdbcConnector::ConnectionString(given).startsWith(
        QStringLiteral("Database=file:/d.db?cache=shared&mode=ro;DRIVER=")));
    // A writable request gets the user's string as it is.
    EXPECT_EQ(OdbcConnector::ConnectionString(request.WithIsReadOnly(false)),
        testsupport::SqliteOdbcDriver::ConnectionString(odd));
}

} // namespace
