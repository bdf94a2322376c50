// One host operation of the workspace against its peers: the library check, the catalogue, a
// table's check and a source member over ftphost; the catalogue over the ODBC connector to the
// SQLite stand-in beside an FTP channel for commands; the closing of every channel, even when one
// fails to close; and what each kind of failure says.

#include "loupe/model/ftp_host_channel.h"
#include "loupe/model/sql_host_channel.h"
#include "loupe/model/workspace_host_operation.h"

#include "host_fixtures.h"

#include "keel/ftp/transfer_error_text.h"
#include "ledger/data_access_exception.h"
#include "ledger/odbc/odbc_connector.h"
#include "loupe/model/host_text_rules.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "testing/ftphost/ftp_host_server.h"

#include <testsupport/sqlite_catalogue.h>
#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace loupe;

namespace {

const QString Library = QStringLiteral("SHOPLIB");

// The session's host as the workspace reaches it: FTP channels to ftphost, and queries over an
// open data connection when one is given. Every channel asked for is counted by its need.
class PeerAccess : public IHostAccess {
public:
    explicit PeerAccess(int ftpPort)
        : m_ftpPort(ftpPort)
    {
    }

    // Set by a test before it opens the operation. Null means that queries go over FTP like the
    // commands.
    std::shared_ptr<ledger::IDataSource> dataSource;
    // The needs in the order they were asked for, which shows how many channels an operation
    // opened and why.
    QList<HostAccessNeed> asked;

    bool IsDataConnectionAvailable() const override { return dataSource != nullptr; }
    // An open data connection is already signed on, so queries need no user or password; commands
    // still go over FTP and need both.
    bool ServesWithoutLogin(HostAccessNeed need) const override
    {
        return dataSource && need == HostAccessNeed::Queries;
    }
    // The parameters are taken by value because a coroutine may go on after its caller's arguments
    // are gone; the copies live in its own frame.
    QCoro::Task<std::unique_ptr<IHostChannel>> GetHostChannelAsync(
        QString user, QString password, HostAccessNeed need, platform::CancellationToken token) override
    {
        // Noted before anything is opened, so a request whose login fails is counted as well.
        asked.append(need);
        // A request for commands passes this by even when a data connection is open, since the SQL
        // channel is handed out for queries alone.
        if (dataSource && need == HostAccessNeed::Queries)
            co_return std::make_unique<SqlHostChannel>(dataSource, QStringLiteral("127.0.0.1"), user);
        std::unique_ptr<IHostChannel> channel = co_await FtpHostChannel::OpenAsync(
            QStringLiteral("127.0.0.1"), m_ftpPort, std::move(user), std::move(password), std::move(token));
        co_return channel;
    }

private:
    int m_ftpPort;
};

// Hands out recording channels, the first of which fails to close.
class RecordingAccess : public IHostAccess {
public:
    class FailingClose : public fixtures::RecordingChannel {
    public:
        // Marks itself as disposed before it throws, so the attempt to close can be told from no
        // attempt at all.
        QCoro::Task<void> DisposeAsync() override
        {
            disposed = true;
            throw platform::IoError(QStringLiteral("the goodbye was lost"));
            // Never reached, but it makes this function a coroutine. The exception is then kept in
            // the task and appears where the task is awaited, as with a real channel, and not at
            // the call itself.
            co_return;
        }
    };

    // Pointers for counting. The channels belong to whoever received them and may be gone after a
    // close, so they must not be followed from then on.
    QList<fixtures::RecordingChannel*> handed;

    // Claims a data connection but never serves without a login, so an operation opened for
    // commands asks for a second channel when it needs queries.
    bool IsDataConnectionAvailable() const override { return true; }
    bool ServesWithoutLogin(HostAccessNeed) const override { return false; }
    QCoro::Task<std::unique_ptr<IHostChannel>> GetHostChannelAsync(
        QString, QString, HostAccessNeed, platform::CancellationToken) override
    {
        std::unique_ptr<fixtures::RecordingChannel> channel
            = handed.isEmpty() ? std::make_unique<FailingClose>() : std::make_unique<fixtures::RecordingChannel>();
        // The address is taken before the next line gives the channel away; afterwards the local
        // pointer is null.
        handed.append(channel.get());
        co_return std::move(channel);
    }
};

class WorkspaceHostOperationPeer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Listen()); }

    // A new access for each call, so its list of needs starts empty. A test keeps the pointer to
    // look at that list after the operation has closed.
    std::shared_ptr<PeerAccess> Access() { return std::make_shared<PeerAccess>(m_server.Port()); }

    // The member CUSTORDJ that the first test reads comes from this sample.
    ftphost::FtpHostServer m_server{ftphost::FtpHostState::SampleWithJoinSource()};
};

} // namespace

