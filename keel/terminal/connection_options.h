#pragma once
// Everything that describes one TN5250 connection: where, how (TLS, time-out, keep-alive),
// what to tell the host during negotiation, and the screen's code page. Checked by nobody
// here: a bad host or port fails in the connect attempt and is reported from there.

#include "keel/terminal/screen_size.h"
#include "keel/terminal/terminal_core_export.h"

#include <QString>

#include <chrono>

namespace keel {

// Registered TN5250 terminal types (RFC 1205): a 24x80 display by default, two 27x132 ones.
inline constexpr const char* DefaultTerminalType = "IBM-5251-11";
inline constexpr const char* WideTerminalTypeMonochrome = "IBM-3180-2";
inline constexpr const char* WideTerminalTypeColor = "IBM-3477-FC";

class KEEL_TERMINAL_CORE_EXPORT ConnectionOptions {
public:
    ConnectionOptions() = default;

    const QString& Host() const { return m_host; }
    int Port() const { return m_port; }
    bool UseTls() const { return m_useTls; }
    bool AcceptAnyServerCertificate() const { return m_acceptAnyServerCertificate; }
    const QString& TerminalType() const { return m_terminalType; }
    const QString& DeviceName() const { return m_deviceName; }
    const QString& UserName() const { return m_userName; }
    int Ccsid() const { return m_ccsid; }
    std::chrono::milliseconds ConnectTimeout() const { return m_connectTimeout; }
    bool KeepAlive() const { return m_keepAlive; }
    // A PEM file of certificate authorities trusted for TLS beside the system's; null: none.
    const QString& CaCertificatesFile() const { return m_caCertificatesFile; }

    // clang-format off
    ConnectionOptions WithHost(QString value) const { auto c = *this; c.m_host = std::move(value); return c; }
    ConnectionOptions WithPort(int value) const { auto c = *this; c.m_port = value; return c; }
    ConnectionOptions WithUseTls(bool value) const { auto c = *this; c.m_useTls = value; return c; }
    ConnectionOptions WithAcceptAnyServerCertificate(bool value) const { auto c = *this; c.m_acceptAnyServerCertificate = value; return c; }
    ConnectionOptions WithTerminalType(QString value) const { auto c = *this; c.m_terminalType = std::move(value); return c; }
    ConnectionOptions WithDeviceName(QString value) const { auto c = *this; c.m_deviceName = std::move(value); return c; }
    ConnectionOptions WithUserName(QString value) const { auto c = *this; c.m_userName = std::move(value); return c; }
    ConnectionOptions WithCcsid(int value) const { auto c = *this; c.m_ccsid = value; return c; }
    ConnectionOptions WithConnectTimeout(std::chrono::milliseconds value) const { auto c = *this; c.m_connectTimeout = value; return c; }
    ConnectionOptions WithKeepAlive(bool value) const { auto c = *this; c.m_keepAlive = value; return c; }
    ConnectionOptions WithCaCertificatesFile(QString value) const { auto c = *this; c.m_caCertificatesFile = std::move(value); return c; }
    // clang-format on

    // 27x132 for exactly one of the two wide terminal types (case-sensitive), else 24x80.
    ScreenSize ScreenSizeForTerminalType() const;

    // Keep-alive timing applied by the connector when KeepAlive is on.
    static constexpr std::chrono::seconds KeepAliveTime{60};
    static constexpr std::chrono::seconds KeepAliveInterval{10};
    static constexpr int KeepAliveRetryCount = 5;

    // Strings compare ordinal and null-sensitive, as the record's members are.
    bool operator==(const ConnectionOptions& other) const;
    bool operator!=(const ConnectionOptions& other) const { return !(*this == other); }

    QString ToString() const;

private:
    QString m_host;
    int m_port = 23;
    bool m_useTls = false;
    bool m_acceptAnyServerCertificate = false;
    QString m_terminalType = QString::fromLatin1(DefaultTerminalType);
    QString m_deviceName;
    QString m_userName;
    int m_ccsid = 37;
    std::chrono::milliseconds m_connectTimeout = std::chrono::seconds(15);
    bool m_keepAlive = true;
    QString m_caCertificatesFile;
};

KEEL_TERMINAL_CORE_EXPORT size_t qHash(const ConnectionOptions& options, size_t seed = 0) noexcept;

} // namespace keel
