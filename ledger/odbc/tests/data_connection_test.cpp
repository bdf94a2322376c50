// The application's one data connection over a real database (the SQLite ODBC driver through
// unixODBC): what it says it reaches, what it keeps of the sign-in, what it tells, and a
// connect that is cancelled, superseded or refused.

#include "ledger/data_access_exception.h"
#include "ledger/data_connection.h"
#include "ledger/odbc/odbc_connector.h"

#include "platform/errors.h"

#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ledger;

namespace {

// Drives one DataConnection through connect, query and disconnect against a SQLite file made
// afresh for each test, and through connects that end early. SetUp writes the one-row table, then
// builds the guard and registers the ODBC connectors on it, because the connection is given
// nothing but that guard. Request supplies the sign-in, and a counter on the changed signal
// records what listeners are told. ConnectAsync starts a connect and testsupport::Run collects its
// outcome, so a test can act between the two.
class DataConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<testsupport::SqliteDatabase>(m_folder.filePath(QStringLiteral("shop.db")));
        m_database->Execute(QStringLiteral("CREATE TABLE numbers (n INTEGER); INSERT INTO numbers VALUES (7);"));
        m_guard = std::make_shared<DataAccessGuard>(DataFeatureSwitches(true, false, true, false, false, false));
        RegisterOdbcConnectors(*m_guard);
    }

    // Host and user carry blanks so that a test can tell trimming from plain copying. The password
    // is a string that no other value here contains, so a piece of it in a kept value proves a
    // leak.
    DataAccessRequest Request(const QString& host = QStringLiteral(" Shop.Example ")) const
    {
        return DataAccessRequest(host, 8471, QStringLiteral(" clerk "), QStringLiteral("s3cret-typed"),
            DataProviderKind::OdbcDsn, QString(), SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(m_database->Path()), true);
    }

    // Members are destroyed from the last to the first: the guard and the database object go
    // before the folder that holds the file, and the driver helper goes last.
    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
    std::unique_ptr<testsupport::SqliteDatabase> m_database;
    std::shared_ptr<DataAccessGuard> m_guard;
};

TEST_F(DataConnectionTest, OpenItReachesItsOwnHostOnlyAndKeepsNoPassword)
{
    DataConnection connection(m_guard);
    int changes = 0;
    QObject::connect(&connection, &DataConnection::changed, [&changes] { ++changes; });
    EXPECT_FALSE(connection.ReachesHost(QStringLiteral("shop.example"))) << "closed";
    testsupport::Run(connection.ConnectAsync(Request(), QStringLiteral("Shop"), {}));
    ASSERT_TRUE(connection.IsOpen());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(connection.Profile(), QStringLiteral("Shop"));
    // The host is kept trimmed but in the case it was typed; ReachesHost is what ignores case.
    EXPECT_EQ(connection.Host(), QStringLiteral("Shop.Example"));
    EXPECT_EQ(connection.User(), QStringLiteral("clerk"));
    for (const QString& kept : {connection.Profile(), connection.Host(), connection.User()})
        EXPECT_FALSE(kept.contains(QStringLiteral("s3cret")));

    // A match needs the whole name after trimming and case folding: a longer name that starts with
    // the host fails, and a blank one matches nothing.
    const struct {
        const char* host;
        bool reaches;
    } cases[] = {{"shop.example", true}, {"SHOP.EXAMPLE", true}, {"  shop.example\t", true},
        {"shop.example.other", false}, {"stock.example", false}, {"", false}, {"   ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(connection.ReachesHost(QString::fromLatin1(c.host)), c.reaches) << c.host;

    // The wrapper checks what runs: a change is refused before it reaches the database.
    EXPECT_THROW(testsupport::Run(connection.Source()->QueryAsync(QStringLiteral("DELETE FROM numbers"), {})),
        DataAccessException);
    auto result = testsupport::Run(connection.Source()->QueryAsync(QStringLiteral("SELECT n FROM numbers"), {}));
    EXPECT_EQ(testsupport::Run(result->ReadPageAsync(10, {})).value(0).value(0).toInt(), 7);
    testsupport::Run(result->DisposeAsync());

    testsupport::Run(connection.DisconnectAsync());
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(connection.Source(), nullptr);
    EXPECT_EQ(connection.Host(), QString());
    EXPECT_FALSE(connection.ReachesHost(QStringLiteral("shop.example")));
    // One change for the connect and one for the disconnect; the refused DELETE and the query
    // between them added none.
    EXPECT_EQ(changes, 2);
    testsupport::Run(connection.DisconnectAsync());
    EXPECT_EQ(changes, 2) << "closing a closed connection tells nothing";
}

TEST_F(DataConnectionTest, ACancelledSupersededOrRefusedConnectLeavesNoOpenSourceBehind)
{
    DataConnection connection(m_guard);
    int changes = 0;
    QObject::connect(&connection, &DataConnection::changed, [&changes] { ++changes; });

    // Nothing has been awaited yet, so IsConnecting must already hold when the call returns; the
    // cancellation surfaces once the task is run.
    auto cancelled = connection.ConnectAsync(Request(), QStringLiteral("Shop"), {});
    EXPECT_TRUE(connection.IsConnecting());
    connection.Cancel();
    EXPECT_THROW(testsupport::Run(std::move(cancelled)), platform::OperationCanceled);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.IsConnecting());
    EXPECT_EQ(changes, 0);

    // A second connect ends the first; the second's host is the one reached.
    auto first = connection.ConnectAsync(Request(QStringLiteral("first.example")), QStringLiteral("A"), {});
    // Called while the first is still pending. The first task is run all the same, since its
    // cancellation is reported there and not by the second call.
    auto second = connection.ConnectAsync(Request(QStringLiteral("second.example")), QStringLiteral("B"), {});
    EXPECT_THROW(testsupport::Run(std::move(first)), platform::OperationCanceled);
    testsupport::Run(std::move(second));
    EXPECT_TRUE(connection.ReachesHost(QStringLiteral("second.example")));
    EXPECT_FALSE(connection.ReachesHost(QStringLiteral("first.example")));

    // A refused request closes what was open: nobody keeps working on the old host.
    DataAccessRequest blank(QStringLiteral("db.example"), 8471, QStringLiteral(" "), QString(),
        DataProviderKind::OdbcDsn, QString(), SqlNaming::Sql, QString(), true);
    // second.example is still open at this point, so the checks after the throw show that the old
    // connection went too.
    EXPECT_THROW(testsupport::Run(connection.ConnectAsync(blank, QStringLiteral("C"), {})), DataAccessException);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.ReachesHost(QStringLiteral("second.example")));
    EXPECT_THROW(DataConnection(nullptr), platform::ArgumentNullError);
}

} // namespace
