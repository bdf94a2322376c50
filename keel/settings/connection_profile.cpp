/*
 * Converts connection profiles to and from the options a connection takes, repairs unusable stored
 * values and parses a typed port. Comparison, hashing and the text form do not name the members
 * themselves: they walk the one table that Fields() returns, so the three agree on what a profile
 * consists of. Values are taken as given when a profile is built, and only Normalize() replaces
 * bad ones, in a copy.
 */
#include "keel/settings/connection_profile.h"

#include "keel/settings/record_fields.h"

#include "platform/text.h"

namespace keel {

// The database library and extra text start empty rather than null because equality tells the two
// apart. Normalize() therefore leaves the database members of a default profile as they are.
ConnectionProfile::ConnectionProfile()
    : m_terminalType(QString::fromLatin1(DefaultTerminalType))
    , m_databaseKind(QString::fromLatin1(DefaultDatabaseKind))
    , m_databaseLibrary(QStringLiteral(""))
    , m_databaseOption(QString::fromLatin1(DefaultDatabaseOption))
    , m_databaseExtra(QStringLiteral(""))
{
}

ConnectionProfile ConnectionProfile::FromOptions(const QString& name, const ConnectionOptions& options)
{
    // The options carry no database members or language, so these keep the constructor's defaults.
    // Rebuilding an existing profile this way would drop its own values for them.
    ConnectionProfile profile;
    profile.m_name = name;
    profile.m_host = options.Host();
    profile.m_port = options.Port();
    profile.m_useTls = options.UseTls();
    profile.m_acceptAnyServerCertificate = options.AcceptAnyServerCertificate();
    profile.m_terminalType = options.TerminalType();
    profile.m_deviceName = options.DeviceName();
    profile.m_userName = options.UserName();
    profile.m_ccsid = options.Ccsid();
    profile.m_keepAlive = options.KeepAlive();
    return profile;
}

ConnectionOptions ConnectionProfile::ToOptions() const
{
    return ConnectionOptions()
        .WithHost(m_host)
        .WithPort(m_port)
        .WithUseTls(m_useTls)
        .WithAcceptAnyServerCertificate(m_acceptAnyServerCertificate)
        .WithTerminalType(m_terminalType)
        .WithDeviceName(m_deviceName)
        .WithUserName(m_userName)
        .WithCcsid(m_ccsid)
        .WithKeepAlive(m_keepAlive);
}

const std::vector<detail::RecordField<ConnectionProfile>>& ConnectionProfile::Fields()
{
    using detail::Field;
    // Built once, on the first call, and shared afterwards. A new member needs an entry here, or
    // equality, hashing, the text form and the profile file all pass over it.
    static const std::vector<detail::RecordField<ConnectionProfile>> fields{
        Field<&ConnectionProfile::m_name>("Name"),
        Field<&ConnectionProfile::m_host>("Host"),
        Field<&ConnectionProfile::m_port>("Port"),
        Field<&ConnectionProfile::m_useTls>("UseTls"),
        Field<&ConnectionProfile::m_acceptAnyServerCertificate>("AcceptAnyServerCertificate"),
        Field<&ConnectionProfile::m_terminalType>("TerminalType"),
        Field<&ConnectionProfile::m_deviceName>("DeviceName"),
        Field<&ConnectionProfile::m_userName>("UserName"),
        Field<&ConnectionProfile::m_ccsid>("Ccsid"),
        Field<&ConnectionProfile::m_keepAlive>("KeepAlive"),
        Field<&ConnectionProfile::m_databaseKind>("DatabaseKind"),
        Field<&ConnectionProfile::m_databasePort>("DatabasePort"),
        Field<&ConnectionProfile::m_databaseLibrary>("DatabaseLibrary"),
        Field<&ConnectionProfile::m_databaseOption>("DatabaseOption"),
        Field<&ConnectionProfile::m_databaseExtra>("DatabaseExtra"),
        Field<&ConnectionProfile::m_language>("Language"),
    };
    return fields;
}

ConnectionProfile ConnectionProfile::Normalize() const
{
    ConnectionProfile copy = Clone();
    // Only null is replaced here; an empty terminal type stays empty.
    if (copy.m_terminalType.isNull())
        copy.m_terminalType = QString::fromLatin1(DefaultTerminalType);
    if (platform::IsNullOrWhiteSpace(copy.m_databaseKind))
        copy.m_databaseKind = QString::fromLatin1(DefaultDatabaseKind);
    // A port of 0 or 70000 becomes 8471. The host port, m_port, is not checked in this method.
    if (copy.m_databasePort < 1 || copy.m_databasePort > 65535)
        copy.m_databasePort = DefaultDatabasePort;
    if (copy.m_databaseLibrary.isNull())
        copy.m_databaseLibrary = QStringLiteral("");
    if (platform::IsNullOrWhiteSpace(copy.m_databaseOption))
        copy.m_databaseOption = QString::fromLatin1(DefaultDatabaseOption);
    if (copy.m_databaseExtra.isNull())
        copy.m_databaseExtra = QStringLiteral("");
    return copy;
}

bool ConnectionProfile::operator==(const ConnectionProfile& other) const
{
    return detail::EqualRecords(Fields(), *this, other);
}

QString ConnectionProfile::ToString() const
{
    return detail::RecordText(Fields(), "ConnectionProfile", *this);
}

size_t qHash(const ConnectionProfile& profile, size_t seed) noexcept
{
    // Uses the same table as operator==, so that equal profiles can be found under one hash.
    return detail::HashRecord(ConnectionProfile::Fields(), profile, seed);
}

namespace {

// Blanks as the invariant integer parser skips them: tab to carriage return, and space.
bool IsNumberBlank(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

std::optional<int> ConnectionProfile::ParsePort(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsNumberBlank(text[begin]))
        ++begin;
    while (end > begin && IsNumberBlank(text[end - 1]))
        --end;
    bool negative = false;
    // At most one sign is taken, and it must touch the digits: "+80" gives 80, while "+ 80" and
    // "--80" fail in the digit loop.
    if (begin < end && (text[begin] == u'+' || text[begin] == u'-')) {
        negative = text[begin] == u'-';
        ++begin;
    }
    // Catches empty text, blanks alone and a lone sign, which would otherwise pass the loop
    // without a digit.
    if (begin == end)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Since value is at most 65535 before this step, it never exceeds 655359 and cannot
        // overflow, however long the text. For "65536" it goes 6553, then 65536, and is refused;
        // leading zeros are harmless, so "0080" gives 80.
        value = value * 10 + (c.unicode() - u'0');
        if (value > 65535)
            return std::nullopt; // out of range whatever follows
    }
    // The sign is judged only after the digits, so "-5" and "-0" are both refused, as is plain
    // "0".
    if (negative || value < 1)
        return std::nullopt;
    return int(value);
}

} // namespace keel
