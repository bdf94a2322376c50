// The FTP channel against ftphost: what a query sends, what a refused statement says, a select
// over the library's tables and what is refused in its place, what becomes of a login the host
// refuses, the member reader and the bounds of a download; and against pyftpdlib, a real FTP
// server that knows nothing of IBM i.

#include "loupe/model/catalog_reader.h"
#include "loupe/model/ftp_host_channel.h"
#include "loupe/model/host_object_checker.h"
#include "loupe/model/host_query_templates.h"
#include "loupe/model/query_executor.h"

#include "model_fixtures.h"
#include "pyftpd_server.h"

#include "keel/ftp/remote_command_text.h"
#include "keel/ftp/transfer_error_text.h"
#include "testing/ftphost/ftp_host_server.h"

#include <testsupport/tasks.h>

#include <QLoggingCategory>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Runs FtpHostChannel against a local server whose rows, refusals and faults each test sets, and
// checks both what the caller receives and what the server recorded. A query drops and creates a
// work file in QTEMP and then downloads it; when the create is refused, a further query fetches
// the job's messages for the error. Close waits for the session to end, so a transcript read
// afterwards is complete and the server's state can be changed. The later part records the
// client's own log, because the pyftpdlib server is checked without a transcript.
QString Sql(const QString& statement)
{
    // The quoting comes from the helper and is not spelled out, so the transcript check pins the
    // statements and their order, not the quoting rules.
    return keel::RemoteCommandText::Prefix(keel::RemoteCommandText::WrapQuoted(statement));
}

class FtpChannelPeer : public ::testing::Test {
protected:
    // Listening comes first because Open asks the server for its port.
    void SetUp() override { ASSERT_TRUE(m_server.Listen()); }

    // A refused login throws out of this call, so such a test has no channel to close and must
    // wait for the session's end itself.
    std::unique_ptr<FtpHostChannel> Open(
        const QString& user = QStringLiteral("testusr"), const QString& password = QStringLiteral("TESTPSW"))
    {
        return testsupport::Run(
            FtpHostChannel::OpenAsync(QStringLiteral("127.0.0.1"), m_server.Port(), user, password, {}));
    }
    // Takes the pointer by reference and empties it, so a test can open a new channel in the same
    // variable. Disposing alone is not enough: the server may still be finishing the session, and
    // its last line, QUIT, could be missing from the transcript.
    void Close(std::unique_ptr<FtpHostChannel>& channel)
    {
        testsupport::Run(channel->DisposeAsync());
        channel.reset();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return m_server.RunningCount() == 0; }));
    }
    // The job-log query's statements of a session's transcript.
    int JobLogCreates(int session) const
    {
        const QString create
            = QStringLiteral("CREATE TABLE ") + QString::fromLatin1(HostQueryTemplates::JobMessagesTable);
        // The statement stands inside a wrapped remote command, so the line is searched for it and
        // not compared whole.
        return int(std::count_if(m_server.Transcript(session).cbegin(), m_server.Transcript(session).cend(),
            [&](const QString& line) { return line.contains(create); }));
    }

    ftphost::FtpHostServer m_server;
};

} // namespace

