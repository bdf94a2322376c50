#pragma once
// Keeps the settings record in one JSON file in the application's folder. Load reads the whole
// record, Save writes the whole record atomically; there is no cache and no partial update.
// Loading never fails: a missing file gives the defaults, and a damaged one is kept beside
// itself as NAME.bad while the defaults are used and LoadNotice() says so.

#include "keel/settings/app_settings.h"
#include "keel/settings/settings_export.h"
#include "platform/localized_message.h"

#include <QString>

namespace keel {

class KEEL_SETTINGS_EXPORT SettingsStore {
public:
    // A store on the given path; an empty path means DefaultFilePath().
    explicit SettingsStore(QString filePath = {});

    const QString& FilePath() const { return m_filePath; }
    // <application data>/Bridge/app-settings.json, computed once.
    static const QString& DefaultFilePath();

    // The normalised record of the file, or the defaults when there is none or it cannot be
    // used (see LoadNotice). Creates nothing.
    AppSettings Load();
    // Writes the normalised copy of the record, creating the folder when needed. Throws
    // IoError when it cannot (the file is then left as it was).
    void Save(const AppSettings& settings) const;

    // Empty after a clean Load; otherwise the message to show the user: the file was damaged or
    // was no usable file (no regular file, unreadable, larger than the stores' bound) and is
    // kept as NAME.bad (SettingsFileDamaged), or such a file could not be moved aside and was
    // left as it is (SettingsFileUnreadable).
    const platform::LocalizedMessage& LoadNotice() const { return m_loadNotice; }

private:
    QString m_filePath;
    platform::LocalizedMessage m_loadNotice;
};

} // namespace keel
