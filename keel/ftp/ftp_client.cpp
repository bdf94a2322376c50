/*
 * Runs an FTP session over one control connection: connect and read the greeting, log in, exchange
 * commands, and move files over passive data connections. Commands other than QUIT pass through
 * ExchangeAsync, which writes one line and reads one reply; a transfer copies its data between an
 * opening and a completion reply. The flag m_replyOwed is set while a reply is outstanding and
 * cleared once it has been read, so a failure in between leaves a client that can only be
 * disposed. Time limits are cancellation sources linked to the caller's token, which lets the code
 * tell a time-out from the caller's cancellation.
 */
#include "keel/ftp/ftp_client.h"

#include "keel/ftp/ftp_data_connection.h"
#include "keel/ftp/ftp_log.h"
#include "keel/net/socket_error_codes.h"
#include "keel/net/socket_keep_alive.h"
#include "keel/net/tcp_connect.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <QLocale>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace keel {
namespace {

using namespace std::chrono_literals;
using Reason = platform::Waker::Reason;

// Both limits are shared by all clients in the process; they are atomic so that a scoped override
// may be set while another thread reads them.
std::atomic<qint64> g_commandTimeoutMs{std::chrono::milliseconds(FtpClient::DefaultCommandTimeout).count()};
std::atomic<qint64> g_dataIdleMs{std::chrono::milliseconds(FtpClient::DataIdleTimeout).count()};

// The command as the log shows it: a password never.
QString ForLog(const QString& command)
{
    // The first four letters decide, in any case, so "pass x" is masked as well.
    if (command.size() >= 4 && platform::EqualsOrdinalIgnoreCase(command.left(4), QStringLiteral("PASS")))
        return QStringLiteral("PASS ****");
    return command;
}

// The peer ended the control stream: Qt reports the end and a reset alike, and for the
// control connection either leaves the lines read so far.
bool EndedInOrder(const QAbstractSocket& socket)
{
    // UnknownSocketError is also what Qt reports while no error has been recorded, so a plain
    // close without an error counts as an orderly end.
    const auto error = socket.error();
    return error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::UnknownSocketError;
}

// Until the socket has news: bytes to read, bytes written, a close or an error.
QCoro::Task<void> WaitForSocketAsync(QTcpSocket& socket, bool forWrite, const platform::CancellationToken& token)
{
    // The waker is the context object of the connections below, so they end with it when this
    // coroutine finishes.
    platform::Waker waker;
    const auto wake = [&waker] { waker.Wake(Reason::Signal); };
    if (forWrite)
        QObject::connect(&socket, &QIODevice::bytesWritten, &waker, wake);
    else
        QObject::connect(&socket, &QIODevice::readyRead, &waker, wake);
    QObject::connect(&socket, &QAbstractSocket::disconnected, &waker, wake);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &waker, wake);
    auto registration = waker.WakeOnCancel(token);
    co_await qCoro(&waker, &platform::Waker::woke);
    // A wake does not tell its cause. A cancellation is turned into an exception here; for the
    // rest the callers look at the socket again in their loops.
    token.ThrowIfCancellationRequested();
}

// Waits until no more than `limit` bytes wait in the socket's write buffer.
QCoro::Task<void> DrainAsync(QTcpSocket& socket, qint64 limit, const char* what, platform::CancellationToken token)
{
    socket.flush();
    // A wake may follow a partial write or a disconnect, so both the count and the state are
    // checked anew each round. Without the state check a closed socket could be waited on with no
    // further signal to come.
    while (socket.bytesToWrite() > limit) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            ThrowSocketWriteFailure(socket, what);
        co_await WaitForSocketAsync(socket, true, token);
    }
}

std::unique_ptr<QTcpSocket> AdoptDescriptor(int fd)
{
    // The guard owns the descriptor until the socket has taken it. Releasing it earlier would leak
    // it on failure, and not releasing it would leave two owners that both close it.
    DescriptorGuard guard(fd);
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(guard.Get()))
        throw *SocketFailure(*socket);
    guard.Release();
    return socket;
}

QString ByteCount(qint64 bytes)
{
    return QLocale::c().toString(bytes);
}

