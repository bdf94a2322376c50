#pragma once
// The one FTP client (RFC 959): a control connection, a passive data connection per transfer,
// and the IBM i server's SITE NAMEFMT. No TLS, no active mode, no EPSV: the data connection is
// IPv4 as the PASV reply describes it. Every host-file feature uses it the same way: connect,
// check Greeting, LoginAsync, SetNameFormatAsync, SetTransferTypeAsync, commands and
// transfers, then DisposeAsync on every path. The client checks none of those replies; it
// returns them, and lets transport failures and time-outs (OperationCanceled) propagate.
//
// Safety, beyond the protocol:
// - every command passes one check that refuses CR, LF and NUL (ArgumentError) before a byte
//   is written, so no name or text can smuggle in a second command;
// - the data connection goes to the control connection's peer, at the port of the PASV reply;
//   another address in that reply is logged, never connected to;
// - a reply that did not arrive (time-out, cancel, a transfer broken off) would be taken for
//   the answer to the next command, so such a client refuses every later command with
//   InvalidOperationError; DisposeAsync still sends QUIT;
// - a download counts only when its data connection ended in order and as many bytes came as
//   the server gave (SIZE through the caller; in binary also the 150 reply): otherwise
//   IncompleteDownloadError, once the completion reply was read where it came. In text a
//   count other than SIZE is taken when the text ends at a line end, since an IBM i converts
//   its records and may count SIZE otherwise; a text ending inside a line is cut.
//   ReadWholeAsync asks SIZE first: every read of a host file's data goes through it;
// - every wait has a limit: a reply its reply time-out, a data connection DataIdleTimeout
//   without a byte either way (DataConnectionStalledError); what the server sends on the
//   control connection while data flows waits in a read buffer of ControlReadBufferSize.
//
// Operations run as coroutines on the thread that made the client, one at a time.

#include "keel/ftp/ftp_export.h"
#include "keel/ftp/ftp_reply.h"
#include "platform/cancellation.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QIODevice>
#include <QString>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace keel {

namespace detail {
class FtpDataConnection;
}

// A download that did not arrive whole: its data connection was reset or broken off, or,
// in binary, another number of bytes came than the server announced. Nothing received
// counts; the caller keeps its old file.
class KEEL_FTP_EXPORT IncompleteDownloadError : public platform::IoError {
public:
    IncompleteDownloadError(qint64 received, std::optional<qint64> expected, bool broken,
        std::shared_ptr<const platform::Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "IncompleteDownloadError"; }
    qint64 Received() const noexcept { return m_received; }
    // The size the server announced, where it did.
    const std::optional<qint64>& Expected() const noexcept { return m_expected; }
    // The connection broke (a reset); false when it ended in order with a wrong count.
    bool Broken() const noexcept { return m_broken; }

private:
    qint64 m_received;
    std::optional<qint64> m_expected;
    bool m_broken;
};

// The local file a download goes into took fewer bytes than came: a full disk, a file size
// limit, a file gone. Nothing of the transfer is at fault; the caller keeps its old file.
class KEEL_FTP_EXPORT DownloadDestinationError : public platform::IoError {
public:
    using IoError::IoError;
    const char* TypeName() const noexcept override { return "DownloadDestinationError"; }
};

// A data connection on which no byte moved, either way, for the idle limit.
class KEEL_FTP_EXPORT DataConnectionStalledError : public platform::IoError {
public:
    explicit DataConnectionStalledError(std::chrono::milliseconds limit);
    const char* TypeName() const noexcept override { return "DataConnectionStalledError"; }
    std::chrono::milliseconds Limit() const noexcept { return m_limit; }

private:
    std::chrono::milliseconds m_limit;
};

