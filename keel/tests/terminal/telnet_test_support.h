#pragma once
// Shared pieces of the Telnet transport tests: the loopback host in this process, options
// that point at it, and the count of open file descriptors.

#include "keel/terminal/connection_options.h"
#include "testing/host5250/host_server.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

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

} // namespace telnettest
