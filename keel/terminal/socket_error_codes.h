#pragma once
// Qt's socket errors in the Winsock numbering that platform::SocketError carries, so the
// connection-failure classifier works from one table whatever raised the error.

#include "platform/errors.h"

#include <QAbstractSocket>

#include <memory>

namespace keel {

int SocketErrorCode(QAbstractSocket::SocketError error) noexcept;

// The socket's last error as a SocketError.
std::shared_ptr<const platform::SocketError> SocketFailure(const QAbstractSocket& socket);

} // namespace keel
