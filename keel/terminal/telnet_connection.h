#pragma once
// An open TN5250 transport: the socket (plain TCP, or TLS over it), an 8 KiB receive buffer
// and the negotiator. Reads whole 5250 records, writes framed records and single Telnet
// commands, and closes everything on disposal. Made by TelnetConnector; owned by the session.
//
// Everything runs as coroutines on the thread that owns the socket. One reader at a time
// (the session's receive loop); writes may come from the reader (negotiation replies) and
// from other callers in between.

#include "keel/terminal/connection_options.h"
#include "keel/terminal/telnet_negotiator.h"
#include "keel/terminal/terminal_export.h"
#include "platform/cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QTcpSocket>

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
    void operationEnded();
};
} // namespace detail

class KEEL_TERMINAL_EXPORT TelnetConnection {
public:
    static constexpr qsizetype ReceiveBufferSize = 8192;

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

    // Writes the record framed (0xFF doubled, IAC EOR) and waits until the socket took it.
    QCoro::Task<void> WriteRecordAsync(QByteArray record, platform::CancellationToken token);
    QCoro::Task<void> WriteRecordAsync(QByteArray record)
    {
        return WriteRecordAsync(std::move(record), platform::CancellationToken());
    }

    // Writes IAC and the command byte (IAC IP for the Attention key).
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
    QCoro::Task<void> FlushRepliesAsync(const platform::CancellationToken& token);
    QCoro::Task<qint64> ReadChunkAsync(const platform::CancellationToken& token);
    QCoro::Task<void> WriteAsync(QByteArray bytes, const platform::CancellationToken& token);
    QCoro::Task<void> WaitForSocketAsync(bool forWrite, const platform::CancellationToken& token);
    void Feed(qint64 count);
    void ThrowIfDisposed() const;
    bool WritesPending() const;

    class OperationScope;

    std::unique_ptr<QTcpSocket> m_stream;
    ConnectionOptions m_options;
    TelnetNegotiator m_negotiator;
    QByteArray m_receiveBuffer;
    bool m_disposed = false;
    int m_activeOperations = 0;
    std::exception_ptr m_fault;
    detail::TelnetConnectionSignals m_signals;
};

} // namespace keel
