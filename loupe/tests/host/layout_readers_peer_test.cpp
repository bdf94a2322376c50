// The layout readers against their peers: the FTP reader against ftphost (what it sends, what
// it reads, how each refusal ends, a cancel, names that would smuggle a command), and the SQL
// reader through the ODBC connector over the SQLite stand-in of the same catalogue, which must
// give the same fields and keys.

#include "loupe/publishing/ftp_layout_reader.h"
#include "loupe/publishing/layout_query_text.h"
#include "loupe/publishing/sql_layout_reader.h"

#include "ledger/odbc/odbc_connector.h"
#include "testing/ftphost/ftp_host_server.h"

#include <testsupport/sqlite_catalogue.h>
#include <testsupport/sqlite_database.h>
#include <testsupport/tasks.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace loupe {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GenerationField. Without it a failed comparison of fields or field lists would print raw bytes
// instead of readable fields.
inline void PrintTo(const GenerationField& field, std::ostream* out)
{
    *out << field.ToString().toStdString();
}
} // namespace loupe

using namespace loupe;

namespace {

using platform::LocalizedMessage;

// The defaults name a sign-in and a file that the sample host accepts, so a test spells out just
// the part it varies. The port comes first because it is known only once a server listens. The
// order here is file, library, password, while LayoutReadRequest takes password, library, file;
// four of these arguments are strings, so a swap would still compile.
LayoutReadRequest Request(quint16 port, const QString& file = QStringLiteral("CUSTOMERS"),
    const QString& library = QStringLiteral("SHOPLIB"), const QString& password = QStringLiteral("TESTPSW"))
{
    return LayoutReadRequest(QStringLiteral("127.0.0.1"), QStringLiteral("TESTUSR"), password, library, file, port);
}

// The expected layout of CUSTOMERS in column order, shared by the FTP test and the SQL test, so a
// change to the sample file must be made here for both. CUSNO has seven digits, no decimals, and
// is numeric and the single key; CITY has neither text nor heading, which shows that missing
// labels arrive as empty strings.
QList<GenerationField> CustomerFields()
{
    return {
        GenerationField(
            QStringLiteral("CUSNO"), 7, 0, true, true, QStringLiteral("Customer number"), QStringLiteral("Cust no")),
        GenerationField(
            QStringLiteral("NAME"), 30, 0, false, false, QStringLiteral("Name"), QStringLiteral("Customer name")),
        GenerationField(QStringLiteral("CITY"), 40, 0, false, false, QString(), QString()),
    };
}

class FtpLayoutPeer : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test reads from a port nobody
    // listens on.
    void SetUp() override { ASSERT_TRUE(m_server.Listen()); }

    // Runs one read to its end with a new reader and returns once the host has no session running.
    // That makes the transcript complete when a test looks at it: a check for a final QUIT could
    // otherwise look before the host had noted the command.
    LayoutReadResult Read(
        const LayoutReadRequest& request, platform::CancellationToken token = {}, LayoutProgress progress = {})
    {
        FtpLayoutReader reader;
        const LayoutReadResult result = testsupport::Run(reader.ReadLayoutAsync(request, std::move(progress), token));
        // The wait doubles as a check that the reader closes its connection, on success and on
        // each failure the tests provoke. It is an EXPECT because the ASSERT macros return without
        // a value and do not compile in a function that returns a result.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return m_server.RunningCount() == 0; }))
            << "the connection stays open";
        return result;
    }
    // A reference to the live state of the server: tests set refusals and faults through it before
    // a read and look at the library after it.
    ftphost::FtpHostState& State() { return m_server.State(); }

    ftphost::FtpHostServer m_server;
};

} // namespace

