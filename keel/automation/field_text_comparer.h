#pragma once
// How the host automation compares the text of a screen field with the text it expects: both
// trimmed, ordinal ignoring case. A null QString stands for a missing text.

#include "keel/automation/automation_export.h"
#include <QString>
#include <QtGlobal>

namespace keel {

enum class FieldTextMatch : qint32 { Different = 0, Empty = 1, Equal = 2 };

class KEEL_AUTOMATION_EXPORT FieldTextComparer {
public:
    // A missing actual text is Different; one that is blank after trimming is Empty, whatever
    // is expected. A missing expected text is an ArgumentNullError.
    static FieldTextMatch Compare(const QString& expected, const QString& actual);
    // Whether both texts are equal after trimming; false for a blank expected text or a
    // missing actual one. A missing expected text is an ArgumentNullError.
    static bool CompareTrimmed(const QString& expected, const QString& actual);
};

} // namespace keel
