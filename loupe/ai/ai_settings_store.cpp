/*
 * Reads and writes the settings file, and turns a file that cannot be used into the defaults plus
 * a notice. Load handles two kinds of trouble separately: the file state that ReadStoredFile
 * reports, and text that Deserialize rejects. Records are normalised on both paths, after reading
 * and before writing, because the JSON code does not do it.
 */
#include "loupe/ai/ai_settings_store.h"

#include "loupe/ai/ai_settings_json_context.h"

#include "keel/settings/stored_file.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/folders.h"

#include <QDir>

namespace loupe {

Q_LOGGING_CATEGORY(lcAi, "loupe.ai", QtInfoMsg)

AiSettingsStore::AiSettingsStore(QString filePath)
    : m_filePath(filePath.isEmpty() ? DefaultPath() : std::move(filePath))
{
}

// The path is worked out on the first call and kept for the life of the program, so the returned
// reference stays valid.
const QString& AiSettingsStore::DefaultPath()
{
    static const QString path = QDir(platform::ApplicationDataFolder()).filePath(QString::fromLatin1(FileName));
    return path;
}

AiSettings AiSettingsStore::Load()
{
    // Cleared first, so that a notice from an earlier Load on this store cannot outlive a later
    // good one.
    m_loadNotice = platform::LocalizedMessage::Empty();
    const keel::detail::StoredFileRead read = keel::detail::ReadStoredFile(m_filePath);
    if (read.state == keel::detail::StoredFileRead::State::Unusable) {
        qCWarning(lcAi).noquote() << read.reason;
        m_loadNotice = keel::detail::SetUnusableFileAside(
            m_filePath, read.reason, QString::fromLatin1(FileDamagedKey), QString::fromLatin1(FileUnreadableKey));
        return AiSettings();
    }
    if (read.state == keel::detail::StoredFileRead::State::Missing)
        return AiSettings();
    try {
        const std::optional<AiSettings> record = AiSettingsJsonContext::Deserialize(read.bytes);
        return record ? record->Normalized() : AiSettings();
    } catch (const platform::FormatError& e) {
        // The file is set aside before the notice is made, because the notice needs the resulting
        // place for its {0}.
        const QString kept = keel::detail::SetDamagedFileAside(m_filePath, e.Message());
        m_loadNotice = platform::LocalizedMessage::Create(QString::fromLatin1(FileDamagedKey), {kept});
        return AiSettings();
    }
}

void AiSettingsStore::Save(const AiSettings& settings) const
{
    platform::SaveFileAtomically(m_filePath, AiSettingsJsonContext::Serialize(settings.Normalized()));
}

} // namespace loupe
