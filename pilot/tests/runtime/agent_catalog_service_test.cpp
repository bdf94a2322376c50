// The agents' catalogue over both host channels: through the SQLite stand-in of the catalogue
// views over ODBC, and over FTP from ftphost; equal, partial without the statistics view, and
// a library that is no name runs no query.

#include "pilot/runtime/agent_catalog_service.h"

#include "ledger/odbc/odbc_connector.h"
#include "loupe/model/ftp_host_channel.h"
#include "loupe/model/sql_host_channel.h"
#include "platform/errors.h"
#include "testing/ftphost/ftp_host_server.h"
#include "testsupport/sqlite_catalogue.h"
#include "testsupport/sqlite_database.h"
#include "testsupport/tasks.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace pilot;

// Counts the channel's queries on their way to the real one, or fails the rows-count query.
class CountingChannel : public loupe::IHostChannel {
public:
    explicit CountingChannel(std::shared_ptr<loupe::IHostChannel> inner)
        : m_inner(std::move(inner))
    {
    }
    QString UserProfile() const override { return m_inner->UserProfile(); }
    platform::LocalizedMessage DisplayText() const override { return m_inner->DisplayText(); }
    QCoro::Task<loupe::HostCommandResult> RunCommandAsync(QString command, platform::CancellationToken token) override
    {
        return m_inner->RunCommandAsync(std::move(command), std::move(token));
    }
    QCoro::Task<loupe::HostQueryRows> RunQueryAsync(
        loupe::HostQueryTemplate query, platform::CancellationToken token) override
    {
        // The text is taken before the query is moved on to the inner channel; after the move it
        // could no longer be relied on.
        queries.append(query.SelectText());
        return m_inner->RunQueryAsync(std::move(query), std::move(token));
    }
    QCoro::Task<void> DisposeAsync() override { return m_inner->DisposeAsync(); }
    QStringList queries;

private:
    std::shared_ptr<loupe::IHostChannel> m_inner;
};