class KEEL_FTP_EXPORT FtpClient {
public:
    static constexpr std::chrono::seconds DefaultCommandTimeout{30};
    static constexpr std::chrono::seconds KeepAliveTime{60};
    static constexpr std::chrono::seconds KeepAliveInterval{10};
    static constexpr int KeepAliveProbeCount = 5;
    // The most DisposeAsync waits for the answer to QUIT.
    static constexpr std::chrono::seconds QuitTimeout{5};
    // Transfers stream through one buffer of this size.
    static constexpr qsizetype CopyBufferSize = 32768;
    // A reply beyond this size ends the connection with an IoError: a server that never ends
    // a line cannot fill the memory.
    static constexpr qsizetype MaxReplySize = 1024 * 1024;
    // What the control socket buffers beyond the reply being read: while data flows nothing
    // reads it, so a server that floods it meets TCP's flow control instead of our memory.
    static constexpr qsizetype ControlReadBufferSize = 64 * 1024;
    // A data connection that moves no byte for this long has stalled (a server that stops
    // reading during STOR, or sends nothing more and never closes).
    static constexpr std::chrono::seconds DataIdleTimeout{60};

    // Receives the total of bytes copied so far after every chunk of a transfer.
    using ProgressReceiver = std::function<void(qint64)>;

    // Connects, with no-delay and keep-alive (60 s, 10 s, 5 probes) set on the control socket
    // before the connect, and reads the greeting under the default reply time-out. The
    // greeting is not checked: a server that closes at once gives code 0 and empty text.
    // SocketError for resolution and connect, OperationCanceled for the token and the
    // greeting time-out; nothing stays open on failure. A port outside 1-65535 is an
    // ArgumentOutOfRangeError.
    static QCoro::Task<std::unique_ptr<FtpClient>> ConnectAsync(
        QString host, int port, platform::CancellationToken token);

    // Whether a TCP connection opens within the time-out; no FTP is spoken. The caller's own
    // cancellation propagates.
    static QCoro::Task<bool> ProbeAsync(
        QString host, int port, std::chrono::milliseconds timeout, platform::CancellationToken token);

    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    const FtpReply& Greeting() const noexcept { return m_greeting; }
    // False once disposed, or once a reply was left unread (a time-out, a cancel, a broken
    // transfer): then only DisposeAsync may follow.
    bool CanSendCommands() const noexcept { return !m_disposed && !m_replyOwed; }

    // USER, then PASS only when the server answers 331; the reply that ends the login.
    QCoro::Task<FtpReply> LoginAsync(QString user, QString password, platform::CancellationToken token);
    // The command (without line end) and its reply under the default time-out.
    QCoro::Task<FtpReply> SendCommandAsync(QString command, platform::CancellationToken token);
    // The time-out covers the whole reply, however many lines it has.
    QCoro::Task<FtpReply> SendCommandWithTimeoutAsync(
        QString command, std::chrono::milliseconds timeout, platform::CancellationToken token);
    // SITE NAMEFMT (0: LIB/FILE.MBR, 1: paths); once refused, CWD /QSYS.LIB (format 0) or
    // CWD / and one more try. The first refusal when the CWD is refused too.
    QCoro::Task<FtpReply> SetNameFormatAsync(int format, platform::CancellationToken token);
    // TYPE A (text) or TYPE I (binary).
    QCoro::Task<FtpReply> SetTransferTypeAsync(bool text, platform::CancellationToken token);
    // SIZE: 213 true, 550 false, anything else unknown.
    QCoro::Task<std::optional<bool>> RemoteFileExistsAsync(QString remotePath, platform::CancellationToken token);

    // PASV, then STOR or RETR, the data through one buffer, and the completion reply. An
    // unreadable PASV reply or a refused STOR or RETR is returned as it is, no data moved; a
    // failing data connection propagates (IoError) once it is closed. The device is the
    // caller's and stays open.
    QCoro::Task<FtpReply> UploadAsync(
        QString remotePath, QIODevice& source, ProgressReceiver progress, platform::CancellationToken token);
    // A positive completion means the whole file came; else IncompleteDownloadError (see the
    // top). The expected size, when given, is checked in either type (in text a text of whole
    // lines may differ from it); without one, in binary (TYPE I set through
    // SetTransferTypeAsync), the size a 150 reply announces.
    QCoro::Task<FtpReply> DownloadAsync(
        QString remotePath, QIODevice& destination, ProgressReceiver progress, platform::CancellationToken token);
    QCoro::Task<FtpReply> DownloadAsync(QString remotePath, QIODevice& destination, std::optional<qint64> expectedSize,
        ProgressReceiver progress, platform::CancellationToken token);
    // The one completeness check of a read: SIZE under the type in force, then DownloadAsync
    // held to that size (when the server gave one) and to an orderly end of the data.
    QCoro::Task<FtpReply> ReadWholeAsync(
        QString remotePath, QIODevice& destination, ProgressReceiver progress, platform::CancellationToken token);
    // SIZE: the size of the remote file as 213 gives it, else none.
    QCoro::Task<std::optional<qint64>> RemoteSizeAsync(QString remotePath, platform::CancellationToken token);
    // The size a transfer's 150 reply announces ("... (1234 bytes)"), where it does.
    static std::optional<qint64> AnnouncedSize(const FtpReply& reply);

