/*
 * Carries telnet records over a TCP or TLS socket as coroutines on one event loop. Incoming bytes
 * go from the socket through the receive buffer into the negotiator, which yields records for the
 * caller and replies for the host; outgoing bytes are written whole and then waited for until few
 * enough are unsent. A protocol fault or a host that stops reading is stored in m_fault, aborts
 * the socket and wakes the waiting operations. NegotiateAsync comes before the exchange of
 * records, and DisposeAsync lets running operations end before it destroys the socket.
 */
#include "keel/terminal/telnet_connection.h"

#include "keel/net/socket_error_codes.h"
#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/telnet_log.h"
#include "platform/async.h"

#include <QSslSocket>
#include <QTimer>

namespace keel {
namespace {

using namespace std::chrono_literals;
using Reason = platform::Waker::Reason;

// How long disposal waits for a graceful close (TLS close_notify, unsent bytes) before it aborts.
constexpr std::chrono::milliseconds GracefulCloseLimit = 500ms;

} // namespace

// Counts the public operations in progress, so that DisposeAsync knows when the socket is no
// longer in use. As a local of the coroutine it is released on exceptions as well as on return.
class TelnetConnection::OperationScope {
public:
    explicit OperationScope(TelnetConnection& connection)
        : m_connection(connection)
    {
        ++m_connection.m_activeOperations;
    }
    ~OperationScope()
    {
        // Once the count is 0 a waiting DisposeAsync may destroy the socket, so an operation must
        // not touch m_stream after its scope ends.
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
    // When this buffer is full Qt stops reading from the system, and TCP flow control then slows
    // the host down.
    m_stream->setReadBufferSize(ReadBufferLimit);
    // Bytes the kernel has accepted no longer show in UnsentBytes, so this size bounds how much
    // can be under way beyond what the drain limits see.
    m_stream->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, KernelSendBufferSize);
    StartTurn();
}

TelnetConnection::~TelnetConnection()
{
    // The socket is already gone after a completed DisposeAsync. Otherwise it is dropped at once,
    // without sending what is left.
    if (m_stream)
        m_stream->abort();
}

QCoro::Task<void> TelnetConnection::NegotiateAsync(platform::CancellationToken token)
{
    ThrowIfDisposed();
    OperationScope scope(*this);
    while (!m_negotiator.IsComplete()) {
        // The host may be waiting for these answers before it sends more, so they must go out
        // before the next read, or both sides would wait.
        co_await FlushRepliesAsync(token);
        // Reads that find data ready do not suspend, so a fast host could otherwise keep the event
        // loop from running.
        if (TurnIsOver())
            co_await YieldAsync(token);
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
        // Nothing more is taken from a host that does not take what we sent.
        if (UnsentBytes() > UnsentOutputLimit)
            co_await DrainAsync(UnsentOutputLimit, token);
        if (TurnIsOver())
            co_await YieldAsync(token);
        if (m_negotiator.TryDequeueRecord(record)) {
            ++m_recordsThisTurn;
            co_return record;
        }
        // Comes after the dequeue on purpose: a stored fault surfaces only when no completed
        // record is left.
        ThrowIfFaulted();
        co_await FlushRepliesAsync(token);
        const qint64 count = co_await ReadChunkAsync(token);
        if (count == 0) {
            if (m_negotiator.TryDequeueRecord(record))
                co_return record;
            // An empty result means the host closed the connection; failures arrive as exceptions.
            co_return std::nullopt;
        }
        try {
            Feed(count);
        } catch (...) {
            // Kept in m_fault: the records completed before the fault are handed out first.
            continue;
        }
        // The replies leave before a completed record is returned, since the caller may take its
        // time before asking for the next one.
        co_await FlushRepliesAsync(token);
    }
}

// Completes when the socket has no unsent bytes left, which does not mean that the host has
// received them.
QCoro::Task<void> TelnetConnection::WriteRecordAsync(QByteArray record, platform::CancellationToken token)
{
    ThrowIfDisposed();
    OperationScope scope(*this);
    qCDebug(lcTelnet) << "record of" << record.size() << "bytes sent";
    co_await WriteAsync(TelnetNegotiator::FrameRecord(record), Drain::Taken, token);
}

// Completes as soon as no more than UnsentOutputLimit bytes are unsent, so several records can be
// under way.
QCoro::Task<void> TelnetConnection::QueueRecordAsync(QByteArray record, platform::CancellationToken token)
{
    ThrowIfDisposed();
    OperationScope scope(*this);
    qCDebug(lcTelnet) << "record of" << record.size() << "bytes queued";
    co_await WriteAsync(TelnetNegotiator::FrameRecord(record), Drain::WithinLimit, token);
}

QCoro::Task<void> TelnetConnection::SendCommandAsync(quint8 command, platform::CancellationToken token)
{
    ThrowIfDisposed();
    OperationScope scope(*this);
    qCDebug(lcTelnet) << "client: command" << command;
    QByteArray bytes;
    // The command goes out as a bare pair without record framing; command 241 becomes the bytes
    // 255 and 241.
    bytes.append(char(telnet::Iac)).append(char(command));
    co_await WriteAsync(std::move(bytes), Drain::Taken, token);
}

QCoro::Task<void> TelnetConnection::DisposeAsync()
{
    if (m_disposed)
        co_return;
    // Set before the first wait, so that new operations are refused and running ones stop at their
    // next check. A second call returns at once, even while the first is still closing.
    m_disposed = true;
    if (m_stream->state() != QAbstractSocket::UnconnectedState) {
        m_stream->disconnectFromHost();
        // The socket may have closed within the call above; its signal would then be past, and the
        // wait would last the full limit.
        if (m_stream->state() != QAbstractSocket::UnconnectedState)
            co_await platform::WaitForSignal(
                m_stream.get(), &QAbstractSocket::disconnected, GracefulCloseLimit, platform::CancellationToken());
    }
    m_stream->abort();
    // Wakes operations that still wait on the socket; they find m_disposed set and throw.
    Q_EMIT m_signals.disposed();
    while (m_activeOperations > 0)
        co_await platform::WaitForSignal(
            &m_signals, &detail::TelnetConnectionSignals::operationEnded, -1ms, platform::CancellationToken());
    // Only now, with no operation left that could use it.
    m_stream.reset();
}

QCoro::Task<void> TelnetConnection::FlushRepliesAsync(const platform::CancellationToken& token)
{
    QByteArray replies;
    QByteArray reply;
    while (m_negotiator.TryDequeueReply(reply))
        replies.append(reply);
    // Waiting for the limit and not for empty buffers lets reading go on while the host is slow to
    // take the answers.
    if (!replies.isEmpty())
        co_await WriteAsync(std::move(replies), Drain::WithinLimit, token);
}

// Fills m_receiveBuffer and returns the count, or 0 when the host has closed. The buffer is shared
// by all reads, so reading operations must not overlap.
QCoro::Task<qint64> TelnetConnection::ReadChunkAsync(const platform::CancellationToken& token)
{
    for (;;) {
        ThrowIfDisposed();
        ThrowIfFaulted();
        token.ThrowIfCancellationRequested();
        // Tested before the connection state, so that data received ahead of a close is still
        // delivered.
        if (m_stream->bytesAvailable() > 0) {
            const qint64 count = m_stream->read(m_receiveBuffer.data(), m_receiveBuffer.size());
            if (count > 0)
                co_return count;
        }
        if (m_stream->state() != QAbstractSocket::ConnectedState) {
            const auto error = m_stream->error();
            // UnknownSocketError is what Qt reports when no error has been set, so it counts as an
            // ordinary close here.
            if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::UnknownSocketError)
                co_return 0;
            ThrowSocketReadFailure(*m_stream, "transport");
        }
        co_await WaitForSocketAsync(false, token, -1ms);
        StartTurn();
    }
}

