#pragma once
// Finds the function-key legends ("F3=Exit   F12=Cancel") on a screen, row by row, so that the
// terminal control can mark them and press the key named by the legend the user taps.

#include "keel/terminal/screen_buffer.h"
#include "keel/terminal/screen_token.h"
#include "keel/terminal/terminal_core_export.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace keel {

// One legend head in a text: the F, one or two digits and the equals sign.
struct KEEL_TERMINAL_CORE_EXPORT ScreenTextMatch {
    qsizetype index = 0;  // of the F
    qsizetype length = 0; // F through the equals sign: 3 or 4
    QStringView digits;   // the capture between F and the equals sign

    bool operator==(const ScreenTextMatch& other) const
    {
        return index == other.index && length == other.length && digits == other.digits;
    }
};

// The legend pattern, matched by hand: at a position p, (1) p is 0 or the character before it
// is no ASCII letter or digit, (2) an upper-case F, (3) one or two decimal digits of any script,
// taken greedily, (4) an equals sign right after them. Stateless, so any thread may match.
class KEEL_TERMINAL_CORE_EXPORT ScreenTextPattern {
public:
    // The first match that starts at or after `from`, or none.
    static std::optional<ScreenTextMatch> Match(QStringView text, qsizetype from);
    // Every match, left to right, none overlapping.
    static QList<ScreenTextMatch> Matches(QStringView text);
};

class KEEL_TERMINAL_CORE_EXPORT ScreenTokenScanner {
public:
    // The legends of the whole screen, row 1 first, left to right in a row. The rows are read
    // together under the screen lock, and each is matched on its own, so a legend cut at a
    // row's end is not joined with the next row. The key number must be 1-24 in ASCII digits; the caption runs
    // to the first two adjacent blanks or the row's end, trailing blanks removed.
    static QList<ScreenToken> FindAll(const ScreenBuffer& screen);
    // The first token of FindAll that contains the 1-based cell, or none.
    static std::optional<ScreenToken> FindAt(const ScreenBuffer& screen, int row, int column);
};

} // namespace keel
