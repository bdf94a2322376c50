#pragma once
// Reading of the stores' whole files. Internal to the settings stores.

#include "keel/settings/settings_export.h"
#include "platform/localized_message.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace keel {
// Settings, profiles and the update check (QT_LOGGING_RULES="keel.settings.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
} // namespace keel

namespace keel::detail {

// A store's file is read only when it is a regular file of at most this size: the largest
// store (some hundreds of connection profiles) holds a few hundred kilobytes, and anything
// larger, or a folder, a device or a link to one, is not a file we wrote.
inline constexpr qint64 MaxStoredFileSize = 4 * 1024 * 1024;

struct StoredFileRead {
    enum class State { Missing, Read, Unusable };
    State state = State::Missing;
    QByteArray bytes;
    // Why the file cannot be used (Unusable).
    QString reason;
};

// The file's bytes; Missing when there is no file (a link to nothing included); Unusable,
// with the reason, when it is no regular file (a folder, a device, a pipe), is larger than
// MaxStoredFileSize or cannot be read. Never blocks on what it finds and never reads more
// than the bound.
KEEL_SETTINGS_EXPORT StoredFileRead ReadStoredFile(const QString& path);

// Moves a damaged file aside to NAME.bad and returns where its contents are now: the .bad
// path, or the original path when it could not be moved.
KEEL_SETTINGS_EXPORT QString SetDamagedFileAside(const QString& path, const QString& reason);

// For a file ReadStoredFile found unusable: set aside as for a damaged file, the notice is the
// damaged one ({0} where it is kept); where it cannot be moved it stays as it is and the notice
// is the unreadable one ({0} the path, {1} why).
KEEL_SETTINGS_EXPORT platform::LocalizedMessage SetUnusableFileAside(
    const QString& path, const QString& reason, const QString& damagedKey, const QString& unreadableKey);

} // namespace keel::detail
