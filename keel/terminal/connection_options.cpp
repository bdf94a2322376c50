/*
 * Holds the parts of the connection options that need more than a getter: choosing the screen
 * size, comparing, hashing and printing. Equality and qHash go over the same eleven fields, so
 * options that compare equal also hash alike, as QHash needs of its keys. A field added to the
 * class has to be added to operator== too, or options differing in it count as equal.
 */
#include "keel/terminal/connection_options.h"

#include <QHashFunctions>

namespace keel {
namespace {

// Null and empty are different values of a string member.
bool SameText(const QString& a, const QString& b)
{
    // Qt's == treats a null string as equal to an empty one, hence the extra test of the null
    // flags.
    return a.isNull() == b.isNull() && a == b;
}

QString Show(const QString& text)
{
    return text.isNull() ? QString() : text;
}

} // namespace

ScreenSize ConnectionOptions::ScreenSizeForTerminalType() const
{
    if (m_terminalType == QLatin1String(WideTerminalTypeMonochrome)
        || m_terminalType == QLatin1String(WideTerminalTypeColor))
        return ScreenSize::Wide();
    return ScreenSize::Standard();
}

bool ConnectionOptions::operator==(const ConnectionOptions& o) const
{
    return SameText(m_host, o.m_host) && m_port == o.m_port && m_useTls == o.m_useTls
        && m_acceptAnyServerCertificate == o.m_acceptAnyServerCertificate && SameText(m_terminalType, o.m_terminalType)
        && SameText(m_deviceName, o.m_deviceName) && SameText(m_userName, o.m_userName) && m_ccsid == o.m_ccsid
        && m_connectTimeout == o.m_connectTimeout && m_keepAlive == o.m_keepAlive
        && SameText(m_caCertificatesFile, o.m_caCertificatesFile);
}

QString ConnectionOptions::ToString() const
{
    const ScreenSize size = ScreenSizeForTerminalType();
    // Each arg call fills the lowest-numbered marker left, so the calls must follow the numbering.
    // With default options the time-out reads 15000 ms and the size 24x80.
    return QStringLiteral("ConnectionOptions { Host = %1, Port = %2, UseTls = %3, AcceptAnyServerCertificate = %4, "
                          "TerminalType = %5, DeviceName = %6, UserName = %7, Ccsid = %8, ConnectTimeout = %9 ms, "
                          "KeepAlive = %10, CaCertificatesFile = %11, ScreenSizeForTerminalType = %12x%13 }")
        .arg(Show(m_host))
        .arg(m_port)
        .arg(m_useTls)
        .arg(m_acceptAnyServerCertificate)
        .arg(Show(m_terminalType), Show(m_deviceName), Show(m_userName))
        .arg(m_ccsid)
        .arg(qlonglong(m_connectTimeout.count()))
        .arg(m_keepAlive)
        .arg(Show(m_caCertificatesFile))
        .arg(size.Rows())
        .arg(size.Columns());
}

// Null and empty strings hash alike though operator== tells them apart; that costs a collision,
// not a wrong match.
size_t qHash(const ConnectionOptions& o, size_t seed) noexcept
{
    return qHashMulti(seed, o.Host(), o.Port(), o.UseTls(), o.AcceptAnyServerCertificate(), o.TerminalType(),
        o.DeviceName(), o.UserName(), o.Ccsid(), qlonglong(o.ConnectTimeout().count()), o.KeepAlive(),
        o.CaCertificatesFile());
}

} // namespace keel