TEST_F(FtpLayoutPeer, ReadsTheFieldsKeysDescriptionAndFormatOfAFile)
{
    QList<LocalizedMessage> steps;
    // The callback fills a local list by reference, which holds because Read does not return
    // before the task has ended.
    const LayoutReadResult result
        = Read(Request(m_server.Port()), {}, [&](const LocalizedMessage& step) { steps.append(step); });
    ASSERT_TRUE(result.Succeeded()) << result.ToString().toStdString();
    EXPECT_EQ(result.ErrorKind(), keel::TransferErrorKind::None);
    EXPECT_EQ(result.Fields(), CustomerFields());
    // The arguments are the number of fields and the number of keys: three fields, of which CUSNO
    // is the one key. When the key statement is refused, the same message carries 3 and 0.
    EXPECT_EQ(result.Message(), LocalizedMessage::Create(QStringLiteral("Layout.Read"), {3, 1}));
    EXPECT_EQ(result.Description(), QStringLiteral("Customer master"));
    EXPECT_EQ(result.RecordFormat(), QStringLiteral("CUSREC"));
    EXPECT_TRUE(result.KeyNote().isEmpty());
    EXPECT_TRUE(result.Detail().startsWith(QStringLiteral("250 SQL7985"))) << result.Detail().toStdString();

    const QStringList transcript = m_server.Transcript(0);
    // Fatal, because the checks below index the list and take its last entry.
    ASSERT_GE(transcript.size(), 12);
    EXPECT_EQ(transcript[0], QStringLiteral("USER TESTUSR"));
    EXPECT_FALSE(transcript.join(u'\n').contains(QStringLiteral("TESTPSW"))) << "the host's log masks it";
    EXPECT_TRUE(transcript.contains(QStringLiteral("SITE NAMEFMT 0")));
    EXPECT_TRUE(transcript.contains(QStringLiteral("TYPE A")));
    // The expected command comes from the same LayoutQueryText functions, so this proves that the
    // statement was sent for this library and file; it does not pin the wording of the statement.
    EXPECT_TRUE(transcript.contains(LayoutQueryText::RemoteCommand(LayoutQueryText::RunSqlCommand(
        LayoutQueryText::KeyTableStatement(QStringLiteral("SHOPLIB"), QStringLiteral("CUSTOMERS"))))));
    EXPECT_TRUE(transcript.contains(QStringLiteral("RETR QTEMP/LYFIELD")));
    EXPECT_TRUE(transcript.contains(QStringLiteral("RCMD ")
        + LayoutQueryText::DescriptionCommand(QStringLiteral("SHOPLIB"), QStringLiteral("CUSTOMERS"))));
    EXPECT_EQ(transcript.back(), QStringLiteral("QUIT"));
    // The first step is fixed, while the others are looked up anywhere in the list, so a step
    // added between them does not break the test.
    EXPECT_GE(steps.size(), 4);
    EXPECT_EQ(
        steps.front(), LocalizedMessage::Create(QStringLiteral("Layout.Connecting"), {QStringLiteral("127.0.0.1")}));
    EXPECT_TRUE(
        steps.contains(LocalizedMessage::Create(QStringLiteral("Layout.LoggingIn"), {QStringLiteral("TESTUSR")})));
    EXPECT_TRUE(steps.contains(LocalizedMessage::Create(
        QStringLiteral("Layout.Reading"), {QStringLiteral("SHOPLIB"), QStringLiteral("CUSTOMERS")})));
    // Matched by key alone, which leaves the reported byte count open.
    EXPECT_TRUE(std::any_of(steps.begin(), steps.end(),
        [](const LocalizedMessage& step) { return step.Key() == QLatin1String("Layout.BytesReceived"); }));
}

// The two files take different routes to their keys. ITEMS gives two key fields, and ORDERS gives
// ORDNO through its constraint; a reader that looked at one source alone would return one of these
// files without keys.
TEST_F(FtpLayoutPeer, KeysComeFromTheAccessPathOrElseTheKeyConstraint)
{
    const LayoutReadResult items = Read(Request(m_server.Port(), QStringLiteral("ITEMS")));
    ASSERT_TRUE(items.Succeeded());
    // Fatal, because the next lines index three fields.
    ASSERT_EQ(items.Fields().size(), 3);
    EXPECT_TRUE(items.Fields()[0].IsKey() && items.Fields()[1].IsKey() && !items.Fields()[2].IsKey());
    EXPECT_TRUE(items.Fields()[0].IsNumeric() && items.Fields()[1].IsNumeric());
    // The largest INTEGER, 2147483647, has ten digits but is stored in four bytes, so a length of
    // 4 here would mean that the storage size had been taken for the field length.
    EXPECT_EQ(items.Fields()[0].Length(), 10) << "an INTEGER's digits, not its bytes";
    EXPECT_EQ(items.RecordFormat(), QStringLiteral("ITEMS"));
    const LayoutReadResult orders = Read(Request(m_server.Port(), QStringLiteral("ORDERS")));
    ASSERT_TRUE(orders.Succeeded());
    EXPECT_TRUE(orders.Fields()[0].IsKey()) << "ORDNO, the constraint's key";
    // Nine digits, two of them decimals, so the largest amount is 9999999.99. The heading is empty
    // while the text is set, which shows that one is not copied into the other.
    EXPECT_EQ(orders.Fields()[2],
        GenerationField(QStringLiteral("AMOUNT"), 9, 2, true, false, QStringLiteral("Amount"), QString()));
}