QCoro::Task<void> TelnetConnection::WriteAsync(QByteArray bytes, Drain drain, const platform::CancellationToken& token)
{
    ThrowIfDisposed();
    ThrowIfFaulted();
    if (m_stream->state() != QAbstractSocket::ConnectedState)
        ThrowSocketWriteFailure(*m_stream, "transport");
    // The whole message goes into the socket's buffer in this one call, and nothing else runs
    // on this thread before it returns: a negotiation reply of the reading side and a record
    // or command of the session can follow each other but never interleave, so no lock is
    // needed. Awaiting the drain afterwards only orders the callers' completions.
    if (m_stream->write(bytes) != bytes.size())
        ThrowSocketWriteFailure(*m_stream, "transport");
    // Starts sending now instead of on the next pass of the event loop.
    m_stream->flush();
    const qint64 target = drain == Drain::Taken ? 0 : UnsentOutputLimit;
    if (UnsentBytes() > target)
        co_await DrainAsync(target, token);
}

// The limit is for silence, not for the whole transfer: with 30 s, a host that takes some bytes
// every 20 s is never cut off.
QCoro::Task<void> TelnetConnection::DrainAsync(qint64 target, const platform::CancellationToken& token)
{
    const std::chrono::milliseconds limit = m_options.ConnectTimeout();
    QElapsedTimer quiet;
    quiet.start();
    qint64 unsent = UnsentBytes();
    while (unsent > target) {
        ThrowIfDisposed();
        ThrowIfFaulted();
        token.ThrowIfCancellationRequested();
        if (m_stream->state() != QAbstractSocket::ConnectedState)
            ThrowSocketWriteFailure(*m_stream, "transport");
        const std::chrono::milliseconds left = limit - std::chrono::milliseconds(quiet.elapsed());
        if (left <= 0ms)
            HostStoppedReading(unsent);
        // The result is not needed; the loop measures the remaining time and the unsent bytes
        // again.
        co_await WaitForSocketAsync(true, token, left);
        StartTurn();
        const qint64 now = UnsentBytes();
        if (now < unsent)
            quiet.restart();
        // Follows the count upward as well, when another operation has added bytes meanwhile.
        unsent = now;
    }
}

