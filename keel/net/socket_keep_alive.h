#pragma once
// Switches TCP keep-alive on with explicit timing on a socket descriptor. The Telnet connector
// uses it, and so does the FTP client.

#include "keel/net/net_export.h"
#include <QtGlobal>

#include <chrono>

namespace keel {

class KEEL_NET_EXPORT SocketKeepAlive {
public:
    // Turns keep-alive on (a failure throws SocketError) and then sets the idle time, the probe
    // interval in whole seconds and the probe count one by one; a platform that refuses one of
    // these keeps the others and keep-alive itself. A negative descriptor is an argument-null error.
    static void Enable(
        qintptr socket, std::chrono::milliseconds time, std::chrono::milliseconds interval, int retryCount);

private:
    static void TrySetTcpOption(qintptr socket, int option, int value);
};

} // namespace keel