TEST_F(FtpChannelPeer, AQueryDropsCreatesAndDownloadsItsWorkFile)
{
    // The blanks and small letters are deliberate. The profile is reported trimmed and in
    // capitals, while the USER line below still carries the name exactly as it was typed.
    auto channel = Open(QStringLiteral(" testusr "));
    EXPECT_EQ(channel->UserProfile(), QStringLiteral("TESTUSR"));
    EXPECT_EQ(channel->DisplayText(),
        platform::LocalizedMessage::Create(
            QString::fromLatin1(FtpHostChannel::DisplayKey), {QStringLiteral("127.0.0.1"), QStringLiteral("TESTUSR")}));
    const HostQueryTemplate tables = HostQueryTemplates::LibraryTables(QStringLiteral("SHOPLIB"));
    const HostQueryRows rows = testsupport::Run(channel->RunQueryAsync(tables, {}));
    Close(channel);
    EXPECT_EQ(rows,
        (HostQueryRows{{QStringLiteral("CUSTOMERS"), QStringLiteral("Customer master")},
            {QStringLiteral("ORDERS"), QStringLiteral("Orders")},
            {QStringLiteral("ITEMS"), QStringLiteral("Order items")}, {QStringLiteral("EMPTYTAB"), QString()},
            {QStringLiteral("notes"), QStringLiteral("Notes")}}));
    // The order matters. The drop clears a work file left by an earlier query of the job, since
    // the name is fixed, and on a new session it is refused without stopping the query. The
    // transfer type is set before SIZE because the size a server reports can depend on it, and
    // SIZE precedes RETR so that the length is known when the data ends.
    EXPECT_EQ(m_server.Transcript(0),
        (QStringList{QStringLiteral("USER  testusr "), QStringLiteral("PASS ****"),
            Sql(QStringLiteral("DROP TABLE QTEMP/LPTABLE")), Sql(tables.BuildCommandText()),
            QStringLiteral("SITE NAMEFMT 0"), QStringLiteral("TYPE A"), QStringLiteral("SIZE QTEMP/LPTABLE"),
            QStringLiteral("PASV"), QStringLiteral("RETR QTEMP/LPTABLE"), QStringLiteral("QUIT")}));
}

TEST_F(FtpChannelPeer, ALibraryReadCutShortFailsInsteadOfListingFewerTables)
{
    const HostQueryTemplate tables = HostQueryTemplates::LibraryTables(QStringLiteral("SHOPLIB"));
    // Both faults cut the data but still report the transfer as complete, so the final reply
    // cannot be what the channel relies on.
    for (const auto fault :
        {ftphost::FtpHostFault::DataShortThenComplete, ftphost::FtpHostFault::DataResetThenComplete}) {
        SCOPED_TRACE(int(fault));
        // Assigning the set replaces the fault of the previous round, so each round tests one
        // fault on a new session.
        m_server.State().faults = {fault};
        auto channel = Open();
        // A shortened list would look like a library with fewer tables, so the query throws and
        // returns no rows.
        EXPECT_THROW(testsupport::Run(channel->RunQueryAsync(tables, {})), keel::IncompleteDownloadError);
        Close(channel);
    }
    // A server that cannot answer SIZE is held to the orderly end of the data alone.
    m_server.State().faults = {ftphost::FtpHostFault::SizeUnsupported};
    auto channel = Open();
    // With no size to compare, an orderly end of the data is accepted and all five tables arrive.
    EXPECT_EQ(testsupport::Run(channel->RunQueryAsync(tables, {})).size(), 5);
    Close(channel);
}

TEST_F(FtpChannelPeer, ACommandsReplyIsClassifiedByItsMessageId)
{
    auto channel = Open();
    const QString missing = QStringLiteral("CHKOBJ OBJ(SHOPLIB/NOSUCH) OBJTYPE(*FILE) AUT(*OBJOPR)");
    // A command the host refuses gives a result, unlike a refused query, which throws. The message
    // id CPF9801 is what makes the result count as missing.
    const HostCommandResult refused = testsupport::Run(channel->RunCommandAsync(missing, {}));
    EXPECT_FALSE(refused.Succeeded());
    EXPECT_EQ(refused.MessageId(), QStringLiteral("CPF9801"));
    EXPECT_TRUE(refused.IsMissing());
    // The response opens with the command itself after "> ", so a log of it shows what was asked.
    EXPECT_TRUE(refused.Response().startsWith(QStringLiteral("> ") + missing + u'\n'))
        << refused.Response().toStdString();
    const HostCommandResult found = testsupport::Run(
        channel->RunCommandAsync(QStringLiteral("CHKOBJ OBJ(SHOPLIB/CUSTOMERS) OBJTYPE(*FILE) AUT(*OBJOPR)"), {}));
    EXPECT_TRUE(found.Succeeded());
    // A line end inside the command would turn it into two lines on the control connection, so the
    // text is rejected as an argument error.
    EXPECT_THROW(testsupport::Run(channel->RunCommandAsync(QStringLiteral("CHKOBJ X\r\nDLTLIB SHOPLIB"), {})),
        platform::ArgumentError);
    Close(channel);
}

