// File transfers against the loopback IBM i FTP host: text members both ways with their
// character and line conversions, binary stream files byte for byte, the overwrite rules on
// both sides, and every way a download can end without touching the local file it replaces.

#include "ftp_test_support.h"
#include "keel/ftp/host_file_transfer_service.h"
#include "keel/ftp/transfer_error_text.h"

#include <testsupport/refused_port.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

namespace keel {
namespace {

using namespace std::chrono_literals;
using ftphost::FtpHostFault;
using platform::CancellationSource;
using platform::CancellationToken;
using Service = HostFileTransferService;

// Expected results are built from keys and arguments, so a changed wording leaves these tests
// alone while a changed key or argument order breaks them.
platform::LocalizedMessage M(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Uses EXPECT because ASSERT works only in functions that return void. If the file can't be opened
// the test is marked failed and goes on with empty bytes.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

// Truncate drops what an earlier pass left, so a shorter text has no old tail. The file is closed
// when the function returns, before a transfer reads it. A failed ASSERT leaves this helper, not
// the test that called it.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What a tool prints for the files, its exit code checked.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waiting for the end also covers the start, so a tool that isn't installed fails here just
    // like one that runs longer than 30 seconds.
    EXPECT_TRUE(process.waitForFinished(30000)) << qPrintable(program);
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(program) << ": " << process.readAllStandardError().constData();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// GoogleTest builds a new fixture for each test, so host, folder and reports start fresh and no
// member, file or fault carries over. Members are destroyed in reverse order, so the service goes
// before the folder and the host that its requests name.
class HostFileTransferTest : public ::testing::Test {
protected:
    ftptest::FtpHost host;
    QTemporaryDir folder;
    Service service;
    // Progress messages in the order they arrive. Nothing clears the list, so within one test it
    // runs on over several transfers.
    QList<platform::LocalizedMessage> reports;

    QString Local(const QString& name) const { return folder.filePath(name); }

    // The remote side is the loopback host with its sample user, the local side a name in the
    // temporary folder. Overwriting is off unless asked for, so a test that means to replace
    // something must say so.
    FileTransferRequest Request(HostFileLocation remote, const QString& localName, TransferMode mode,
        bool overwrite = false, const QString& password = QStringLiteral("TESTPSW")) const
    {
        return FileTransferRequest(QStringLiteral("127.0.0.1"), host.Port(), QStringLiteral("TESTUSR"), password,
            std::move(remote), Local(localName), mode, overwrite);
    }

    TransferProgress Receiver()
    {
        // The callback holds the fixture's address, so it must not be called once the test is
        // over.
        return [this](const platform::LocalizedMessage& message) { reports.append(message); };
    }

    // Every argument of a coroutine call is named: g++ 12 destroys converted temporaries twice.
    FileTransferResult Upload(const FileTransferRequest& request, CancellationToken token = {})
    {
        // Stays alive until Run has returned the result.
        const TransferProgress receiver = Receiver();
        return testsupport::Run(service.UploadAsync(request, receiver, token));
    }
    // A refusal or a broken connection comes back as a failed result, but a cancelled token leaves
    // Run as platform::OperationCanceled, so a test of cancelling needs EXPECT_THROW.
    FileTransferResult Download(const FileTransferRequest& request, CancellationToken token = {})
    {
        const TransferProgress receiver = Receiver();
        return testsupport::Run(service.DownloadAsync(request, receiver, token));
    }

    // The files the folder holds, so a test sees a temporary file left behind.
    QStringList FolderEntries() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    // The pointer leads into the host's own state: writing through it changes what the host
    // serves, and reading through it shows what an upload stored. The tests look a member up again
    // after an upload instead of keeping an earlier pointer.
    ibmi::HostMember* Member(const QString& name)
    {
        return host.State()
            .library.FindSourceFile(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"))
            ->FindMember(name);
    }
};

// Given in lower case on purpose: the messages and transcripts below must show it as
// MYLIB/QRPGLESRC.HELLO.
const HostFileLocation Hello = HostFileLocation::ForMember("mylib", "qrpglesrc", "hello");

TEST_F(HostFileTransferTest, TextMemberDownloadsAsTrimmedUtf8Lines)
{
    ibmi::HostMember* hello = Member(QStringLiteral("HELLO"));
    // One line gets both an accented letter, for the character conversion, and trailing blanks of
    // its own. The host pads records with blanks too, so the client can't tell the two apart and
    // all blanks at the end go.
    hello->lines[1].text = QString::fromLatin1("  // Señor, trailing blanks go   ");
    const FileTransferResult result = Download(Request(Hello, QStringLiteral("hello.txt"), TransferMode::Text));
    ASSERT_TRUE(result.Success()) << qPrintable(result.Message().ToString()) << qPrintable(result.Detail());
    const QString path = Local(QStringLiteral("hello.txt"));
    EXPECT_EQ(result.Message(), M(Service::DownloadedLinesKey, {qint32(hello->lines.size()), path}));
    EXPECT_EQ(result.Lines(), hello->lines.size());
    // Bytes counts the transfer, not the local file, which is shorter once padding and CRs are
    // gone. Each line counts 82 whatever its text, so ten lines would give 820.
    EXPECT_EQ(result.Bytes(), qint64(hello->lines.size()) * 82); // 80-column records and CR LF, as sent
    EXPECT_EQ(result.Detail(), QStringLiteral("226 File transfer completed successfully."));

    const QByteArray bytes = ReadFile(path);
    // The expected text is made from the host's own lines: blanks cut from the end, one LF after
    // each line, the last one included.
    QString expected;
    for (const ibmi::HostSourceLine& line : std::as_const(hello->lines)) {
        QString text = line.text;
        while (text.endsWith(u' '))
            text.chop(1);
        expected += text + u'\n';
    }
    EXPECT_EQ(QString::fromUtf8(bytes), expected);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.contains('\r'));
    // An independent check of the encoding: iconv exits with an error on bytes that are not UTF-8,
    // whereas QString::fromUtf8 above would put replacement characters in their place.
    RunTool(QStringLiteral("iconv"),
        {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QStringLiteral("UTF-8"), path});
    // Nothing but the finished file may be left in the folder, so a temporary file that was not
    // removed or renamed shows up here.
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("hello.txt")});