// A wrong password has a kind of its own, so a caller can tell it from a broken connection or a
// refused statement.
TEST_F(FtpLayoutPeer, ARefusedLoginIsKindTwo)
{
    const LayoutReadResult result = Read(
        Request(m_server.Port(), QStringLiteral("CUSTOMERS"), QStringLiteral("SHOPLIB"), QStringLiteral("wrong")));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.ErrorKind(), keel::TransferErrorKind::Login);
    EXPECT_EQ(
        result.Message(), LocalizedMessage::Create(QStringLiteral("Layout.LoginRefused"), {QStringLiteral("TESTUSR")}));
    // 530 is the FTP reply for a login that was not accepted. The host's own words go into the
    // detail, while the message names the user.
    EXPECT_TRUE(result.Detail().startsWith(QStringLiteral("530"))) << result.Detail().toStdString();
    // The session is ended politely even though nobody was logged in.
    EXPECT_EQ(m_server.Transcript(0).back(), QStringLiteral("QUIT"));
}

// Losing the keys is not fatal: the fields still arrive, none is marked as a key, and the host's
// reason ends up in the key note for the user to see.
TEST_F(FtpLayoutPeer, ARefusedKeyStatementStillReadsTheFields)
{
    // Set before the read, since the host consults it while the session runs.
    State().workspace.refuseKeyAccessPaths = true;
    const LayoutReadResult result = Read(Request(m_server.Port()));
    ASSERT_TRUE(result.Succeeded()) << result.ToString().toStdString();
    EXPECT_EQ(result.Fields().size(), 3);
    for (const GenerationField& field : result.Fields())
        EXPECT_FALSE(field.IsKey()) << field.Name().toStdString();
    EXPECT_TRUE(result.KeyNote().contains(QStringLiteral("SQL9010"))) << result.KeyNote().toStdString();
    EXPECT_EQ(result.Message(), LocalizedMessage::Create(QStringLiteral("Layout.Read"), {3, 0}));
}

// The counterpart to the refused key statement: without the columns there is no layout to return,
// so the whole read fails and the field list stays empty.
TEST_F(FtpLayoutPeer, ARefusedFieldStatementIsKindThree)
{
    State().workspace.refuseColumns = true;
    const LayoutReadResult result = Read(Request(m_server.Port()));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.ErrorKind(), keel::TransferErrorKind::Server);
    EXPECT_EQ(result.Message().Key(), QStringLiteral("Layout.QueryRefused"));
    // Just the first two arguments are compared, library and file; what follows them is left open.
    EXPECT_EQ(
        result.Message().Arguments().mid(0, 2), (QVariantList{QStringLiteral("SHOPLIB"), QStringLiteral("CUSTOMERS")}));
    EXPECT_TRUE(result.Fields().isEmpty());
    EXPECT_EQ(m_server.Transcript(0).back(), QStringLiteral("QUIT"));
}

// In both faults the data connection ends early and the control connection still reports
// completion. The reader therefore can't take the completion reply as proof that the answer is
// whole, and has to notice the missing rest itself.
TEST_F(FtpLayoutPeer, AnAnswerCutShortFailsTheReadInsteadOfDroppingFields)
{
    for (const auto fault :
        {ftphost::FtpHostFault::DataShortThenComplete, ftphost::FtpHostFault::DataResetThenComplete}) {
        // Names the fault by its number in a failure message, because both passes run the same
        // checks.
        SCOPED_TRACE(int(fault));
        // The list is replaced on each pass, so each read meets the one fault under test.
        State().faults = {fault};
        const LayoutReadResult result = Read(Request(m_server.Port()));
        EXPECT_FALSE(result.Succeeded());
        // Not even the fields that did arrive are returned. A shortened list would look like a
        // valid smaller file, and whatever is built from it would silently lack columns.
        EXPECT_TRUE(result.Fields().isEmpty());
        EXPECT_EQ(result.ErrorKind(), keel::TransferErrorKind::Connection);
        EXPECT_TRUE(result.Message().Key().startsWith(QStringLiteral("Transfer.Data")))
            << result.Message().Key().toStdString();
        EXPECT_TRUE(result.Detail().contains(QStringLiteral("IncompleteDownloadError")))
            << result.Detail().toStdString();
    }
}