TEST_F(FtpChannelPeer, ARefusedStatementCarriesTheJobsFirstMessage)
{
    m_server.State().workspace.refuseKeyAccessPaths = true;
    auto channel = Open();
    const HostQueryTemplate keys = HostQueryTemplates::LibraryKeys(QStringLiteral("SHOPLIB"));
    try {
        testsupport::Run(channel->RunQueryAsync(keys, {}));
        ADD_FAILURE() << "the refused statement passed";
    } catch (const HostChannelException& error) {
        const QString first = QStringLiteral("SQL0204 SYSPARTITIONINDEXES in QSYS2 type *FILE not found.");
        // The reason shown to the user quotes the newest job message, which says more than the
        // general 550 reply.
        EXPECT_EQ(error.Reason(),
            platform::LocalizedMessage::Create(QString::fromLatin1(FtpHostChannel::QueryFailedKey), {first}));
        // The detail is built as the command, the reply, a blank line and then the job's messages.
        EXPECT_TRUE(error.Detail().startsWith(QStringLiteral("> ") + keys.BuildCommandText()
            + QStringLiteral("\n550 SQL9010: RUNSQL command failed.\n\n")))
            << error.Detail().toStdString();
        // Newest first: the refused statement's diagnostic, then the refused drop's.
        EXPECT_TRUE(error.Detail().endsWith(first + QStringLiteral("\nSQL0204 LPKEYFD in QTEMP type *FILE not found.")))
            << error.Detail().toStdString();
    }
    Close(channel);
    // One failed query asks for the job's messages once.
    EXPECT_EQ(JobLogCreates(0), 1);
}

TEST_F(FtpChannelPeer, AFailingJobMessageQueryGivesTheRepliesLastLineOnce)
{
    m_server.State().workspace.refuseKeyAccessPaths = true;
    // Now the query for the job's messages is refused as well, which leaves the server's reply as
    // the sole explanation.
    m_server.State().workspace.refuseJobLog = true;
    auto channel = Open();
    const HostQueryTemplate keys = HostQueryTemplates::LibraryKeys(QStringLiteral("SHOPLIB"));
    try {
        testsupport::Run(channel->RunQueryAsync(keys, {}));
        ADD_FAILURE() << "the refused statement passed";
    } catch (const HostChannelException& error) {
        EXPECT_EQ(error.Reason(),
            platform::LocalizedMessage::Create(QString::fromLatin1(FtpHostChannel::QueryFailedKey),
                {QStringLiteral("550 SQL9010: RUNSQL command failed.")}));
        // The whole text is compared, so neither an empty message section nor the second failure
        // may be added to it.
        EXPECT_EQ(error.Detail(),
            QStringLiteral("> ") + keys.BuildCommandText() + QStringLiteral("\n550 SQL9010: RUNSQL command failed."));
    }
    Close(channel);
    // The job-message query goes through the same refusal. If its failure asked for job messages
    // in turn, the channel would repeat itself, and this count would be above one.
    EXPECT_EQ(JobLogCreates(0), 1) << m_server.Transcript(0).join(u'\n').toStdString();
}