// A failure of the connection itself (a reset), not of the destination or the wait.
bool IsBrokenConnection(const std::exception_ptr& failure)
{
    // DataConnectionStalledError is itself an IoError, so it has to be caught first. Any other
    // IoError counts as a broken connection only if a SocketError is in its chain; a destination
    // that refuses a write without one does not.
    try {
        std::rethrow_exception(failure);
    } catch (const DataConnectionStalledError&) {
        return false;
    } catch (const platform::IoError& error) {
        return platform::FindInChain<platform::SocketError>(error) != nullptr;
    } catch (...) {
        return false;
    }
}

QString IncompleteText(qint64 received, const std::optional<qint64>& expected, bool broken)
{
    // A break may come without a known size and then names only the bytes received; the other
    // wording is for a transfer that ended normally with the wrong count.
    if (broken)
        return expected ? QStringLiteral("The data connection broke off after %1 of %2 bytes.")
                              .arg(ByteCount(received), ByteCount(*expected))
                        : QStringLiteral("The data connection broke off after %1 bytes.").arg(ByteCount(received));
    return QStringLiteral("%1 bytes arrived where the server announced %2.")
        .arg(ByteCount(received), ByteCount(expected.value_or(0)));
}

} // namespace

IncompleteDownloadError::IncompleteDownloadError(
    qint64 received, std::optional<qint64> expected, bool broken, std::shared_ptr<const platform::Error> inner)
    : platform::IoError(IncompleteText(received, expected, broken), std::move(inner))
    , m_received(received)
    , m_expected(expected)
    , m_broken(broken)
{
}

// The limit is shown in seconds with its fraction: 1500 ms reads as 1.5 s.
DataConnectionStalledError::DataConnectionStalledError(std::chrono::milliseconds limit)
    : platform::IoError(QStringLiteral("The data connection moved no byte for %1 s.")
                            .arg(QLocale::c().toString(limit.count() / 1000.0)))
    , m_limit(limit)
{
}

// The cap on Qt's read buffer leaves further control data in the system's socket buffer until this
// client reads on.
FtpClient::FtpClient(std::unique_ptr<QTcpSocket> socket)
    : m_socket(std::move(socket))
{
    m_socket->setReadBufferSize(ControlReadBufferSize);
}

// Drops the connection without QUIT. After DisposeAsync the socket is already gone, hence the null
// check.
FtpClient::~FtpClient()
{
    if (m_socket)
        m_socket->abort();
}

std::chrono::milliseconds FtpClient::CommandTimeout()
{
    return std::chrono::milliseconds(g_commandTimeoutMs.load());
}

// The old value is saved by the initializer before the body stores the new one. Nested scopes must
// end in reverse order, or an inner value is restored last and stays.
FtpClient::ScopedCommandTimeout::ScopedCommandTimeout(std::chrono::milliseconds timeout)
    : m_previous(CommandTimeout())
{
    g_commandTimeoutMs.store(timeout.count());
}

FtpClient::ScopedCommandTimeout::~ScopedCommandTimeout()
{
    g_commandTimeoutMs.store(m_previous.count());
}

std::chrono::milliseconds FtpClient::DataIdleLimit()
{
    return std::chrono::milliseconds(g_dataIdleMs.load());
}

// Works like ScopedCommandTimeout, with the same need to end nested scopes in reverse order.
FtpClient::ScopedDataIdleTimeout::ScopedDataIdleTimeout(std::chrono::milliseconds timeout)
    : m_previous(DataIdleLimit())
{
    g_dataIdleMs.store(timeout.count());
}

FtpClient::ScopedDataIdleTimeout::~ScopedDataIdleTimeout()
{
    g_dataIdleMs.store(m_previous.count());
}

// A line break inside a path or a name would make the server read two commands and send two
// replies, which could no longer be matched to one exchange.
bool FtpClient::IsSafeCommand(const QString& text) noexcept
{
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    }
    return true;
}

void FtpClient::ThrowIfUnsafeCommand(const QString& command)
{
    if (!IsSafeCommand(command))
        throw platform::ArgumentError(
            QStringLiteral("An FTP command must not contain a line break or a NUL character."));
}

// The same flag also refuses a second command that is started while another one is still waiting
// for its reply.
void FtpClient::ThrowIfUnusable() const
{
    if (m_disposed)
        throw platform::ObjectDisposedError(QStringLiteral("Cannot access a disposed FtpClient."));
    if (m_replyOwed)
        throw platform::InvalidOperationError(
            QStringLiteral("A reply of this FTP connection is still outstanding after a time-out, a cancellation or a "
                           "broken transfer; later replies could not be matched to their commands. Only DisposeAsync "
                           "may follow."));
}

