/*
 * Turns the error a Qt socket reports into the project's own exception types. SocketErrorCode
 * picks the number, SocketFailure pairs it with the socket's error text, and the two throwing
 * functions put that text into an IoError's message and attach the SocketError as its inner error.
 */
#include "keel/net/socket_error_codes.h"

namespace keel {

int SocketErrorCode(QAbstractSocket::SocketError error) noexcept
{
    using E = QAbstractSocket;
    using C = platform::SocketError;
    // clang-format off
    switch (error) {
    case E::ConnectionRefusedError:  return C::ConnectionRefused;
    case E::RemoteHostClosedError:   return C::ConnectionReset;
    case E::HostNotFoundError:       return C::HostNotFound;
    case E::SocketAccessError:       return C::AccessDenied;
    case E::SocketTimeoutError:      return C::TimedOut;
    case E::NetworkError:            return C::NetworkUnreachable;
    // Qt errors without a row above share this code, so the error text is what tells them apart.
    default:                         return C::OtherError;
    }
    // clang-format on
}

std::shared_ptr<const platform::SocketError> SocketFailure(const QAbstractSocket& socket)
{
    return std::make_shared<platform::SocketError>(SocketErrorCode(socket.error()), socket.errorString());
}

void ThrowSocketReadFailure(const QAbstractSocket& socket, const char* connection)
{
    auto inner = SocketFailure(socket);
    throw platform::IoError(QStringLiteral("Unable to read data from the %1 connection: %2.")
                                .arg(QLatin1String(connection), inner->Message()),
        inner);
}

void ThrowSocketWriteFailure(const QAbstractSocket& socket, const char* connection)
{
    std::shared_ptr<const platform::SocketError> inner;
    // Qt also reports UnknownSocketError while no error has occurred. Passed through SocketFailure
    // it would become OtherError and hide that the connection is closed.
    if (socket.error() == QAbstractSocket::UnknownSocketError)
        inner = std::make_shared<platform::SocketError>(
            platform::SocketError::ConnectionAborted, QStringLiteral("The connection is closed"));
    else
        inner = SocketFailure(socket);
    throw platform::IoError(QStringLiteral("Unable to write data to the %1 connection: %2.")
                                .arg(QLatin1String(connection), inner->Message()),
        inner);
}

} // namespace keel