// The description and the record format are extras taken from one command, so its refusal empties
// both and leaves the three fields and the success untouched.
TEST_F(FtpLayoutPeer, ARefusedDescriptionLeavesItEmpty)
{
    State().workspace.refuseDescribe = true;
    const LayoutReadResult result = Read(Request(m_server.Port()));
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.Fields().size(), 3);
    EXPECT_TRUE(result.Description().isEmpty());
    EXPECT_TRUE(result.RecordFormat().isEmpty());
}

// A cancel comes back as a failed result of the connection kind and is not thrown to the caller,
// so callers need no separate handling for it here.
TEST_F(FtpLayoutPeer, ACancelIsKindOneAndTheConnectionIsClosed)
{
    platform::CancellationSource cancel;
    // Cancelling from inside the progress callback pins the moment: the step is reported by the
    // running read, so the cancel hits an open session without any timing in the test.
    const LayoutReadResult result = Read(Request(m_server.Port()), cancel.Token(), [&](const LocalizedMessage& step) {
        if (step.Key() == QLatin1String("Layout.Reading"))
            cancel.Cancel();
    });
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.ErrorKind(), keel::TransferErrorKind::Connection);
    EXPECT_EQ(
        result.Message(), LocalizedMessage::Create(QStringLiteral("Layout.RunFailed"), {QStringLiteral("127.0.0.1")}));
    // The cancelled token must not stop the farewell as well; the host still receives QUIT before
    // the connection goes.
    EXPECT_EQ(m_server.Transcript(0).back(), QStringLiteral("QUIT"));
}

// An FTP command ends at a line break, so a name holding one would have its rest taken as the next
// command, here a DELE. A quote would end the quoted name inside a statement and turn the rest
// into SQL. The names are refused before a connection is made.
TEST_F(FtpLayoutPeer, NamesThatWouldCarryACommandAreRefusedWithNothingSent)
{
    // Each pair deduces to two const char pointers whatever the length of its texts, which the
    // braced list needs because its elements must share one type. The bad name sits in the library
    // twice and in the file twice, so both are known to be checked.
    for (const auto& [library, file] : {std::pair{"SHOP'LIB", "CUSTOMERS"}, std::pair{"SHOPLIB", "CUSTOMERS\r\nDELE X"},
             std::pair{"SHOPLIB\r\nDELE X", "CUSTOMERS"}, std::pair{"SHOPLIB", "CUST')) OR 1=1 --"}}) {
        // Request takes the file before the library, the reverse of the pairs above.
        const LayoutReadResult result
            = Read(Request(m_server.Port(), QString::fromLatin1(file), QString::fromLatin1(library)));
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(result.ErrorKind(), keel::TransferErrorKind::Server);
        EXPECT_TRUE(result.Message().Key().startsWith(QStringLiteral("ObjectName."))) << library << " " << file;
    }
    EXPECT_EQ(m_server.AcceptedCount(), 0) << "no connection was made";
}

// The reader works with tables in QTEMP, which belongs to a single job. This test checks that
// nothing of them shows up in the library the host keeps between sessions.
TEST_F(FtpLayoutPeer, TheHostsLibraryHoldsNothingNewAfterwards)
{
    // A copy, because the state is live and the reads below may change it; a reference would
    // compare the library with itself.
    const ibmi::HostLibrary before = State().library;
    ASSERT_TRUE(Read(Request(m_server.Port())).Succeeded());
    ASSERT_TRUE(Read(Request(m_server.Port())).Succeeded()) << "a second read creates its work tables again";
    const ibmi::HostLibrary& after = State().library;
    // Fatal, since the loop uses one index for both lists.
    ASSERT_EQ(after.databaseFiles.size(), before.databaseFiles.size());
    for (qsizetype i = 0; i < after.databaseFiles.size(); ++i)
        EXPECT_EQ(after.databaseFiles[i].name, before.databaseFiles[i].name);
    EXPECT_EQ(after.sourceFiles.size(), before.sourceFiles.size());
    EXPECT_EQ(after.libraries, before.libraries);
}

// The transcript stays empty, so not even USER was sent: the test needs no credentials and can't
// count as a failed login for anyone.
TEST_F(FtpLayoutPeer, TheConnectionTestOnlyOpensAConnection)
{
    FtpLayoutReader reader;
    EXPECT_TRUE(testsupport::Run(
        reader.TestConnectionAsync(QStringLiteral("127.0.0.1"), m_server.Port(), std::chrono::seconds(5), {})));
    // This test does not go through Read, so it waits for the session to end itself before it
    // reads the transcript.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_server.RunningCount() == 0; }));
    EXPECT_TRUE(m_server.Transcript(0).isEmpty());
}

