// The FTP client against the loopback IBM i FTP host: login, name formats, existence checks,
// transfers with their faults, socket options, closing, the refusal of smuggled commands and
// the client that lost its place in the reply sequence.

#include "ftp_test_support.h"

#include "keel/ftp/remote_command_text.h"
#include "platform/async.h"

#include <testsupport/refused_port.h>

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace keel {
namespace {

using namespace std::chrono_literals;
using ftphost::FtpHostFault;
using ftptest::FtpHost;
using platform::CancellationToken;

// A failed call is reported here and hands back the starting -1, so the test goes on with a value
// that is none of the on, off or seconds values a socket option gives.
int SocketOption(int descriptor, int level, int option)
{
    int value = -1;
    socklen_t size = sizeof value;
    EXPECT_EQ(::getsockopt(descriptor, level, option, &value, &size), 0);
    return value;
}

// Takes the descriptor out of the Qt socket, so the control socket and the bare descriptor a data
// connection observer receives are read by the same code.
int SocketOption(const QTcpSocket& socket, int level, int option)
{
    return SocketOption(int(socket.socketDescriptor()), level, option);
}

// Asks the kernel where the connected socket leads, which is independent of the address a passive
// reply named. It handles IPv4 peers and leaves the port out.
QString PeerAddress(int descriptor)
{
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    EXPECT_EQ(::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size), 0);
    return QHostAddress(reinterpret_cast<const sockaddr*>(&peer)).toString();
}

// The buffer and the receiver live in this frame while the coroutine refers to them. That holds
// because Run comes back with the finished reply and not before. With no progress list the
// receiver stays an empty function.
FtpReply Upload(FtpClient& client, const QString& path, const QByteArray& bytes, QList<qint64>* progress = nullptr)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    FtpClient::ProgressReceiver receiver;
    if (progress != nullptr)
        receiver = [progress](qint64 total) { progress->append(total); };
    return testsupport::Run(client.UploadAsync(path, source, receiver, CancellationToken()));
}

// Writes straight into the caller's array, so whatever arrived before an exception can still be
// inspected afterwards. Pass an empty array: opening a QBuffer for writing alone does not clear
// old content.
FtpReply Download(FtpClient& client, const QString& path, QByteArray& bytes, QList<qint64>* progress = nullptr)
{
    QBuffer destination(&bytes);
    destination.open(QIODevice::WriteOnly);
    FtpClient::ProgressReceiver receiver;
    if (progress != nullptr)
        receiver = [progress](qint64 total) { progress->append(total); };
    return testsupport::Run(client.DownloadAsync(path, destination, receiver, CancellationToken()));
}

// Requires running totals, not piece sizes: for 100000 bytes, {65536, 100000} passes, while {0,
// 100000} and {50000, 50000, 100000} fail. An empty transfer reports nothing and cannot be checked
// with this.
void ExpectRising(const QList<qint64>& progress, qint64 total)
{
    // Ends this helper alone on an empty list, which keeps front() and back() below valid; the
    // calling test continues.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_GT(progress.front(), 0);
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i], progress[i - 1]);
    EXPECT_EQ(progress.back(), total);
}

// The commands of the session after the given one.
QStringList After(const QStringList& transcript, const QString& command)
{
    // Searches from the end, so a repeated command counts from its last use. Without the check for
    // -1, mid(0) would return the whole transcript for a command that was not sent. For USER, PASS
    // ****, SITE the part after PASS **** is SITE.
    const qsizetype at = transcript.lastIndexOf(command);
    return at < 0 ? QStringList() : transcript.mid(at + 1);
}

TEST(FtpClient, LogsOnWithAPasswordOnlyWhenOneIsAsked)
{
    FtpHost host;
    // An account with an empty password makes the host accept USER by itself. The case below logs
    // on as lower-case guest, so the host must also match the name without regard to case.
    host.State().users.insert(QStringLiteral("GUEST"), QString());
    struct LoginCase {
        const char* user;
        const char* password;
        int code;
        bool passSent;
    };
    // The wrong password is still sent, since the host asks for one, so passSent is true there
    // although the login ends with 530.
    for (const LoginCase& c : {LoginCase{"TESTUSR", "TESTPSW", 230, true}, LoginCase{"guest", "unused", 230, false},
             LoginCase{"TESTUSR", "wrong", 530, true}}) {
        SCOPED_TRACE(c.user);
        auto client = host.Connect();
        EXPECT_EQ(client->Greeting().Code(), 220);
        const FtpReply reply = testsupport::Run(
            client->LoginAsync(QString::fromLatin1(c.user), QString::fromLatin1(c.password), CancellationToken()));
        EXPECT_EQ(reply.Code(), c.code);
        // The transcript holds the password masked, so the mask is what shows that PASS went out.
        EXPECT_EQ(host.LastTranscript().contains(QStringLiteral("PASS ****")), c.passSent);
        ftptest::Dispose(*client);
        // Can be checked only after Dispose, which is what sends QUIT.
        EXPECT_EQ(host.LastTranscript().back(), QStringLiteral("QUIT"));
    }
}

