#pragma once
// The outcome of one update check: a status, the version that was checked, the verified
// manifest (for the first three statuses) and the message to show.

#include "keel/settings/settings_export.h"
#include "keel/settings/update_manifest.h"
#include "keel/settings/version_number.h"
#include "platform/localized_message.h"

#include <QtGlobal>

#include <optional>

namespace keel {

enum class UpdateStatus : qint32 {
    None = 0, // no check result; the checker never returns it
    UpToDate = 1,
    UpdateAvailable = 2,
    UpdateRequired = 3,  // the running version is below the manifest's minimum
    NotAvailable = 4,    // not configured, no manifest on the server, or the server unreachable
    InvalidManifest = 5, // the downloaded text does not verify or holds no usable manifest
};

class KEEL_SETTINGS_EXPORT UpdateCheckResult {
public:
    UpdateCheckResult(UpdateStatus status, VersionNumber currentVersion, std::optional<UpdateManifest> manifest,
        platform::LocalizedMessage message)
        : m_status(status)
        , m_currentVersion(std::move(currentVersion))
        , m_manifest(std::move(manifest))
        , m_message(std::move(message))
    {
    }

    UpdateStatus Status() const { return m_status; }
    const VersionNumber& CurrentVersion() const { return m_currentVersion; }
    const std::optional<UpdateManifest>& Manifest() const { return m_manifest; }
    const platform::LocalizedMessage& Message() const { return m_message; }

    // Available or required.
    bool IsUpdateAvailable() const;
    // The manifest's latest version as written, or the empty text.
    QString LatestVersionText() const;

    bool operator==(const UpdateCheckResult& other) const = default;

private:
    UpdateStatus m_status;
    VersionNumber m_currentVersion;
    std::optional<UpdateManifest> m_manifest;
    platform::LocalizedMessage m_message;
};

} // namespace keel