namespace {

// Gives the SQL reader an open ODBC connection to a small SQLite database, with the sample
// catalogue attached beside it. The catalogue is the same sample the FTP comparison relies on.
class SqlLayoutPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
        testsupport::SqliteDatabase main(m_folder.filePath(QStringLiteral("main.db")));
        // SQLite writes a database file once it has content, so one unused table makes sure that
        // the connection string below points to a real database.
        main.Execute(QStringLiteral("CREATE TABLE placeholder (x INTEGER);"));
        const QString catalogue = m_folder.filePath(QStringLiteral("qsys2.db"));
        testsupport::WriteCatalogueDatabase(catalogue, ibmi::HostCatalogue::Sample());
        const ledger::DataAccessRequest request(QStringLiteral("localhost"), 8471, QStringLiteral("tester"),
            QStringLiteral("pw"), ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(m_folder.filePath(QStringLiteral("main.db"))), false);
        ledger::OdbcConnector connector(ledger::DataProviderKind::OdbcDsn);
        m_source = testsupport::Run(connector.ConnectAsync(request, {}));
        // Attaching lasts as long as the connection it was made on, so it has to come after the
        // connect and go through this same source. It makes the catalogue's tables reachable under
        // the schema name QSYS2.
        testsupport::Run(m_source->ExecuteAsync(testsupport::AttachCatalogueStatement(catalogue), {}));
    }
    // GoogleTest also calls this after SetUp has failed, when the source may still be null.
    // Closing is asynchronous and needs a task run to its end, which a destructor could not await.
    void TearDown() override
    {
        if (m_source)
            testsupport::Run(m_source->DisposeAsync());
    }

    // Members are destroyed in reverse order: the source goes first, then the folder with the
    // database files, then the driver.
    testsupport::SqliteOdbcDriver m_driver;
    QTemporaryDir m_folder;
    std::shared_ptr<ledger::IDataSource> m_source;
};

} // namespace

// Both readers get the same request for each file and must agree on fields, message and
// description. The files cover a key from the access path, a key from a constraint and the file
// EMPTYTAB. Detail and record format are left out of the comparison because the SQL side has
// neither.
TEST_F(SqlLayoutPeer, GivesTheFieldsAndKeysTheFtpReaderGives)
{
    ftphost::FtpHostServer server;
    ASSERT_TRUE(server.Listen());
    SqlLayoutReader sql(m_source);
    // One reader of each kind serves all four files, so a result that leaked from one read into
    // the next would show up as a difference.
    FtpLayoutReader ftp;
    for (const char* file : {"CUSTOMERS", "ORDERS", "ITEMS", "EMPTYTAB"}) {
        const LayoutReadRequest request = Request(server.Port(), QString::fromLatin1(file));
        const LayoutReadResult overSql = testsupport::Run(sql.ReadLayoutAsync(request, {}, {}));
        const LayoutReadResult overFtp = testsupport::Run(ftp.ReadLayoutAsync(request, {}, {}));
        ASSERT_TRUE(overSql.Succeeded()) << file << ": " << overSql.ToString().toStdString();
        ASSERT_TRUE(overFtp.Succeeded()) << file << ": " << overFtp.ToString().toStdString();
        EXPECT_EQ(overSql.Fields(), overFtp.Fields()) << file;
        EXPECT_EQ(overSql.Message(), overFtp.Message()) << file;
        EXPECT_EQ(overSql.Description(), overFtp.Description()) << file;
        EXPECT_TRUE(overSql.Detail().isEmpty());
        EXPECT_TRUE(overSql.RecordFormat().isEmpty()) << "the catalogue does not name it";
    }
    // Agreement alone would not notice both readers being wrong in the same way, so one file is
    // also held against the written-out list.
    EXPECT_EQ(testsupport::Run(sql.ReadLayoutAsync(Request(server.Port()), {}, {})).Fields(), CustomerFields());
}

TEST_F(SqlLayoutPeer, TheConnectionTestReallyAsksTheDatabase)
{
    SqlLayoutReader reader(m_source);
    // The host is empty and the port is 0: the reader answers from the source it was given, not
    // from these arguments.
    EXPECT_TRUE(testsupport::Run(reader.TestConnectionAsync(QString(), 0, std::chrono::seconds(5), {})));
    // Without the catalogue the probe fails: the answer is the database's, not a constant.
    testsupport::Run(m_source->ExecuteAsync(QStringLiteral("DETACH DATABASE QSYS2"), {}));
    EXPECT_FALSE(testsupport::Run(reader.TestConnectionAsync(QString(), 0, std::chrono::seconds(5), {})));
}
