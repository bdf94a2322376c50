#pragma once
// The lines of C source on the host: free form, three blanks a level, at most 80 columns.
// Comments are sized to fit the 80 columns, and no text inside one can end it early: a "*/"
// (or a "/*") in the text is written with a blank between its two characters.
//
// A required text that is null (QString()) is an ArgumentNullError; an empty one is allowed.

#include "loupe/loupe_export.h"

#include <QString>

namespace loupe {

class LOUPE_EXPORT CSourceLines {
public:
    static constexpr int LineWidth = 80;
    static constexpr int IndentWidth = 3;
    // The opening and closing texts of a comment line take six columns.
    static constexpr int CommentFrame = 6;

    // 3 x level blanks and the text, cut at 80; the empty line for an empty text.
    static QString Line(const QString& text, int level);
    static QString Blank();
    // "/* text */" indented; the text cut to the room left, the empty comment when none is.
    static QString Comment(const QString& text, int level);
    // "/*", 76 minus signs and "*/".
    static QString Separator();
    // A line of more than 80 characters loses the rest and then its trailing white space.
    static QString Clip(const QString& line);
    // The text with a blank inside every "*/" and "/*", so that it stays inside a comment.
    static QString Defused(const QString& text);
};

} // namespace loupe