QCoro::Task<std::unique_ptr<FtpClient>> FtpClient::ConnectAsync(
    QString host, int port, platform::CancellationToken token)
{
    // Checked before the conversion to quint16 below, which would turn 65537 into port 1.
    if (port < 1 || port > 65535)
        throw platform::ArgumentOutOfRangeError(
            QStringLiteral("port"), QString::number(port), QStringLiteral("The port must be between 1 and 65535."));
    const auto addresses = co_await ResolveHostAsync(host, token);
    qCDebug(lcFtp).noquote() << "connecting to" << host << "port" << port;
    const int fd = co_await ConnectTcpAsync(
        addresses, quint16(port),
        [](int socket) {
            if (!SetNoDelay(socket))
                qCDebug(lcFtp) << "no-delay not taken:" << std::strerror(errno);
            SocketKeepAlive::Enable(socket, KeepAliveTime, KeepAliveInterval, KeepAliveProbeCount);
        },
        token);
    std::unique_ptr<FtpClient> client(new FtpClient(AdoptDescriptor(fd)));
    // The greeting is a reply that no command asked for, so it is awaited under the same flag. Its
    // code is not judged here: a server that greets with a refusal still yields a client, and the
    // caller has to look at the greeting. If reading it fails, the client is destroyed and the
    // connection with it.
    client->m_replyOwed = true;
    client->m_greeting = co_await client->ReadReplyAsync(CommandTimeout(), token);
    client->m_replyOwed = false;
    co_return client;
}

// True means only that a TCP connection opened; no greeting is read and nothing is sent. The
// timeout covers name resolution and connecting together.
QCoro::Task<bool> FtpClient::ProbeAsync(
    QString host, int port, std::chrono::milliseconds timeout, platform::CancellationToken token)
{
    if (port < 1 || port > 65535)
        throw platform::ArgumentOutOfRangeError(
            QStringLiteral("port"), QString::number(port), QStringLiteral("The port must be between 1 and 65535."));
    auto limit = platform::CancellationSource::CreateLinked(token);
    limit->CancelAfter(timeout);
    try {
        const auto addresses = co_await ResolveHostAsync(host, limit->Token());
        DescriptorGuard fd(co_await ConnectTcpAsync(addresses, quint16(port), {}, limit->Token()));
        co_return true;
    } catch (const platform::SocketError& error) {
        qCDebug(lcFtp).noquote() << "probe of" << host << "port" << port << "failed:" << error.Message();
        co_return false;
    } catch (const platform::OperationCanceled&) {
        // Both sources end in the same exception. The caller's own cancellation is passed on,
        // while the probe's time limit counts as not reachable.
        if (token.IsCancellationRequested())
            throw;
        co_return false;
    }
}

QCoro::Task<FtpReply> FtpClient::LoginAsync(QString user, QString password, platform::CancellationToken token)
{
    // Both checked before USER leaves, so a bad password cannot leave a half-done login.
    ThrowIfUnsafeCommand(user);
    ThrowIfUnsafeCommand(password);
    FtpReply reply = co_await SendCommandAsync(QStringLiteral("USER ") + user, token);
    // Only 331 asks for a password. A 230 (logged in without one) or a refusal is already the
    // final answer, so the caller must judge the code of whichever reply comes back.
    if (reply.Code() != 331)
        co_return reply;
    co_return co_await SendCommandAsync(QStringLiteral("PASS ") + password, token);
}

QCoro::Task<FtpReply> FtpClient::SendCommandAsync(QString command, platform::CancellationToken token)
{
    co_return co_await ExchangeAsync(std::move(command), CommandTimeout(), token);
}

QCoro::Task<FtpReply> FtpClient::SendCommandWithTimeoutAsync(
    QString command, std::chrono::milliseconds timeout, platform::CancellationToken token)
{
    co_return co_await ExchangeAsync(std::move(command), timeout, token);
}

