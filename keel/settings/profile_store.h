#pragma once
// Keeps the list of connection profiles in one JSON file beside the settings file, sorted by
// name ignoring case, one profile per name. Every operation reads or writes the whole file;
// writes are atomic. A damaged file never stops the caller: it is kept as NAME.bad, the list
// starts empty and LoadNotice() says so.

#include "keel/settings/connection_profile.h"
#include "keel/settings/settings_export.h"
#include "platform/localized_message.h"

#include <QList>
#include <QString>

#include <functional>

namespace keel {

class KEEL_SETTINGS_EXPORT ProfileStore {
public:
    // A store on the given path; an empty path means DefaultFilePath().
    explicit ProfileStore(QString filePath = {});

    const QString& FilePath() const { return m_filePath; }
    // <application data>/Bridge/profiles.json, computed once.
    static const QString& DefaultFilePath();

    // The stored profiles, normalised and sorted by name (ordinal, ignoring case, stable; a
    // null name first). Empty when there is no file, and when the file cannot be used (see
    // LoadNotice). Creates nothing.
    QList<ConnectionProfile> LoadAll();
    // Replaces every profile of the same name (ignoring case) with this one, as given, and
    // saves the sorted list. Throws IoError, writing nothing, when the file cannot be used and
    // could not be moved aside, so that a file that is only unreadable is never replaced.
    void Upsert(const ConnectionProfile& profile);
    // Applies the change to the stored profile of that name (ignoring case), or to `absent`
    // when there is none, and saves the result in its place; the file is not written when the
    // change leaves the profile as it was. Returns the profile as it now stands. A form's copy
    // may be older than the file: a save built from the stored record keeps what others wrote.
    // Throws IoError like Upsert.
    ConnectionProfile Update(const QString& name,
        const std::function<ConnectionProfile(const ConnectionProfile&)>& change, const ConnectionProfile& absent);
    // Removes every profile of that name (ignoring case) and saves; false, writing nothing,
    // when there was none. Throws IoError like Upsert.
    bool Delete(const QString& name);
    // Writes the list as given (no sorting, no normalising). Throws IoError when it cannot.
    void SaveAll(const QList<ConnectionProfile>& profiles) const;

    // Empty after a clean load; otherwise the message to show the user: the file was damaged or
    // no usable file and is kept as NAME.bad (ProfileFileDamaged), or such a file could not be
    // moved aside (ProfileFileUnreadable).
    const platform::LocalizedMessage& LoadNotice() const { return m_loadNotice; }

private:
    enum class OnUnreadable { StartEmpty, Throw };
    QList<ConnectionProfile> Load(OnUnreadable onUnreadable);

    QString m_filePath;
    platform::LocalizedMessage m_loadNotice;
};

} // namespace keel
