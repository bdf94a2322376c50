/*
 * Builds, parses, prints and orders version numbers. The constructor enforces the component rules
 * by throwing, while Parse tests the same rules on text first and answers none, so outside input
 * raises no exception here.
 */
#include "keel/settings/version_number.h"

#include "platform/errors.h"

#include <QStringList>

#include <limits>

namespace keel {

VersionNumber::VersionNumber(std::vector<qint32> components)
    : m_components(std::move(components))
{
    if (m_components.size() < 2 || m_components.size() > 4)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("components"), QString::number(m_components.size()),
            QStringLiteral("A version has two to four components."));
    for (const qint32 component : m_components) {
        if (component < 0)
            throw platform::ArgumentOutOfRangeError(QStringLiteral("components"), QString::number(component),
                QStringLiteral("Version components are not negative."));
    }
}

std::optional<VersionNumber> VersionNumber::Parse(const QString& text)
{
    // split keeps empty parts, so "1..2" gives three parts and is refused at the empty one.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.size() > 4)
        return std::nullopt;
    std::vector<qint32> components;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return std::nullopt;
        qint64 value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (c.unicode() - '0');
            // Tested after each digit, so the 64-bit value cannot overflow however long the part
            // is: 2147483648 is refused at its tenth digit. Leading zeros pass, so "1.05" becomes
            // 1.5 and prints that way.
            if (value > std::numeric_limits<qint32>::max())
                return std::nullopt;
        }
        components.push_back(qint32(value));
    }
    return VersionNumber(std::move(components));
}

QString VersionNumber::ToString() const
{
    QStringList parts;
    for (const qint32 component : m_components)
        parts.append(QString::number(component));
    return parts.join(QLatin1Char('.'));
}

// Agrees with operator==: 1.2 and 1.2.0 are neither equal nor equivalent.
std::strong_ordering VersionNumber::operator<=>(const VersionNumber& other) const
{
    // Lexicographic order is exactly "a missing component is lower than a present one".
    return m_components <=> other.m_components;
}

} // namespace keel