// Loads one sample library by two routes, so that their catalogues can be compared. SqlChannel()
// reads it from SQLite over ODBC and counts the queries, while LoadOverFtp() reads it from a local
// FTP server.
class AgentCatalogServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing driver is named
        // once instead of showing up as failed connections.
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
        testsupport::SqliteDatabase main(m_folder.filePath(QStringLiteral("main.db")));
        main.Execute(QStringLiteral("CREATE TABLE placeholder (x INTEGER);"));
    }

    // The connection opens main.db, and the catalogue database is attached to it by a statement.
    // The views argument selects which catalogue views are written.
    std::shared_ptr<CountingChannel> SqlChannel(testsupport::CatalogueViews views = {})
    {
        const QString path = m_folder.filePath(QStringLiteral("qsys2.db"));
        testsupport::WriteCatalogueDatabase(path, ibmi::HostCatalogue::Sample(), views);
        const ledger::DataAccessRequest request(QStringLiteral("localhost"), 8471, QStringLiteral("tester"),
            QStringLiteral("pw"), ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(m_folder.filePath(QStringLiteral("main.db"))), false);
        ledger::OdbcConnector connector(ledger::DataProviderKind::OdbcDsn);
        const auto source = testsupport::Run(connector.ConnectAsync(request, {}));
        // Sent through the source before the counting channel exists, so the count holds only what
        // the service asks.
        testsupport::Run(source->ExecuteAsync(testsupport::AttachCatalogueStatement(path), {}));
        return std::make_shared<CountingChannel>(
            std::make_shared<loupe::SqlHostChannel>(source, QStringLiteral("localhost"), QStringLiteral("tester")));
    }

    AgentCatalog LoadOverFtp(ftphost::FtpHostState state)
    {
        ftphost::FtpHostServer server(std::move(state));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(server.Listen());
        std::shared_ptr<loupe::IHostChannel> channel = testsupport::Run(loupe::FtpHostChannel::OpenAsync(
            QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"), {}));
        AgentCatalogService service(channel);
        const AgentCatalog catalog = testsupport::Run(service.LoadLibraryAsync(QStringLiteral("SHOPLIB"), {}, {}));
        // The channel is closed while the server is still running. The catalogue is held by value
        // and outlives both.
        testsupport::Run(channel->DisposeAsync());
        return catalog;
    }

    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
};

TEST_F(AgentCatalogServiceTest, BothChannelsLoadTheSameCatalogueWithKeysAndRowCounts)
{
    const auto channel = SqlChannel();
    AgentCatalogService service(channel);
    QList<platform::LocalizedMessage> steps;
    // Blanks around the name are dropped and its letters are raised, so " shoplib " gives the
    // library SHOPLIB.
    const AgentCatalog overSql = testsupport::Run(service.LoadLibraryAsync(
        QStringLiteral(" shoplib "), [&steps](const platform::LocalizedMessage& step) { steps.append(step); }, {}));
    // Since the two catalogues are equal, the detailed checks below on the SQL one hold for the
    // FTP one as well.
    EXPECT_EQ(overSql, LoadOverFtp(ftphost::FtpHostState::Sample()));
    EXPECT_EQ(steps.size(), 4);
    EXPECT_EQ(
        steps.last(), platform::LocalizedMessage::Create(QString::fromLatin1(AgentCatalogService::StepKey), {4, 4}));

    EXPECT_EQ(overSql.Library, QStringLiteral("SHOPLIB"));
    EXPECT_FALSE(overSql.IsPartial);
    QStringList names;
    for (const AgentCatalogEntry& entry : overSql.Entries)
        names.append(entry.Name());
    // The order ignores case: notes stands between ITEMS and ORDERS, whereas an order by character
    // code would put it last. The indexes used below rely on this order.
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("CUSTOMERS"), QStringLiteral("CUSTVIEW"), QStringLiteral("EMPTYTAB"),
            QStringLiteral("ITEMS"), QStringLiteral("notes"), QStringLiteral("ORDERS")}));
    const AgentCatalogEntry& customers = overSql.Entries[0];
    EXPECT_EQ(customers.RowCount(), 42);
    ASSERT_EQ(customers.Columns().size(), 3);
    EXPECT_EQ(customers.Columns()[0],
        AgentCatalogColumn(QStringLiteral("CUSNO"), QStringLiteral("P"), 7, 0, QStringLiteral("Cust no"), 1, true));
    EXPECT_EQ(customers.Columns()[1].Description(), QStringLiteral("Customer name")) << "the heading before the text";
    EXPECT_EQ(customers.Columns()[2].Description(), QString()) << "neither";
    // A table without columns is still listed, but marked as unavailable with the key of its
    // reason.
    EXPECT_FALSE(overSql.Entries[2].IsAvailable());
    EXPECT_EQ(overSql.Entries[2].UnavailableReason(), QString::fromLatin1(AgentCatalogEntry::NoColumnsKey));
    EXPECT_EQ(overSql.Entries[1].RowCount(), std::nullopt) << "a view counts no rows";
    const AgentCatalogEntry& items = overSql.Entries[3];
    // A key may span several columns, and each of them is marked.
    EXPECT_TRUE(items.Columns()[0].IsKey() && items.Columns()[1].IsKey());
    EXPECT_EQ(items.Columns()[2].TypeCode(), QStringLiteral("Z"));
    EXPECT_EQ(items.Columns()[2].GuessKind(), AgentColumnKind::Date);
    const AgentCatalogEntry& orders = overSql.Entries[5];
    // The text gives length and decimals and then the type code, so 9 digits with 2 decimals,
    // packed, read as "9,2 P".
    EXPECT_EQ(orders.Columns()[2].TypeText(), QStringLiteral("9,2 P"));
    EXPECT_EQ(orders.Columns()[2].GuessKind(), AgentColumnKind::Amount);

    // Cached: in any case, with blanks; cleared, read again.
    const qsizetype queries = channel->queries.size();
    EXPECT_EQ(queries, 4);
    EXPECT_EQ(testsupport::Run(service.LoadLibraryAsync(QStringLiteral("ShopLib"), {}, {})), overSql);
    EXPECT_EQ(channel->queries.size(), queries);
    service.ClearCache();
    testsupport::Run(service.LoadLibraryAsync(QStringLiteral("SHOPLIB"), {}, {}));
    EXPECT_EQ(channel->queries.size(), 2 * queries);

    // The argument is the palette index. A key column starts out included but not marked.
    const AgentTable table = orders.ToAgentTable(3);
    EXPECT_EQ(table.QualifiedName(), QStringLiteral("SHOPLIB/ORDERS"));
    EXPECT_EQ(table.PaletteIndex(), 3);
    EXPECT_TRUE(table.ColumnList()[0].Included() && table.ColumnList()[0].IsKey());
    EXPECT_FALSE(table.ColumnList()[0].Marked());
}