TEST(FtpClient, NameFormatFallsBackToTheFormatsRootOnce)
{
    // The field sent holds the exact commands expected after the login, so an extra retry fails a
    // case just as a missing one does.
    struct NameFormatCase {
        const char* name;
        QList<FtpHostFault> faults;
        int format;
        int code;
        QStringList sent;
    };
    const QString site0 = QStringLiteral("SITE NAMEFMT 0");
    const QString site1 = QStringLiteral("SITE NAMEFMT 1");
    const QString cwdLibraries = QStringLiteral("CWD /QSYS.LIB");
    // The fallback is one CWD to the root of the wanted format, then the same SITE once more:
    // /QSYS.LIB for format 0, / for format 1. If the CWD succeeds, the second SITE's reply is the
    // result, good or bad. If the CWD is refused, there is no second SITE and the caller gets the
    // first 501, not the CWD's reply.
    const NameFormatCase cases[] = {
        {"taken at once", {}, 0, 250, {site0}},
        {"taken after the CWD", {FtpHostFault::NameFormatNeedsDirectory}, 0, 250, {site0, cwdLibraries, site0}},
        {"format 1 goes to the root", {FtpHostFault::NameFormatNeedsDirectory}, 1, 250,
            {site1, QStringLiteral("CWD /"), site1}},
        {"refused twice: the second refusal", {FtpHostFault::NameFormatRefused}, 0, 501, {site0, cwdLibraries, site0}},
        {"CWD refused: the first refusal", {FtpHostFault::NameFormatRefused, FtpHostFault::DirectoryRefused}, 0, 501,
            {site0, cwdLibraries}},
    };
    for (const NameFormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A host for each case, so the faults of one do not carry over into the next.
        FtpHost host;
        for (FtpHostFault fault : c.faults)
            host.AddFault(fault);
        auto client = host.Logon();
        const FtpReply reply = testsupport::Run(client->SetNameFormatAsync(c.format, CancellationToken()));
        EXPECT_EQ(reply.Code(), c.code) << qPrintable(reply.Text());
        // Compared before Dispose, which would add QUIT to the end of the list.
        EXPECT_EQ(After(host.LastTranscript(), QStringLiteral("PASS ****")), c.sent);
        ftptest::Dispose(*client);
    }
}

// The answer has three values: true, false, and no value when the host cannot tell. Callers must
// not treat the last as a missing file.
TEST(FtpClient, SizeTellsWhetherAFileExists)
{
    FtpHost host;
    host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/there.bin"), "12345");
    auto client = host.Logon();
    const auto exists = [&](const char* path) {
        return testsupport::Run(client->RemoteFileExistsAsync(QString::fromLatin1(path), CancellationToken()));
    };
    EXPECT_EQ(exists("/home/TESTUSR/there.bin"), std::optional<bool>(true));
    EXPECT_EQ(exists("/home/TESTUSR/missing.bin"), std::optional<bool>(false));
    // The fault takes effect on the session already open. The file is still there, so answering
    // false now would be wrong, and nullopt is expected.
    host.AddFault(FtpHostFault::SizeUnsupported);
    EXPECT_EQ(exists("/home/TESTUSR/there.bin"), std::nullopt);
    ftptest::Dispose(*client);
}

TEST(FtpClient, BinaryRoundTripOfOneMebibyte)
{
    FtpHost host;
    auto client = host.Logon();
    // False selects the binary type. It has to be set before the transfers, because the pattern
    // bytes would not survive a text conversion.
    EXPECT_EQ(testsupport::Run(client->SetTransferTypeAsync(false, CancellationToken())).Code(), 200);
    const QByteArray original = ftptest::PatternBytes(1024 * 1024);
    const QString path = QStringLiteral("/home/TESTUSR/round.bin");

    QList<qint64> sent;
    EXPECT_EQ(Upload(*client, path, original, &sent).Code(), 226);
    ExpectRising(sent, original.size());
    ASSERT_NE(host.State().library.FindStreamFile(path), nullptr);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two contents of a megabyte each.
    EXPECT_TRUE(host.State().library.FindStreamFile(path)->content == original);

    QByteArray received;
    QList<qint64> got;
    EXPECT_EQ(Download(*client, path, received, &got).Code(), 226);
    ExpectRising(got, original.size());
    EXPECT_TRUE(received == original);
    // Asks the host for its own count over the control connection: 1024 * 1024 = 1048576. A proper
    // answer here also shows that both transfers left the replies in step.
    EXPECT_EQ(ftptest::Send(*client, QStringLiteral("SIZE ") + path).LastLine(), QStringLiteral("213 1048576"));
    ftptest::Dispose(*client);
}

