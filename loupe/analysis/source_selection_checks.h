#pragma once
// Checks on plain source text: lines longer than a limit, splitting a text into lines, and
// comparing two line lists (the first difference, with blanks made visible).

#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QStringList>

namespace loupe {

class LOUPE_EXPORT SourceSelectionChecks {
public:
    // Lines whose length without trailing white space exceeds the maximum: Source.LinesTooLong
    // (count, maximum, the line numbers) for up to five, Source.LinesTooLongMore (count,
    // maximum, the first five, how many more) beyond.
    static platform::LocalizedMessage CheckLineLengths(const QStringList& lines, qint32 maximum);
    // Splits at every line ending (CR LF, CR, LF, NEL, LS, PS, FF) and drops trailing lines that
    // are empty or blank; blank lines inside stay.
    static QStringList SplitLines(const QString& text);
    // Source.LineCountDiffers, or Source.LineDiffers at the first pair that differs without
    // trailing white space, or the empty message.
    static platform::LocalizedMessage CompareLines(const QStringList& first, const QStringList& second);

    // Source.LineDiffers: line, column of the first difference, then length and shown text of
    // each line (both without trailing white space).
    static platform::LocalizedMessage DescribeDifference(int lineNumber, const QString& first, const QString& second);
    // Every blank shown as a middle dot.
    static QString ShowBlanks(const QString& text);
};

} // namespace loupe