TEST_F(FtpChannelPeer, ARefusedLoginOrGreetingLeavesNoConnection)
{
    try {
        Open(QStringLiteral("testusr"), QStringLiteral("wrong"));
        ADD_FAILURE() << "the login passed";
    } catch (const HostChannelException& error) {
        EXPECT_EQ(
            error.Reason(), platform::LocalizedMessage::Create(QString::fromLatin1(FtpHostChannel::LoginRefusedKey)));
        // The server's own 530 reply is kept in the detail, while the reason is a fixed text.
        EXPECT_TRUE(error.Detail().startsWith(QLatin1String("530"))) << error.Detail().toStdString();
    }
    // Open threw, so there is no channel to close, and the test waits for the session to end
    // before it reads the transcript.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_server.RunningCount() == 0; }));
    // A refused login is still ended politely with QUIT and not just dropped.
    EXPECT_EQ(m_server.Transcript(0).last(), QStringLiteral("QUIT"));

    // Set after the first session has ended, so it affects the second attempt alone.
    m_server.State().faults.insert(ftphost::FtpHostFault::GreetingRefused);
    try {
        Open();
        ADD_FAILURE() << "the greeting passed";
    } catch (const HostChannelException& error) {
        EXPECT_EQ(error.Reason(),
            platform::LocalizedMessage::Create(
                QString::fromLatin1(FtpHostChannel::GreetingRefusedKey), {QStringLiteral("127.0.0.1")}));
    }
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_server.RunningCount() == 0; }));

    // Binding a socket and closing it again yields a port number on which nothing listens, without
    // fixing one in the test.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    try {
        testsupport::Run(
            FtpHostChannel::OpenAsync(QStringLiteral("127.0.0.1"), port, QStringLiteral("U"), QStringLiteral("P"), {}));
        ADD_FAILURE() << "nothing listens there";
    } catch (const HostChannelException& error) {
        // The reason comes from the transfer library's own texts, and the original error stays
        // attached as the inner one.
        EXPECT_EQ(error.Reason().Key(), QString::fromLatin1(keel::TransferErrorText::ConnectionRefusedKey));
        ASSERT_TRUE(error.Inner());
    }
}

TEST_F(FtpChannelPeer, AWorkFileOutsideQtempIsRefusedBeforeAnythingIsSent)
{
    auto channel = Open();
    const HostQueryTemplate tables = HostQueryTemplates::LibraryTables(QStringLiteral("SHOPLIB"));
    // The names fail in different ways: another library, a library that merely starts with QTEMP,
    // a blank inside the name, no name after the slash, and one part too many. The check matters
    // because a query begins by dropping its work file, and with the first name that would be a
    // real table.
    for (const char* table : {"SHOPLIB/CUSTOMERS", "QTEMPX/T", "QTEMP/A B", "QTEMP/", "QTEMP/A/B"}) {
        // The rest of the template is copied from a valid one, so the table name is the one thing
        // left to refuse.
        const HostQueryTemplate elsewhere(QString::fromLatin1(table), tables.From(), tables.Columns(), tables.Where());
        EXPECT_THROW(testsupport::Run(channel->RunQueryAsync(elsewhere, {})), platform::ArgumentError) << table;
    }
    Close(channel);
    // The drop and the create both travel as remote commands, so no RCMD line means that neither
    // was sent.
    for (const QString& line : m_server.Transcript(0))
        EXPECT_FALSE(line.startsWith(QLatin1String("RCMD"))) << line.toStdString();
}

