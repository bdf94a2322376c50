#pragma once
// The data-compression choice of a library save. The settings keep the chosen value by its
// name, so the names below are part of the settings file and must not change.

#include "keel/backup/backup_export.h"
#include <QString>
#include <QtGlobal>

namespace keel {

enum class SaveCompression : qint32 {
    High = 0,
    Medium = 1,
    Low = 2,
    None = 3,
};

// The member name ("Medium"); a null text for a value outside the enumeration.
KEEL_BACKUP_EXPORT QString SaveCompressionName(SaveCompression compression);
// The value of a member name, compared ignoring case; High (0) for a null, empty or unknown name.
KEEL_BACKUP_EXPORT SaveCompression SaveCompressionFromName(const QString& name);

} // namespace keel
