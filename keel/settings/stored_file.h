#pragma once
// Reading of the stores' whole files. Internal to the settings stores.

#include "keel/settings/settings_export.h"
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <optional>

namespace keel {
// Settings, profiles and the update check (QT_LOGGING_RULES="keel.settings.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
} // namespace keel

namespace keel::detail {

// The file's bytes, or none when there is no file. Throws IoError when it exists but cannot
// be read (no permission, a folder in its place).
KEEL_SETTINGS_EXPORT std::optional<QByteArray> ReadStoredFile(const QString& path);

// Moves a damaged file aside to NAME.bad and returns where its contents are now: the .bad
// path, or the original path when it could not be moved.
KEEL_SETTINGS_EXPORT QString SetDamagedFileAside(const QString& path, const QString& reason);

} // namespace keel::detail
