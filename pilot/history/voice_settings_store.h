#pragma once
// Keeps the user's one VoiceSettings in one JSON file. Reading never fails towards its
// callers: a missing, unreadable or damaged file reads as the defaults (a damaged one is kept
// aside as NAME.bad). Save logs and drops a failed write, for the saves no user asked for (a
// chosen microphone, a dismissed tip); Write says why it failed, for the form the user saves.
// Both replace the file whole, never leaving it half written. Every Load reads the file again.

#include "pilot/pilot_export.h"
#include "pilot/voice/voice_settings.h"

namespace pilot {

class PILOT_EXPORT VoiceSettingsStore {
public:
    // The settings file's name inside the application data folder.
    static QString DefaultFileName();
    // A null or empty path is the file in the application data folder. Creates nothing.
    explicit VoiceSettingsStore(const QString& filePath = QString());

    const QString& FilePath() const { return m_filePath; }
    VoiceSettings Load() const;
    void Save(const VoiceSettings& settings) const;
    // Throws platform::IoError when the file cannot be written; the old file stays as it was.
    void Write(const VoiceSettings& settings) const;

private:
    QString m_filePath;
};

} // namespace pilot