// A receiver too large for std::function's own buffer lives on the heap: the transfer must copy
// and free it exactly once (the sanitizer build sees a second free).
TEST(FtpClient, AProgressReceiverOfAnySizeOutlivesTheTransfer)
{
    FtpHost host;
    auto client = host.Logon();
    const QByteArray original = ftptest::PatternBytes(100000);
    QList<qint64> ups;
    QList<qint64> downs;
    qint64 seen = 0;
    const QString label = QStringLiteral("round trip");
    // Builds a receiver that holds two references, a string and a size, well beyond the two
    // pointers' worth that common std::function buffers take. The capture of into refers to ups or
    // downs themselves, not to the parameter, so it stays valid after this factory returns.
    const auto receiver = [&seen, &label, &original](QList<qint64>& into) {
        return FtpClient::ProgressReceiver([&into, &seen, label, size = original.size()](qint64 total) {
            EXPECT_FALSE(label.isEmpty());
            EXPECT_LE(total, size);
            seen = total;
            into.append(total);
        });
    };
    QBuffer source;
    source.setData(original);
    source.open(QIODevice::ReadOnly);
    // A named receiver, passed as an lvalue: the caller's copy stays alive beside whatever the
    // transfer makes of it, and both must be destroyed cleanly.
    const FtpClient::ProgressReceiver up = receiver(ups);
    EXPECT_EQ(
        testsupport::Run(client->UploadAsync(QStringLiteral("/home/TESTUSR/big.bin"), source, up, CancellationToken()))
            .Code(),
        226);
    QByteArray received;
    QBuffer destination(&received);
    destination.open(QIODevice::WriteOnly);
    const FtpClient::ProgressReceiver down = receiver(downs);
    EXPECT_EQ(testsupport::Run(client->DownloadAsync(
                                   QStringLiteral("/home/TESTUSR/big.bin"), destination, down, CancellationToken()))
                  .Code(),
        226);
    ExpectRising(ups, original.size());
    ExpectRising(downs, original.size());
    // The last report came from the download, so seen ends at the full size. It would stay 0 if
    // neither receiver had run.
    EXPECT_EQ(seen, original.size());
    EXPECT_TRUE(received == original);
    ftptest::Dispose(*client);
}

TEST(FtpClient, EmptyUploadOpensAndClosesTheDataConnection)
{
    FtpHost host;
    auto client = host.Logon();
    QList<qint64> progress;
    EXPECT_EQ(Upload(*client, QStringLiteral("/home/TESTUSR/empty.txt"), {}, &progress).Code(), 226);
    // No bytes, no reports: a progress display must not wait for a final total when the source is
    // empty.
    EXPECT_TRUE(progress.isEmpty());
    // The host must hold an empty file rather than none, which shows that the store was carried
    // out and not skipped for lack of data.
    ASSERT_NE(host.State().library.FindStreamFile(QStringLiteral("/home/TESTUSR/empty.txt")), nullptr);
    EXPECT_TRUE(host.State().library.FindStreamFile(QStringLiteral("/home/TESTUSR/empty.txt"))->content.isEmpty());
    ftptest::Dispose(*client);
}

TEST(FtpClient, RefusedTransferCommandsMoveNoData)
{
    // Both directions are refused at the command itself, before any data, unlike the failures at
    // completion in the next test.
    for (FtpHostFault fault : {FtpHostFault::StoreRefused, FtpHostFault::RetrieveRefused}) {
        SCOPED_TRACE(ftphost::FaultName(fault).toStdString());
        FtpHost host;
        host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/f.bin"), "old");
        host.AddFault(fault);
        auto client = host.Logon();
        QList<qint64> progress;
        QBuffer source;
        source.setData("new content");
        source.open(QIODevice::ReadOnly);
        QByteArray received;
        // The upload calls the client directly instead of going through the Upload helper, because
        // the source's position is checked afterwards and the helper keeps its buffer to itself.
        const FtpReply reply = fault == FtpHostFault::StoreRefused
            ? testsupport::Run(client->UploadAsync(
                QStringLiteral("/home/TESTUSR/f.bin"), source, [&](qint64 n) { progress.append(n); },
                CancellationToken()))
            : Download(*client, QStringLiteral("/home/TESTUSR/f.bin"), received, &progress);
        EXPECT_EQ(reply.Code(), 550);
        EXPECT_TRUE(progress.isEmpty());
        // Position 0 means that the client did not read from the source before it knew the host's
        // answer, so a caller could use the same source again.
        EXPECT_EQ(source.pos(), 0);
        EXPECT_TRUE(received.isEmpty());
        // A refused store must not have emptied or replaced the file that was there.
        EXPECT_EQ(host.State().library.FindStreamFile(QStringLiteral("/home/TESTUSR/f.bin"))->content, "old");
        // The connection is still in step.
        EXPECT_EQ(ftptest::Send(*client, QStringLiteral("NOOP")).Code(), 200);
        ftptest::Dispose(*client);
    }
}

