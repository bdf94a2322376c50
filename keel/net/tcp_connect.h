#pragma once
// Opening a TCP connection on a descriptor of our own: socket options are set before the
// connect, and errors keep their errno value (as Winsock numbers in SocketError), which Qt's
// socket errors fold together. The Telnet connector and the FTP client both open theirs here.

#include "keel/net/net_export.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace keel {

// Closes the descriptor unless it was handed on.
class KEEL_NET_EXPORT DescriptorGuard {
public:
    explicit DescriptorGuard(int fd)
        : m_fd(fd)
    {
    }
    ~DescriptorGuard();
    DescriptorGuard(const DescriptorGuard&) = delete;
    DescriptorGuard& operator=(const DescriptorGuard&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The addresses of a host name or address literal. SocketError HostNotFound for a blank or
// unknown name, TryAgain for a failed lookup, NoData for a name without address;
// OperationCanceled when the token fires first.
KEEL_NET_EXPORT QCoro::Task<QList<QHostAddress>> ResolveHostAsync(QString host, platform::CancellationToken token);

// Connects to the first address that takes the connection and returns its non-blocking
// descriptor, which the caller then owns. `prepare` runs on every new descriptor before its
// connect (socket options; what it throws passes unchanged). The failure of the last address
// throws as a SocketError; the token's firing as OperationCanceled.
KEEL_NET_EXPORT QCoro::Task<int> ConnectTcpAsync(QList<QHostAddress> addresses, quint16 port,
    std::function<void(int fd)> prepare, platform::CancellationToken token);

// Switches Nagle's algorithm off; false (errno kept) when the platform refuses.
KEEL_NET_EXPORT bool SetNoDelay(int fd) noexcept;

} // namespace keel
