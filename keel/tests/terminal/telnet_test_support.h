#pragma once
// Shared pieces of the Telnet transport tests: the loopback host in this process, options
// that point at it, and the count of open file descriptors.

#include "keel/terminal/connection_options.h"
#include "testing/host5250/host_server.h"

#include <QDir>
#include <QString>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace telnettest {

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline int OpenFileDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// A host on 127.0.0.1 that plays the scenario on every connection.
class LoopbackHost {
public:
    explicit LoopbackHost(host5250::ScenarioFactory factory)
        : m_server(std::move(factory))
    {
        EXPECT_TRUE(m_server.Listen());
    }
    explicit LoopbackHost(const QString& builtInScenario)
        : LoopbackHost([builtInScenario] { return host5250::BuiltInScenario(builtInScenario); })
    {
    }

    host5250::Host5250Server& Server() { return m_server; }

    keel::ConnectionOptions Options(const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return keel::ConnectionOptions()
            .WithHost(host)
            .WithPort(m_server.Port())
            .WithTerminalType(QStringLiteral("IBM-3477-FC"));
    }

private:
    host5250::Host5250Server m_server;
};

// A loopback listener whose accept queue is full, so that it drops further connection
// requests and a connect to it hangs until the caller's limit. Full() is false when the
// queue did not fill (the test should skip then).
class FullBacklogListener {
public:
    FullBacklogListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 0) != 0) {
            ADD_FAILURE() << "no loopback listener";
            return;
        }
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 8 && !m_full; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            m_fillers.push_back(s);
            ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd poll{s, POLLOUT, 0};
            m_full = ::poll(&poll, 1, 200) == 0;
        }
    }
    ~FullBacklogListener()
    {
        for (int s : m_fillers)
            ::close(s);
        ::close(m_listener);
    }
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    bool Full() const { return m_full; }
    quint16 Port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    bool m_full = false;
    std::vector<int> m_fillers;
};

} // namespace telnettest
