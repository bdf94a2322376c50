/*
 * Sets the keep-alive options of a connected or still unconnected TCP socket through setsockopt.
 * Switching keep-alive on must succeed, while the three timing options that follow are best
 * effort.
 */
#include "keel/net/socket_keep_alive.h"

#include "keel/net/net_log.h"
#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace keel {

void SocketKeepAlive::Enable(
    qintptr socket, std::chrono::milliseconds time, std::chrono::milliseconds interval, int retryCount)
{
    if (socket < 0)
        throw platform::ArgumentNullError(QStringLiteral("socket"));
    const int on = 1;
    if (::setsockopt(int(socket), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        // Saved at once, because later calls may overwrite errno before both the code and the text
        // are made from it.
        const int err = errno;
        throw platform::SocketError(
            platform::SocketError::CodeFromErrno(err), QString::fromLocal8Bit(std::strerror(err)));
    }
    // The option takes whole seconds and the cast drops the fraction, so 75500 ms becomes 75.
    TrySetTcpOption(socket, TCP_KEEPIDLE, int(std::chrono::duration_cast<std::chrono::seconds>(time).count()));
    TrySetTcpOption(socket, TCP_KEEPINTVL, int(std::chrono::duration_cast<std::chrono::seconds>(interval).count()));
    TrySetTcpOption(socket, TCP_KEEPCNT, retryCount);
}

void SocketKeepAlive::TrySetTcpOption(qintptr socket, int option, int value)
{
    if (::setsockopt(int(socket), IPPROTO_TCP, option, &value, sizeof value) != 0)
        qCDebug(lcNet) << "TCP option" << option << "not taken:" << std::strerror(errno);
}

} // namespace keel
