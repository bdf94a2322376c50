#pragma once
// A TN5250 host on 127.0.0.1 for tests and for developers: plain or TLS, an ephemeral port
// by default, one scenario per accepted connection. Everything runs on the thread that made
// it, beside the client under test.

#include "testing/host5250/scenario.h"

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTcpServer>

#include <memory>

namespace host5250 {

class Host5250Server : public QObject {
    Q_OBJECT
public:
    explicit Host5250Server(ScenarioFactory factory, QObject* parent = nullptr);
    // Aborts the open connections and lets their scenarios run to their end.
    ~Host5250Server() override;

    // TLS for every later connection, with this certificate (and the chain after it) and key.
    void UseTls(QList<QSslCertificate> chain, QSslKey key);
    // PEM texts as written by TestPki or read from files; false when they do not parse.
    bool UseTls(const QByteArray& certificatePem, const QByteArray& keyPem);

    bool Listen(quint16 port = 0);
    // The kernel's receive buffer of later connections, in bytes (0: the system's own, which
    // grows to megabytes). A small one makes a host that stops reading push back at once.
    // Call after Listen.
    void SetReceiveBufferSize(int bytes);
    quint16 Port() const;

    // Connections accepted, and scenarios still running.
    int AcceptedCount() const { return m_accepted; }
    int RunningCount() const { return m_running; }
    // Errors thrown by scenarios and failed TLS handshakes, for tests that check the host side.
    const QStringList& Errors() const { return m_errors; }

Q_SIGNALS:
    void scenarioFinished();

private:
    class Listener;
    void Accept(qintptr descriptor);
    void Start(HostConnection* connection);
    void Retire(HostConnection* connection);

    ScenarioFactory m_factory;
    std::unique_ptr<Listener> m_listener;
    QList<QSslCertificate> m_chain;
    QSslKey m_key;
    int m_accepted = 0;
    int m_running = 0;
    bool m_stopping = false;
    QStringList m_errors;
    QList<HostConnection*> m_connections;
    QList<HostConnection*> m_finished;
};

} // namespace host5250
