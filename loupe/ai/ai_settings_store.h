#pragma once
// Keeps the AI settings in one JSON file beside the other settings. Load reads the whole
// record, Save writes the normalised record whole and atomically; there is no cache, so
// several stores over one file are independent and the last save decides. Loading never
// fails: a missing file gives the defaults, and a damaged one is kept as NAME.bad while the
// defaults are used and LoadNotice() says so (a silent reset would let the next save destroy
// it). Secrets never enter this file.

#include "loupe/ai/ai_settings.h"
#include "loupe/loupe_export.h"

#include "platform/localized_message.h"

#include <QLoggingCategory>
#include <QString>

namespace loupe {

// AI settings, secrets and the key they are sealed with (QT_LOGGING_RULES="loupe.ai.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcAi)

class LOUPE_EXPORT AiSettingsStore {
public:
    static constexpr const char* FileName = "ai-cfg.json";
    // {0}: where the damaged file is kept now.
    static constexpr const char* FileDamagedKey = "AiSettings.FileDamaged";
    // {0}: the file, {1}: why it cannot be used; it could not be moved aside either.
    static constexpr const char* FileUnreadableKey = "AiSettings.FileUnreadable";

    // A store on the given path; an empty path means DefaultPath(). Reads nothing.
    explicit AiSettingsStore(QString filePath = {});

    const QString& FilePath() const { return m_filePath; }
    // <application data>/Bridge/ai-cfg.json, computed once.
    static const QString& DefaultPath();

    // The normalised record of the file, or the defaults when there is none, it holds the
    // JSON null or it cannot be used (see LoadNotice). Creates nothing.
    AiSettings Load();
    // Writes the normalised copy, creating the folder when needed. Throws IoError when it
    // cannot; the file is then left as it was.
    void Save(const AiSettings& settings) const;

    // Empty after a clean Load; otherwise what to tell the user (FileDamaged, FileUnreadable).
    const platform::LocalizedMessage& LoadNotice() const { return m_loadNotice; }

private:
    QString m_filePath;
    platform::LocalizedMessage m_loadNotice;
};

} // namespace loupe
