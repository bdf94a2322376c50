#pragma once
// The host's operating-system release (version and release, read out of a reply text such as
// the FTP server's answer to SYST), and the target releases a library save can be made for.

#include "keel/backup/backup_export.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace keel {

class KEEL_BACKUP_EXPORT HostRelease {
public:
    HostRelease(qint32 version, qint32 release)
        : m_version(version)
        , m_release(release)
    {
    }

    qint32 Version() const { return m_version; }
    qint32 Release() const { return m_release; }
    // V7R4M0: the modification level is always written as 0.
    QString Text() const;

    // The first V<digits>R<digits>M in the text, in either case, with a version above 0;
    // digits after the M are not read. None without one.
    static std::optional<HostRelease> TryParse(const QString& text);

    bool operator==(const HostRelease&) const = default;

private:
    qint32 m_version;
    qint32 m_release;
};

class KEEL_BACKUP_EXPORT TargetReleaseList {
public:
    // The target release that means the host's own.
    static constexpr const char* Current = "*CURRENT";
    // The releases a save can be made for, oldest first.
    static const QStringList& KnownReleases();
    // *CURRENT, then the host's release and up to two earlier releases, newest first; just
    // *CURRENT without a release, and *CURRENT and the release when it is not a known one.
    static QStringList Build(const std::optional<HostRelease>& release);
};

} // namespace keel
