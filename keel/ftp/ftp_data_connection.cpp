/*
 * Moves the bytes of one transfer between a QIODevice and a non-blocking socket, straight through
 * recv and send. Both copy loops try the system call first and suspend in WaitAsync only when the
 * socket would block, so a fast peer needs no notifier at all. WaitAsync ends on readiness,
 * cancellation or the idle limit, and the loop then repeats the call. The byte total and the
 * line-end flag are updated after each chunk and stay readable once a copy has thrown.
 */
#include "keel/ftp/ftp_data_connection.h"

#include "platform/async.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QFileDevice>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace keel::detail {
namespace {

using Reason = platform::Waker::Reason;

// After this many bytes without a wait the copy gives the event loop a turn, so a fast peer
// cannot hold back timers, the user's cancel and the other connections.
constexpr qint64 BytesBetweenTurns = 4 * FtpClient::CopyBufferSize;

// Takes the errno value as an argument because later calls may overwrite errno. The direction also
// picks the preposition: "read" gives "from", everything else "to".
[[noreturn]] void ThrowConnectionFailure(int error, const char* direction)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    auto inner = std::make_shared<platform::SocketError>(platform::SocketError::CodeFromErrno(error), reason);
    throw platform::IoError(
        QStringLiteral("Unable to %1 data %2 the data connection: %3.")
            .arg(QLatin1String(direction), QLatin1String(std::strcmp(direction, "read") == 0 ? "from" : "to"), reason),
        inner);
}

} // namespace

FtpDataConnection::FtpDataConnection(int fd)
    : m_fd(fd)
    , m_readable(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
    , m_writable(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write))
{
    // A notifier fires again and again while its condition holds: only a wait enables one.
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
}

FtpDataConnection::~FtpDataConnection()
{
    Close();
}

void FtpDataConnection::Close() noexcept
{
    // The descriptor doubles as the closed mark, so a second call, such as the destructor's after
    // an explicit Close, does nothing.
    if (m_fd < 0)
        return;
    // The notifiers go before the descriptor: once closed, its number can be reused, and they
    // would watch a stranger's socket.
    m_readable.reset();
    m_writable.reset();
    ::close(m_fd);
    m_fd = -1;
}

// The timer starts anew with each wait, so the limit bounds one silence and not the whole
// transfer.
QCoro::Task<void> FtpDataConnection::WaitAsync(
    QSocketNotifier& notifier, std::chrono::milliseconds idleLimit, const platform::CancellationToken& token)
{
    platform::Waker waker;
    QObject::connect(&notifier, &QSocketNotifier::activated, &waker, [&waker] { waker.Wake(Reason::Signal); });
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &waker, [&waker] { waker.Wake(Reason::Timeout); });
    idle.start(idleLimit);
    auto registration = waker.WakeOnCancel(token);
    notifier.setEnabled(true);
    co_await qCoro(&waker, &platform::Waker::woke);
    notifier.setEnabled(false);
    // Checked before the reason, so a cancel that coincides with the time-out is reported as a
    // cancel.
    token.ThrowIfCancellationRequested();
    if (waker.reason() == Reason::Timeout)
        throw DataConnectionStalledError(idleLimit);
}

QCoro::Task<void> FtpDataConnection::ReceiveAsync(QIODevice& destination, FtpClient::ProgressReceiver progress,
    std::chrono::milliseconds idleLimit, platform::CancellationToken token)
{
    QByteArray buffer(FtpClient::CopyBufferSize, Qt::Uninitialized);
    qint64 sinceTurn = 0;
    for (;;) {
        token.ThrowIfCancellationRequested();
        const ssize_t count = ::recv(m_fd, buffer.data(), size_t(buffer.size()), 0);
        // Zero is the peer's orderly end; a reset comes as -1 with ECONNRESET and throws below.
        if (count == 0)
            break;
        if (count < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error != EAGAIN && error != EWOULDBLOCK)
                ThrowConnectionFailure(error, "read");
            sinceTurn = 0;
            co_await WaitAsync(*m_readable, idleLimit, token);
            continue;
        }
        if (destination.write(buffer.constData(), count) != count)
            throw DownloadDestinationError(
                QStringLiteral("The download destination could not be written: %1").arg(destination.errorString()));
        m_transferred += count;
        // Overwritten per chunk, so after the loop it describes the last byte of the stream.
        m_endsLine = buffer.at(count - 1) == '\n';
        if (progress)
            progress(m_transferred);
        sinceTurn += count;
        // With full chunks of 32768 bytes, the fourth reaches 131072 and yields.
        if (sinceTurn >= BytesBetweenTurns) {
            sinceTurn = 0;
            co_await platform::YieldToEventLoop();
        }
    }
    // A file device buffers its writes, so a full disk may show only at this flush.
    if (auto* file = qobject_cast<QFileDevice*>(&destination); file != nullptr && !file->flush())
        throw DownloadDestinationError(
            QStringLiteral("The download destination could not be written: %1").arg(destination.errorString()));
}

QCoro::Task<void> FtpDataConnection::SendAsync(QIODevice& source, FtpClient::ProgressReceiver progress,
    std::chrono::milliseconds idleLimit, platform::CancellationToken token)
{
    QByteArray buffer(FtpClient::CopyBufferSize, Qt::Uninitialized);
    qint64 sinceTurn = 0;
    for (;;) {
        token.ThrowIfCancellationRequested();
        const qint64 count = source.read(buffer.data(), buffer.size());
        if (count < 0)
            throw platform::IoError(
                QStringLiteral("The upload source could not be read: %1").arg(source.errorString()));
        if (count == 0)
            break;
        qint64 sent = 0;
        while (sent < count) {
            // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the
            // process. A send may be partial: if 20000 of 32768 bytes go, the next call starts at
            // offset 20000 with 12768 left.
            const ssize_t written = ::send(m_fd, buffer.constData() + sent, size_t(count - sent), MSG_NOSIGNAL);
            if (written >= 0) {
                sent += written;
                continue;
            }
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error != EAGAIN && error != EWOULDBLOCK)
                ThrowConnectionFailure(error, "write");
            sinceTurn = 0;
            co_await WaitAsync(*m_writable, idleLimit, token);
        }
        // Counted only once the whole chunk is with the kernel; a chunk that fails midway adds
        // nothing.
        m_transferred += count;
        m_endsLine = buffer.at(count - 1) == '\n';
        if (progress)
            progress(m_transferred);
        sinceTurn += count;
        if (sinceTurn >= BytesBetweenTurns) {
            sinceTurn = 0;
            co_await platform::YieldToEventLoop();
        }
    }
}

} // namespace keel::detail
