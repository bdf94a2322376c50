/*
 * Finds, reads and replaces one settings file. The constructor settles the path once, and Load,
 * Write and Save all use it. Load tells three failures apart: a missing or unreadable file is left
 * where it is, while one that is too large or does not parse goes through SetAside. Save is Write
 * with the I/O error turned into a log line.
 */
#include "pilot/history/voice_settings_store.h"

#include "pilot/voice/voice_log.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pilot {
namespace {

constexpr const char* SettingsFileName = "vox.json";
// The file holds ten short properties; anything this large is not one of ours.
constexpr qint64 MaximumFileBytes = 64 * 1024;

void SetAside(const QString& path, const QString& reason)
{
    // An empty result means the move failed: the damaged file is still in place, and the next Load
    // meets it again.
    const QString kept = platform::QuarantineDamagedFile(path);
    if (kept.isEmpty())
        qCWarning(lcVoice).noquote() << "Voice settings" << path << "are damaged (" << reason
                                     << ") and could not be moved aside; the defaults apply";
    else
        qCWarning(lcVoice).noquote() << "Voice settings" << path << "are damaged (" << reason << "), kept as" << kept
                                     << "; the defaults apply";
}

} // namespace

QString VoiceSettingsStore::DefaultFileName()
{
    return QString::fromLatin1(SettingsFileName);
}

VoiceSettingsStore::VoiceSettingsStore(const QString& filePath)
    : m_filePath(filePath.isEmpty() ? QDir(platform::ApplicationDataFolder()).filePath(DefaultFileName()) : filePath)
{
}

VoiceSettings VoiceSettingsStore::Load() const
{
    const QFileInfo info(m_filePath);
    if (!info.exists())
        return VoiceSettings::Default();
    QByteArray bytes;
    {
        // The inner scope closes the file before SetAside tries to move it, since some platforms
        // refuse to move an open file.
        QFile file(m_filePath);
        if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
            qCWarning(lcVoice).noquote() << "Voice settings" << m_filePath << "cannot be read:" << file.errorString();
            return VoiceSettings::Default();
        }
        // One byte over the limit is enough to tell: 65,536 bytes pass, 65,537 are too many, and a
        // huge file is never read whole.
        bytes = file.read(MaximumFileBytes + 1);
        if (file.error() != QFileDevice::NoError) {
            qCWarning(lcVoice).noquote() << "Voice settings" << m_filePath << "cannot be read:" << file.errorString();
            return VoiceSettings::Default();
        }
    }
    if (bytes.size() > MaximumFileBytes) {
        SetAside(m_filePath, QStringLiteral("larger than %1 bytes").arg(MaximumFileBytes));
        return VoiceSettings::Default();
    }
    try {
        // The literal null is a file with nothing in it, not a damaged one.
        return VoiceSettingsJsonContext::Deserialize(bytes).value_or(VoiceSettings::Default());
    } catch (const platform::FormatError& e) {
        SetAside(m_filePath, e.Message());
        return VoiceSettings::Default();
    }
}

void VoiceSettingsStore::Write(const VoiceSettings& settings) const
{
    platform::SaveFileAtomically(m_filePath, VoiceSettingsJsonContext::Serialize(settings));
}

void VoiceSettingsStore::Save(const VoiceSettings& settings) const
{
    // Only IoError is dropped here; an exception of another type still reaches the caller.
    try {
        Write(settings);
    } catch (const platform::IoError& e) {
        qCWarning(lcVoice).noquote() << "Voice settings could not be saved:" << e.Message();
    }
}

} // namespace pilot
