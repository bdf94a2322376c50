/*
 * Accepts connections, wraps each socket in a HostConnection, with TLS once a certificate chain is
 * set, and runs one scenario coroutine on it. A connection sits in m_connections while in use and
 * moves to m_finished when its scenario ends or its handshake fails; it is deleted at the next
 * accept or in the destructor. m_running counts the coroutines that still use the server, which is
 * why the destructor keeps processing events until it reaches zero or the deadline passes.
 */
#include "testing/host5250/host_server.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSslSocket>

#include <sys/socket.h>

namespace host5250 {

// Passes on the raw descriptor instead of letting QTcpServer create a QTcpSocket, so that Accept
// can choose between a plain and a TLS socket.
class Host5250Server::Listener : public QTcpServer {
public:
    explicit Listener(Host5250Server& server)
        : m_server(server)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_server.Accept(descriptor); }

private:
    Host5250Server& m_server;
};

Host5250Server::Host5250Server(ScenarioFactory factory, QObject* parent)
    : QObject(parent)
    , m_factory(std::move(factory))
    , m_listener(std::make_unique<Listener>(*this))
{
}

Host5250Server::~Host5250Server()
{
    // Set before the aborts: scenarios that end from here on skip Retire, and their connections
    // stay in m_connections for the deletion below.
    m_stopping = true;
    m_listener->close();
    const auto connections = m_connections;
    for (HostConnection* connection : connections)
        connection->Abort();
    // The scenarios resume from the event loop; let them reach their end before their
    // connections go.
    QDeadlineTimer deadline(5000);
    while (m_running > 0 && !deadline.hasExpired())
        QEventLoop().processEvents(QEventLoop::AllEvents, 20);
    qDeleteAll(m_connections);
    qDeleteAll(m_finished);
}

void Host5250Server::Retire(HostConnection* connection)
{
    // A connection no longer in the list is ignored, so it cannot enter m_finished twice and be
    // deleted twice.
    if (m_connections.removeOne(connection))
        m_finished.append(connection);
}

void Host5250Server::UseTls(QList<QSslCertificate> chain, QSslKey key)
{
    m_chain = std::move(chain);
    m_key = std::move(key);
}

bool Host5250Server::UseTls(const QByteArray& certificatePem, const QByteArray& keyPem)
{
    auto chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
    // QSslKey must be told the algorithm, so EC is tried first and then RSA. If neither parses,
    // the chain and key already in use stay unchanged.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || key.isNull())
        return false;
    UseTls(std::move(chain), std::move(key));
    return true;
}

bool Host5250Server::Listen(quint16 port)
{
    return m_listener->listen(QHostAddress::LocalHost, port);
}

void Host5250Server::SetReceiveBufferSize(int bytes)
{
    // Accepted sockets take the listener's size, and the window they offer follows from it.
    ::setsockopt(int(m_listener->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

quint16 Host5250Server::Port() const
{
    return m_listener->serverPort();
}

void Host5250Server::Accept(qintptr descriptor)
{
    ++m_accepted;
    // Connections retired earlier are closed by now; nothing refers to them any more.
    for (HostConnection* old : std::exchange(m_finished, {}))
        delete old;
    if (m_chain.isEmpty()) {
        auto* socket = new QTcpSocket;
        socket->setSocketDescriptor(descriptor);
        auto* connection = new HostConnection(socket);
        m_connections.append(connection);
        Start(connection);
        return;
    }
    auto* socket = new QSslSocket;
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificateChain(m_chain);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    auto* connection = new HostConnection(socket);
    m_connections.append(connection);
    // Watches the handshake only: gone once the session is encrypted, and with it the
    // failure reports still queued.
    auto* handshake = new QObject(connection);
    connect(socket, &QSslSocket::encrypted, handshake, [this, connection, handshake] {
        delete handshake;
        Start(connection);
    });
    // One failure can raise both errorOccurred and disconnected. The second report finds the
    // connection already retired and returns, so a single message is recorded.
    const auto failed = [this, connection, socket] {
        if (!m_connections.contains(connection))
            return;
        m_errors.append(QStringLiteral("TLS handshake: ") + socket->errorString());
        Retire(connection);
    };
    connect(socket, &QAbstractSocket::errorOccurred, handshake, failed, Qt::QueuedConnection);
    connect(socket, &QAbstractSocket::disconnected, handshake, failed, Qt::QueuedConnection);
    // Comes last so that the handlers above are connected before the handshake can report
    // anything.
    socket->startServerEncryption();
}

void Host5250Server::Start(HostConnection* connection)
{
    auto scenario = m_factory();
    ++m_running;
    // The lambda captures nothing and takes its state as parameters: those are moved or copied
    // into the coroutine frame, while captures would be gone with the temporary lambda after the
    // first suspension.
    [](Host5250Server* self, std::unique_ptr<Scenario> owned, HostConnection* c) -> QCoro::Task<void> {
        try {
            co_await owned->Run(*c);
        } catch (const std::exception& e) {
            // The error is kept for Errors(), and the closing steps below still run.
            self->m_errors.append(QString::fromUtf8(e.what()));
        }
        c->Close();
        --self->m_running;
        if (!self->m_stopping)
            self->Retire(c);
        // Emitted last, so a slot sees the lowered count and the connection already retired.
        Q_EMIT self->scenarioFinished();
    }(this, std::move(scenario), connection);
}

} // namespace host5250
