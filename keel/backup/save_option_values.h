#pragma once
// The host texts of the save choices, as the library save command's SAVACT and DTACPR
// parameters take them, and the way back from a text to a choice. The backup panel fills its
// choice lists from the two lists.

#include "keel/backup/backup_export.h"
#include "keel/backup/save_active_mode.h"
#include "keel/backup/save_compression.h"

#include <QString>
#include <QStringList>

namespace keel {

class KEEL_BACKUP_EXPORT SaveOptionValues {
public:
    // *SYNCLIB, *LIB, *NO; a value outside the enumeration is an ArgumentOutOfRangeError.
    static QString SaveActiveText(SaveActiveMode mode);
    // *HIGH, *MEDIUM, *LOW, *NO; the same failure.
    static QString CompressionText(SaveCompression compression);
    // In enumeration order.
    static const QStringList& SaveActiveTexts();
    static const QStringList& CompressionTexts();
    // The text trimmed and upper-cased, compared with the host texts; anything else gives
    // the first value (SynchronizedLibraries, High). Never fails.
    static SaveActiveMode ParseSaveActive(const QString& text);
    static SaveCompression ParseCompression(const QString& text);
};

} // namespace keel
