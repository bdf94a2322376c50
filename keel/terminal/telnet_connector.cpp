#include "keel/terminal/telnet_connector.h"

#include "keel/terminal/socket_error_codes.h"
#include "keel/terminal/socket_keep_alive.h"
#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/telnet_log.h"
#include "platform/async.h"

#include <QHostInfo>
#include <QSocketNotifier>
#include <QSslCipher>
#include <QSslConfiguration>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace keel {
namespace {

using Reason = platform::Waker::Reason;

platform::SocketError ErrnoFailure(int err)
{
    return platform::SocketError(platform::SocketError::CodeFromErrno(err), QString::fromLocal8Bit(std::strerror(err)));
}

// Closes the descriptor unless it was handed on.
class DescriptorGuard {
public:
    explicit DescriptorGuard(int fd)
        : m_fd(fd)
    {
    }
    ~DescriptorGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DescriptorGuard(const DescriptorGuard&) = delete;
    DescriptorGuard& operator=(const DescriptorGuard&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

QCoro::Task<QList<QHostAddress>> ResolveAsync(QString host, platform::CancellationToken token)
{
    if (host.trimmed().isEmpty())
        throw platform::SocketError(platform::SocketError::HostNotFound, QStringLiteral("No host name was given"));
    QHostAddress literal;
    if (literal.setAddress(host))
        co_return QList<QHostAddress>{literal};

    platform::Waker waker;
    QHostInfo info;
    const int lookup = QHostInfo::lookupHost(host, &waker, [&waker, &info](const QHostInfo& result) {
        info = result;
        waker.Wake(Reason::Signal);
    });
    auto registration = waker.WakeOnCancel(token);
    co_await qCoro(&waker, &platform::Waker::woke);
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
    notifier.setEnabled(false);
    token.ThrowIfCancellationRequested();
}

// The connect is our own, on a descriptor we make, so that keep-alive is set before the
// connect and errors keep their errno value, which Qt's socket errors fold together.
QCoro::Task<int> ConnectSocketAsync(
    QList<QHostAddress> addresses, quint16 port, ConnectionOptions options, platform::CancellationToken token)
{
    std::optional<platform::SocketError> last;
    for (const QHostAddress& address : addresses) {
        token.ThrowIfCancellationRequested();
        sockaddr_storage storage;
        const socklen_t length = ToSockAddr(address, port, storage);
        DescriptorGuard fd(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0) {
            last = ErrnoFailure(errno);
            continue;
        }
        const int on = 1;
        if (::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
            qCDebug(lcTelnet) << "no-delay not taken:" << std::strerror(errno);
        if (options.KeepAlive())
            SocketKeepAlive::Enable(fd.Get(), ConnectionOptions::KeepAliveTime, ConnectionOptions::KeepAliveInterval,
                ConnectionOptions::KeepAliveRetryCount);
        qCDebug(lcTelnet).noquote() << "connecting to" << address.toString() << "port" << port;
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
            if (errno != EINPROGRESS) {
                last = ErrnoFailure(errno);
                continue;
            }
            co_await WaitConnectedAsync(fd.Get(), token);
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
    if (last)
        throw *last;
    throw platform::SocketError(platform::SocketError::NoData, QStringLiteral("The host name has no address"));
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
        limit->CancelAfter(options.ConnectTimeout());
        const auto addresses = co_await ResolveAsync(options.Host(), limit->Token());
        fd = co_await ConnectSocketAsync(addresses, quint16(options.Port()), options, limit->Token());
    }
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
    co_return std::make_unique<TelnetConnection>(std::move(socket), std::move(options));
}

QCoro::Task<void> TelnetConnector::StartTlsAsync(
    QSslSocket& socket, ConnectionOptions options, platform::CancellationToken token)
{
    QSslConfiguration configuration = socket.sslConfiguration();
    if (!options.CaCertificatesFile().isEmpty()) {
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
    socket.setSslConfiguration(configuration);
    socket.setPeerVerifyName(options.Host());

    QStringList certificateErrors;
    QObject context;
    QObject::connect(&socket, &QSslSocket::sslErrors, &context, [&certificateErrors](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            certificateErrors.append(error.errorString());
    });
    socket.startClientEncryption();
    for (;;) {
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
            token.ThrowIfCancellationRequested();
            qCInfo(lcTelnet).noquote() << "TLS handshake failed:" << reason;
            throw platform::TlsAuthenticationError(QStringLiteral("The TLS handshake failed: %1").arg(reason));
        }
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
