/*
 * Finds a release such as V7R4M0 inside free text and turns it into the list of releases a save
 * can target. TryParse scans for the pattern with the two helpers. Build then takes its result,
 * writes it back through Text and looks that text up among the known releases, so both must spell
 * a release the same way.
 */
#include "keel/backup/host_release.h"

#include <limits>

namespace keel {
namespace {

// The digits at the position as a number, the position moved past them; -1 without any, or
// when they do not fit 32 bits.
qint64 ReadNumber(const QString& text, qsizetype& position)
{
    qint64 value = 0;
    const qsizetype start = position;
    bool overflow = false;
    while (position < text.size() && text[position] >= u'0' && text[position] <= u'9') {
        // Once the value passes the 32-bit limit it stops growing, but the remaining digits are
        // still skipped. The check after each digit keeps the 64-bit sum from overflowing.
        if (!overflow)
            value = value * 10 + (text[position].unicode() - u'0');
        overflow = overflow || value > std::numeric_limits<qint32>::max();
        ++position;
    }
    return position == start || overflow ? -1 : value;
}

bool IsAt(const QString& text, qsizetype position, char16_t upper)
{
    return position < text.size() && (text[position] == QChar(upper) || text[position] == QChar(upper + 32));
}

} // namespace

QString HostRelease::Text() const
{
    return QStringLiteral("V%1R%2M0").arg(m_version).arg(m_release);
}

std::optional<HostRelease> HostRelease::TryParse(const QString& text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!IsAt(text, at, u'V'))
            continue;
        qsizetype position = at + 1;
        const qint64 version = ReadNumber(text, position);
        // A failed match resumes one character after this V, not where the digits ended, so
        // "VV7R4M0" still yields version 7, release 4.
        if (version <= 0 || !IsAt(text, position, u'R'))
            continue;
        ++position;
        const qint64 release = ReadNumber(text, position);
        if (release < 0 || !IsAt(text, position, u'M'))
            continue;
        return HostRelease(qint32(version), qint32(release));
    }
    return std::nullopt;
}

const QStringList& TargetReleaseList::KnownReleases()
{
    static const QStringList releases{QStringLiteral("V5R4M0"), QStringLiteral("V6R1M0"), QStringLiteral("V7R1M0"),
        QStringLiteral("V7R2M0"), QStringLiteral("V7R3M0"), QStringLiteral("V7R4M0"), QStringLiteral("V7R5M0"),
        QStringLiteral("V7R6M0")};
    return releases;
}

QStringList TargetReleaseList::Build(const std::optional<HostRelease>& release)
{
    QStringList list{QLatin1String(Current)};
    if (!release)
        return list;
    const QString text = release->Text();
    const qsizetype index = KnownReleases().indexOf(text);
    if (index < 0) {
        list.append(text);
        return list;
    }
    // Walking down gives newest first only because the known list is oldest first. V7R4M0 at index
    // 5 adds indexes 5, 4 and 3, while V6R1M0 at index 1 adds just two.
    for (qsizetype i = index; i >= 0 && i > index - 3; --i)
        list.append(KnownReleases()[i]);
    return list;
}

} // namespace keel