    // The result may be there before the reports are, so the test waits for three of them. The
    // ASSERT then guards the indexes below.
    testsupport::WaitUntil([this] { return reports.size() >= 3; });
    ASSERT_GE(reports.size(), 3);
    EXPECT_EQ(reports[0], M(Service::ConnectingKey, {QStringLiteral("127.0.0.1")}));
    EXPECT_EQ(reports[1], M(Service::LoggingInKey, {QStringLiteral("TESTUSR")}));
    // Even a text download reports bytes. The number is left open because it depends on how the
    // data arrived.
    EXPECT_EQ(reports.back().Key(), QLatin1String(Service::DownloadProgressBytesKey));
}

TEST_F(HostFileTransferTest, TextUploadConvertsCharactersAndLineEnds)
{
    struct Case {
        const char* name;
        QByteArray file;
        QStringList records;
        platform::LocalizedMessage message;
    };
    // The member as the messages show it: the normalised path, not the names as typed.
    const QString target = QStringLiteral("MYLIB/QRPGLESRC.NEWMBR");
    // CR LF, a lone CR and LF each end a line, and text after the last break is still a record, so
    // the first row gives four. In the last row the form feed ends "a", the next two LFs end two
    // empty lines, and "b" follows: four again. A lone E9 byte is not valid UTF-8, so that file is
    // read as ISO-8859-1. The literal with the byte-order mark is split because the f of "first"
    // would be read as one more hex digit.
    const Case cases[] = {
        {"UTF-8 accents, mixed line ends, no final break", QByteArray("caf\xC3\xA9\r\nni\xC3\xB1o\rm\xC3\xBCsli\nend"),
            {QString::fromUtf8("café"), QString::fromUtf8("niño"), QString::fromUtf8("müsli"), QStringLiteral("end")},
            M(Service::UploadedLinesKey, {qint32(4), target})},
        {"euro sign replaced and counted", QByteArray("price 5 \xE2\x82\xAC\n"), {QStringLiteral("price 5 ?")},
            M(Service::UploadedLinesReplacedKey, {qint32(1), target, qint32(1)})},
        {"byte-order mark dropped",
            QByteArray("\xEF\xBB\xBF"
                       "first\nsecond\n"),
            {QStringLiteral("first"), QStringLiteral("second")}, M(Service::UploadedLinesKey, {qint32(2), target})},
        {"not UTF-8: read as ISO-8859-1", QByteArray("caf\xE9\n"), {QString::fromUtf8("café")},
            M(Service::UploadedLinesKey, {qint32(1), target})},
        {"form feed ends a line, empty lines stay", QByteArray("a\x0C\n\nb\n"),
            {QStringLiteral("a"), QString(), QString(), QStringLiteral("b")},
            M(Service::UploadedLinesKey, {qint32(4), target})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Local(QStringLiteral("up.txt")), c.file);
        // Overwriting is on because the rows share one target: from the second row on NEWMBR
        // exists, and the upload would otherwise be refused.
        const FileTransferResult result = Upload(Request(HostFileLocation::ForMember("MYLIB", "QRPGLESRC", "NEWMBR"),
            QStringLiteral("up.txt"), TransferMode::Text, true));
        ASSERT_TRUE(result.Success()) << qPrintable(result.Message().ToString()) << qPrintable(result.Detail());
        EXPECT_EQ(result.Message(), c.message);
        EXPECT_EQ(result.Lines(), c.records.size());
        // Reads the records back from the host's member, so the check does not rest on what the
        // client says it sent.
        QStringList stored;
        for (const ibmi::HostSourceLine& line : std::as_const(Member(QStringLiteral("NEWMBR"))->lines))
            stored.append(line.text);
        EXPECT_EQ(stored, c.records);
    }
}

TEST_F(HostFileTransferTest, BinaryStreamFileRoundTripIsByteForByte)
{
    // Pseudo-random bytes from a fixed seed are the same on each run, and a line-end or character
    // conversion on the way would change them.
    const QByteArray original = ftptest::PatternBytes(5 * 1024 * 1024);
    WriteFile(Local(QStringLiteral("original.bin")), original);
    const HostFileLocation remote = HostFileLocation::ForStreamFile(QStringLiteral("/home/TESTUSR/blob.bin"));
    // Overwriting is off, yet the upload goes through because the host has no such file yet.
    const FileTransferResult up = Upload(Request(remote, QStringLiteral("original.bin"), TransferMode::Binary));
    ASSERT_TRUE(up.Success()) << qPrintable(up.Message().ToString()) << qPrintable(up.Detail());
    // SIZE said 550 (not there): the target is named plainly.
    EXPECT_EQ(up.Message(), M(Service::UploadedBytesKey, {QStringLiteral("5.0 MB"), remote.DisplayName()}));
    EXPECT_EQ(up.Bytes(), original.size());
    EXPECT_EQ(up.Lines(), 0);
    EXPECT_TRUE(host.LastTranscript().contains(QStringLiteral("SITE NAMEFMT 1")));
    EXPECT_TRUE(host.LastTranscript().contains(QStringLiteral("TYPE I")));

    const ibmi::HostStreamFile* stored = host.State().library.FindStreamFile(remote.StreamPath());
    ASSERT_NE(stored, nullptr);
    // The host's copy is written to disk so that sha256sum can read it next to the other two.
    WriteFile(Local(QStringLiteral("host-side.bin")), stored->content);

    const FileTransferResult down = Download(Request(remote, QStringLiteral("down.bin"), TransferMode::Binary));
    ASSERT_TRUE(down.Success()) << qPrintable(down.Message().ToString()) << qPrintable(down.Detail());
    EXPECT_EQ(
        down.Message(), M(Service::DownloadedBytesKey, {QStringLiteral("5.0 MB"), Local(QStringLiteral("down.bin"))}));
    EXPECT_EQ(down.Bytes(), original.size());

    // The tool prints one line per file in argument order, each starting with 64 hex digits. The
    // split drops the empty piece behind the last line break, so three files must give three
    // lines.
    const QStringList sums = RunTool(QStringLiteral("sha256sum"),
        {Local(QStringLiteral("original.bin")), Local(QStringLiteral("host-side.bin")),
            Local(QStringLiteral("down.bin"))})
                                 .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(sums.size(), 3);
    // Host copy first, then the downloaded one: a mismatch here points at the upload, one in the
    // next line alone at the download.
    EXPECT_EQ(sums[0].left(64), sums[1].left(64));
    EXPECT_EQ(sums[0].left(64), sums[2].left(64));
}

TEST_F(HostFileTransferTest, UploadOntoAnExistingHostFile)
{
    WriteFile(Local(QStringLiteral("up.txt")), "new text\n");
    // Overwriting is off, so the client asks for the member's SIZE first, and a size in answer
    // means that the target exists.
    const FileTransferResult refused = Upload(Request(Hello, QStringLiteral("up.txt"), TransferMode::Text));
    EXPECT_FALSE(refused.Success());
    EXPECT_EQ(refused.Message(), M(Service::RemoteExistsKey, {QStringLiteral("MYLIB/QRPGLESRC.HELLO")}));
    EXPECT_EQ(refused.Detail(), QStringLiteral(""));
    EXPECT_TRUE(host.LastTranscript().contains(QStringLiteral("SIZE MYLIB/QRPGLESRC.HELLO")));
    // The refusal must come before STOR, which would replace the member as soon as the host
    // accepted it. The session still ends in order with QUIT.
    EXPECT_FALSE(host.LastTranscript().filter(QStringLiteral("STOR")).size() > 0)
        << qPrintable(host.LastTranscript().join(u'|'));
    EXPECT_EQ(host.LastTranscript().back(), QStringLiteral("QUIT"));
    // The uploaded file has a single line, so a member of exactly one line would mean that it had
    // been replaced.
    EXPECT_NE(Member(QStringLiteral("HELLO"))->lines.size(), 1);

    // A server without SIZE cannot say: the upload goes on and says the target was not checked.
    host.AddFault(FtpHostFault::SizeUnsupported);
    const FileTransferResult unchecked = Upload(Request(Hello, QStringLiteral("up.txt"), TransferMode::Text));
    ASSERT_TRUE(unchecked.Success()) << qPrintable(unchecked.Message().ToString());
    // Where other messages carry the plain path, this one carries a nested message around it, so
    // the unchecked target is told inside the usual success text.
    const QVariant target
        = QVariant::fromValue(M(Service::TargetNotCheckedKey, {QStringLiteral("MYLIB/QRPGLESRC.HELLO")}));
    EXPECT_EQ(unchecked.Message(), M(Service::UploadedLinesKey, {qint32(1), target}));
    EXPECT_EQ(Member(QStringLiteral("HELLO"))->lines.size(), 1);
}

TEST_F(HostFileTransferTest, DownloadKeepsAnExistingFileUntilTheTransferIsComplete)
{
    const QString old = Local(QStringLiteral("keep.txt"));
    WriteFile(old, "the old contents\n");

    // With overwriting off, the existing local file is noticed before any connection: the host has
    // accepted none.
    const FileTransferResult refused = Download(Request(Hello, QStringLiteral("keep.txt"), TransferMode::Text));
    EXPECT_EQ(refused.Message(), M(Service::LocalExistsKey, {old}));
    EXPECT_EQ(host.Server().AcceptedCount(), 0);

    // The member is large enough for the slow fault to take a few seconds.
    ibmi::HostMember* big = Member(QStringLiteral("BIGPGM"));
    // At 2000 lines the host sends 2000 * 82 = 164,000 bytes. The loop only adds lines, so the
    // count of 2000 at the end needs a member that starts with no more than that.
    while (big->lines.size() < 2000)
        big->lines.append(big->lines.front());
    const HostFileLocation bigPgm = HostFileLocation::ForMember("MYLIB", "QRPGLESRC", "BIGPGM");

    // The client gives up on a reply after 300 ms while the host holds it back for 1000 ms, which
    // leaves a clear gap between them. The shorter limit lasts until this object goes, so the last
    // download of the test runs under it as well.
    const FtpClient::ScopedCommandTimeout shortReplies(300ms);
    host.State().heldReplyDelay = 1000ms;
    struct Case {
        const char* name;
        FtpHostFault fault;
        const char* key; // null: the task ends cancelled
    };
    // A null key marks the two rows that are not held to one message: a dropped data connection
    // may show as either of two errors, and the cancelled download gives no result at all.
    const Case cases[] = {
        {"RETR refused", FtpHostFault::RetrieveRefused, Service::RemoteUnavailableKey},
        {"data connection dropped", FtpHostFault::DataDropped, nullptr},
        {"completion reply late", FtpHostFault::CompletionHeld, TransferErrorText::TimedOutKey},
        {"cancelled while receiving", FtpHostFault::SlowData, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned, not inserted, so that the fault of the row before is gone.
        host.State().faults = {c.fault};
        // Overwriting must be on here: otherwise the existing file would end the request before it
        // connects, and no fault would be met.
        const FileTransferRequest request = Request(bigPgm, QStringLiteral("keep.txt"), TransferMode::Text, true);
        if (c.fault == FtpHostFault::SlowData) {
            CancellationSource cancel;
            // Fires while Download waits, which needs the event loop to keep turning. The lambda
            // refers to the local cancel, so the transfer must still be running after 300 ms; the
            // slow host and the large member see to that.
            QTimer::singleShot(300ms, [&cancel] { cancel.Cancel(); });
            EXPECT_THROW(Download(request, cancel.Token()), platform::OperationCanceled);
        } else {
            const FileTransferResult result = Download(request);
            EXPECT_FALSE(result.Success());
            // A failed result reports no bytes, even where part of the file had already come in.
            EXPECT_EQ(result.Bytes(), 0);
            if (c.key != nullptr)
                EXPECT_EQ(result.Message().Key(), QLatin1String(c.key)) << qPrintable(result.Message().ToString());
            else // a reset or an early end, as the socket reports it
                EXPECT_TRUE(result.Message().Key() == QLatin1String(Service::NetworkErrorKey)
                    || result.Message().Key() == QLatin1String(Service::ServerErrorKey))
                    << qPrintable(result.Message().ToString());
        }
        // Checked after each way of ending, the cancelled one included: the old contents are
        // untouched, and no partly received file lies beside them.
        EXPECT_EQ(ReadFile(old), QByteArray("the old contents\n"));
        EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("keep.txt")});
    }

