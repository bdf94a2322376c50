#pragma once
// Whole-file saves that never leave a half-written file, and the quarantine of a damaged file.

#include "platform/platform_export.h"
#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// Writes the bytes beside the target and renames over it; creates the folder when missing.
// Throws IoError (the target is left as it was) when anything fails, a full disk included.
PLATFORM_EXPORT void SaveFileAtomically(const QString& path, const QByteArray& contents);
// The same with the saved file's permissions set before it takes the target's place, so the
// contents are never readable with wider ones (secrets: owner read and write only).
PLATFORM_EXPORT void SaveFileAtomically(
    const QString& path, const QByteArray& contents, QFileDevice::Permissions permissions);

// Renames a damaged file to NAME.bad (replacing an older one) so that it is kept for the
// user while the caller starts from defaults. Returns the new path, or an empty text when
// the file could not be moved.
PLATFORM_EXPORT QString QuarantineDamagedFile(const QString& path);

} // namespace platform
