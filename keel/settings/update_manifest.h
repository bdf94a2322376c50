#pragma once
// What the publisher says about the current releases: the latest version, the oldest version
// that may still be used, a link for the user, and per platform the download of the release.
// Read from the verified payload of a signed token (SignedManifestVerifier).

#include "keel/settings/settings_export.h"
#include "keel/settings/version_number.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace keel {

class KEEL_SETTINGS_EXPORT PlatformRelease {
public:
    PlatformRelease() = default;
    PlatformRelease(QString downloadAddress, QString extraText, qint64 extraNumber)
        : m_downloadAddress(std::move(downloadAddress))
        , m_extraText(std::move(extraText))
        , m_extraNumber(extraNumber)
    {
    }

    const QString& DownloadAddress() const { return m_downloadAddress; }
    // Carried but not read (the release's digest and size).
    const QString& ExtraText() const { return m_extraText; }
    qint64 ExtraNumber() const { return m_extraNumber; }

    bool operator==(const PlatformRelease& other) const;

private:
    QString m_downloadAddress;
    QString m_extraText;
    qint64 m_extraNumber = 0;
};

class KEEL_SETTINGS_EXPORT UpdateManifest {
public:
    using PlatformMap = QMap<QString, PlatformRelease>;

    UpdateManifest() = default;
    UpdateManifest(QString latestVersion, QString details, QString minimumVersion, QString link,
        std::optional<PlatformMap> platforms);

    const QString& LatestVersion() const { return m_latestVersion; }
    // Carried but not used.
    const QString& Details() const { return m_details; }
    const QString& MinimumVersion() const { return m_minimumVersion; }
    const QString& Link() const { return m_link; }
    // Platform key (exact, case-sensitive) to release; none when the manifest has no map.
    const std::optional<PlatformMap>& Platforms() const { return m_platforms; }

    // The texts parsed as versions; none when missing or not a version.
    std::optional<VersionNumber> LatestVersionValue() const { return VersionNumber::Parse(m_latestVersion); }
    std::optional<VersionNumber> MinimumVersionValue() const { return VersionNumber::Parse(m_minimumVersion); }

    // The entry of exactly that key, or none.
    std::optional<PlatformRelease> GetPlatformRelease(const QString& platformKey) const;

    // Texts ordinal with null unlike empty; the platform maps entry by entry.
    bool operator==(const UpdateManifest& other) const;

private:
    QString m_latestVersion;
    QString m_details;
    QString m_minimumVersion;
    QString m_link;
    std::optional<PlatformMap> m_platforms;
};

// The manifest's JSON form. Member names are fixed keys: "version", "changelog", "minVer",
// "about" and "releases" (an object from platform key to entry), and in an entry "url",
// "sha256" and "size". Members may come in any order, unknown ones are ignored, and an absent
// or null member leaves the value null (0 for the size).
class KEEL_SETTINGS_EXPORT UpdateJsonContext {
public:
    // None for the JSON literal null. Malformed text, a top-level value that is not an object
    // or a member of the wrong kind is a FormatError.
    static std::optional<UpdateManifest> Deserialize(const QByteArray& utf8);
};

} // namespace keel
