// A member as lines, read and written against the loopback IBM i FTP host: the line rules,
// the reply table, and failures of the connection as results of kind Connection.

#include "ftp_test_support.h"
#include "keel/ftp/host_text_reader.h"
#include "keel/ftp/host_text_writer.h"
#include "keel/ftp/transfer_error_text.h"

#include <testsupport/refused_port.h>

namespace keel {
namespace {

using namespace std::chrono_literals;
using ftphost::FtpHostFault;
using platform::CancellationSource;
using Kind = TransferErrorKind;

// Short form for the expected messages. Argument types matter to the comparison, so callers spell
// out qint32 or qint64 instead of passing plain integers.
platform::LocalizedMessage M(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// GoogleTest builds a new fixture for each test, so faults set on the host and members rewritten
// in one test don't carry over to the next.
class HostTextTest : public ::testing::Test {
protected:
    // Declared first and therefore destroyed last, after the reader and writer that talk to it.
    ftptest::FtpHost host;
    HostTextReader reader;
    HostTextWriter writer;
    // Collects progress messages from both directions in order of arrival. A test that makes
    // several calls and counts reports has to clear it in between.
    QList<platform::LocalizedMessage> reports;

    // Only the member and the user vary; the library and source file are the ones Stored looks
    // into, so both sides speak of the same member.
    HostTextReadRequest ReadRequest(const QString& member, const QString& user = QStringLiteral("TESTUSR")) const
    {
        return HostTextReadRequest(QStringLiteral("127.0.0.1"), user, QStringLiteral("TESTPSW"),
            QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), member, host.Port());
    }
    HostTextWriteRequest WriteRequest(const QString& member, const QStringList& lines) const
    {
        return HostTextWriteRequest(QStringLiteral("127.0.0.1"), QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"),
            QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), member, lines, host.Port());
    }
    // Every argument of a coroutine call is named: g++ 12 destroys converted temporaries twice.
    HostTextReadResult Read(const HostTextReadRequest& request, platform::CancellationToken token = {})
    {
        // The lambda captures the fixture and appends to its list. The tests wait for the reports
        // they expect, as the list may not be complete when the result is there.
        const TransferProgress receiver = [this](const platform::LocalizedMessage& m) { reports.append(m); };
        return testsupport::Run(reader.ReadTextAsync(request, receiver, token));
    }
    HostTextWriteResult Write(const HostTextWriteRequest& request)
    {
        const TransferProgress receiver = [this](const platform::LocalizedMessage& m) { reports.append(m); };
        return testsupport::Run(writer.WriteTextAsync(request, receiver, {}));
    }
    // Reads the member straight from the host's own library, without FTP, which gives the tests an
    // independent view of what was sent or stored. The source file and member must exist, because
    // the lookups are dereferenced directly.
    QStringList Stored(const QString& member)
    {
        QStringList lines;
        const ibmi::HostMember* found
            = host.State()
                  .library.FindSourceFile(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"))
                  ->FindMember(member);
        for (const ibmi::HostSourceLine& line : std::as_const(found->lines))
            lines.append(line.text);
        return lines;
    }
};

// SplitLines is checked on raw bytes here, without a host, so the line rules can be told apart
// from the transfer.
TEST(HostTextReaderLines, SplitLines)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // A break ends a line and does not open another, so a final break adds no empty line. In
    // "a\r\n\n\rb" the CR LF ends a, the LF and the CR each end an empty line, and b stands
    // without a break: four lines.
    const Case cases[] = {
        {"empty", "", {}},
        {"trailing blanks go, leading stay", "  a  \r\n\tb\t\r\n", {QStringLiteral("  a"), QStringLiteral("\tb")}},
        {"no final break", "a\r\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"CR LF, CR and LF mixed", "a\r\nb\rc\nd\n", {"a", "b", "c", "d"}},
        {"CR then LF counts once, LF then CR twice", "a\r\n\n\rb", {"a", "", "", "b"}},
        {"empty lines inside", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"ISO-8859-1", "caf\xE9  \n", {QString::fromUtf8("café")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HostTextReader::SplitLines(c.bytes), c.lines);
    }
}

TEST_F(HostTextTest, ReadsAMemberAsLines)
{
    const HostTextReadResult hello = Read(ReadRequest(QStringLiteral("HELLO")));
    ASSERT_TRUE(hello.Success()) << qPrintable(hello.Message().ToString());
    EXPECT_EQ(hello.Kind(), Kind::None);
    EXPECT_EQ(hello.Lines(), Stored(QStringLiteral("HELLO")));
    EXPECT_EQ(hello.Message(), M(HostTextReader::ReadKey, {qint32(12), QStringLiteral("MYLIB/QRPGLESRC.HELLO")}));
    EXPECT_EQ(hello.Detail(), QStringLiteral("226 File transfer completed successfully."));
    // The commands the host received in the last session. The name format and text type must have
    // been set on the way, and QUIT must come last even after a successful read.
    const QStringList transcript = host.LastTranscript();
    EXPECT_TRUE(transcript.contains(QStringLiteral("SITE NAMEFMT 0")));
    EXPECT_TRUE(transcript.contains(QStringLiteral("TYPE A")));
    EXPECT_EQ(transcript.back(), QStringLiteral("QUIT"));
    // Waiting for four reports, then asserting the count, keeps the index below in range when the
    // wait gives up.
    testsupport::WaitUntil([this] { return reports.size() >= 4; });
    ASSERT_GE(reports.size(), 4);
    EXPECT_EQ(reports[2], M(HostTextReader::DownloadingKey, {QStringLiteral("MYLIB/QRPGLESRC.HELLO")}));
    // The count is of bytes on the wire, not of trimmed text: twelve lines of 82 bytes make 984.
    EXPECT_EQ(reports.back(), M(HostTextReader::BytesReceivedKey, {qint64(12 * 82)}));

    // A member without lines is a success with a count of zero, not an error.
    const HostTextReadResult empty = Read(ReadRequest(QStringLiteral("EMPTY")));
    EXPECT_TRUE(empty.Success());
    EXPECT_TRUE(empty.Lines().isEmpty());
    EXPECT_EQ(empty.Message(), M(HostTextReader::ReadKey, {qint32(0), QStringLiteral("MYLIB/QRPGLESRC.EMPTY")}));
}

TEST_F(HostTextTest, WritesLinesAsTheMembersRecords)
{
    // The empty line in the middle must survive as a record of its own, and ñ must pass unchanged
    // because ISO-8859-1 has it.
    const QStringList lines{QStringLiteral("     H DFTACTGRP(*NO)"), QString(), QString::fromUtf8("// niño")};
    const HostTextWriteResult written = Write(WriteRequest(QStringLiteral("HELLO"), lines));
    ASSERT_TRUE(written.Success()) << qPrintable(written.Message().ToString());
    EXPECT_EQ(written.Message(), M(HostTextWriter::WrittenKey, {qint32(3), QStringLiteral("MYLIB/QRPGLESRC.HELLO")}));
    EXPECT_EQ(Stored(QStringLiteral("HELLO")), lines);
    // Waits for the last report to be a line count, since the write's result can be there before
    // its progress is.
    testsupport::WaitUntil(
        [this] { return !reports.isEmpty() && reports.back().Key() == QLatin1String("Transfer.UploadProgressLines"); });
    EXPECT_EQ(reports.back(), M("Transfer.UploadProgressLines", {qint32(3), qint32(3)}));

    // The euro sign has no place in ISO-8859-1, so each one is stored as a question mark. The text
    // still goes through, but the message changes key and carries the number replaced, here two.
    const HostTextWriteResult replaced
        = Write(WriteRequest(QStringLiteral("HELLO"), {QString::fromUtf8("5 € and 3 €")}));
    EXPECT_EQ(replaced.Message(),
        M(HostTextWriter::WrittenReplacedKey, {qint32(1), QStringLiteral("MYLIB/QRPGLESRC.HELLO"), qint32(2)}));
    EXPECT_EQ(Stored(QStringLiteral("HELLO")), QStringList{QStringLiteral("5 ? and 3 ?")});

    // Drops the reports of the two earlier writes, which would otherwise spoil the exact count
    // below.
    reports.clear();
    // Writing no lines still replaces the member: the line left by the previous write is gone
    // afterwards.
    const HostTextWriteResult empty = Write(WriteRequest(QStringLiteral("HELLO"), {}));
    EXPECT_EQ(empty.Message(), M(HostTextWriter::WrittenKey, {qint32(0), QStringLiteral("MYLIB/QRPGLESRC.HELLO")}));
    EXPECT_TRUE(Stored(QStringLiteral("HELLO")).isEmpty());
    // Connecting, signing on and the writing step; no line progress without a chunk.
    testsupport::WaitUntil([this] { return reports.size() >= 3; });
    EXPECT_EQ(reports.size(), 3);
    for (const platform::LocalizedMessage& report : std::as_const(reports))
        EXPECT_NE(report.Key(), QLatin1String("Transfer.UploadProgressLines"));
}

// Each fault makes the host refuse at one step of the session, and the result must carry the kind,
// message and detail that belong to that step.
TEST_F(HostTextTest, RefusalsByTheReplyTable)
{
    const QString path = QStringLiteral("MYLIB/QRPGLESRC.HELLO");
    const QString loopback = QStringLiteral("127.0.0.1");
    // The detail is compared by its beginning only, so a row fixes the reply code, and the command
    // line before it where there is one, but not the host's full wording.
    struct Case {
        const char* name;
        FtpHostFault fault;
        Kind kind;
        platform::LocalizedMessage message;
        QString detailStart;
    };
    // The step counts as well as the code: 421 as the greeting is a Connection failure, but 421
    // during login is a Server error, and 530 there is Login. For RETR, 550 means the member was
    // not found, 502 that the command is unsupported, and 451 falls through to the general server
    // message with code and text. Refused SITE and unsupported RETR put the command sent in front
    // of the reply.
    const Case cases[] = {
        {"greeting", FtpHostFault::GreetingRefused, Kind::Connection, M("HostText.ServerNotReady", {loopback}),
            QStringLiteral("421 ")},
        {"login 530", FtpHostFault::LoginRefused, Kind::Login, M("Transfer.LoginFailed", {QStringLiteral("TESTUSR")}),
            QStringLiteral("530 ")},
        {"login 421", FtpHostFault::LoginUnavailable, Kind::Server,
            M("Transfer.ServerError",
                {qint32(421), QStringLiteral("421-Service not available; the FTP server is ending.")}),
            QStringLiteral("421-Service")},
        {"name format", FtpHostFault::NameFormatRefused, Kind::Server,
            M("Transfer.NameFormatRefused", {loopback, qint32(0)}), QStringLiteral("> SITE NAMEFMT 0\n")},
        {"RETR 502", FtpHostFault::RetrieveUnsupported, Kind::Server,
            M(HostTextReader::CommandUnsupportedKey, {loopback}), QStringLiteral("> RETR MYLIB/QRPGLESRC.HELLO\n502 ")},
        {"RETR 550", FtpHostFault::RetrieveRefused, Kind::Server, M(HostTextReader::MemberNotFoundKey, {path}),
            QStringLiteral("550 ")},
        {"RETR 451", FtpHostFault::RetrieveFailed, Kind::Server,
            M("Transfer.ServerError",
                {qint32(451), QStringLiteral("451 Local error in processing; transfer aborted.")}),
            QStringLiteral("451 ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a one-element list replaces the previous row's fault, so the rows don't add
        // up.
        host.State().faults = {c.fault};
        const HostTextReadResult result = Read(ReadRequest(QStringLiteral("HELLO")));
        EXPECT_FALSE(result.Success());
        EXPECT_EQ(result.Kind(), c.kind);
        EXPECT_EQ(result.Message(), c.message) << qPrintable(result.Message().ToString());
        EXPECT_TRUE(result.Detail().startsWith(c.detailStart)) << qPrintable(result.Detail());
        EXPECT_TRUE(result.Lines().isEmpty());
        // After the other refusals the client still signs off with QUIT. A refused greeting is
        // left out of this check.
        if (c.fault != FtpHostFault::GreetingRefused) {
            EXPECT_EQ(host.LastTranscript().back(), QStringLiteral("QUIT"));
        }
    }

    // The write side has its own text for a refused store, with the same member path as its
    // argument.
    host.State().faults = {FtpHostFault::StoreRefused};
    const HostTextWriteResult refused = Write(WriteRequest(QStringLiteral("HELLO"), {QStringLiteral("x")}));
    EXPECT_EQ(refused.Kind(), Kind::Server);
    EXPECT_EQ(refused.Message(), M(HostTextWriter::MemberUnavailableKey, {path}));
    // Even a write with no lines signs on first, so a refused login shows here too.
    host.State().faults = {FtpHostFault::LoginRefused};
    EXPECT_EQ(Write(WriteRequest(QStringLiteral("HELLO"), {})).Kind(), Kind::Login);
}

// Timeouts, refused ports and unusable names come back as results; only the caller's own cancel
// leaves as an exception.
TEST_F(HostTextTest, ConnectionFailuresAreResults)
{
    const QString loopback = QStringLiteral("127.0.0.1");
    {
        // The client waits 300 ms while the host holds its completion reply for 1000 ms, so the
        // client's limit is reached first. The enclosing braces end this object's life before the
        // later cases run.
        const FtpClient::ScopedCommandTimeout shortReplies(300ms);
        host.State().heldReplyDelay = 1000ms;
        host.State().faults = {FtpHostFault::CompletionHeld};
        const HostTextReadResult late = Read(ReadRequest(QStringLiteral("HELLO")));
        EXPECT_EQ(late.Kind(), Kind::Connection);
        EXPECT_EQ(late.Message(), M(TransferErrorText::TimedOutKey, {loopback, qint32(host.Port())}));
        // The fault is still set, so the write meets the same held reply; only the message key is
        // compared, as the read above has already checked the arguments.
        const HostTextWriteResult lateWrite = Write(WriteRequest(QStringLiteral("HELLO"), {QStringLiteral("x")}));
        EXPECT_EQ(lateWrite.Kind(), Kind::Connection);
        EXPECT_EQ(lateWrite.Message().Key(), QLatin1String(TransferErrorText::TimedOutKey));
    }

    // The caller's own cancel ends the task cancelled.
    host.State().faults = {FtpHostFault::SlowData};
    ibmi::HostMember* big = host.State()
                                .library.FindSourceFile(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"))
                                ->FindMember(QStringLiteral("BIGPGM"));
    // Repeats the first line until there are 2000, so that with slow data the transfer is still
    // under way when the cancel comes. The member must start with at least one line.
    while (big->lines.size() < 2000)
        big->lines.append(big->lines.front());
    CancellationSource cancel;
    // The timer needs a running event loop, which the read below has to provide while it waits.
    // The source is captured by reference and lives until the end of the test, so it outlasts the
    // timer's shot.
    QTimer::singleShot(300ms, [&cancel] { cancel.Cancel(); });
    EXPECT_THROW(Read(ReadRequest(QStringLiteral("BIGPGM")), cancel.Token()), platform::OperationCanceled);

    // Kept as a named object so that it lives through both uses of its port, the read and the
    // connection test.
    const testsupport::RefusedPort closed;
    const quint16 port = closed.Port();
    const HostTextReadRequest nowhere(loopback, QStringLiteral("U"), QStringLiteral("P"), QStringLiteral("L"),
        QStringLiteral("F"), QStringLiteral("M"), port);
    const HostTextReadResult refused = Read(nowhere);
    EXPECT_EQ(refused.Kind(), Kind::Connection);
    EXPECT_EQ(refused.Message(), M(TransferErrorText::ConnectionRefusedKey, {loopback, qint32(port)}));
    // Only the error name and separator are fixed; the text after them is left open.
    EXPECT_TRUE(refused.Detail().startsWith(QStringLiteral("SocketError: ConnectionRefused - ")));
    // The connection test answers with a plain bool instead of a result: false for the refused
    // port, true for the running host. The second call reaches the host, so it has to come before
    // the session count is taken.
    EXPECT_FALSE(testsupport::Run(reader.TestConnectionAsync(loopback, port, 1s, {})));
    EXPECT_TRUE(testsupport::Run(writer.TestConnectionAsync(loopback, host.Port(), 1s, {})));

    // A name with a control character never reaches the host.
    const int sessions = host.Server().AcceptedCount();
    // Sent as it stands, the CR LF would end the RETR line and make DELE X a command of its own.
    const HostTextReadResult injected = Read(ReadRequest(QStringLiteral("HELLO\r\nDELE X")));
    EXPECT_FALSE(injected.Success());
    EXPECT_EQ(injected.Message(), M("HostText.NameCharacter"));
    // A tab breaks no command line, yet it is refused as well, and in the library name as in the
    // member name: the rule covers control characters, not just line breaks.
    const HostTextWriteResult injectedWrite
        = Write(HostTextWriteRequest(loopback, QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"),
            QStringLiteral("MY\tLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("X"), {}, host.Port()));
    EXPECT_EQ(injectedWrite.Message(), M("HostText.NameCharacter"));
    // Nor does a user or password the client would refuse at the login, once connected.
    for (const QString& smuggled :
        {QStringLiteral("TESTUSR\r\nDELE X"), QStringLiteral("TESTUSR\n"), QString::fromLatin1("TEST\0USR", 8)}) {
        // The three values hold a CR LF, a lone LF and a NUL. The last is built with its length of
        // 8, since a conversion without it would stop at the NUL and give plain TEST.
        const HostTextReadResult user = Read(ReadRequest(QStringLiteral("HELLO"), smuggled));
        // Compares the whole result, so the kind, the message and the empty detail must all match.
        EXPECT_EQ(user, HostTextReadResult::Failed(Kind::Login, M("Transfer.CredentialsLineBreak"), {}));
        // The same values go in as the password here, which covers the other credential and the
        // writer in one step.
        const HostTextWriteResult password = Write(HostTextWriteRequest(loopback, QStringLiteral("TESTUSR"), smuggled,
            QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("X"), {}, host.Port()));
        EXPECT_EQ(password, HostTextWriteResult::Failed(Kind::Login, M("Transfer.CredentialsLineBreak"), {}));
    }
    // Eight calls were made since the count was taken, two with bad names and six with bad
    // credentials. An equal count shows that each was refused before a connection was opened, not
    // merely before the login.
    EXPECT_EQ(host.Server().AcceptedCount(), sessions);
}

} // namespace
} // namespace keel
