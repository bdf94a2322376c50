#pragma once
// Answers whether a newer version exists and whether it must be installed: downloads the
// signed manifest token, verifies it and compares versions. Network and content problems
// become statuses, never exceptions; only a cancellation by the caller ends a check without a
// result.

#include "keel/settings/settings_export.h"
#include "keel/settings/update_check_options.h"
#include "keel/settings/update_check_result.h"
#include "keel/settings/version_number.h"

#include "platform/cancellation.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class QNetworkAccessManager;

namespace keel {

class KEEL_SETTINGS_EXPORT UpdateChecker {
public:
    // Without a manager the checker creates its own, on this thread, and applies the options'
    // time-out to every request; a given manager is not owned and keeps its own limits.
    explicit UpdateChecker(UpdateCheckOptions options, QNetworkAccessManager* network = nullptr);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    const UpdateCheckOptions& Options() const { return m_options; }

    // One GET of the manifest address, then the verdict. Throws OperationCanceled when the
    // token fires. Checks may overlap; the checker must outlive them. Runs on the thread that
    // owns the network manager.
    QCoro::Task<UpdateCheckResult> CheckAsync(VersionNumber currentVersion, platform::CancellationToken token = {});

    // The key of this build in the manifest's release map: "android", "windows-x64",
    // "linux-x64", or the empty text for any other build.
    static QString CurrentPlatformKey();

    // A token is a few hundred bytes; a body beyond this is not a manifest.
    static constexpr qint64 MaximumTokenSize = 1024 * 1024;

private:
    UpdateCheckOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager* m_network;
};

} // namespace keel
