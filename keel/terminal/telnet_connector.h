#pragma once
// Opens the TN5250 transport: a TCP connection with a connect time-out, no-delay and optional
// keep-alive, optionally TLS over it with the host name verified, and then the Telnet
// negotiation. Nothing stays open when any step fails.

#include "keel/terminal/connection_options.h"
#include "keel/terminal/telnet_connection.h"
#include "keel/terminal/terminal_export.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QSslSocket>

#include <memory>

namespace keel {

class KEEL_TERMINAL_EXPORT TelnetConnector {
public:
    // A connection whose negotiation is complete. Failures pass unchanged: SocketError (with
    // its Winsock code) for name resolution and connect, OperationCanceled for the connect
    // time-out and the caller's token, TlsAuthenticationError for the handshake,
    // TransportClosedException when the host closes during negotiation.
    static QCoro::Task<std::unique_ptr<TelnetConnection>> ConnectAsync(
        ConnectionOptions options, platform::CancellationToken token);
    // (Overloads, not default arguments: g++ 12 destroys a coroutine's default arguments twice.)
    static QCoro::Task<std::unique_ptr<TelnetConnection>> ConnectAsync(ConnectionOptions options)
    {
        return ConnectAsync(std::move(options), platform::CancellationToken());
    }

    // TCP (and TLS) open, negotiation not started. The connect time-out covers name
    // resolution and the TCP connect, not the TLS handshake.
    static QCoro::Task<std::unique_ptr<TelnetConnection>> OpenTransportAsync(
        ConnectionOptions options, platform::CancellationToken token);
    static QCoro::Task<std::unique_ptr<TelnetConnection>> OpenTransportAsync(ConnectionOptions options)
    {
        return OpenTransportAsync(std::move(options), platform::CancellationToken());
    }

    // Runs the client handshake on a connected socket: the host name of the options is the
    // server name sent and the name checked; the system's authorities and those of
    // ConnectionOptions::CaCertificatesFile are trusted; AcceptAnyServerCertificate skips the
    // check. A failure aborts the socket and throws TlsAuthenticationError; an authorities
    // file that holds no readable certificate throws CertificateFileError before the handshake.
    static QCoro::Task<void> StartTlsAsync(
        QSslSocket& socket, ConnectionOptions options, platform::CancellationToken token);
};

} // namespace keel