    host.State().faults.clear();
    // The same request without a fault does replace the file, which shows that the rows above
    // failed through their faults and not through the request.
    const FileTransferResult replaced = Download(Request(bigPgm, QStringLiteral("keep.txt"), TransferMode::Text, true));
    ASSERT_TRUE(replaced.Success()) << qPrintable(replaced.Message().ToString());
    EXPECT_EQ(replaced.Lines(), 2000);
    EXPECT_EQ(ReadFile(old).count('\n'), 2000);
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("keep.txt")});
}

TEST_F(HostFileTransferTest, RefusedStepsBecomeResults)
{
    WriteFile(Local(QStringLiteral("up.txt")), "x\n");
    const QString loopback = QStringLiteral("127.0.0.1");
    struct Case {
        const char* name;
        FtpHostFault fault;
        bool upload;
        platform::LocalizedMessage message;
    };
    // The rows follow a session from greeting to completion. The name format row is a download,
    // and its message names format 0, the one for library members. A STOR refused at once is
    // reported as an unavailable target, while a 451 after the data keeps the server's code and
    // text.
    const Case cases[] = {
        {"greeting", FtpHostFault::GreetingRefused, true, M(Service::ServerNotReadyKey, {loopback})},
        {"login", FtpHostFault::LoginRefused, true, M(Service::LoginFailedKey, {QStringLiteral("TESTUSR")})},
        {"name format", FtpHostFault::NameFormatRefused, false,
            M(Service::NameFormatRefusedKey, {loopback, qint32(0)})},
        {"store", FtpHostFault::StoreRefused, true,
            M(Service::RemoteUnavailableKey, {QStringLiteral("MYLIB/QRPGLESRC.NEWMBR")})},
        {"store fails late", FtpHostFault::StoreFailed, true,
            M(Service::ServerErrorKey,
                {qint32(451), QStringLiteral("451 Local error in processing; transfer aborted.")})},
        {"completion late", FtpHostFault::CompletionHeld, true,
            M(TransferErrorText::TimedOutKey, {loopback, qint32(host.Port())})},
    };
    // Needed for the row with the held completion reply: the wait ends at 300 ms, well before the
    // host sends it at 1000 ms.
    const FtpClient::ScopedCommandTimeout shortReplies(300ms);
    host.State().heldReplyDelay = 1000ms;
    const HostFileLocation newMember = HostFileLocation::ForMember("MYLIB", "QRPGLESRC", "NEWMBR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.State().faults = {c.fault};
        // Overwriting is on, so a member that an earlier row may have left on the host can't stop
        // a later row with the message for an existing target.
        const FileTransferRequest request = Request(
            newMember, c.upload ? QStringLiteral("up.txt") : QStringLiteral("down.txt"), TransferMode::Text, true);
        const FileTransferResult result = c.upload ? Upload(request) : Download(request);
        EXPECT_FALSE(result.Success());
        EXPECT_EQ(result.Message(), c.message) << qPrintable(result.Message().ToString());
        EXPECT_EQ(result.Bytes(), 0);
        EXPECT_EQ(result.Lines(), 0);
    }
    // The refused download must not have created down.txt, not even as an empty file.
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("up.txt")});

    // A refused connection is a network error naming the host and port.
    const testsupport::RefusedPort closed;
    const quint16 closedPort = closed.Port();
    // Built by hand because Request fills in the port of the running host.
    const FileTransferRequest nowhere(loopback, closedPort, QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"),
        newMember, Local(QStringLiteral("up.txt")), TransferMode::Text, false);
    const FileTransferResult refused = Upload(nowhere);
    // The message holds what the user can act on, the host and port. The cause goes into Detail,
    // where it must be present but its wording is left open.
    EXPECT_EQ(refused.Message(), M(Service::NetworkErrorKey, {loopback, qint32(closedPort)}));
    EXPECT_FALSE(refused.Detail().isEmpty());
}

