#pragma once
// Qt's socket errors in the Winsock numbering that platform::SocketError carries, so the
// connection-failure classifier works from one table whatever raised the error.

#include "keel/net/net_export.h"
#include "platform/errors.h"

#include <QAbstractSocket>

#include <memory>

namespace keel {

int SocketErrorCode(QAbstractSocket::SocketError error) noexcept;

// The socket's last error as a SocketError.
KEEL_NET_EXPORT std::shared_ptr<const platform::SocketError> SocketFailure(const QAbstractSocket& socket);

// A failed read or write on the named connection ("transport", "control", "data") as an
// IoError around the socket's error; a write on a socket that reports no error was refused
// because the connection is closed (ConnectionAborted).
[[noreturn]] KEEL_NET_EXPORT void ThrowSocketReadFailure(const QAbstractSocket& socket, const char* connection);
[[noreturn]] KEEL_NET_EXPORT void ThrowSocketWriteFailure(const QAbstractSocket& socket, const char* connection);

} // namespace keel