// A transfer that the host ends with 451 comes back as a reply and does not throw, so callers have
// to look at the code even when no exception arrives.
TEST(FtpClient, NegativeCompletionsAreReturned)
{
    for (FtpHostFault fault : {FtpHostFault::StoreFailed, FtpHostFault::RetrieveFailed}) {
        SCOPED_TRACE(ftphost::FaultName(fault).toStdString());
        FtpHost host;
        host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/f.bin"), "content");
        host.AddFault(fault);
        auto client = host.Logon();
        QByteArray received;
        const FtpReply reply = fault == FtpHostFault::StoreFailed
            ? Upload(*client, QStringLiteral("/home/TESTUSR/f.bin"), "new")
            : Download(*client, QStringLiteral("/home/TESTUSR/f.bin"), received);
        EXPECT_EQ(reply.Code(), 451);
        EXPECT_FALSE(reply.IsPositive());
        // A 200 here shows that the 451 was read to its end. Had it been left over, NOOP would
        // have received it instead.
        EXPECT_EQ(ftptest::Send(*client, QStringLiteral("NOOP")).Code(), 200);
        ftptest::Dispose(*client);
    }
}

TEST(FtpClient, ADroppedDataConnectionIsNeverASuccess)
{
    FtpHost host;
    const QByteArray original = ftptest::PatternBytes(512 * 1024);
    host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/f.bin"), original);
    host.AddFault(FtpHostFault::DataDropped);
    // Each direction logs on anew, since a client whose transfer broke may refuse further
    // commands.
    for (bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        auto client = host.Logon();
        QByteArray received;
        // The break may show up in three ways, depending on when the client notices it: a negative
        // reply, an IoError, or a SocketError. What is ruled out is a positive reply.
        try {
            const FtpReply reply = upload ? Upload(*client, QStringLiteral("/home/TESTUSR/g.bin"), original)
                                          : Download(*client, QStringLiteral("/home/TESTUSR/f.bin"), received);
            EXPECT_FALSE(reply.IsPositive()) << qPrintable(reply.Text());
        } catch (const platform::IoError&) {
            // The broken transfer left its completion reply unread: the client takes no more.
            EXPECT_THROW(ftptest::Send(*client, QStringLiteral("NOOP")), platform::InvalidOperationError);
        } catch (const platform::SocketError&) {
        }
        // This says something for the download alone; in the upload round received stays empty,
        // and the check after the loop covers that direction.
        EXPECT_NE(received, original);
        ftptest::Dispose(*client);
    }
    // A partial upload must not leave a file behind on the host.
    EXPECT_EQ(host.State().library.FindStreamFile(QStringLiteral("/home/TESTUSR/g.bin")), nullptr);
}

TEST(FtpClient, TheReplyTimeOutCoversRepliesNotTheTransfer)
{
    FtpHost host;
    // 24 KiB in 24 pieces makes 1 KiB for each. The 23 gaps of 20 ms add up to 460 ms, more than
    // twice the 200 ms time-out set below.
    const QByteArray original = ftptest::PatternBytes(24 * 1024);
    host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/slow.bin"), original);
    host.AddFault(FtpHostFault::SlowData);
    auto client = host.Logon();
    // 24 pieces, 20 ms apart: the copy outlasts the shortened time-out, and no reply does.
    const FtpClient::ScopedCommandTimeout shortened(200ms);
    QByteArray received;
    QList<qint64> progress;
    EXPECT_EQ(Download(*client, QStringLiteral("/home/TESTUSR/slow.bin"), received, &progress).Code(), 226);
    EXPECT_TRUE(received == original);
    // Several reports show that the data really came in pieces over time and not in one burst,
    // which would have proved nothing about the time-out.
    EXPECT_GT(progress.size(), 4);
    ExpectRising(progress, original.size());
    ftptest::Dispose(*client);
}