// Returns false only when the limit ran out; a negative limit means none. A wake-up says only that
// something happened, so callers check the state again. The connections end with the local waker.
QCoro::Task<bool> TelnetConnection::WaitForSocketAsync(
    bool forWrite, const platform::CancellationToken& token, std::chrono::milliseconds limit)
{
    platform::Waker waker;
    const auto wake = [&waker] { waker.Wake(Reason::Signal); };
    QTcpSocket* socket = m_stream.get();
    if (forWrite) {
        QObject::connect(socket, &QIODevice::bytesWritten, &waker, wake);
        // For TLS, bytesWritten covers the plain bytes only; the encrypted ones leaving the socket
        // are reported separately.
        if (auto* tls = qobject_cast<QSslSocket*>(socket))
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, &waker, wake);
    } else {
        QObject::connect(socket, &QIODevice::readyRead, &waker, wake);
    }
    QObject::connect(socket, &QAbstractSocket::disconnected, &waker, wake);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &waker, wake);
    QObject::connect(&m_signals, &detail::TelnetConnectionSignals::disposed, &waker, wake);
    QObject::connect(&m_signals, &detail::TelnetConnectionSignals::faulted, &waker, wake);
    QTimer timer;
    if (limit >= 0ms) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &waker, [&waker] { waker.Wake(Reason::Timeout); });
        timer.start(limit);
    }
    auto registration = waker.WakeOnCancel(token);
    co_await qCoro(&waker, &platform::Waker::woke);
    co_return waker.reason() != Reason::Timeout;
}

// A turn ends by count or by time, so both many small records and a few slow ones give way to
// other work.
bool TelnetConnection::TurnIsOver() const
{
    return m_recordsThisTurn >= RecordsPerTurn || m_turn.hasExpired(TurnLength.count());
}

QCoro::Task<void> TelnetConnection::YieldAsync(const platform::CancellationToken& token)
{
    co_await platform::YieldToEventLoop();
    StartTurn();
    // The event loop may have run a disposal or a cancellation. A fault is not raised here, so
    // ReadRecordAsync can still hand out finished records.
    ThrowIfDisposed();
    token.ThrowIfCancellationRequested();
}

void TelnetConnection::StartTurn()
{
    m_recordsThisTurn = 0;
    m_turn.start();
}

void TelnetConnection::HostStoppedReading(qint64 unsent)
{
    // Stored before the abort and the signal, so that an operation woken by either finds the
    // reason. This method always leaves by throwing.
    m_fault = std::make_exception_ptr(
        HostStoppedReadingException(QStringLiteral("The host stopped reading: %1 bytes could not be sent within %2 s.")
                                        .arg(unsent)
                                        .arg(double(m_options.ConnectTimeout().count()) / 1000.0)));
    qCWarning(lcTelnet).noquote() << "closing the connection:" << platform::DescribeException(m_fault);
    m_stream->abort();
    Q_EMIT m_signals.faulted();
    std::rethrow_exception(m_fault);
}

void TelnetConnection::Feed(qint64 count)
{
    try {
        m_negotiator.Feed(QByteArrayView(m_receiveBuffer.constData(), count));
    } catch (...) {
        m_fault = std::current_exception();
        qCWarning(lcTelnet).noquote() << "closing the connection:" << platform::DescribeException(m_fault);
        m_stream->abort();
        Q_EMIT m_signals.faulted();
        // NegotiateAsync passes this on to its caller, while ReadRecordAsync catches it and relies
        // on the stored copy.
        throw;
    }
}

void TelnetConnection::ThrowIfDisposed() const
{
    if (m_disposed)
        throw platform::ObjectDisposedError(QStringLiteral("Cannot access a disposed TelnetConnection."));
}

void TelnetConnection::ThrowIfFaulted() const
{
    if (m_fault)
        std::rethrow_exception(m_fault);
}

qint64 TelnetConnection::UnsentBytes() const
{
    qint64 unsent = m_stream->bytesToWrite();
    // Plain bytes not yet encrypted and encrypted bytes not yet written sit in separate buffers,
    // so both must be counted.
    if (auto* tls = qobject_cast<const QSslSocket*>(m_stream.get()))
        unsent += tls->encryptedBytesToWrite();
    return unsent;
}

} // namespace keel
