#pragma once
// How the data model writes the names it puts into host commands, DDS and SQL: trimmed and
// upper-cased by the invariant rules; a library-qualified object name with a slash.

#include "loupe/loupe_export.h"
#include <QString>

namespace loupe {

class LOUPE_EXPORT ModelNames {
public:
    // Trimmed at both ends and upper-cased per UTF-16 unit; a null text gives the empty text.
    static QString Normalize(const QString& name);
    // Normalize, then every period replaced by a slash: " lib.tab " gives LIB/TAB.
    static QString NormalizeObjectName(const QString& name);
};

} // namespace loupe