// Each fault spoils the address part of the 227 reply in another way: no parentheses, too few or
// too many numbers, one out of range, one with a sign.
TEST(FtpClient, UnreadablePassiveRepliesAreReturnedWithoutAConnection)
{
    for (FtpHostFault fault :
        {FtpHostFault::PassiveNoParentheses, FtpHostFault::PassiveFiveNumbers, FtpHostFault::PassiveSevenNumbers,
            FtpHostFault::PassiveNumberTooLarge, FtpHostFault::PassiveSignedNumber}) {
        SCOPED_TRACE(ftphost::FaultName(fault).toStdString());
        FtpHost host;
        host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/f.bin"), "content");
        host.AddFault(fault);
        auto client = host.Logon();
        QByteArray received;
        const FtpReply reply = Download(*client, QStringLiteral("/home/TESTUSR/f.bin"), received);
        // The unreadable 227 is itself the result. It is a positive code, so a caller who wants to
        // know whether the data moved must look for the completion's 226.
        EXPECT_EQ(reply.Code(), 227);
        EXPECT_TRUE(received.isEmpty());
        // PASV as the last command proves that RETR was not sent. This has to come before Dispose
        // adds QUIT.
        EXPECT_EQ(host.LastTranscript().back(), QStringLiteral("PASV"));
        ftptest::Dispose(*client);
    }
}

// Collects what the client logs under keel.ftp while it lives.
class FtpLogCapture {
public:
    // The list is cleared before the handler goes in, so messages of an earlier capture do not
    // count for this one. The debug rule is needed because the category's debug lines might
    // otherwise be filtered out.
    FtpLogCapture()
    {
        s_messages.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("keel.ftp.debug=true"));
        m_previous = qInstallMessageHandler(&FtpLogCapture::Handle);
    }
    // Puts back the handler that was there and drops the rules. The collected messages remain
    // until the next capture begins.
    ~FtpLogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static const QStringList& Messages() { return s_messages; }

private:
    // Qt takes a plain function pointer as handler, so this is static and so is the list; two
    // captures at a time would share it. Messages of other categories are swallowed while the
    // capture lives.
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (qstrcmp(context.category, "keel.ftp") == 0)
            s_messages.append(message);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

TEST(FtpClient, TheDataConnectionGoesToTheControlPeerWhateverThePassiveReplyNames)
{
    FtpHost host;
    host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/f.bin"), "content");
    // The host names an address in its passive reply that is not the one the client is connected
    // to.
    host.AddFault(FtpHostFault::PassiveOtherAddress);
    auto client = host.Logon();
    QString dataPeer;
    // The peer is read inside the observer because getpeername needs a connected descriptor, and
    // the data connection is gone once the transfer is over.
    client->SetDataConnectionObserver([&](int data) { dataPeer = PeerAddress(data); });
    QByteArray received;
    {
        FtpLogCapture log;
        EXPECT_EQ(Download(*client, QStringLiteral("/home/TESTUSR/f.bin"), received).Code(), 226);
        // The address that was passed over must still appear in the log, so that a maintainer can
        // see the reply and the connection disagreed.
        EXPECT_TRUE(std::any_of(log.Messages().cbegin(), log.Messages().cend(), [](const QString& m) {
            return m.contains(QLatin1String("127.0.0.2"));
        })) << qPrintable(log.Messages().join(u'\n'));
    }
    EXPECT_EQ(received, "content");
    EXPECT_EQ(dataPeer, QStringLiteral("127.0.0.1"));
    ftptest::Dispose(*client);
}

TEST(FtpClient, TheWireLogNeverShowsThePassword)
{
    FtpHost host;
    host.State().users.insert(QStringLiteral("LOGGED"), QStringLiteral("Sw0rdf1sh"));
    // Installed before the connection is made, so the log covers the session from the greeting to
    // QUIT.
    FtpLogCapture log;
    auto client = host.Connect();
    EXPECT_EQ(
        testsupport::Run(client->LoginAsync(QStringLiteral("LOGGED"), QStringLiteral("Sw0rdf1sh"), CancellationToken()))
            .Code(),
        230);
    ftptest::Dispose(*client);
    const QStringList& messages = log.Messages();
    // These two lines show that the capture works at all; on an empty log the search for the
    // password below would pass without proving anything.
    EXPECT_TRUE(messages.contains(QStringLiteral("> PASS ****"))) << qPrintable(messages.join(u'\n'));
    EXPECT_TRUE(messages.contains(QStringLiteral("> USER LOGGED")));
    EXPECT_FALSE(std::any_of(
        messages.cbegin(), messages.cend(), [](const QString& m) { return m.contains(QLatin1String("Sw0rdf1sh")); }));
}

