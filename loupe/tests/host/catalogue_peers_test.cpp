// One catalogue read over both channels: through the ODBC connector and the SQLite driver,
// with the catalogue views in an attached database, and over FTP from ftphost, which serves
// the same catalogue's rows to its work files. Both give the same TableCatalog.

#include "loupe/model/catalog_reader.h"
#include "loupe/model/ftp_host_channel.h"
#include "loupe/model/host_object_checker.h"
#include "loupe/model/sql_host_channel.h"

#include "model_fixtures.h"

#include "ledger/odbc/odbc_connector.h"
#include "testing/ftphost/ftp_host_server.h"

#include <testsupport/sqlite_catalogue.h>
#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Reads a sample catalogue with the same CatalogReader over an SQL channel and an FTP channel, and
// compares the results as values. The SQL side writes the views to a second SQLite file, attaches
// it to a connection on the main one and reads through that connection. The FTP side starts a
// local server from a state object and logs in to it. Both helpers dispose of their connection
// before they return, so a test holds plain data. The comparison needs the two samples to describe
// the same tables, and a change to one sample must be made in the other.
class CataloguePeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing driver is
        // reported here once and not as a failed connection later.
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
        testsupport::SqliteDatabase main(Path(QStringLiteral("main.db")));
        // SQLite writes a new database's content at the first change, so creating a table makes
        // main.db a real database before a connection opens it.
        main.Execute(QStringLiteral("CREATE TABLE placeholder (x INTEGER);"));
    }

    QString Path(const QString& name) const { return m_folder.filePath(name); }

    std::shared_ptr<ledger::IDataSource> Connect(bool readOnly)
    {
        // The connection string names main.db, and readOnly is the one part that differs between
        // callers.
        const ledger::DataAccessRequest request(QStringLiteral("localhost"), 8471, QStringLiteral("tester"),
            QStringLiteral("pw"), ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(Path(QStringLiteral("main.db"))), readOnly);
        ledger::OdbcConnector connector(ledger::DataProviderKind::OdbcDsn);
        // The connector ends with this function, while the data source it made is shared and is
        // used by the caller afterwards.
        return testsupport::Run(connector.ConnectAsync(request, {}));
    }

    // The catalogue over SQL, the views attached to a connection that may attach them.
    TableCatalog ReadOverSql(const ibmi::HostCatalogue& catalogue, testsupport::CatalogueViews views = {})
    {
        const QString path = Path(QStringLiteral("qsys2.db"));
        testsupport::WriteCatalogueDatabase(path, catalogue, views);
        const auto source = Connect(false);
        // An attached database is visible to the connection that attached it and to no other, so
        // the channel below must be built on this same source.
        testsupport::Run(source->ExecuteAsync(testsupport::AttachCatalogueStatement(path), {}));
        SqlHostChannel channel(source, QStringLiteral("localhost"), QStringLiteral("tester"));
        CatalogReader reader(&channel);
        // The library name is given in lower case on purpose: the catalogue is expected to report
        // SHOPLIB.
        const TableCatalog read = testsupport::Run(reader.ReadCatalogAsync(QStringLiteral("shoplib"), {}, {}));
        testsupport::Run(source->DisposeAsync());
        return read;
    }

    TableCatalog ReadOverFtp(ftphost::FtpHostState state)
    {
        ftphost::FtpHostServer server(std::move(state));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a catalogue.
        EXPECT_TRUE(server.Listen());
        auto channel = testsupport::Run(FtpHostChannel::OpenAsync(
            QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"), {}));
        // The reader gets a bare pointer, so the channel has to live until the read has finished.
        CatalogReader reader(channel.get());
        const TableCatalog read = testsupport::Run(reader.ReadCatalogAsync(QStringLiteral("shoplib"), {}, {}));
        // The channel is closed while the server is still running. The server is a local too and
        // ends when the function returns.
        testsupport::Run(channel->DisposeAsync());
        return read;
    }

    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
};

// An empty text becomes an empty string, which Qt compares equal to a null one, so CITY matches
// whether its description is empty or null.
FieldDefinition Field(const char* name, const char* type, int length, int scale, const char* text, int position)
{
    return FieldDefinition(
        QString::fromLatin1(name), QString::fromLatin1(type), length, scale, QString::fromLatin1(text), position);
}

} // namespace