TEST_F(FtpChannelPeer, ASelectOverTheLibrarysTablesRunsOnTheirRowsAndNothingElseDoes)
{
    auto channel = Open();
    const QList<TemplateColumn> columns{
        TemplateColumn(QStringLiteral("NAME"), 12), TemplateColumn(QStringLiteral("N"), 12)};
    const auto query = [&](const QString& select) {
        // The select becomes a derived table in the template's FROM part, and its column names
        // must match the template's columns, NAME and N.
        return HostQueryTemplate(
            QStringLiteral("QTEMP/LPMODEL"), u'(' + select + QStringLiteral(") AS MODELQ"), columns, QString());
    };
    // Both namings, Db2's row limit, a literal that looks like a name, and the one-row table.
    const HostQueryRows rows = testsupport::Run(channel->RunQueryAsync(
        query(QStringLiteral("SELECT C.NAME, (SELECT COUNT(*) FROM SHOPLIB/ORDERS O WHERE O.CUSNO = C.CUSNO) AS N "
                             "FROM SHOPLIB.CUSTOMERS C WHERE 'SHOPLIB/ORDERS' LIKE '%/%' AND EXISTS (SELECT 1 FROM "
                             "SYSIBM.SYSDUMMY1) ORDER BY C.CUSNO FETCH FIRST 2 ROWS ONLY")),
        {}));
    // Counts arrive as text, as the work file is downloaded in text form. CUSTOMERS has three
    // rows, and the row limit leaves out the third.
    EXPECT_EQ(rows,
        (HostQueryRows{{QStringLiteral("Ann"), QStringLiteral("2")}, {QStringLiteral("Bob"), QStringLiteral("1")}}));

    const QString first = QStringLiteral("SQL0104 ");
    // A statement that is no select, a second statement after a semicolon and a plain syntax error
    // all end the same way: the general reply and SQL0104 from the job's messages.
    for (const char* refused : {"DELETE FROM SHOPLIB.CUSTOMERS",
             "SELECT NAME FROM SHOPLIB.CUSTOMERS; DELETE FROM "
             "SHOPLIB.CUSTOMERS",
             "SELECT NAME, FROM SHOPLIB.CUSTOMERS"}) {
        try {
            testsupport::Run(channel->RunQueryAsync(query(QString::fromLatin1(refused)), {}));
            ADD_FAILURE() << "ran: " << refused;
        } catch (const HostChannelException& error) {
            EXPECT_TRUE(error.Detail().contains(QStringLiteral("SQL9010"))) << error.Detail().toStdString();
            EXPECT_TRUE(error.Detail().contains(first)) << error.Detail().toStdString();
        }
    }
    try {
        // This select is well formed but names an unknown column, so the message is SQL0206 and
        // not the syntax error above.
        testsupport::Run(
            channel->RunQueryAsync(query(QStringLiteral("SELECT NOSUCH AS NAME FROM SHOPLIB.CUSTOMERS")), {}));
        ADD_FAILURE() << "a missing column was found";
    } catch (const HostChannelException& error) {
        EXPECT_TRUE(error.Detail().contains(QStringLiteral("SQL0206"))) << error.Detail().toStdString();
    }
    Close(channel);
    // Two of the refused texts contain a DELETE, so the row count shows that neither took effect.
    EXPECT_EQ(m_server.State().workspace.tableRows.value(QStringLiteral("SHOPLIB/CUSTOMERS")).size(), 3)
        << "the host's rows are untouched";
}

TEST_F(FtpChannelPeer, TheMemberReaderReadsAMembersLinesOverFtp)
{
    auto channel = Open();
    QueryExecutor executor(channel.get());
    // The names are passed in small letters, while the server's library is searched in capitals
    // below.
    const MemberLinesResult result = testsupport::Run(
        executor.RunAsync(QStringLiteral("mylib"), QStringLiteral("qrpglesrc"), QStringLiteral("hello"), {}));
    ASSERT_TRUE(result.Succeeded()) << result.Detail().toStdString();
    // The expected lines come from the server's own member, so the test follows the sample if its
    // source changes.
    QStringList expected;
    for (const ibmi::HostSourceLine& line :
        m_server.State()
            .library.FindMember(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("HELLO"))
            ->lines)
        expected.append(line.text);
    EXPECT_EQ(result.Lines(), expected);
    // Makes sure the sample holds a blank line at all, since otherwise the comparison above would
    // not exercise that case.
    EXPECT_TRUE(expected.contains(QString())) << "blank lines come back through the marker";

    const MemberLinesResult missing = testsupport::Run(
        executor.RunAsync(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("NOSUCH"), {}));
    // A member that does not exist gives an unsuccessful result and no exception.
    EXPECT_FALSE(missing.Succeeded());
    Close(channel);
}

