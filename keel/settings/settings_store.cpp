/*
 * Loads and saves the settings record as one JSON file, leaving the file reading to the
 * stored-file helpers and the JSON form to SettingsJsonContext. A record read from the file and a
 * record written to it both pass through Normalize. Each Load also replaces the notice that tells
 * whether a file had to be given up for the defaults.
 */
#include "keel/settings/settings_store.h"

#include "keel/settings/settings_json_context.h"
#include "keel/settings/stored_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/folders.h"

#include <QDir>

namespace keel {

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(filePath.isEmpty() ? DefaultFilePath() : std::move(filePath))
{
}

const QString& SettingsStore::DefaultFilePath()
{
    static const QString path = QDir(platform::ApplicationDataFolder()).filePath(QStringLiteral("app-settings.json"));
    return path;
}

AppSettings SettingsStore::Load()
{
    m_loadNotice = platform::LocalizedMessage::Empty();
    const detail::StoredFileRead read = detail::ReadStoredFile(m_filePath);
    if (read.state == detail::StoredFileRead::State::Unusable) {
        m_loadNotice = detail::SetUnusableFileAside(
            m_filePath, read.reason, QStringLiteral("SettingsFileDamaged"), QStringLiteral("SettingsFileUnreadable"));
        return AppSettings();
    }
    if (read.state == detail::StoredFileRead::State::Missing)
        return AppSettings();
    try {
        const std::optional<AppSettings> record = SettingsJsonContext::Deserialize(read.bytes);
        // A file holding just the JSON literal null yields no record and gives the defaults
        // without a notice.
        return record ? record->Normalize() : AppSettings();
    } catch (const platform::FormatError& e) {
        // Moved before the defaults are returned, so a later Save does not replace the damaged
        // text; if the move fails, kept is the original path.
        const QString kept = detail::SetDamagedFileAside(m_filePath, e.Message());
        m_loadNotice = platform::LocalizedMessage::Create(QStringLiteral("SettingsFileDamaged"), {kept});
        return AppSettings();
    }
}

void SettingsStore::Save(const AppSettings& settings) const
{
    platform::SaveFileAtomically(m_filePath, SettingsJsonContext::Serialize(settings.Normalize()));
}

} // namespace keel
