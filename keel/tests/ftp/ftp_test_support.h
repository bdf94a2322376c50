#pragma once
// Shared pieces of the FTP client tests: the loopback IBM i FTP host in this process, a client
// connected and logged on to it, and a raw peer that plays scripted bytes for the reply rules.

#include "keel/ftp/ftp_client.h"
#include "platform/errors.h"
#include "testing/ftphost/ftp_host_server.h"
#include "testsupport/tasks.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace ftptest {

using platform::CancellationToken;

inline std::unique_ptr<keel::FtpClient> Connect(quint16 port)
{
    return testsupport::Run(keel::FtpClient::ConnectAsync(QStringLiteral("127.0.0.1"), port, CancellationToken()));
}

inline keel::FtpReply Send(keel::FtpClient& client, const QString& command)
{
    return testsupport::Run(client.SendCommandAsync(command, CancellationToken()));
}

inline void Dispose(keel::FtpClient& client)
{
    testsupport::Run(client.DisposeAsync());
}

// The FTP host with the sample library, listening on an ephemeral port.
class FtpHost {
public:
    FtpHost()
        : m_server(ftphost::FtpHostState::Sample())
    {
        EXPECT_TRUE(m_server.Listen());
    }

    ftphost::FtpHostServer& Server() { return m_server; }
    ftphost::FtpHostState& State() { return m_server.State(); }
    quint16 Port() const { return m_server.Port(); }
    void AddFault(ftphost::FtpHostFault fault) { m_server.State().faults.insert(fault); }
    // What the last session received.
    QStringList LastTranscript() const { return m_server.Transcript(m_server.AcceptedCount() - 1); }

    std::unique_ptr<keel::FtpClient> Connect() { return ftptest::Connect(Port()); }
    // Connected and logged on as the sample user; a failed login fails the test.
    std::unique_ptr<keel::FtpClient> Logon()
    {
        auto client = Connect();
        const keel::FtpReply reply = testsupport::Run(
            client->LoginAsync(QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"), CancellationToken()));
        EXPECT_EQ(reply.Code(), 230) << qPrintable(reply.Text());
        return client;
    }

private:
    ftphost::FtpHostServer m_server;
};

// A peer that sends scripted bytes: the greeting's pieces as soon as a client connects (one
// event-loop pause of 30 ms between pieces, so each arrives in a segment of its own), then one
// scripted answer per line it receives. Every received line is recorded.
class ScriptedPeer : public QObject {
public:
    ScriptedPeer(QList<QByteArray> greeting, QList<QByteArray> answers, bool closeAfterGreeting = false)
        : m_greeting(std::move(greeting))
        , m_answers(std::move(answers))
        , m_closeAfterGreeting(closeAfterGreeting)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket.reset(m_server.nextPendingConnection());
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(m_socket.get(), &QIODevice::readyRead, this, [this] { OnReadyRead(); });
            SendGreetingPiece(0);
        });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    }

    quint16 Port() const { return m_server.serverPort(); }
    const QStringList& Received() const { return m_received; }

private:
    void SendGreetingPiece(qsizetype index)
    {
        if (!m_socket)
            return;
        if (index >= m_greeting.size()) {
            if (m_closeAfterGreeting)
                m_socket->disconnectFromHost();
            return;
        }
        m_socket->write(m_greeting[index]);
        m_socket->flush();
        QTimer::singleShot(30, this, [this, index] { SendGreetingPiece(index + 1); });
    }

    void OnReadyRead()
    {
        m_buffer.append(m_socket->readAll());
        qsizetype end;
        while ((end = m_buffer.indexOf("\r\n")) >= 0) {
            m_received.append(QString::fromLatin1(m_buffer.left(end)));
            m_buffer.remove(0, end + 2);
            if (!m_answers.isEmpty()) {
                m_socket->write(m_answers.takeFirst());
                m_socket->flush();
            }
        }
    }

    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_socket;
    QList<QByteArray> m_greeting;
    QList<QByteArray> m_answers;
    bool m_closeAfterGreeting;
    QByteArray m_buffer;
    QStringList m_received;
};

// Bytes that differ at every position of a long stretch (a fixed seed).
inline QByteArray PatternBytes(qsizetype size, quint32 seed = 20240315)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// A source of `size` bytes made as they are read, for uploads larger than memory.
class GeneratedSource : public QIODevice {
public:
    explicit GeneratedSource(qint64 size)
        : m_size(size)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, m_size - m_at);
        for (qint64 i = 0; i < count; ++i)
            data[i] = char((m_at + i) % 251);
        m_at += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
    qint64 m_at = 0;
};

// A destination that only counts what it is given, for downloads larger than memory.
class CountingSink : public QIODevice {
public:
    CountingSink() { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    qint64 Count() const { return m_count; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        m_count += size;
        return size;
    }

private:
    qint64 m_count = 0;
};

} // namespace ftptest
