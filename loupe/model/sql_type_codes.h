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
    // The digits DDS gives a binary field of this many bytes (2: 4, 4: 9, 8: 18), no more than
    // the precision the catalogue names (a 3-digit binary keeps its 3); 0 bytes: the precision.
    static int BinaryDigits(int bytes, int precision);
    // A binary length saved as an SQL integer's precision (5, 10, 19 or 20 digits) in the
    // digits DDS holds for its size (4, 9, 18); any other length as it is.
    static int DdsBinaryLength(int length);
};

} // namespace loupe