TEST(FtpClient, KeepAliveOnTheControlSocketAndNoDelayOnBoth)
{
    FtpHost host;
    host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/f.bin"), "content");
    auto client = host.Logon();
    const QTcpSocket& control = *client->ControlSocket();
    EXPECT_EQ(SocketOption(control, SOL_SOCKET, SO_KEEPALIVE), 1);
    // After 60 idle seconds the kernel probes every 10 seconds and gives up after 5 unanswered
    // probes, so a vanished host is noticed after about 60 + 5 * 10 = 110 seconds.
    EXPECT_EQ(SocketOption(control, IPPROTO_TCP, TCP_KEEPIDLE), 60);
    EXPECT_EQ(SocketOption(control, IPPROTO_TCP, TCP_KEEPINTVL), 10);
    EXPECT_EQ(SocketOption(control, IPPROTO_TCP, TCP_KEEPCNT), 5);
    EXPECT_NE(SocketOption(control, IPPROTO_TCP, TCP_NODELAY), 0);
    // Starts at -1 so that an observer that was not called fails the check for a value above 0.
    int dataNoDelay = -1;
    client->SetDataConnectionObserver([&](int data) { dataNoDelay = SocketOption(data, IPPROTO_TCP, TCP_NODELAY); });
    QByteArray received;
    EXPECT_EQ(Download(*client, QStringLiteral("/home/TESTUSR/f.bin"), received).Code(), 226);
    EXPECT_GT(dataNoDelay, 0);
    ftptest::Dispose(*client);
}

TEST(FtpClient, QuitToASilentServerEndsWithinItsLimitAndOnlyOnce)
{
    FtpHost host;
    host.AddFault(FtpHostFault::QuitSilent);
    auto client = host.Logon();
    QElapsedTimer elapsed;
    elapsed.start();
    ftptest::Dispose(*client);
    // The two bounds put the wait for QUIT's answer at about five seconds. The lower one shows
    // that the client does wait for the reply instead of closing at once.
    EXPECT_LT(elapsed.elapsed(), 5500);
    EXPECT_GE(elapsed.elapsed(), 4500);
    const QStringList transcript = host.LastTranscript();
    EXPECT_EQ(transcript.back(), QStringLiteral("QUIT"));
    ftptest::Dispose(*client);
    // Gives a second QUIT the time to reach the host, without which the unchanged transcript would
    // prove little.
    testsupport::Run(platform::Delay(50ms));
    EXPECT_EQ(host.LastTranscript(), transcript);
    // A disposed client throws an error of its own kind, apart from the InvalidOperationError of a
    // client that lost its place.
    EXPECT_THROW(ftptest::Send(*client, QStringLiteral("NOOP")), platform::ObjectDisposedError);
}

TEST(FtpClient, CommandsWithLineBreaksOrNulAreRefusedBeforeAnyByte)
{
    FtpHost host;
    host.State().library.PutStreamFile(QStringLiteral("/home/TESTUSR/X"), "keep me");
    auto client = host.Logon();
    // The login's commands are the baseline; after all the refusals the transcript must still
    // equal it exactly.
    const QStringList before = host.LastTranscript();
    // Sent as it stands, this would reach the host as two lines, the second deleting the file X
    // put there above.
    const QString smuggled = QStringLiteral("/home/TESTUSR/a\r\nDELE /home/TESTUSR/X");
    QByteArray received;
    EXPECT_THROW(Download(*client, smuggled, received), platform::ArgumentError);
    EXPECT_THROW(Upload(*client, smuggled, "x"), platform::ArgumentError);
    EXPECT_THROW(
        testsupport::Run(client->RemoteFileExistsAsync(smuggled, CancellationToken())), platform::ArgumentError);
    EXPECT_THROW(ftptest::Send(*client, RemoteCommandText::Prefix(QStringLiteral("SNDMSG MSG('a')\nDLTLIB X"))),
        platform::ArgumentError);
    // QChar(0) is appended separately, so the command carries a real NUL as its last character.
    EXPECT_THROW(ftptest::Send(*client, QStringLiteral("NOOP") + QChar(0)), platform::ArgumentError);
    // A lone LF in the user name and, below, a lone CR in the password: either one is enough for a
    // refusal. As the transcript stays unchanged, the password is checked before USER goes out,
    // not when its turn comes.
    EXPECT_THROW(testsupport::Run(
                     client->LoginAsync(QStringLiteral("TESTUSR\nDELE X"), QStringLiteral("p"), CancellationToken())),
        platform::ArgumentError);
    EXPECT_THROW(testsupport::Run(
                     client->LoginAsync(QStringLiteral("TESTUSR"), QStringLiteral("p\rDELE X"), CancellationToken())),
        platform::ArgumentError);
    testsupport::Run(platform::Delay(50ms));
    EXPECT_EQ(host.LastTranscript(), before);
    // Nothing was sent, so the connection is in step and usable.
    EXPECT_EQ(ftptest::Send(*client, QStringLiteral("NOOP")).Code(), 200);
    ftptest::Dispose(*client);
    EXPECT_NE(host.State().library.FindStreamFile(QStringLiteral("/home/TESTUSR/X")), nullptr);
}

