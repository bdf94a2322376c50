#pragma once
// An open TN5250 transport: the socket (plain TCP, or TLS over it), an 8 KiB receive buffer
// and the negotiator. Reads whole 5250 records, writes framed records and single Telnet
// commands, and closes everything on disposal. Made by TelnetConnector; owned by the session.
//
// Everything runs as coroutines on the thread that owns the socket. One reader at a time
// (the session's receive loop); writes may come from the reader (negotiation replies) and
// from other callers in between.
//
// What a host can make us hold is bounded both ways. The socket buffers at most
// ReadBufferLimit bytes that were not read yet, so a host's flood waits in its own send
// queue. While more than UnsentOutputLimit bytes of ours are not taken by the kernel, the
// reader takes no further record or byte from the host; a host that stops reading is thus
// pushed back by TCP, and one whose window stays shut for the connection's time limit (the
// connect time-out of the options) ends the connection with HostStoppedReadingException.
// The reader also gives the event loop a turn after a few records or a few milliseconds, so
// timers and cancellation keep running while a host floods.

#include "keel/terminal/connection_options.h"
#include "keel/terminal/telnet_negotiator.h"
#include "keel/terminal/terminal_export.h"
#include "platform/cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace keel {

namespace detail {
// Broadcasts the connection's disposal to the operations waiting on the socket.
class TelnetConnectionSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void disposed();
    // The connection ended on our side (m_fault is set).
    void faulted();
    void operationEnded();
};
} // namespace detail

class KEEL_TERMINAL_EXPORT TelnetConnection {
public:
    static constexpr qsizetype ReceiveBufferSize = 8192;
    static constexpr qint64 ReadBufferLimit = 64 * 1024;
    static constexpr qint64 UnsentOutputLimit = 256 * 1024;
    // What the kernel may hold of our output: it would take megabytes otherwise before a host
    // that stopped reading is noticed.
    static constexpr int KernelSendBufferSize = 128 * 1024;
    static constexpr int RecordsPerTurn = 16;
    static constexpr std::chrono::milliseconds TurnLength{5};

    // Takes a connected socket (a QSslSocket when TLS is on, already encrypted). A null
    // socket is an argument-null error.
    TelnetConnection(std::unique_ptr<QTcpSocket> stream, ConnectionOptions options);
    // The overloads without a token stand in for default arguments, which g++ 12 destroys
    // twice in coroutines.
    //
    // Aborts the socket when DisposeAsync has not run. Dispose first when operations may be pending.
    ~TelnetConnection();
    TelnetConnection(const TelnetConnection&) = delete;
    TelnetConnection& operator=(const TelnetConnection&) = delete;

    // Completes once BINARY and END-OF-RECORD are agreed both ways. The host closing the
    // stream first throws TransportClosedException.
    QCoro::Task<void> NegotiateAsync(platform::CancellationToken token);
    QCoro::Task<void> NegotiateAsync() { return NegotiateAsync(platform::CancellationToken()); }

    // The next record (without IAC EOR, 0xFF undoubled), or nothing when the host has closed
    // the stream and no record is left. A record or subnegotiation beyond its bound closes
    // the connection and throws TelnetProtocolException, after the records that came before it.
    QCoro::Task<std::optional<QByteArray>> ReadRecordAsync(platform::CancellationToken token);
    QCoro::Task<std::optional<QByteArray>> ReadRecordAsync() { return ReadRecordAsync(platform::CancellationToken()); }

    // Writes the record framed (0xFF doubled, IAC EOR) and waits until the kernel took it.
    // The host taking nothing for the connection's time limit: HostStoppedReadingException.
    QCoro::Task<void> WriteRecordAsync(QByteArray record, platform::CancellationToken token);
    QCoro::Task<void> WriteRecordAsync(QByteArray record)
    {
        return WriteRecordAsync(std::move(record), platform::CancellationToken());
    }

    // Writes the record framed behind what is still unsent and returns as soon as the unsent
    // output is within UnsentOutputLimit: for the answers of the reading side.
    QCoro::Task<void> QueueRecordAsync(QByteArray record, platform::CancellationToken token);

    // Writes IAC and the command byte (IAC IP for the Attention key) and waits as
    // WriteRecordAsync does.
    QCoro::Task<void> SendCommandAsync(quint8 command, platform::CancellationToken token);
    QCoro::Task<void> SendCommandAsync(quint8 command)
    {
        return SendCommandAsync(command, platform::CancellationToken());
    }

    // Closes the socket, wakes the pending operations and waits until they have ended.
    // Later operations throw ObjectDisposedError; a second call does nothing.
    QCoro::Task<void> DisposeAsync();

    bool IsDisposed() const { return m_disposed; }
    // The socket, for inspection (options, peer); null after disposal.
    QTcpSocket* Stream() const { return m_stream.get(); }
    const ConnectionOptions& Options() const { return m_options; }

private:
    enum class Drain { Taken, WithinLimit };

    QCoro::Task<void> FlushRepliesAsync(const platform::CancellationToken& token);
    QCoro::Task<qint64> ReadChunkAsync(const platform::CancellationToken& token);
    QCoro::Task<void> WriteAsync(QByteArray bytes, Drain drain, const platform::CancellationToken& token);
    // Waits until no more than `target` bytes are unsent; the time limit runs while none go out.
    QCoro::Task<void> DrainAsync(qint64 target, const platform::CancellationToken& token);
    // A wait for the socket; false when `limit` (negative: none) passed first.
    QCoro::Task<bool> WaitForSocketAsync(
        bool forWrite, const platform::CancellationToken& token, std::chrono::milliseconds limit);
    // This turn of the reader has handed out RecordsPerTurn records or lasted TurnLength.
    bool TurnIsOver() const;
    // Gives the event loop a turn, then starts a new one.
    QCoro::Task<void> YieldAsync(const platform::CancellationToken& token);
    void StartTurn();
    [[noreturn]] void HostStoppedReading(qint64 unsent);
    void Feed(qint64 count);
    void ThrowIfDisposed() const;
    void ThrowIfFaulted() const;
    qint64 UnsentBytes() const;

    class OperationScope;

    std::unique_ptr<QTcpSocket> m_stream;
    ConnectionOptions m_options;
    TelnetNegotiator m_negotiator;
    QByteArray m_receiveBuffer;
    bool m_disposed = false;
    int m_activeOperations = 0;
    // What ended the connection on our side (a protocol fault, a host that stopped reading);
    // later reads and writes throw it again.
    std::exception_ptr m_fault;
    int m_recordsThisTurn = 0;
    QElapsedTimer m_turn;
    detail::TelnetConnectionSignals m_signals;
};

} // namespace keel