// Tries the format, and on a refusal changes to a directory that suits it and tries once more:
// format 1 sends CWD / and then SITE NAMEFMT 1 again. If the directory is refused too, the first
// refusal is returned. After a successful CWD the working directory stays changed, whatever the
// second attempt gives.
QCoro::Task<FtpReply> FtpClient::SetNameFormatAsync(int format, platform::CancellationToken token)
{
    const QString command = QStringLiteral("SITE NAMEFMT ") + QString::number(format);
    FtpReply refusal = co_await SendCommandAsync(command, token);
    if (refusal.IsPositive())
        co_return refusal;
    // The IBM i server takes a format only where its names make sense.
    const QString root = format == 0 ? QStringLiteral("/QSYS.LIB") : QStringLiteral("/");
    const FtpReply moved = co_await SendCommandAsync(QStringLiteral("CWD ") + root, token);
    if (!moved.IsPositive())
        co_return refusal;
    co_return co_await SendCommandAsync(command, token);
}

QCoro::Task<FtpReply> FtpClient::SetTransferTypeAsync(bool text, platform::CancellationToken token)
{
    FtpReply reply = co_await SendCommandAsync(text ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I"), token);
    // Changed only once the server has agreed, because TransferAsync uses m_binary to decide how
    // byte counts are compared.
    if (reply.IsPositive())
        m_binary = !text;
    co_return reply;
}

// The answer has three values: 213 means the file is there, 550 that it is not, and any other
// code, such as 500 from a server without SIZE, leaves it open. An empty optional must not be read
// as absent.
QCoro::Task<std::optional<bool>> FtpClient::RemoteFileExistsAsync(QString remotePath, platform::CancellationToken token)
{
    const FtpReply reply = co_await SendCommandAsync(QStringLiteral("SIZE ") + remotePath, token);
    if (reply.Code() == 213)
        co_return true;
    if (reply.Code() == 550)
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> FtpClient::RemoteSizeAsync(QString remotePath, platform::CancellationToken token)
{
    const FtpReply reply = co_await SendCommandAsync(QStringLiteral("SIZE ") + remotePath, token);
    if (reply.Code() != 213)
        co_return std::nullopt;
    bool ok = false;
    // From "213 5120" the part after the code, " 5120", is trimmed and read as 5120. Text that is
    // no number, or one too large for 64 bits, clears ok and gives no size.
    const qint64 size = reply.FirstLine().mid(3).trimmed().toLongLong(&ok, 10);
    if (!ok || size < 0)
        co_return std::nullopt;
    co_return size;
}

std::optional<qint64> FtpClient::AnnouncedSize(const FtpReply& reply)
{
    if (reply.Code() != 150)
        return std::nullopt;
    // At most 18 digits are accepted, which fit into a qint64, so the conversion below needs no
    // check. A reply "150 Sending file (5120 bytes)" gives 5120.
    static const QRegularExpression announced(
        QStringLiteral("\\(([0-9]{1,18}) bytes\\)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = announced.match(reply.Text());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

QCoro::Task<FtpReply> FtpClient::UploadAsync(
    QString remotePath, QIODevice& source, ProgressReceiver progress, platform::CancellationToken token)
{
    // The copy holds a bare pointer, so the source must outlive the returned task.
    QIODevice* device = &source;
    // Named, not a temporary of the call: g++ 12 destroys a lambda converted for a coroutine's
    // parameter twice, and a receiver that keeps its captures on the heap was freed twice.
    const CopyOperation copy = [device, progress](detail::FtpDataConnection& data, platform::CancellationToken t) {
        return data.SendAsync(*device, progress, DataIdleLimit(), std::move(t));
    };
    // An upload has no size to compare with; the server's completion reply alone tells how it
    // went.
    const std::optional<qint64> unchecked;
    co_return co_await TransferAsync(QStringLiteral("STOR ") + remotePath, Direction::Upload, copy, unchecked, token);
}

QCoro::Task<FtpReply> FtpClient::DownloadAsync(
    QString remotePath, QIODevice& destination, ProgressReceiver progress, platform::CancellationToken token)
{
    // Named: g++ 12 may destroy a converted temporary argument of a coroutine twice.
    const std::optional<qint64> unknown;
    // Without a size from the caller, the count is checked only in binary mode and only if the 150
    // reply names one.
    co_return co_await DownloadAsync(std::move(remotePath), destination, unknown, std::move(progress), token);
}

QCoro::Task<FtpReply> FtpClient::DownloadAsync(QString remotePath, QIODevice& destination,
    std::optional<qint64> expectedSize, ProgressReceiver progress, platform::CancellationToken token)
{
    QIODevice* device = &destination;
    const CopyOperation copy = [device, progress](detail::FtpDataConnection& data, platform::CancellationToken t) {
        return data.ReceiveAsync(*device, progress, DataIdleLimit(), std::move(t));
    };
    co_return co_await TransferAsync(
        QStringLiteral("RETR ") + remotePath, Direction::Download, copy, expectedSize, token);
}

QCoro::Task<FtpReply> FtpClient::ReadWholeAsync(
    QString remotePath, QIODevice& destination, ProgressReceiver progress, platform::CancellationToken token)
{
    // A server that does not answer SIZE with a usable number gives an empty size, and the
    // download then runs like one without an expected size.
    const std::optional<qint64> size = co_await RemoteSizeAsync(remotePath, token);
    co_return co_await DownloadAsync(std::move(remotePath), destination, size, std::move(progress), token);
}

// The order is PASV, data connection, command, copy, close, completion reply. A refusal by the
// server at any of these points is returned as its reply and not thrown, so the caller has to
// check the reply even when no exception came.
QCoro::Task<FtpReply> FtpClient::TransferAsync(QString command, Direction direction, CopyOperation copy,
    std::optional<qint64> expectedSize, platform::CancellationToken token)
{
    // Refused before PASV, so a bad path sends nothing at all.
    ThrowIfUnusable();
    ThrowIfUnsafeCommand(command);
    const FtpReply passive = co_await SendCommandAsync(QStringLiteral("PASV"), token);
    const auto endpoint = FtpReply::ParsePassiveEndpoint(passive.Text());
    if (!endpoint)
        co_return passive;
    std::unique_ptr<detail::FtpDataConnection> data = co_await OpenDataConnectionAsync(*endpoint, token);
    if (m_dataObserver)
        m_dataObserver(data->Descriptor());
    const FtpReply started = co_await SendCommandAsync(command, token);
    // A refused command has no completion reply to follow, so the flag stays clear and the client
    // can take further commands.
    if (!started.IsPositive())
        co_return started;
    // The caller's size (SIZE) is held in both types, in text as far as a cut can be told; a
    // 150 reply's size is the stored file's, which a text transfer converts.
    std::optional<qint64> expected;
    // The caller's size goes first: with 1000 from the caller and 1200 in the 150 reply, 1000 is
    // expected.
    if (direction == Direction::Download)
        expected = expectedSize ? expectedSize : (m_binary ? AnnouncedSize(started) : std::nullopt);
    // The completion reply is owed from here on; a copy that fails leaves it unread.
    m_replyOwed = true;
    // The failure is kept and handled after the catch block because co_await is not allowed inside
    // a handler.
    std::exception_ptr failure;
    try {
        co_await copy(*data, token);
    } catch (...) {
        failure = std::current_exception();
    }
    const qint64 moved = data->Transferred();
    const bool endsLine = data->EndsLine();
    // Closing has to come before the completion reply is awaited: in an upload the end of the data
    // connection marks the end of the file, and a server would otherwise wait for more data.
    data->Close();
    if (failure) {
        qCInfo(lcFtp).noquote() << "transfer broken off after" << moved
                                << "bytes:" << platform::DescribeException(failure);
        // Rethrown with the completion reply still owed, so after a failed upload, a stall, a
        // cancellation or a destination error the client can only be disposed.
        if (direction == Direction::Upload || !IsBrokenConnection(failure))
            std::rethrow_exception(failure);
        // The server says how it saw the end; whatever it says, the file did not come whole.
        try {
            const FtpReply completion = co_await ReadReplyAsync(CommandTimeout(), token);
            // Once this reply is read, the control connection is in step again and the client
            // stays usable, although the download ends in an exception.
            m_replyOwed = false;
            qCInfo(lcFtp).noquote() << "after the broken data connection the server answered" << completion.Code();
        } catch (const platform::OperationCanceled&) {
            // Only the caller's cancellation replaces the download error; a time-out while waiting
            // for the reply is dropped, and the reply stays owed.
            if (token.IsCancellationRequested())
                throw;
        } catch (const platform::Error&) {
        }
        throw IncompleteDownloadError(moved, expected, true, platform::CaptureError(failure));
    }
    FtpReply completion = co_await ReadReplyAsync(CommandTimeout(), token);
    m_replyOwed = false;
    // With 1000 expected and 990 moved, a binary download throws; a text download throws if it
    // stopped inside a line and is accepted if it ended with one. A negative completion is
    // returned without comparing counts.
    if (completion.IsPositive() && expected && *expected != moved) {
        // An IBM i converts its EBCDIC records in a text transfer and may count SIZE its own
        // way: there only a text ending inside a line is known to be cut.
        if (!m_binary && endsLine) {
            qCInfo(lcFtp).noquote() << moved << "text bytes arrived, whole lines, where SIZE gave" << *expected;
            co_return completion;
        }
        qCInfo(lcFtp).noquote() << moved << "bytes arrived of" << *expected << "announced";
        throw IncompleteDownloadError(moved, expected, false);
    }
    co_return completion;
}

QCoro::Task<std::unique_ptr<detail::FtpDataConnection>> FtpClient::OpenDataConnectionAsync(
    const FtpReply::PassiveEndpoint& endpoint, platform::CancellationToken token)
{
    // Only the port of the passive reply is used. A server behind address translation may name an
    // address that cannot be reached from here, while the control connection's peer is known to
    // answer.
    const QHostAddress peer = m_socket->peerAddress();
    const QHostAddress named(endpoint.host);
    if (!named.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
        qCInfo(lcFtp).noquote() << "the passive reply names" << endpoint.host << "- the data connection goes to"
                                << peer.toString() << "as the control connection does";
    QList<QHostAddress> addresses;
    addresses.append(peer);
    // The data connection opens within the idle limit, like every later wait on it.
    auto limit = platform::CancellationSource::CreateLinked(token);
    limit->CancelAfter(DataIdleLimit());
    int fd = -1;
    try {
        fd = co_await ConnectTcpAsync(
            addresses, endpoint.port,
            [](int socket) {
                if (!SetNoDelay(socket))
                    qCDebug(lcFtp) << "no-delay not taken:" << std::strerror(errno);
            },
            limit->Token());
    } catch (const platform::OperationCanceled&) {
        // The caller's cancellation passes through unchanged; the idle limit running out becomes a
        // SocketError, so it reads as a connection failure and not as a cancellation.
        if (token.IsCancellationRequested())
            throw;
        throw platform::SocketError(platform::SocketError::TimedOut,
            QStringLiteral("The data connection to port %1 did not open in time.").arg(endpoint.port));
    }
    co_return std::make_unique<detail::FtpDataConnection>(fd);
}

QCoro::Task<FtpReply> FtpClient::ExchangeAsync(
    QString command, std::chrono::milliseconds timeout, platform::CancellationToken token)
{
    ThrowIfUnusable();
    ThrowIfUnsafeCommand(command);
    // Set after the two checks, so a refused argument leaves the client usable, and before the
    // write, because a command that went out in part may still be answered. A cancellation during
    // the write therefore also makes the client unusable.
    m_replyOwed = true;
    // The timeout starts with the reading of the reply; the write itself is limited by the token
    // alone.
    co_await WriteCommandAsync(command, token);
    FtpReply reply = co_await ReadReplyAsync(timeout, token);
    m_replyOwed = false;
    co_return reply;
}

QCoro::Task<void> FtpClient::WriteCommandAsync(const QString& command, platform::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    qCDebug(lcFtp).noquote() << ">" << ForLog(command);
    const QByteArray bytes = platform::EncodeLatin1Lossy(command) + "\r\n";
    // A write that takes fewer bytes than the whole line counts as a failure, since a partial
    // command cannot be taken back.
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->write(bytes) != bytes.size())
        ThrowSocketWriteFailure(*m_socket, "control");
    co_await DrainAsync(*m_socket, 0, "control", token);
}

QCoro::Task<FtpReply> FtpClient::ReadReplyAsync(std::chrono::milliseconds timeout, platform::CancellationToken token)
{
    // One limit for the whole reply, started before its first line.
    auto limit = platform::CancellationSource::CreateLinked(token);
    limit->CancelAfter(timeout);
    QString text;
    qint32 code = 0;
    try {
        for (;;) {
            const std::optional<QString> line = co_await ReadLineAsync(limit->Token());
            // The end of the stream finishes the reply with the lines read so far. If none came,
            // the result has code 0 and an empty text.
            if (!line)
                break;
            qCDebug(lcFtp).noquote() << "<" << *line;
            if (!text.isEmpty())
                text.append(u'\n');
            text.append(*line);
            // Bounds the lines together, so a multi-line reply that does not end is stopped even
            // if each line is short.
            if (text.size() > MaxReplySize)
                throw platform::IoError(
                    QStringLiteral("The FTP server's reply is longer than %1 bytes.").arg(MaxReplySize));
            // Once a line has given a code other than 0, later lines of the reply do not change
            // it.
            if (code == 0)
                code = FtpReply::ParseCode(*line);
            if (FtpReply::IsFinalLine(*line))
                break;
        }
    } catch (const platform::OperationCanceled&) {
        if (!token.IsCancellationRequested())
            qCInfo(lcFtp) << "no complete reply within" << timeout.count() << "ms";
        throw;
    }
    co_return FtpReply(code, text);
}

// Takes one line ended by CR, LF or CRLF from the received bytes, or nothing if no end has arrived
// yet. If "220 ok\r" comes first and "\n" later, the line is returned at once and m_skipLineFeed
// makes a later call drop the "\n", which would otherwise look like an empty line.
std::optional<QString> FtpClient::TakeLine()
{
    if (m_skipLineFeed && !m_received.isEmpty()) {
        if (m_received.front() == '\n')
            m_received.remove(0, 1);
        m_skipLineFeed = false;
    }
    qsizetype end = 0;
    while (end < m_received.size() && m_received[end] != '\r' && m_received[end] != '\n')
        ++end;
    // Nothing has been removed from the partial line, so it is scanned again from its start when
    // more bytes are there.
    if (end == m_received.size())
        return std::nullopt;
    QString line = QString::fromLatin1(m_received.constData(), end);
    qsizetype consumed = end + 1;
    if (m_received[end] == '\r') {
        if (consumed < m_received.size()) {
            if (m_received[consumed] == '\n')
                ++consumed;
        } else {
            m_skipLineFeed = true;
        }
    }
    m_received.remove(0, consumed);
    return line;
}

QCoro::Task<std::optional<QString>> FtpClient::ReadLineAsync(const platform::CancellationToken& token)
{
    for (;;) {
        if (auto line = TakeLine())
            co_return line;
        // Bytes left without a line end are handed out as a last line; the call after that reports
        // the end.
        if (m_streamEnded) {
            if (m_received.isEmpty())
                co_return std::nullopt;
            QString rest = QString::fromLatin1(m_received);
            m_received.clear();
            co_return rest;
        }
        // Guards against a single line without an end, which the size check in ReadReplyAsync
        // would not see because it counts finished lines.
        if (m_received.size() > MaxReplySize) {
            m_socket->abort();
            throw platform::IoError(
                QStringLiteral("The FTP server sent a line longer than %1 bytes.").arg(MaxReplySize));
        }
        token.ThrowIfCancellationRequested();
        // Bytes are taken before the state is looked at, so a reply that arrived just before the
        // server closed is still read.
        if (m_socket->bytesAvailable() > 0) {
            m_received.append(m_socket->readAll());
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            if (!EndedInOrder(*m_socket))
                ThrowSocketReadFailure(*m_socket, "control");
            m_streamEnded = true;
            continue;
        }
        co_await WaitForSocketAsync(*m_socket, false, token);
    }
}

QCoro::Task<void> FtpClient::DisposeAsync()
{
    if (m_disposed)
        co_return;
    if (!m_quitAttempted) {
        // Set before the first wait, so a repeated call does not send a second QUIT.
        m_quitAttempted = true;
        platform::CancellationSource limit;
        limit.CancelAfter(QuitTimeout);
        try {
            // Written directly because ExchangeAsync refuses while a reply is owed. In that case
            // the reply read next may belong to the earlier command; its content is not used.
            // QuitTimeout covers writing and reading together.
            co_await WriteCommandAsync(QStringLiteral("QUIT"), limit.Token());
            co_await ReadReplyAsync(CommandTimeout(), limit.Token());
        } catch (const platform::IoError&) {
        } catch (const platform::SocketError&) {
        } catch (const platform::OperationCanceled&) {
        }
    }
    // Reached also when QUIT failed in one of the three ways caught above, so the socket is closed
    // either way. Later commands then get ObjectDisposedError before they touch the null socket.
    m_disposed = true;
    m_socket->abort();
    m_socket.reset();
}

} // namespace keel