TEST(FtpClient, AReplyHeldPastItsTimeOutLeavesOnlyQuit)
{
    FtpHost host;
    host.AddFault(FtpHostFault::ReplyHeld);
    // The reply comes after 600 ms against a limit of 150 ms, so it is still on its way when the
    // client gives up.
    host.State().heldReplyDelay = 600ms;
    auto client = host.Logon();
    {
        const FtpClient::ScopedCommandTimeout shortened(150ms);
        // A time-out surfaces as OperationCanceled, the same type that a caller's own cancel
        // gives.
        EXPECT_THROW(ftptest::Send(*client, QStringLiteral("NOOP")), platform::OperationCanceled);
    }
    // The late 200 would be taken for SYST's answer.
    EXPECT_THROW(ftptest::Send(*client, QStringLiteral("SYST")), platform::InvalidOperationError);
    EXPECT_THROW(
        testsupport::Run(client->SetTransferTypeAsync(false, CancellationToken())), platform::InvalidOperationError);
    ftptest::Dispose(*client);
    // SYST and the TYPE command were refused locally; QUIT is the one command still sent after the
    // NOOP.
    EXPECT_EQ(After(host.LastTranscript(), QStringLiteral("NOOP")), QStringList{QStringLiteral("QUIT")});
}

TEST(FtpClient, TheCallersCancelAlsoEndsTheClientsUse)
{
    FtpHost host;
    host.AddFault(FtpHostFault::ReplyHeld);
    host.State().heldReplyDelay = 400ms;
    auto client = host.Logon();
    platform::CancellationSource cancel;
    // The timer fires within the event loop that Run drives, 50 ms into a wait of 400 ms, so the
    // command has been sent and its reply is outstanding.
    QTimer::singleShot(50ms, [&cancel] { cancel.Cancel(); });
    EXPECT_THROW(testsupport::Run(client->SendCommandAsync(QStringLiteral("NOOP"), cancel.Token())),
        platform::OperationCanceled);
    // Whoever cancels a command has to open a new connection, because the late reply can no longer
    // be matched.
    EXPECT_THROW(ftptest::Send(*client, QStringLiteral("SYST")), platform::InvalidOperationError);
    ftptest::Dispose(*client);
}

TEST(FtpClient, GreetingsAreReturnedUnchecked)
{
    {
        FtpHost host;
        host.AddFault(FtpHostFault::GreetingClosed);
        auto client = host.Connect();
        // A host that closes without a word yields the empty reply with code 0, and Connect does
        // not throw. Callers have to check the greeting themselves.
        EXPECT_EQ(client->Greeting(), FtpReply());
        ftptest::Dispose(*client);
    }
    {
        FtpHost host;
        host.AddFault(FtpHostFault::GreetingRefused);
        auto client = host.Connect();
        // A refusal also comes back as a plain reply from a successful Connect.
        EXPECT_EQ(client->Greeting().Code(), 421);
        EXPECT_FALSE(client->Greeting().IsPositive());
        ftptest::Dispose(*client);
    }
    {
        FtpHost host;
        host.AddFault(FtpHostFault::GreetingSilent);
        const FtpClient::ScopedCommandTimeout shortened(150ms);
        // Silence is the one case of the three that throws, so there is no client to dispose.
        EXPECT_THROW(host.Connect(), platform::OperationCanceled);
    }
}

TEST(FtpClient, AContinuationLineThatLooksFinalShiftsTheRest)
{
    FtpHost host;
    host.AddFault(FtpHostFault::ContinuationLooksFinal);
    auto client = host.Logon();
    // What the host meant as one reply arrives as two; the client follows the lines.
    EXPECT_EQ(ftptest::Send(*client, QStringLiteral("NOOP")).Text(), QStringLiteral("230 Current library is QGPL."));
    // This 200 answers the first NOOP. From the split reply on, the client stays one reply behind,
    // and nothing brings it back in step.
    EXPECT_EQ(ftptest::Send(*client, QStringLiteral("NOOP")).Code(), 200);
    ftptest::Dispose(*client);
}

TEST(FtpClient, TextMembersTravelAsPaddedRecords)
{
    FtpHost host;
    auto client = host.Logon();
    // Format 0 is set first because the paths below are written as LIBRARY/FILE.MEMBER, not as
    // /QSYS.LIB paths.
    EXPECT_EQ(testsupport::Run(client->SetNameFormatAsync(0, CancellationToken())).Code(), 250);
    EXPECT_EQ(testsupport::Run(client->SetTransferTypeAsync(true, CancellationToken())).Code(), 200);
    QByteArray received;
    EXPECT_EQ(Download(*client, QStringLiteral("MYLIB/QCLSRC.NIGHTLY"), received).Code(), 226);
    const QList<QByteArray> records = received.split('\n');
    // Splitting at LF gives one piece more than there are records: the empty one after the last
    // LF.
    ASSERT_EQ(records.size(), 9); // eight records, each ended by CR LF
    // PGM is filled with 77 blanks to the record length of 80; the CR remains because the split
    // removed just the LF.
    EXPECT_EQ(records[0], QByteArray("PGM").leftJustified(80, ' ') + '\r');
    EXPECT_TRUE(records[8].isEmpty());

    // The byte e9 is é in ISO-8859-1. The records are sent without padding, and the host must
    // store the character, not the byte.
    const QByteArray replacement = "**FREE\r\ndsply 'Caf\xe9';\r\n*inlr = *on;\r\n";
    EXPECT_EQ(Upload(*client, QStringLiteral("MYLIB/QRPGLESRC.HELLO"), replacement).Code(), 226);
    const auto* member = host.State().library.FindMember(
        QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("HELLO"));
    ASSERT_NE(member, nullptr);
    // The CR LF at the end closes the third line and does not open an empty fourth.
    ASSERT_EQ(member->lines.size(), 3);
    EXPECT_EQ(member->lines[1].text, QString::fromUtf8("dsply 'Café';"));
    ftptest::Dispose(*client);
}

