/*
 * Builds a connection in steps: resolve the host, connect a bare descriptor, wrap it in a Qt
 * socket, run TLS if the options ask for it, then construct the TelnetConnection and negotiate.
 * The open socket passes from owner to owner (the guard, the unique_ptr, the connection), so a
 * failure between two steps still closes it. Where clean-up must come first, the error is held in
 * an exception_ptr and rethrown unchanged. StartTlsAsync turns Qt's handshake signals into a loop
 * that reads the socket's state again after each wake-up.
 */
#include "keel/terminal/telnet_connector.h"

#include "keel/net/socket_error_codes.h"
#include "keel/net/socket_keep_alive.h"
#include "keel/net/tcp_connect.h"
#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/telnet_log.h"
#include "platform/async.h"

#include <QSslCipher>
#include <QSslConfiguration>

#include <cerrno>
#include <cstring>

namespace keel {
namespace {

using Reason = platform::Waker::Reason;

// OpenSSL's reasons for a first answer that is no TLS record (a Telnet negotiation, an HTTP
// page): the handshake failed before any certificate was seen.
bool IsNotTlsAnswer(QAbstractSocket::SocketError error, const QString& reason)
{
    if (error != QAbstractSocket::SslHandshakeFailedError)
        return false;
    // Qt reports handshake failures under one error code, so only the text tells them apart. A
    // reason containing "wrong version number", in any letter case, gives true; a certificate
    // complaint matches none of the four.
    for (const char* sign : {"wrong version number", "packet length too long", "unknown protocol", "http request"}) {
        if (reason.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QCoro::Task<std::unique_ptr<TelnetConnection>> TelnetConnector::ConnectAsync(
    ConnectionOptions options, platform::CancellationToken token)
{
    auto connection = co_await OpenTransportAsync(options, token);
    std::exception_ptr failure;
    try {
        co_await connection->NegotiateAsync(token);
    } catch (...) {
        // co_await is not allowed inside a handler, so the exception is kept and disposal awaited
        // after it. The caller sees the error only once the connection is closed.
        failure = std::current_exception();
    }
    if (failure) {
        co_await connection->DisposeAsync();
        std::rethrow_exception(failure);
    }
    co_return connection;
}

QCoro::Task<std::unique_ptr<TelnetConnection>> TelnetConnector::OpenTransportAsync(
    ConnectionOptions options, platform::CancellationToken token)
{
    if (options.Port() < 1 || options.Port() > 65535)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("Port"), QString::number(options.Port()),
            QStringLiteral("The port must be between 1 and 65535."));
    int fd = -1;
    {
        // The time limit covers name resolution and the connect; it surfaces as a cancellation.
        auto limit = platform::CancellationSource::CreateLinked(token);
        // The linked source dies with this block, so the time limit no longer runs during the
        // handshake below; from there on only the caller's token can cancel.
        limit->CancelAfter(options.ConnectTimeout());
        const auto addresses = co_await ResolveHostAsync(options.Host(), limit->Token());
        qCDebug(lcTelnet).noquote() << "connecting to" << options.Host() << "port" << options.Port();
        const bool keepAlive = options.KeepAlive();
        fd = co_await ConnectTcpAsync(
            addresses, quint16(options.Port()),
            [keepAlive](int socket) {
                // Runs on the raw descriptor, before Qt knows it. A refused no-delay is only
                // logged and the connect goes on.
                if (!SetNoDelay(socket))
                    qCDebug(lcTelnet) << "no-delay not taken:" << std::strerror(errno);
                if (keepAlive)
                    SocketKeepAlive::Enable(socket, ConnectionOptions::KeepAliveTime,
                        ConnectionOptions::KeepAliveInterval, ConnectionOptions::KeepAliveRetryCount);
            },
            limit->Token());
    }
    // Owns the descriptor until the Qt socket has adopted it. Releasing the guard earlier would
    // leak the descriptor when setSocketDescriptor fails; not releasing it at all would leave two
    // owners closing the same number.
    DescriptorGuard guard(fd);
    std::unique_ptr<QTcpSocket> socket;
    if (options.UseTls())
        socket = std::make_unique<QSslSocket>();
    else
        socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(guard.Get()))
        throw *SocketFailure(*socket);
    guard.Release();

    if (options.UseTls()) {
        std::exception_ptr failure;
        try {
            co_await StartTlsAsync(static_cast<QSslSocket&>(*socket), options, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            socket->abort();
            std::rethrow_exception(failure);
        }
    }
    // The options are moved only here, because the steps above still read them.
    co_return std::make_unique<TelnetConnection>(std::move(socket), std::move(options));
}

QCoro::Task<void> TelnetConnector::StartTlsAsync(
    QSslSocket& socket, ConnectionOptions options, platform::CancellationToken token)
{
    QSslConfiguration configuration = socket.sslConfiguration();
    if (!options.CaCertificatesFile().isEmpty()) {
        // FixedString takes the path literally; as a pattern, a name with * or [ in it could match
        // other files.
        const auto authorities = QSslCertificate::fromPath(
            options.CaCertificatesFile(), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (authorities.isEmpty()) {
            socket.abort();
            throw CertificateFileError(
                QStringLiteral("No certificate could be read from %1.").arg(options.CaCertificatesFile()));
        }
        configuration.addCaCertificates(authorities);
    }
    // With accept-any the chain and the name are not checked at all: the explicit opt-in.
    configuration.setPeerVerifyMode(
        options.AcceptAnyServerCertificate() ? QSslSocket::VerifyNone : QSslSocket::VerifyPeer);
    // The configuration is a copy, so changes to it count only once set back, and that must happen
    // before the handshake starts.
    socket.setSslConfiguration(configuration);
    // The socket was adopted from a descriptor and never saw a host name, so Qt has to be given
    // the one to check the certificate against.
    socket.setPeerVerifyName(options.Host());

    QStringList certificateErrors;
    // Declared after the list it guards, so it is destroyed first and the lambda is disconnected
    // before its reference dangles.
    QObject context;
    QObject::connect(&socket, &QSslSocket::sslErrors, &context, [&certificateErrors](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            certificateErrors.append(error.errorString());
    });
    socket.startClientEncryption();
    for (;;) {
        // Tested before failure and cancellation: a handshake that is already complete counts as
        // success even if the token was cancelled meanwhile.
        if (socket.isEncrypted()) {
            qCDebug(lcTelnet) << "TLS established:" << socket.sessionCipher().name();
            co_return;
        }
        const bool failed = socket.state() != QAbstractSocket::ConnectedState || !certificateErrors.isEmpty()
            || (socket.error() != QAbstractSocket::UnknownSocketError);
        if (failed || token.IsCancellationRequested()) {
            const QString reason
                = certificateErrors.isEmpty() ? socket.errorString() : certificateErrors.join(QStringLiteral("; "));
            socket.abort();
            // Cancellation goes first: if the token fired, the caller gets the cancellation even
            // when the socket failed too.
            token.ThrowIfCancellationRequested();
            qCInfo(lcTelnet).noquote() << "TLS handshake failed:" << reason;
            const QString message = QStringLiteral("The TLS handshake failed: %1").arg(reason);
            if (certificateErrors.isEmpty() && IsNotTlsAnswer(socket.error(), reason))
                throw TlsNotSpokenError(message);
            throw platform::TlsAuthenticationError(message);
        }
        // A new waker for each wait; its connections end with it, so none pile up over the rounds.
        // Nothing suspends between the checks above and these connects, so no socket signal is
        // missed in between.
        platform::Waker waker;
        const auto wake = [&waker] { waker.Wake(Reason::Signal); };
        QObject::connect(&socket, &QSslSocket::encrypted, &waker, wake);
        QObject::connect(&socket, &QSslSocket::sslErrors, &waker, wake);
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &waker, wake);
        QObject::connect(&socket, &QAbstractSocket::disconnected, &waker, wake);
        auto registration = waker.WakeOnCancel(token);
        co_await qCoro(&waker, &platform::Waker::woke);
    }
}

} // namespace keel