TEST_F(FtpChannelPeer, LinesWiderThanTheirTemplateOrMoreThanTheLimitFailTheQuery)
{
    // Fields are cut from a line by their widths, so a line wider than the template could put text
    // into the wrong field. The query fails and returns none of it.
    m_server.State().workspace.widenWorkFiles = true;
    auto channel = Open();
    try {
        testsupport::Run(channel->RunQueryAsync(HostQueryTemplates::LibraryTables(QStringLiteral("SHOPLIB")), {}));
        ADD_FAILURE() << "a shifted line came back";
    } catch (const HostChannelException& error) {
        EXPECT_EQ(error.Reason(),
            platform::LocalizedMessage::Create(QString::fromLatin1(FtpHostChannel::LineTooWideKey), {1, 60}));
    }
    Close(channel);

    // Switched back after the session has ended, or the width error could hide the row limit
    // tested next.
    m_server.State().workspace.widenWorkFiles = false;
    // The loop runs from 0 up to and including the limit, which adds one row more than is allowed.
    for (int i = 0; i <= IHostChannel::MaxQueryRows; ++i)
        m_server.State().workspace.catalogue.columns.append({QStringLiteral("BIGLIB"), QStringLiteral("WIDE"),
            QStringLiteral("F%1").arg(i), QStringLiteral("CHAR"), 1, std::nullopt, std::nullopt, i + 1, QString()});
    channel = Open();
    try {
        testsupport::Run(channel->RunQueryAsync(HostQueryTemplates::LibraryFields(QStringLiteral("BIGLIB")), {}));
        ADD_FAILURE() << "more rows than the limit came back";
    } catch (const HostChannelException& error) {
        EXPECT_EQ(error.Reason(),
            platform::LocalizedMessage::Create(
                QString::fromLatin1(FtpHostChannel::TooManyRowsKey), {IHostChannel::MaxQueryRows}));
    }
    Close(channel);
}

namespace {

// The commands the FTP client writes, from its log.
class SentCommands {
public:
    // The category's debug output is switched on by a filter rule, and the list is cleared because
    // it is static and would keep lines from an earlier instance. Create the object before the
    // channel opens, or the login commands are missed.
    SentCommands()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("keel.ftp.debug=true"));
        s_lines.clear();
        m_previous = qInstallMessageHandler(&SentCommands::Handle);
    }
    // Puts back the earlier handler, then clears the filter rules set by the constructor.
    ~SentCommands()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList Commands()
    {
        QStringList commands;
        for (const QString& line : std::as_const(s_lines)) {
            // The log holds other lines too. Sent commands are those marked with "> ", and the two
            // characters are removed.
            if (line.startsWith(QLatin1String("> ")))
                commands.append(line.mid(2));
        }
        return commands;
    }