TEST(FtpClient, RemoteCommandsRunByName)
{
    FtpHost host;
    QStringList seen;
    // The coroutine captures nothing and takes the list as a parameter: captures live in the
    // lambda object, not in the coroutine's frame, and would be lost if that object went away
    // first. The caller's seen outlives the session.
    auto sendMessage
        = [](const ibmi::ClCommand& command, QStringList& messages) -> QCoro::Task<ftphost::RemoteCommandReply> {
        messages.append(ibmi::ClCommand::Unquote(command.Parameter(QStringLiteral("MSG"), 0)));
        co_return ftphost::RemoteCommandReply::Completed(command.name);
    };
    host.State().remoteCommands.Register(
        QStringLiteral("SNDMSG"), [&seen, sendMessage](ftphost::RemoteCommandContext&, const ibmi::ClCommand& command) {
            return sendMessage(command, seen);
        });
    auto client = host.Logon();
    const FtpReply sent
        = ftptest::Send(*client, RemoteCommandText::Prefix(QStringLiteral("SNDMSG MSG('It''s done') TOUSR(QSYSOPR)")));
    EXPECT_EQ(sent.Code(), 250);
    // The doubled quote of the CL text must arrive as a single one after Unquote: 'It''s done'
    // becomes It's done.
    EXPECT_EQ(seen, QStringList{QStringLiteral("It's done")});
    // This command is not registered by the test. The host's message id has to come through in the
    // reply's text, since the code 550 alone does not say what went wrong.
    const FtpReply unknown = ftptest::Send(*client, RemoteCommandText::Prefix(QStringLiteral("DLTLIB LIB(X)")));
    EXPECT_EQ(unknown.Code(), 550);
    EXPECT_TRUE(unknown.Text().contains(QLatin1String("CPD0030"))) << qPrintable(unknown.Text());
    // Set on the open session: the command that just ran is now answered with 502, so support
    // cannot be inferred from an earlier success.
    host.AddFault(FtpHostFault::RemoteCommandsUnsupported);
    EXPECT_EQ(ftptest::Send(*client, RemoteCommandText::Prefix(QStringLiteral("SNDMSG MSG('x')"))).Code(), 502);
    EXPECT_EQ(ftptest::Send(*client, QStringLiteral("EPSV")).Code(), 502);
    ftptest::Dispose(*client);
}

TEST(FtpClient, ProbeAndConnectFailures)
{
    FtpHost host;
    EXPECT_TRUE(
        testsupport::Run(FtpClient::ProbeAsync(QStringLiteral("127.0.0.1"), host.Port(), 2s, CancellationToken())));
    // Must stay in scope while its port is used below, so that the port keeps refusing
    // connections.
    const testsupport::RefusedPort closed;
    const quint16 closedPort = closed.Port();
    EXPECT_FALSE(
        testsupport::Run(FtpClient::ProbeAsync(QStringLiteral("127.0.0.1"), closedPort, 2s, CancellationToken())));
    try {
        ftptest::Connect(closedPort);
        // Reached when Connect returns without an exception; an exception of another type would
        // leave the try block and fail the test as well.
        ADD_FAILURE() << "connected to a closed port";
    } catch (const platform::SocketError& error) {
        EXPECT_EQ(error.ErrorCode(), platform::SocketError::ConnectionRefused);
    }
    // Port 0 is rejected as an argument, not reported as a network failure.
    EXPECT_THROW(ftptest::Connect(0), platform::ArgumentOutOfRangeError);
    platform::CancellationSource canceled;
    canceled.Cancel();
    // The host is reachable, so the probe would give true; a token canceled beforehand must win
    // over that. A cancel throws, whereas an unreachable port just gives false.
    EXPECT_THROW(
        testsupport::Run(FtpClient::ProbeAsync(QStringLiteral("127.0.0.1"), host.Port(), 2s, canceled.Token())),
        platform::OperationCanceled);
}

} // namespace
} // namespace keel
