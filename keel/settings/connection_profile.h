#pragma once
// A saved, named description of one host: how the terminal reaches it, how the data access
// panel reaches its database, and optionally the interface language to switch to. A value
// record; owners change it by copy (With...).

#include "keel/settings/app_settings.h"
#include "keel/settings/settings_export.h"
#include "keel/terminal/connection_options.h"

#include <QString>

#include <optional>
#include <vector>

namespace keel {

// Defaults of the database members: the first data provider kind and the SQL naming
// convention, by name, as the data access layer reads them.
inline constexpr const char* DefaultDatabaseKind = "Odbc";
inline constexpr const char* DefaultDatabaseOption = "Sql";
inline constexpr int DefaultDatabasePort = 8471;

class KEEL_SETTINGS_EXPORT ConnectionProfile {
public:
    ConnectionProfile();

    // A default profile with the given name (stored as given) and the options' host, port, TLS
    // flags, terminal type, device name, user, CCSID and keep-alive flag. The connect time-out
    // is not kept.
    static ConnectionProfile FromOptions(const QString& name, const ConnectionOptions& options);
    // A port typed as text: an invariant integer in 1..65535, blanks around it skipped; none
    // for anything else.
    static std::optional<int> ParsePort(const QString& text);
    // The connection options of the profile (the connect time-out at its default).
    ConnectionOptions ToOptions() const;

    const QString& Name() const { return m_name; }
    const QString& Host() const { return m_host; }
    qint32 Port() const { return m_port; }
    bool UseTls() const { return m_useTls; }
    bool AcceptAnyServerCertificate() const { return m_acceptAnyServerCertificate; }
    const QString& TerminalType() const { return m_terminalType; }
    const QString& DeviceName() const { return m_deviceName; }
    const QString& UserName() const { return m_userName; }
    qint32 Ccsid() const { return m_ccsid; }
    bool KeepAlive() const { return m_keepAlive; }
    const QString& DatabaseKind() const { return m_databaseKind; }
    qint32 DatabasePort() const { return m_databasePort; }
    const QString& DatabaseLibrary() const { return m_databaseLibrary; }
    const QString& DatabaseOption() const { return m_databaseOption; }
    const QString& DatabaseExtra() const { return m_databaseExtra; }
    std::optional<InterfaceLanguage> Language() const { return m_language; }

    // clang-format off
    ConnectionProfile WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    ConnectionProfile WithHost(QString v) const { auto c = *this; c.m_host = std::move(v); return c; }
    ConnectionProfile WithPort(qint32 v) const { auto c = *this; c.m_port = v; return c; }
    ConnectionProfile WithUseTls(bool v) const { auto c = *this; c.m_useTls = v; return c; }
    ConnectionProfile WithAcceptAnyServerCertificate(bool v) const { auto c = *this; c.m_acceptAnyServerCertificate = v; return c; }
    ConnectionProfile WithTerminalType(QString v) const { auto c = *this; c.m_terminalType = std::move(v); return c; }
    ConnectionProfile WithDeviceName(QString v) const { auto c = *this; c.m_deviceName = std::move(v); return c; }
    ConnectionProfile WithUserName(QString v) const { auto c = *this; c.m_userName = std::move(v); return c; }
    ConnectionProfile WithCcsid(qint32 v) const { auto c = *this; c.m_ccsid = v; return c; }
    ConnectionProfile WithKeepAlive(bool v) const { auto c = *this; c.m_keepAlive = v; return c; }
    ConnectionProfile WithDatabaseKind(QString v) const { auto c = *this; c.m_databaseKind = std::move(v); return c; }
    ConnectionProfile WithDatabasePort(qint32 v) const { auto c = *this; c.m_databasePort = v; return c; }
    ConnectionProfile WithDatabaseLibrary(QString v) const { auto c = *this; c.m_databaseLibrary = std::move(v); return c; }
    ConnectionProfile WithDatabaseOption(QString v) const { auto c = *this; c.m_databaseOption = std::move(v); return c; }
    ConnectionProfile WithDatabaseExtra(QString v) const { auto c = *this; c.m_databaseExtra = std::move(v); return c; }
    ConnectionProfile WithLanguage(std::optional<InterfaceLanguage> v) const { auto c = *this; c.m_language = v; return c; }
    // clang-format on

    ConnectionProfile Clone() const { return *this; }
    // A copy with a null terminal type, a blank database kind or option, a database port
    // outside 1-65535 and null database texts replaced by their defaults; nothing else changes.
    ConnectionProfile Normalize() const;

    // Over all 16 properties; texts ordinal and case-sensitive with null unlike empty, the
    // language including its presence.
    bool operator==(const ConnectionProfile& other) const;
    bool operator!=(const ConnectionProfile& other) const { return !(*this == other); }
    QString ToString() const;

    // The properties in declared order, which is also the member order of the profile file.
    static const std::vector<detail::RecordField<ConnectionProfile>>& Fields();

private:
    QString m_name;
    QString m_host;
    qint32 m_port = 23;
    bool m_useTls = false;
    bool m_acceptAnyServerCertificate = false;
    QString m_terminalType;
    QString m_deviceName;
    QString m_userName;
    qint32 m_ccsid = 37;
    bool m_keepAlive = true;
    QString m_databaseKind;
    qint32 m_databasePort = DefaultDatabasePort;
    QString m_databaseLibrary;
    QString m_databaseOption;
    QString m_databaseExtra;
    std::optional<InterfaceLanguage> m_language;
};

KEEL_SETTINGS_EXPORT size_t qHash(const ConnectionProfile& profile, size_t seed = 0) noexcept;

} // namespace keel
