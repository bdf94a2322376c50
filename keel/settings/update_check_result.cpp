/*
 * Condenses a finished check into what a caller shows: whether a newer version waits, and its
 * text, empty without a manifest.
 */
#include "keel/settings/update_check_result.h"

namespace keel {

bool UpdateCheckResult::IsUpdateAvailable() const
{
    return m_status == UpdateStatus::UpdateAvailable || m_status == UpdateStatus::UpdateRequired;
}

QString UpdateCheckResult::LatestVersionText() const
{
    if (!m_manifest || m_manifest->LatestVersion().isNull())
        return QStringLiteral("");
    return m_manifest->LatestVersion();
}

} // namespace keel
