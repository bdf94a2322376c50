#include "keel/terminal/telnet_connection.h"

#include "keel/terminal/socket_error_codes.h"
#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/telnet_log.h"
#include "platform/async.h"

#include <QSslSocket>

namespace keel {
namespace {

using namespace std::chrono_literals;
using Reason = platform::Waker::Reason;

// How long disposal waits for a graceful close (TLS close_notify, unsent bytes) before it aborts.
constexpr std::chrono::milliseconds GracefulCloseLimit = 1s;

} // namespace

class TelnetConnection::OperationScope {
public:
    explicit OperationScope(TelnetConnection& connection)
        : m_connection(connection)
    {
        ++m_connection.m_activeOperations;
    }
    ~OperationScope()
    {
        if (--m_connection.m_activeOperations == 0)
            Q_EMIT m_connection.m_signals.operationEnded();
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    TelnetConnection& m_connection;
};

TelnetConnection::TelnetConnection(std::unique_ptr<QTcpSocket> stream, ConnectionOptions options)
    : m_stream(std::move(stream))
    , m_options(std::move(options))
    , m_negotiator(m_options)
    , m_receiveBuffer(ReceiveBufferSize, Qt::Uninitialized)
{
    platform::ThrowIfNull(m_stream, "stream");
}

TelnetConnection::~TelnetConnection()
{
    if (m_stream)
        m_stream->abort();
}

QCoro::Task<void> TelnetConnection::NegotiateAsync(platform::CancellationToken token)
{
    ThrowIfDisposed();
    OperationScope scope(*this);
    while (!m_negotiator.IsComplete()) {
        co_await FlushRepliesAsync(token);
        const qint64 count = co_await ReadChunkAsync(token);
        if (count == 0) {
            qCInfo(lcTelnet) << "the host closed the connection during negotiation";
            throw TransportClosedException();
        }
        Feed(count);
    }
    // The answers to the host's last requests.
    co_await FlushRepliesAsync(token);
    qCDebug(lcTelnet) << "negotiation complete";
}

QCoro::Task<std::optional<QByteArray>> TelnetConnection::ReadRecordAsync(platform::CancellationToken token)
{
    ThrowIfDisposed();
    OperationScope scope(*this);
    QByteArray record;
    for (;;) {
        if (m_negotiator.TryDequeueRecord(record))
            co_return record;
        if (m_fault)
            std::rethrow_exception(m_fault);
        co_await FlushRepliesAsync(token);
        const qint64 count = co_await ReadChunkAsync(token);
        if (count == 0) {
            if (m_negotiator.TryDequeueRecord(record))
                co_return record;
            co_return std::nullopt;
        }
        try {
            Feed(count);
        } catch (...) {
            // Kept in m_fault: the records completed before the fault are handed out first.
            continue;
        }
        co_await FlushRepliesAsync(token);
    }
}

QCoro::Task<void> TelnetConnection::WriteRecordAsync(QByteArray record, platform::CancellationToken token)
{
    ThrowIfDisposed();
    OperationScope scope(*this);
    qCDebug(lcTelnet) << "record of" << record.size() << "bytes sent";
    co_await WriteAsync(TelnetNegotiator::FrameRecord(record), token);
}

QCoro::Task<void> TelnetConnection::SendCommandAsync(quint8 command, platform::CancellationToken token)
{
    ThrowIfDisposed();
    OperationScope scope(*this);
    qCDebug(lcTelnet) << "client: command" << command;
    QByteArray bytes;
    bytes.append(char(telnet::Iac)).append(char(command));
    co_await WriteAsync(std::move(bytes), token);
}

QCoro::Task<void> TelnetConnection::DisposeAsync()
{
    if (m_disposed)
        co_return;
    m_disposed = true;
    if (m_stream->state() != QAbstractSocket::UnconnectedState) {
        m_stream->disconnectFromHost();
        if (m_stream->state() != QAbstractSocket::UnconnectedState)
            co_await platform::WaitForSignal(
                m_stream.get(), &QAbstractSocket::disconnected, GracefulCloseLimit, platform::CancellationToken());
    }
    m_stream->abort();
    Q_EMIT m_signals.disposed();
    while (m_activeOperations > 0)
        co_await platform::WaitForSignal(
            &m_signals, &detail::TelnetConnectionSignals::operationEnded, -1ms, platform::CancellationToken());
    m_stream.reset();
}

QCoro::Task<void> TelnetConnection::FlushRepliesAsync(const platform::CancellationToken& token)
{
    QByteArray replies;
    QByteArray reply;
    while (m_negotiator.TryDequeueReply(reply))
        replies.append(reply);
    if (!replies.isEmpty())
        co_await WriteAsync(std::move(replies), token);
}

QCoro::Task<qint64> TelnetConnection::ReadChunkAsync(const platform::CancellationToken& token)
{
    for (;;) {
        ThrowIfDisposed();
        token.ThrowIfCancellationRequested();
        if (m_stream->bytesAvailable() > 0) {
            const qint64 count = m_stream->read(m_receiveBuffer.data(), m_receiveBuffer.size());
            if (count > 0)
                co_return count;
        }
        if (m_stream->state() != QAbstractSocket::ConnectedState) {
            const auto error = m_stream->error();
            if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::UnknownSocketError)
                co_return 0;
            ThrowSocketReadFailure(*m_stream, "transport");
        }
        co_await WaitForSocketAsync(false, token);
    }
}

QCoro::Task<void> TelnetConnection::WriteAsync(QByteArray bytes, const platform::CancellationToken& token)
{
    ThrowIfDisposed();
    if (m_stream->state() != QAbstractSocket::ConnectedState)
        ThrowSocketWriteFailure(*m_stream, "transport");
    // The whole message goes into the socket's buffer in this one call, and nothing else runs
    // on this thread before it returns: a negotiation reply of the reading side and a record
    // or command of the session can follow each other but never interleave, so no lock is
    // needed. Awaiting the drain afterwards only orders the callers' completions.
    if (m_stream->write(bytes) != bytes.size())
        ThrowSocketWriteFailure(*m_stream, "transport");
    m_stream->flush();
    while (WritesPending()) {
        if (m_stream->state() != QAbstractSocket::ConnectedState)
            ThrowSocketWriteFailure(*m_stream, "transport");
        co_await WaitForSocketAsync(true, token);
        ThrowIfDisposed();
        token.ThrowIfCancellationRequested();
    }
}

QCoro::Task<void> TelnetConnection::WaitForSocketAsync(bool forWrite, const platform::CancellationToken& token)
{
    platform::Waker waker;
    const auto wake = [&waker] { waker.Wake(Reason::Signal); };
    QTcpSocket* socket = m_stream.get();
    if (forWrite) {
        QObject::connect(socket, &QIODevice::bytesWritten, &waker, wake);
        if (auto* tls = qobject_cast<QSslSocket*>(socket))
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, &waker, wake);
    } else {
        QObject::connect(socket, &QIODevice::readyRead, &waker, wake);
    }
    QObject::connect(socket, &QAbstractSocket::disconnected, &waker, wake);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &waker, wake);
    QObject::connect(&m_signals, &detail::TelnetConnectionSignals::disposed, &waker, wake);
    auto registration = waker.WakeOnCancel(token);
    co_await qCoro(&waker, &platform::Waker::woke);
}

void TelnetConnection::Feed(qint64 count)
{
    try {
        m_negotiator.Feed(QByteArrayView(m_receiveBuffer.constData(), count));
    } catch (...) {
        m_fault = std::current_exception();
        qCWarning(lcTelnet).noquote() << "closing the connection:" << platform::DescribeException(m_fault);
        m_stream->abort();
        throw;
    }
}

void TelnetConnection::ThrowIfDisposed() const
{
    if (m_disposed)
        throw platform::ObjectDisposedError(QStringLiteral("Cannot access a disposed TelnetConnection."));
}

bool TelnetConnection::WritesPending() const
{
    if (m_stream->bytesToWrite() > 0)
        return true;
    if (auto* tls = qobject_cast<const QSslSocket*>(m_stream.get()))
        return tls->encryptedBytesToWrite() > 0;
    return false;
}

} // namespace keel