TEST_F(WorkspaceHostOperationPeer, ChecksTheLibraryReadsItsCatalogueAndAMemberOverOneFtpChannel)
{
    const auto access = Access();
    WorkspaceHostOperation operation(access, QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"));
    // Opening comes first: the steps of an operation refuse to run before it.
    testsupport::Run(operation.OpenAsync(HostAccessNeed::Commands, {}));

    const ObjectCheckResult library = testsupport::Run(operation.CheckLibraryAsync(Library, {}));
    EXPECT_TRUE(library.Succeeded()) << library.Output().toStdString();
    // This is a query, yet no query channel is asked for: without a data connection it runs over
    // the FTP channel opened for commands, as the list of needs at the end shows.
    const TableCatalog catalog = testsupport::Run(operation.ReadCatalogAsync(Library, {}, {}));
    EXPECT_TRUE(catalog.FindTable(QStringLiteral("CUSTOMERS")));
    const ObjectCheckResult missing
        = testsupport::Run(operation.CheckTableAsync(Library, QStringLiteral("NOSUCH"), {}));
    EXPECT_FALSE(missing.Succeeded());
    EXPECT_FALSE(missing.HasFailure()) << "a missing table is a finding, not a failure";
    EXPECT_TRUE(missing.Missing().join(QLatin1Char(' ')).contains(QStringLiteral("NOSUCH")));
    const MemberLinesResult member = testsupport::Run(
        operation.ReadMemberAsync(Library, QStringLiteral("QDDSSRC"), QStringLiteral("CUSTORDJ"), {}));
    ASSERT_FALSE(member.Error());
    EXPECT_FALSE(member.Lines().isEmpty());

    EXPECT_EQ(operation.ForQueries(), operation.ForCommands()) << "without a data connection one channel serves";
    testsupport::Run(operation.CloseAsync(QStringLiteral("test")));
    EXPECT_EQ(access->asked, QList<HostAccessNeed>{HostAccessNeed::Commands});
    // Closing lets the channels go, so null afterwards is the sign that the operation holds
    // nothing.
    EXPECT_EQ(operation.ForCommands(), nullptr);
}

TEST_F(WorkspaceHostOperationPeer, TheCatalogueGoesOverTheDataConnectionBesideTheFtpChannelForCommands)
{
    testsupport::SqliteOdbcDriver driver;
    ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
    QTemporaryDir folder;
    const QString mainPath = folder.filePath(QStringLiteral("main.db"));
    // The database object is a temporary and is destroyed at the end of this statement, before the
    // ODBC driver opens the same file.
    testsupport::SqliteDatabase(mainPath).Execute(QStringLiteral("CREATE TABLE placeholder (x INTEGER);"));
    ibmi::HostCatalogue catalogue = ibmi::HostCatalogue::Sample();
    // A table only the SQL side knows shows which channel read the catalogue.
    catalogue.tables.append(ibmi::HostCatalogueTable{Library, QStringLiteral("SQLONLY"), QStringLiteral("SQL only")});
    const QString viewsPath = folder.filePath(QStringLiteral("qsys2.db"));
    testsupport::WriteCatalogueDatabase(viewsPath, catalogue);
    const ledger::DataAccessRequest request(QStringLiteral("127.0.0.1"), 8471, QStringLiteral("TESTUSR"), QString(),
        ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql,
        testsupport::SqliteOdbcDriver::ConnectionString(mainPath), false);
    ledger::OdbcConnector connector(ledger::DataProviderKind::OdbcDsn);
    const auto access = Access();
    // The source has to be in place before the operation opens, since the access decides on the
    // kind of channel at the moment it is asked.
    access->dataSource = testsupport::Run(connector.ConnectAsync(request, {}));
    testsupport::Run(access->dataSource->ExecuteAsync(testsupport::AttachCatalogueStatement(viewsPath), {}));

    WorkspaceHostOperation operation(access, QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"));
    testsupport::Run(operation.OpenAsync(HostAccessNeed::Commands, {}));
    EXPECT_TRUE(testsupport::Run(operation.CheckLibraryAsync(Library, {})).Succeeded());
    // The first query makes the operation ask for its second channel. Opening for commands asked
    // for one alone, which is why the needs at the end read Commands, then Queries.
    const TableCatalog catalog = testsupport::Run(operation.ReadCatalogAsync(Library, {}, {}));

    // The FTP host's sample lacks this table, so finding it proves that the catalogue came from
    // the database.
    EXPECT_TRUE(catalog.FindTable(QStringLiteral("SQLONLY")));
    EXPECT_NE(operation.ForQueries(), operation.ForCommands());
    EXPECT_NE(dynamic_cast<SqlHostChannel*>(operation.ForQueries()), nullptr);
    EXPECT_NE(dynamic_cast<FtpHostChannel*>(operation.ForCommands()), nullptr);
    testsupport::Run(operation.CloseAsync(QStringLiteral("test")));
    EXPECT_EQ(access->asked, (QList<HostAccessNeed>{HostAccessNeed::Commands, HostAccessNeed::Queries}));
    // The source is the test's own. It is disposed of after the operation has closed, because the
    // query channel worked over it.
    testsupport::Run(access->dataSource->DisposeAsync());
}

TEST(WorkspaceHostOperation, ClosesEveryChannelWhenOneFailsToCloseAndKeepsTheFailureInTheCrashLog)
{
    QStringList crashes;
    // The handler is shared by the whole process, so the former one is kept and put back. The
    // replacement writes to a local list, which must not be gone while the handler is still in
    // place.
    const platform::UnhandledExceptionHandler previous
        = platform::SetUnhandledExceptionHandler([&crashes](const QString& context, std::exception_ptr error) {
              crashes.append(context + QStringLiteral(": ") + platform::DescribeException(error));
          });
    const auto access = std::make_shared<RecordingAccess>();
    {
        WorkspaceHostOperation operation(access, QStringLiteral("U"), QStringLiteral("P"));
        // The first channel handed out is the one that fails to close, so it is the command
        // channel here.
        testsupport::Run(operation.OpenAsync(HostAccessNeed::Commands, {}));
        // Asks for the query channel directly, which makes the second one; the count below
        // confirms it before the close is tried.
        testsupport::Run(operation.QueryChannelAsync({}));
        ASSERT_EQ(access->handed.size(), 2);
        // The failure of the first channel must not leave this call as an exception. It goes to
        // the handler with the given text as its context.
        testsupport::Run(operation.CloseAsync(QStringLiteral("data-model workspace")));
        // The channels are gone with the close: a second one closes nothing.
        EXPECT_EQ(operation.ForCommands(), nullptr);
        // If the failing channel were still held, this would report it again and the count of
        // crashes below would be two.
        testsupport::Run(operation.CloseAsync(QStringLiteral("data-model workspace")));
    }
    platform::SetUnhandledExceptionHandler(previous);
    ASSERT_EQ(crashes.size(), 1) << crashes.join(QLatin1Char('\n')).toStdString();
    // The text given to CloseAsync leads the entry, so a reader of the log can tell which part of
    // the program was closing.
    EXPECT_TRUE(crashes.first().startsWith(QStringLiteral("data-model workspace: ")));
    EXPECT_TRUE(crashes.first().contains(QStringLiteral("the goodbye was lost")));
}

// An operation has one life: open once, work, close. A step taken too early and a second opening
// are programming errors and raise InvalidOperationError, which no step turns into an ordinary
// failed result.
TEST(WorkspaceHostOperation, StepsBeforeTheOpeningAndASecondOpeningAreRefused)
{
    const auto access = std::make_shared<RecordingAccess>();
    WorkspaceHostOperation operation(access, QStringLiteral("U"), QStringLiteral("P"));
    EXPECT_THROW(testsupport::Run(operation.CheckLibraryAsync(Library, {})), platform::InvalidOperationError);
    EXPECT_THROW(testsupport::Run(operation.ReadCatalogAsync(Library, {}, {})), platform::InvalidOperationError);
    EXPECT_THROW(testsupport::Run(operation.RunQueryAsync(HostQueryTemplate(), {})), platform::InvalidOperationError);
    testsupport::Run(operation.OpenAsync(HostAccessNeed::Queries, {}));
    EXPECT_THROW(testsupport::Run(operation.OpenAsync(HostAccessNeed::Queries, {})), platform::InvalidOperationError);
    // The refused second opening did not ask for another channel, so nothing was opened that
    // nobody would close.
    EXPECT_EQ(access->handed.size(), 1);
    // The single channel here is the one that fails to close, so this line also depends on
    // CloseAsync keeping that failure to itself.
    testsupport::Run(operation.CloseAsync(QStringLiteral("test")));
    EXPECT_THROW(WorkspaceHostOperation(nullptr, QString(), QString()), platform::ArgumentNullError);
}

// Each row pairs an exception with the kind, message, text and detail that must be made of it.
// Message holds what can be translated, text holds words taken over from the source as they are,
// and detail holds the technical addition. In a known failure, what does not apply stays empty.
TEST(WorkspaceHostOperation, EveryKindOfFailureSaysWhatFailed)
{
    using Kind = HostOperationFailure::Kind;
    const platform::LocalizedMessage reason = platform::LocalizedMessage::Create(QStringLiteral("Test.Reason"));
    const platform::SocketError refused(111, QStringLiteral("Connection refused"));
    struct Case {
        const char* what;
        std::exception_ptr failure;
        Kind kind;
        platform::LocalizedMessage message;
        QString text;
        QString detail;
    };
    // A channel's exception fills message and detail, a data access error fills the text alone,
    // and a refused name fills the message alone. For the socket error the expected values come
    // from TransferErrorText itself, so the row checks that its wording is passed on and not what
    // that wording is.
    const QList<Case> cases{
        {"canceled", std::make_exception_ptr(platform::OperationCanceled(QStringLiteral("canceled"))), Kind::Canceled,
            {}, {}, {}},
        {"channel", std::make_exception_ptr(HostChannelException(reason, QStringLiteral("550 no"))), Kind::Reported,
            reason, {}, QStringLiteral("550 no")},
        {"data access",
            std::make_exception_ptr(
                ledger::DataAccessException(QStringLiteral("SQL0204 not found"), QString(), 0, QString())),
            Kind::Reported, {}, QStringLiteral("SQL0204 not found"), {}},
        {"refused name", std::make_exception_ptr(HostTextError(reason)), Kind::Reported, reason, {}, {}},
        {"socket", std::make_exception_ptr(refused), Kind::Reported,
            keel::TransferErrorText::ToMessage(refused, QStringLiteral("myhost"), 21), {},
            keel::TransferErrorText::Describe(refused)},
        {"unexpected", std::make_exception_ptr(std::runtime_error("wheel came off")), Kind::Unexpected, {}, {}, {}},
    };
    int crashes = 0;
    // Counts the calls instead of keeping the texts, because here it matters whether a failure is
    // logged and not how it reads.
    const platform::UnhandledExceptionHandler previous
        = platform::SetUnhandledExceptionHandler([&crashes](const QString&, std::exception_ptr) { ++crashes; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host name and the port are needed for the socket error, whose message is built from
        // both.
        const HostOperationFailure said
            = WorkspaceHostOperation::DescribeFailure(c.failure, QStringLiteral("myhost"), 21, QStringLiteral("test"));
        EXPECT_EQ(said.FailureKind(), c.kind);
        // For an unknown exception just its own words are looked for in the text; the wording
        // around them is left open, so the comparisons below are skipped.
        if (c.kind == Kind::Unexpected) {
            EXPECT_TRUE(said.Text().contains(QStringLiteral("wheel came off"))) << said.Text().toStdString();
            continue;
        }
        EXPECT_EQ(said.Message(), c.message);
        EXPECT_EQ(said.Text(), c.text);
        EXPECT_EQ(said.Detail(), c.detail);
    }
    // Put back before the function ends, because the handler refers to the local counter.
    platform::SetUnhandledExceptionHandler(previous);
    // Six failures were described and one reached the handler. A cancel, a refusal or a lost
    // connection belongs to normal use and would bury the real faults in the log.
    EXPECT_EQ(crashes, 1) << "only the unexpected failure goes into the crash log";
}
