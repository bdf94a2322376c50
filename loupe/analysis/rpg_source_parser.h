#pragma once
// Reads the lines of one RPG member and lists what it refers to. The two line tests here are
// shared with the language detection.

#include <QString>
#include <QStringList>

namespace loupe {

class RpgSourceParser {
public:
    // The first line that is not blank starts with **FREE, in any case.
    static bool IsFullyFree(const QStringList& lines);
    // A line without code: blank, a // comment, or (unless fully free) an asterisk in column 7.
    static bool IsSkippable(const QString& line, bool fullyFree);
};

} // namespace loupe