TEST_F(HostFileTransferTest, RequestIsCheckedBeforeConnecting)
{
    WriteFile(Local(QStringLiteral("up.txt")), "x\n");
    // The password is left null throughout. The last row still gets as far as the local file, so a
    // missing password is not refused at this stage.
    const auto request = [this](const QString& hostName, const QString& user, const QString& local,
                             const HostFileLocation& remote) {
        return FileTransferRequest(hostName, host.Port(), user, QString(), remote, local, TransferMode::Text, false);
    };
    const QString up = Local(QStringLiteral("up.txt"));
    // Wrong because the path does not start at the root; it stays in the rows until the one that
    // is about the location.
    const HostFileLocation relative = HostFileLocation::ForStreamFile(QStringLiteral("tmp/x"));
    struct Case {
        const char* name;
        FileTransferRequest request;
        platform::LocalizedMessage message;
    };
    // Each row puts right what the row before was refused for and leaves later fields wrong, so
    // the message shows the order of the checks: host, user, local path, location, and last
    // whether the local file exists. A blank counts as missing.
    const Case cases[] = {
        {"host first", request(QStringLiteral(" "), QString(), QString(), relative), M(Service::HostRequiredKey)},
        {"then user", request(QStringLiteral("h"), QStringLiteral(" "), QString(), relative),
            M(Service::UserRequiredKey)},
        {"a line break in the user", request(QStringLiteral("h"), QStringLiteral("u\r\nDELE X"), QString(), relative),
            M(Service::CredentialsLineBreakKey)},
        {"then local path", request(QStringLiteral("h"), QStringLiteral("u"), QStringLiteral(" "), relative),
            M(Service::LocalPathRequiredKey)},
        {"then the location", request(QStringLiteral("h"), QStringLiteral("u"), up, relative),
            M(HostFileLocation::PathNotAbsoluteKey)},
        {"a missing local file",
            request(QStringLiteral("h"), QStringLiteral("u"), Local(QStringLiteral("none.txt")), Hello),
            M(Service::LocalFileMissingKey, {Local(QStringLiteral("none.txt"))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileTransferResult result = Upload(c.request);
        // Compares whole results, so a failure before connecting may not differ from a plain
        // failed result with this message.
        EXPECT_EQ(result, FileTransferResult::Failed(c.message));
    }
    // Downloads go through the same check of the host name.
    EXPECT_EQ(Download(request(QStringLiteral(" "), QStringLiteral("u"), up, Hello)),
        FileTransferResult::Failed(M(Service::HostRequiredKey)));
    // A password the client would refuse at the login, once connected, is refused here.
    for (const QString& password :
        {QStringLiteral("p\nDELE X"), QStringLiteral("p\r"), QString::fromLatin1("p\0q", 3)}) {
        // Takes the password of the current pass by reference. The one with a NUL inside is built
        // with its length of 3, since the conversion would otherwise stop at the NUL and leave a
        // plain "p". These requests name the loopback host, so a connection made for one of them
        // would be counted below.
        const auto smuggling = [&](const QString& local) {
            return FileTransferRequest(QStringLiteral("127.0.0.1"), host.Port(), QStringLiteral("TESTUSR"), password,
                Hello, local, TransferMode::Text, true);
        };
        EXPECT_EQ(Download(smuggling(Local(QStringLiteral("down.txt")))),
            FileTransferResult::Failed(M(Service::CredentialsLineBreakKey)));
        // Here the local file exists and the host is up, so the password is the one thing left to
        // refuse.
        EXPECT_EQ(Upload(smuggling(up)), FileTransferResult::Failed(M(Service::CredentialsLineBreakKey)));
    }
    // Stands after both groups of requests, so it covers uploads and downloads alike.
    EXPECT_EQ(host.Server().AcceptedCount(), 0);
}

// The host resets the data connection halfway, or closes it early, and then says 226: the
// old file stays, nothing is left behind, and the message says how many bytes came of how many.
TEST_F(HostFileTransferTest, ADownloadThatDidNotArriveWholeFailsWithItsByteCounts)
{
    constexpr qint64 size = 8 * 1024 * 1024;
    const QString served = QStringLiteral("/home/TESTUSR/big.bin");
    host.State().generatedFiles.insert(served, ftphost::FtpHostState::Pattern(size));
    const QString old = Local(QStringLiteral("keep.bin"));
    WriteFile(old, "the old contents");
    // A binary transfer can be held against the stored size, so its messages also give the total.
    // A text transfer is converted on the way, and for the text row just the host and the bytes
    // received are checked.
    const struct {
        const char* name;
        FtpHostFault fault;
        TransferMode mode;
        const char* key;
    } cases[] = {
        {"reset, binary", FtpHostFault::DataResetThenComplete, TransferMode::Binary,
            TransferErrorText::DataBrokenOffOfKey},
        {"early close, binary", FtpHostFault::DataShortThenComplete, TransferMode::Binary,
            TransferErrorText::DataSizeMismatchKey},
        {"reset, text", FtpHostFault::DataResetThenComplete, TransferMode::Text, TransferErrorText::DataBrokenOffKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.State().faults = {c.fault};
        const FileTransferResult result
            = Download(Request(HostFileLocation::ForStreamFile(served), QStringLiteral("keep.bin"), c.mode, true));
        EXPECT_FALSE(result.Success());
        // ASSERT, because the key settles which arguments the message has, and the indexes below
        // rely on them.
        ASSERT_EQ(result.Message().Key(), QLatin1String(c.key)) << qPrintable(result.Message().ToString());
        const QVariantList& arguments = result.Message().Arguments();
        EXPECT_EQ(arguments[0], QVariant(QStringLiteral("127.0.0.1")));
        // Strictly between nothing and the whole: the connection must have carried some of the
        // file and then ended early, or the row would be testing another failure.
        EXPECT_GT(arguments[1].toLongLong(), 0);
        EXPECT_LT(arguments[1].toLongLong(), size);
        if (c.mode == TransferMode::Binary) {
            EXPECT_EQ(arguments[2].toLongLong(), size);
        }
        // The count of what arrived is in the message alone; the result itself stays at 0, as for
        // other failures.
        EXPECT_EQ(result.Bytes(), 0);
        EXPECT_EQ(ReadFile(old), QByteArray("the old contents"));
        EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("keep.bin")});
    }
    // Whole, it replaces the old file.
    host.State().faults.clear();
    // The same file and target with no fault: now the size matches and the 16 old bytes give way
    // to the full 8 MB.
    const FileTransferResult whole = Download(
        Request(HostFileLocation::ForStreamFile(served), QStringLiteral("keep.bin"), TransferMode::Binary, true));
    ASSERT_TRUE(whole.Success()) << qPrintable(whole.Message().ToString());
    EXPECT_EQ(whole.Bytes(), size);
    EXPECT_EQ(QFileInfo(old).size(), size);
}

// The text conversion reads and writes in pieces: lines, line ends and runs of white space
// that cross a piece's end come out as the whole-text rules make them.
TEST(HostFileTransferTexts, TheStreamedTextConversionFollowsTheLineRulesAcrossPieces)
{
    // The inputs are measured in the converter's own piece size, so the critical bytes stay at a
    // piece's end if that size is changed.
    constexpr qsizetype piece = qsizetype(Service::TextPieceSize);
    const auto filler = [](qsizetype size) { return QByteArray(size, 'x'); };
    // With piece - 10 filler bytes before them, 30 blanks fall 10 into the first piece and 20 into
    // the second. Whether they stay depends on what follows: kept before a word, dropped before a
    // line end, so they can't be settled when the first piece ends. After piece - 1 fillers the CR
    // is the last byte of its piece and the LF the first of the next, and the pair must still
    // count as one line end. The "\xa0" literal is split because the b after it is a hex digit.
    QList<std::pair<const char*, QByteArray>> inputs{
        {"blanks across a piece's end, then a word", filler(piece - 10) + QByteArray(30, ' ') + "word\n"},
        {"blanks across a piece's end, then a line end", filler(piece - 10) + QByteArray(30, '\t') + "\r\nnext"},
        {"a run of blanks longer than a piece, then a word",
            "a" + QByteArray(2 * piece + 7, ' ')
                + "\xa0"
                  "b"
                + QByteArray(piece, ' ')},
        {"CR at a piece's end, LF after it", filler(piece - 1) + "\r\nsecond\r\n"},
        {"a line longer than two pieces", filler(2 * piece + 3) + "\xe9 \x85last \f"},
        {"nothing", QByteArray()},
        {"line ends only", "\n\r\n\r\x0c\x85"},
    };
    // And pieces of random texts, with long runs now and then.
    std::mt19937 random(20240315);
    // Mostly white space, line ends and bytes beyond ASCII, so that the special cases meet often.
    // The generator's numbers are laid down by the C++ standard and taken with %, so the same
    // inputs come up on each platform.
    const QByteArray alphabet("ab \t\r\n\f\x0b\x85\xa0\xe9Z");
    for (int round = 0; round < 2; ++round) {
        QByteArray bytes;
        while (bytes.size() < 2 * piece) {
            const char c = alphabet[qsizetype(random() % alphabet.size())];
            // About one pick in 50 becomes a run of up to piece - 1 equal bytes, long enough to
            // cross a piece's end. A run of 0 adds nothing and the loop just picks again.
            const qsizetype repeat = random() % 50 == 0 ? qsizetype(random() % piece) : 1;
            bytes.append(QByteArray(repeat, c));
        }
        inputs.append({"random", bytes});
    }
    QTemporaryDir folder;
    // Both files are used again for each input, so the conversion must also replace an output that
    // is already there.
    const QString part = folder.filePath(QStringLiteral("in.~part"));
    const QString local = folder.filePath(QStringLiteral("out.txt"));
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        WriteFile(part, bytes);
        const qint64 lines = Service::ConvertDownloadedText(part, local);
        // DownloadedLines takes all the bytes at once and so has no piece ends; it sets the answer
        // that the streamed conversion must match in line count and in content. For the empty
        // input that means 0 lines and an empty file.
        const QStringList expected = Service::DownloadedLines(bytes);
        EXPECT_EQ(lines, expected.size());
        QString text;
        for (const QString& line : expected)
            text += line + u'\n';
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a mismatch, and
        // these run to several pieces.
        EXPECT_TRUE(ReadFile(local) == text.toUtf8());
    }
}

TEST(HostFileTransferTexts, SizesAndProgress)
{
    struct SizeCase {
        qint64 bytes;
        const char* text;
    };
    // Sizes below 1024 are whole bytes, larger ones have one decimal. The unit is chosen before
    // rounding: 1048575 is one byte short of a megabyte, so it stays in KB and reads 1024.0. The
    // last value is 5 MB and a tenth.
    const SizeCase sizes[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"}, {5 * 1048576 + 104858, "5.1 MB"}};
    for (const SizeCase& c : sizes)
        EXPECT_EQ(Service::FormatSize(c.bytes), QLatin1String(c.text)) << c.bytes;

    // A text upload turns its share of the bytes into lines: 333 of 1000 bytes of a 10-line file
    // is 3.33, shown as 3. At the last byte it must reach the full 10.
    EXPECT_EQ(Service::ProgressMessage(333, 1000, TransferMode::Text, 10, true),
        M(Service::UploadProgressLinesKey, {qint32(3), qint32(10)}));
    EXPECT_EQ(Service::ProgressMessage(1000, 1000, TransferMode::Text, 10, true),
        M(Service::UploadProgressLinesKey, {qint32(10), qint32(10)}));
    // A binary transfer has no lines, so it reports the bytes sent so far, without the total.
    EXPECT_EQ(Service::ProgressMessage(2048, 4096, TransferMode::Binary, 0, true),
        M(Service::UploadProgressBytesKey, {QStringLiteral("2.0 KB")}));
    // Text mode and a line count are given, yet a download reports bytes. The total is 0 here, so
    // no share could be worked out from it.
    EXPECT_EQ(Service::ProgressMessage(10, 0, TransferMode::Text, 10, false),
        M(Service::DownloadProgressBytesKey, {QStringLiteral("10 B")}));
}

} // namespace
} // namespace keel
