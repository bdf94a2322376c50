/*
 * An HTTP proxy for tests that opens CONNECT tunnels to this machine and demands a user and
 * password. ReadFrom gathers the request head, checks it and records a tunnel entry, refused ones
 * included; Open then connects to the target and joins the two sockets, after which bytes pass
 * both ways unread. The entry's status follows what the client was told: 407, 502 or 200. Signals
 * drive all of it, so an event loop must run.
 */
#include "testing/aihost/connect_proxy.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace aihost {

// The expected header value is made once and compared whole: user "u" and password "p" give "Basic
// dTpw".
ConnectProxy::ConnectProxy(QByteArray user, QByteArray password, QObject* parent)
    : QObject(parent)
    , m_expected("Basic " + (user + ':' + password).toBase64())
{
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &ConnectProxy::Accept);
}

ConnectProxy::~ConnectProxy() = default;

bool ConnectProxy::Listen()
{
    // The system picks a free port.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void ConnectProxy::Accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        client->setParent(this);
        // As long as the client has an entry here, its bytes are still part of the request head.
        m_buffers.insert(client, {});
        connect(client, &QTcpSocket::readyRead, this, [this, client] { ReadFrom(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            m_buffers.remove(client);
            client->deleteLater();
        });
    }
}

void ConnectProxy::ReadFrom(QTcpSocket* client)
{
    if (!m_buffers.contains(client))
        return;
    QByteArray& buffer = m_buffers[client];
    buffer += client->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // Bytes after the blank line already belong to the tunnel, such as a TLS greeting sent early.
    // They are copied before the remove below, which ends the life of `buffer`.
    QByteArray early = buffer.mid(end + 4);
    m_buffers.remove(client);
    // From here on new bytes wait in the client's socket until Open joins the two sides. The
    // disconnected handler stays connected.
    disconnect(client, &QTcpSocket::readyRead, this, nullptr);

    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    Tunnel tunnel;
    tunnel.target = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0 && lines[i].left(colon).trimmed().toLower() == "proxy-authorization")
            tunnel.credential = lines[i].mid(colon + 1).trimmed();
    }
    // Another method is refused with 407 even when its credential is right.
    if (start.value(0) != "CONNECT" || tunnel.credential != m_expected) {
        tunnel.status = 407;
        m_tunnels.append(tunnel);
        client->write("HTTP/1.1 407 Proxy Authentication Required\r\nproxy-authenticate: Basic realm=\"aihost\"\r\n"
                      "content-length: 0\r\nconnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    // Open takes the last entry as its own, so the append must come directly before it.
    m_tunnels.append(tunnel);
    Open(client, tunnel.target, std::move(early));
}

void ConnectProxy::Open(QTcpSocket* client, const QByteArray& target, QByteArray early)
{
    // "localhost:8443" gives the host "localhost" and the port 8443.
    const qsizetype colon = target.lastIndexOf(':');
    const QByteArray host = target.left(colon);
    const quint16 port = static_cast<quint16>(target.mid(colon + 1).toUInt());
    // The handlers below keep an index, since a reference could go stale when a later tunnel makes
    // the list grow.
    const qsizetype index = m_tunnels.size() - 1;
    // Loopback only: this proxy never reaches out.
    if (host != "localhost" && host != "127.0.0.1") {
        m_tunnels[index].status = 502;
        client->write("HTTP/1.1 502 Bad Gateway\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    // As a child of the client socket the upstream one is deleted with it.
    auto* upstream = new QTcpSocket(client);
    // The order matters: the 200 line goes first, before upstream bytes can be passed on, and the
    // early bytes go ahead of anything read later, so the stream stays in sequence.
    connect(upstream, &QTcpSocket::connected, client, [this, client, upstream, index, early] {
        m_tunnels[index].status = 200;
        client->write("HTTP/1.1 200 Connection Established\r\n\r\n");
        if (!early.isEmpty())
            upstream->write(early);
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
        // Bytes that came while the connection was being made have already raised their signal, so
        // they are sent on here and not left until more arrive.
        if (client->bytesAvailable() > 0)
            upstream->write(client->readAll());
    });
    connect(upstream, &QTcpSocket::errorOccurred, client, [this, client, index](QAbstractSocket::SocketError) {
        // Status 0 means that the client has had no answer yet, so a 502 can still be sent. Once
        // the tunnel is open that text would land among its bytes, so the client is just closed.
        if (m_tunnels[index].status == 0) {
            m_tunnels[index].status = 502;
            client->write("HTTP/1.1 502 Bad Gateway\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
        }
        client->disconnectFromHost();
    });
    // Connects to the loopback address itself, with no name lookup for the target.
    upstream->connectToHost(QHostAddress::LocalHost, port);
}

} // namespace aihost
