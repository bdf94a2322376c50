#pragma once
// The one-letter DDS type codes of SQL type names, as the host catalogue (QSYS2.SYSCOLUMNS)
// and other readers name them, and which codes are numeric.

#include "loupe/loupe_export.h"
#include <QString>

namespace loupe {

class LOUPE_EXPORT SqlTypeCodes {
public:
    // The code of a blank type name: none of the table's codes.
    static constexpr char16_t PlaceholderCode = u'?';

    // The code of the trimmed name, looked up ignoring case; the placeholder for a null or
    // blank name; for a name the table lacks, its first four characters upper-cased.
    static QString ToDdsType(const QString& sqlTypeName);
    // P, S, B or F after trimming, ignoring case; false for a null code.
    static bool IsNumericCode(const QString& code);
};

} // namespace loupe