    // Sends QUIT once (the answer is not examined, and waited for 5 s at most), then closes.
    // A second call sends nothing.
    QCoro::Task<void> DisposeAsync();

    // The reply time-out in force where the client uses the default: 30 s, unless a test
    // shortened it.
    static std::chrono::milliseconds CommandTimeout();
    // Shortens the default reply time-out while it lives (for tests; not thread-safe).
    class ScopedCommandTimeout {
    public:
        explicit ScopedCommandTimeout(std::chrono::milliseconds timeout);
        ~ScopedCommandTimeout();
        ScopedCommandTimeout(const ScopedCommandTimeout&) = delete;
        ScopedCommandTimeout& operator=(const ScopedCommandTimeout&) = delete;

    private:
        std::chrono::milliseconds m_previous;
    };
    // The data connections' idle limit in force: DataIdleTimeout, unless a test shortened it.
    static std::chrono::milliseconds DataIdleLimit();
    class ScopedDataIdleTimeout {
    public:
        explicit ScopedDataIdleTimeout(std::chrono::milliseconds timeout);
        ~ScopedDataIdleTimeout();
        ScopedDataIdleTimeout(const ScopedDataIdleTimeout&) = delete;
        ScopedDataIdleTimeout& operator=(const ScopedDataIdleTimeout&) = delete;

    private:
        std::chrono::milliseconds m_previous;
    };

    // For inspection (socket options, peer); null after disposal.
    QTcpSocket* ControlSocket() const noexcept { return m_socket.get(); }
    // Called with the data connection's descriptor once it is connected, before the transfer
    // command is sent (for tests that read its options).
    void SetDataConnectionObserver(std::function<void(int descriptor)> observer)
    {
        m_dataObserver = std::move(observer);
    }

    // Refuses a command that holds CR, LF or NUL (ArgumentError); the one check every
    // command passes.
    static void ThrowIfUnsafeCommand(const QString& command);
    // Whether ThrowIfUnsafeCommand lets the text pass.
    static bool IsSafeCommand(const QString& text) noexcept;

private:
    explicit FtpClient(std::unique_ptr<QTcpSocket> socket);

    using CopyOperation
        = std::function<QCoro::Task<void>(detail::FtpDataConnection& data, platform::CancellationToken token)>;
    enum class Direction { Upload, Download };

    QCoro::Task<FtpReply> ExchangeAsync(
        QString command, std::chrono::milliseconds timeout, platform::CancellationToken token);
    QCoro::Task<void> WriteCommandAsync(const QString& command, platform::CancellationToken token);
    QCoro::Task<FtpReply> ReadReplyAsync(std::chrono::milliseconds timeout, platform::CancellationToken token);
    QCoro::Task<std::optional<QString>> ReadLineAsync(const platform::CancellationToken& token);
    std::optional<QString> TakeLine();
    QCoro::Task<FtpReply> TransferAsync(QString command, Direction direction, CopyOperation copy,
        std::optional<qint64> expectedSize, platform::CancellationToken token);
    QCoro::Task<std::unique_ptr<detail::FtpDataConnection>> OpenDataConnectionAsync(
        const FtpReply::PassiveEndpoint& endpoint, platform::CancellationToken token);
    void ThrowIfUnusable() const;

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
    // The last line ended at a CR: an LF that comes next belongs to it.
    bool m_skipLineFeed = false;
    bool m_streamEnded = false;
    FtpReply m_greeting;
    bool m_quitAttempted = false;
    bool m_disposed = false;
    // A command was sent whose reply was not (fully) read.
    bool m_replyOwed = false;
    // TYPE I was the last transfer type the server took.
    bool m_binary = false;
    std::function<void(int)> m_dataObserver;
};

} // namespace keel