TEST_F(CataloguePeers, BothChannelsReadTheSameCatalogue)
{
    const TableCatalog overSql = ReadOverSql(ibmi::HostCatalogue::Sample());
    const TableCatalog overFtp = ReadOverFtp(ftphost::FtpHostState::Sample());
    EXPECT_EQ(overSql, overFtp);

    // Two channels could agree on the same mistake, so the content is spelled out as well. Tables
    // come in name order with capitals before small letters, which puts "notes" last. EMPTYTAB is
    // listed although it has no fields, and ITEMS has key fields but no key sets, so neither list
    // can be derived from the other.
    const QList<TableDefinition> expected{
        TableDefinition(QStringLiteral("CUSTOMERS"), QStringLiteral("Customer master"),
            {Field("CUSNO", "P", 7, 0, "Customer number", 1), Field("NAME", "A", 30, 0, "Name", 2),
                Field("CITY", "A", 40, 0, "", 3)},
            QStringList{QStringLiteral("CUSNO")}, QList<QStringList>{{QStringLiteral("CUSNO")}}),
        TableDefinition(QStringLiteral("EMPTYTAB"), QString(), {}, std::nullopt, std::nullopt),
        TableDefinition(QStringLiteral("ITEMS"), QStringLiteral("Order items"),
            // An INTEGER and a SMALLINT: the digits DDS holds in four and two bytes.
            {Field("ORDNO", "B", 9, 0, "Order number", 1), Field("LINENO", "B", 4, 0, "Line", 2),
                Field("SHIPPED", "Z", 26, 0, "Shipped at", 3)},
            QStringList{QStringLiteral("ORDNO"), QStringLiteral("LINENO")}, std::nullopt),
        TableDefinition(QStringLiteral("ORDERS"), QStringLiteral("Orders"),
            {Field("ORDNO", "B", 9, 0, "Order number", 1), Field("CUSNO", "P", 7, 0, "Customer number", 2),
                Field("AMOUNT", "P", 9, 2, "Amount", 3)},
            QStringList{QStringLiteral("ORDNO")},
            QList<QStringList>{{QStringLiteral("CUSNO"), QStringLiteral("ORDNO")}, {QStringLiteral("ORDNO")}}),
        TableDefinition(QStringLiteral("notes"), QStringLiteral("Notes"), {Field("NOTE", "A", 100, 0, "Note", 1)},
            std::nullopt, std::nullopt),
    };
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(overSql.Tables().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(overSql.Tables()[i], expected[i]) << overSql.Tables()[i].ToString().toStdString();
    EXPECT_EQ(overSql.Library(), QStringLiteral("SHOPLIB"));
    EXPECT_TRUE(overSql.KeysKnown());
}

TEST_F(CataloguePeers, AHostWithoutTheKeysViewStillGivesTheCatalogue)
{
    const TableCatalog overSql = ReadOverSql(ibmi::HostCatalogue::Sample(), {false});
    ftphost::FtpHostState state = ftphost::FtpHostState::Sample();
    // Makes the FTP host refuse the statement that reads the keys, to match the view left out on
    // the SQL side.
    state.workspace.refuseKeyAccessPaths = true;
    const TableCatalog overFtp = ReadOverFtp(std::move(state));
    EXPECT_EQ(overSql, overFtp);
    ASSERT_EQ(overSql.Tables().size(), 5);
    EXPECT_FALSE(overSql.KeysKnown()) << "a table without keys may have some";
    // CUSTOMERS has the key CUSNO in the full read, but here its key fields are absent like those
    // of a table with no key. Code that acts on a missing key has to ask KeysKnown first.
    for (const TableDefinition& table : overSql.Tables())
        EXPECT_EQ(table.KeyFields(), std::nullopt) << table.Name().toStdString();
    EXPECT_EQ(overSql.Tables()[0].KeySets(), QList<QStringList>{{QStringLiteral("CUSNO")}})
        << "the constraints still come";
}

TEST_F(CataloguePeers, TwoThousandColumnsComeBackWholeOverSql)
{
    ibmi::HostCatalogue catalogue = ibmi::HostCatalogue::Sample();
    catalogue.tables.append({QStringLiteral("SHOPLIB"), QStringLiteral("WIDE"), QStringLiteral("Many fields")});
    // Rows are added against their positions: F1 gets position 2000 and F2000 gets position 1. A
    // reader that kept the order of the rows would put F1 first, so the check on F2000 proves the
    // sorting as well as the count.
    for (int i = 1; i <= 2000; ++i)
        catalogue.columns.append({QStringLiteral("SHOPLIB"), QStringLiteral("WIDE"), QStringLiteral("F%1").arg(i),
            QStringLiteral("CHAR"), 1, std::nullopt, std::nullopt, 2001 - i, QString()});
    const TableCatalog read = ReadOverSql(catalogue);
    const std::optional<TableDefinition> wide = read.FindTable(QStringLiteral("WIDE"));
    // Guards the dereferences that follow.
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->Fields().size(), 2000);
    EXPECT_EQ(wide->Fields().front().Name(), QStringLiteral("F2000"));
    EXPECT_EQ(wide->Fields().back().Position(), 2000);
}

TEST_F(CataloguePeers, OverAReadOnlyConnectionCommandsComeBackRefused)
{
    const auto source = Connect(true);
    ASSERT_TRUE(source->IsReadOnly());
    SqlHostChannel channel(source, QStringLiteral("localhost"), QStringLiteral("tester"));
    // A refusal comes back as a result and not as an exception, and its response begins with the
    // SQL call that wraps the command.
    const HostCommandResult result = testsupport::Run(
        channel.RunCommandAsync(QStringLiteral("CHKOBJ OBJ(QSYS/SHOPLIB) OBJTYPE(*LIB) AUT(*ADD)"), {}));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_TRUE(result.Response().startsWith(QStringLiteral("CALL QSYS2.QCMDEXC('CHKOBJ")))
        << result.Response().toStdString();

    // The checker uses the same refused channel, so its outcome must be a failure and not merely
    // an empty result.
    HostObjectChecker checker(&channel);
    const ObjectCheckResult checked = testsupport::Run(checker.RunAsync(QStringLiteral("SHOPLIB"), {}));
    EXPECT_FALSE(checked.Succeeded()) << "a refused check is never a pass";
    EXPECT_TRUE(checked.HasFailure());
    testsupport::Run(source->DisposeAsync());
}