TEST_F(AgentCatalogServiceTest, WithoutTheStatisticsViewTheCatalogueIsPartialAndCountsNothing)
{
    // The second flag leaves out the statistics view. The FTP server refuses the same view below,
    // so both channels meet the same gap.
    AgentCatalogService service(SqlChannel({true, false}));
    const AgentCatalog overSql = testsupport::Run(service.LoadLibraryAsync(QStringLiteral("SHOPLIB"), {}, {}));
    ftphost::FtpHostState state = ftphost::FtpHostState::Sample();
    state.workspace.refuseTableStatistics = true;
    EXPECT_EQ(overSql, LoadOverFtp(std::move(state)));
    EXPECT_TRUE(overSql.IsPartial);
    // An unknown count is nullopt and not 0, which would claim that the table is empty.
    for (const AgentCatalogEntry& entry : overSql.Entries)
        EXPECT_EQ(entry.RowCount(), std::nullopt) << entry.Name().toStdString();
    EXPECT_TRUE(overSql.Entries[0].Columns()[0].IsKey()) << "the keys still come";
}

TEST_F(AgentCatalogServiceTest, ALibraryThatIsNoNameRunsNoQuery)
{
    const auto channel = SqlChannel();
    AgentCatalogService service(channel);
    // These names include ones with quotes, which would break out of a quoted value in a query,
    // one of 12 characters where the system allows 10, and one that starts with a digit.
    for (const char* library : {"SHOP'LIB", "LIB' OR '1'='1", "", "TOOLONGNAME1", "1LIB"}) {
        EXPECT_THROW(testsupport::Run(service.LoadLibraryAsync(QString::fromLatin1(library), {}, {})),
            loupe::HostChannelException)
            << library;
    }
    // The exception alone could also come from a query that failed. The empty list shows that the
    // name was refused before anything reached the channel.
    EXPECT_TRUE(channel->queries.isEmpty());
    EXPECT_THROW(AgentCatalogService(nullptr), platform::ArgumentNullError);
}

TEST(AgentCatalogTypeCodes, NamesBecomeLettersAndYearsAreGuessed)
{
    // The case of the type name does not matter, and several types may share a letter, as CHAR and
    // varchar do with A.
    const struct {
        const char* type;
        const char* code;
    } cases[] = {{"CHAR", "A"}, {"varchar", "A"}, {"DECIMAL", "P"}, {"NUMERIC", "S"}, {"INTEGER", "B"}, {"DATE", "L"},
        {"TIME", "T"}, {"TIMESTMP", "Z"}, {"DOUBLE", "D"}, {"", "A"}};
    for (const auto& row : cases)
        EXPECT_EQ(AgentCatalogService::TypeCode(QString::fromLatin1(row.type)), QString::fromLatin1(row.code))
            << row.type;
    // The two columns differ only in length: 4 digits are taken for a year, while 6 digits under
    // the same name give no guess.
    EXPECT_EQ(AgentCatalogColumn(QStringLiteral("ANOFAC"), QStringLiteral("S"), 4, 0, {}, 1, false).GuessKind(),
        AgentColumnKind::Year);
    EXPECT_EQ(AgentCatalogColumn(QStringLiteral("ANOFAC"), QStringLiteral("S"), 6, 0, {}, 1, false).GuessKind(),
        AgentColumnKind::None);
}

} // namespace
