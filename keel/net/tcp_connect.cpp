/*
 * Resolves a host name to addresses and opens a non-blocking TCP connection to one of them without
 * blocking the event loop. Both waits use a Waker that either the awaited event or the
 * cancellation token wakes. ConnectTcpAsync tries the addresses in list order, remembers the
 * latest failure and hands out the first descriptor that connects. Until then a DescriptorGuard
 * owns the descriptor, so a failed attempt, an exception or a cancellation closes it.
 */
#include "keel/net/tcp_connect.h"

#include "platform/async.h"
#include "platform/errors.h"

#include <QHostInfo>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace keel {
namespace {

using Reason = platform::Waker::Reason;

platform::SocketError ErrnoFailure(int err)
{
    return platform::SocketError(platform::SocketError::CodeFromErrno(err), QString::fromLocal8Bit(std::strerror(err)));
}

// Fills storage for connect and returns the length that belongs to its family. Any address that is
// not IPv4 takes the IPv6 path; the caller reads the family back from storage to create a matching
// socket.
socklen_t ToSockAddr(const QHostAddress& address, quint16 port, sockaddr_storage& storage)
{
    std::memset(&storage, 0, sizeof storage);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof(sockaddr_in);
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
    bool ok = false;
    // An address without a scope has an empty text here, which does not parse and gives scope 0; a
    // scope of "3" gives 3.
    const uint scope = address.scopeId().toUInt(&ok);
    in6->sin6_scope_id = ok ? scope : 0;
    return sizeof(sockaddr_in6);
}

// Waits until the connecting socket is writable, that is, the connect has ended either way.
QCoro::Task<void> WaitConnectedAsync(int fd, platform::CancellationToken token)
{
    platform::Waker waker;
    QSocketNotifier notifier(fd, QSocketNotifier::Write);
    QObject::connect(&notifier, &QSocketNotifier::activated, &waker, [&waker] { waker.Wake(Reason::Signal); });
    auto registration = waker.WakeOnCancel(token);
    co_await qCoro(&waker, &platform::Waker::woke);
    // A socket stays writable once connected, so an enabled notifier would keep firing.
    notifier.setEnabled(false);
    // Checked after the wake, so a cancellation wins even when the connect has ended too.
    token.ThrowIfCancellationRequested();
}

} // namespace

DescriptorGuard::~DescriptorGuard()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SetNoDelay(int fd) noexcept
{
    const int on = 1;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

QCoro::Task<QList<QHostAddress>> ResolveHostAsync(QString host, platform::CancellationToken token)
{
    if (host.trimmed().isEmpty())
        throw platform::SocketError(platform::SocketError::HostNotFound, QStringLiteral("No host name was given"));
    // A literal address needs no lookup and returns without suspending.
    QHostAddress literal;
    if (literal.setAddress(host))
        co_return QList<QHostAddress>{literal};

    platform::Waker waker;
    QHostInfo info;
    // The callback writes to locals of this coroutine. The waker is its context object, so Qt
    // drops the callback if the waker is destroyed first.
    const int lookup = QHostInfo::lookupHost(host, &waker, [&waker, &info](const QHostInfo& result) {
        info = result;
        waker.Wake(Reason::Signal);
    });
    auto registration = waker.WakeOnCancel(token);
    co_await qCoro(&waker, &platform::Waker::woke);
    // The lookup is given up before the exception leaves, since its result is no longer wanted.
    if (waker.reason() == Reason::Canceled) {
        QHostInfo::abortHostLookup(lookup);
        token.ThrowIfCancellationRequested();
    }
    switch (info.error()) {
    case QHostInfo::NoError:
        break;
    case QHostInfo::HostNotFound:
        throw platform::SocketError(platform::SocketError::HostNotFound, info.errorString());
    default:
        throw platform::SocketError(platform::SocketError::TryAgain, info.errorString());
    }
    if (info.addresses().isEmpty())
        throw platform::SocketError(platform::SocketError::NoData, QStringLiteral("The host name has no address"));
    co_return info.addresses();
}

QCoro::Task<int> ConnectTcpAsync(
    QList<QHostAddress> addresses, quint16 port, std::function<void(int fd)> prepare, platform::CancellationToken token)
{
    std::optional<platform::SocketError> last;
    for (const QHostAddress& address : addresses) {
        token.ThrowIfCancellationRequested();
        sockaddr_storage storage;
        const socklen_t length = ToSockAddr(address, port, storage);
        // The guard lives for one pass of the loop, so each continue below closes this descriptor
        // before the next address is tried.
        DescriptorGuard fd(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0) {
            last = ErrnoFailure(errno);
            continue;
        }
        if (prepare)
            prepare(fd.Get());
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
            // A non-blocking connect normally reports EINPROGRESS, which means it is under way;
            // other values are failures of this address.
            if (errno != EINPROGRESS) {
                last = ErrnoFailure(errno);
                continue;
            }
            co_await WaitConnectedAsync(fd.Get(), token);
            // Writable means that the attempt has ended, not that it succeeded. SO_ERROR holds the
            // outcome: 0 for a connection, otherwise the errno value of the failure.
            int err = 0;
            socklen_t size = sizeof err;
            if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &err, &size) != 0)
                err = errno;
            if (err != 0) {
                last = ErrnoFailure(err);
                continue;
            }
        }
        co_return fd.Release();
    }
    // If the first address refuses and the second times out, the time-out is what the caller sees.
    if (last)
        throw *last;
    // Reached with an empty address list, as every failed attempt sets last.
    throw platform::SocketError(platform::SocketError::NoData, QStringLiteral("The host name has no address"));
}

} // namespace keel
