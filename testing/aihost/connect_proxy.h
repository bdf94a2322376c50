#pragma once
// An HTTP proxy on 127.0.0.1 that only tunnels (CONNECT) to loopback ports, and only for a
// client that sends the Basic credentials it was given: without them, or with others, it
// answers 407 with a Basic challenge and closes. Every CONNECT is recorded with its answer.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace aihost {

class ConnectProxy : public QObject {
    Q_OBJECT
public:
    struct Tunnel {
        QByteArray target;     // host:port as asked
        QByteArray credential; // the Proxy-Authorization value, empty when none came
        int status = 0;        // 200, 407, or 502 when the target could not be reached
    };

    ConnectProxy(QByteArray user, QByteArray password, QObject* parent = nullptr);
    ~ConnectProxy() override;

    bool Listen();
    quint16 Port() const { return m_server.serverPort(); }
    const QList<Tunnel>& Tunnels() const { return m_tunnels; }

private:
    void Accept();
    void ReadFrom(QTcpSocket* client);
    void Open(QTcpSocket* client, const QByteArray& target, QByteArray early);

    QByteArray m_expected;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Tunnel> m_tunnels;
};

} // namespace aihost