private:
    // Qt takes a plain function pointer as its handler, so this function and the list it fills are
    // static, and two instances at once would share the list. Messages are not passed on to the
    // earlier handler while this one is installed.
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && QLatin1String(context.category) == QLatin1String("keel.ftp"))
            s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(FtpChannelAgainstPyftpdlib, ARealServerThatIsNoIbmiRefusesWithoutMessageIds)
{
    ftptest::PyFtpdServer server(QStringLiteral(BRIDGE_PYFTPDLIB_SERVER));
    // A port of zero stands for a server that could not be started, and the test is then skipped
    // and not failed.
    if (server.Port() == 0)
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    SentCommands sent;
    auto channel = testsupport::Run(FtpHostChannel::OpenAsync(QStringLiteral("127.0.0.1"), server.Port(),
        QLatin1String(ftptest::PyFtpdServer::User), QLatin1String(ftptest::PyFtpdServer::Password), {}));
    const HostCommandResult refused = testsupport::Run(
        channel->RunCommandAsync(QStringLiteral("CHKOBJ OBJ(QSYS/SHOPLIB) OBJTYPE(*LIB) AUT(*ADD)"), {}));
    EXPECT_FALSE(refused.Succeeded());
    // Without a message id the refusal stays unclassified: it must not pass as a missing object or
    // as denied access.
    EXPECT_TRUE(refused.MessageId().isEmpty()) << refused.MessageId().toStdString();
    EXPECT_FALSE(refused.IsMissing());
    EXPECT_FALSE(refused.IsDenied());

    const HostQueryTemplate tables = HostQueryTemplates::LibraryTables(QStringLiteral("SHOPLIB"));
    try {
        testsupport::Run(channel->RunQueryAsync(tables, {}));
        ADD_FAILURE() << "the query passed";
    } catch (const HostChannelException& error) {
        const QVariantList arguments = error.Reason().Arguments();
        // Guards the index used in the next line.
        ASSERT_EQ(arguments.size(), 1);
        // The job-message query fails here too, so the reason falls back to the server's reply, a
        // 500 for a command it does not know.
        EXPECT_TRUE(arguments[0].toString().startsWith(QLatin1String("500"))) << arguments[0].toString().toStdString();
        // The blank line separates the reply from job messages, and there are none to add.
        EXPECT_FALSE(error.Detail().contains(QStringLiteral("\n\n")));
    }
    testsupport::Run(channel->DisposeAsync());
    const QStringList commands = SentCommands::Commands();
    const auto count = [&](const QString& text) {
        return std::count_if(commands.cbegin(), commands.cend(), [&](const QString& c) { return c.contains(text); });
    };
    // The create is tried once, the job-message work file is tried once, and nothing is downloaded
    // because neither table came into being.
    EXPECT_EQ(count(QStringLiteral("CREATE TABLE QTEMP/LPTABLE")), 1);
    EXPECT_EQ(count(QStringLiteral("CREATE TABLE QTEMP/LPJOBLG")), 1) << commands.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("RETR")), 0);
}

// The host floods the control connection while the authority query's file comes down: the
// checker passes over that query's failure, and its next command is told the flood's failure
// again, never that a reply is still owed.
TEST_F(FtpChannelPeer, AFailureThatSpendsTheConnectionIsWhatEveryLaterRequestHears)
{
    m_server.State().faults = {ftphost::FtpHostFault::ControlFlood};
    auto channel = Open();
    HostObjectChecker checker(channel.get());
    // Runs a request and requires the flood's own error, known by "longer than" in its text.
    // IoError is caught before the general Error, so a failure of another type is reported by its
    // name and does not pass.
    const auto expectFlood = [&](const auto& request) {
        try {
            request();
            ADD_FAILURE() << "no failure";
        } catch (const platform::IoError& error) {
            EXPECT_TRUE(error.Message().contains(QStringLiteral("longer than"))) << error.Message().toStdString();
        } catch (const platform::Error& error) {
            ADD_FAILURE() << error.TypeName() << ": " << error.Message().toStdString();
        }
    };
    // The checker lets this error out and does not turn it into a check result.
    expectFlood([&] { testsupport::Run(checker.RunAsync(QStringLiteral("SHOPLIB"), {})); });
    // Two more requests of different kinds follow on the same channel, and both must hear the
    // first failure again, because the connection can no longer be used.
    expectFlood([&] { testsupport::Run(channel->RunCommandAsync(QStringLiteral("CHKOBJ OBJ(QSYS/SHOPLIB)"), {})); });
    expectFlood([&] {
        testsupport::Run(channel->RunQueryAsync(HostQueryTemplates::LibraryTables(QStringLiteral("SHOPLIB")), {}));
    });
    // Closing still has to end the server's session, even though the connection is spent.
    Close(channel);
}
