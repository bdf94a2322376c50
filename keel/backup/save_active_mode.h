#pragma once
// The save-while-active choice of a library save. The settings keep the chosen value by its
// name, so the names below are part of the settings file and must not change.

#include "keel/backup/backup_export.h"
#include <QString>
#include <QtGlobal>

namespace keel {

enum class SaveActiveMode : qint32 {
    SynchronizedLibraries = 0,
    PerLibrary = 1,
    No = 2,
};

// The member name ("PerLibrary"); a null text for a value outside the enumeration.
KEEL_BACKUP_EXPORT QString SaveActiveModeName(SaveActiveMode mode);
// The value of a member name, compared ignoring case; SynchronizedLibraries (0) for a null,
// empty or unknown name.
KEEL_BACKUP_EXPORT SaveActiveMode SaveActiveModeFromName(const QString& name);

} // namespace keel
