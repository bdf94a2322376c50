#pragma once
// The fixed columns of COBOL source on the host: columns 1-6 blank (no sequence numbers), 7 the
// indicator (* on comments), area A from column 8 for divisions, sections, paragraphs and
// level-01 entries, area B from column 12 for statements, four columns a level; nothing past
// column 72, where the compiler stops reading.
//
// A required text that is null (QString()) is an ArgumentNullError; an empty one is allowed.

#include "loupe/loupe_export.h"

#include <QString>

namespace loupe {

class LOUPE_EXPORT CobolSourceLines {
public:
    static constexpr int LineWidth = 72;
    static constexpr int AreaAColumn = 8;
    static constexpr int AreaBColumn = 12;
    static constexpr int LevelWidth = 4;
    // Text of a comment starts in column 9: at most 64 characters of it stay.
    static constexpr int CommentColumn = 9;
    static constexpr int CommentRoom = LineWidth - CommentColumn + 1;

    static QString AreaA(const QString& text);
    // From column 12 + 4 x level; a level below 0 counts as 0.
    static QString AreaB(const QString& text, int level);
    static QString Blank();
    // * in column 7 and the text from 9, cut at 72; the indicator alone for an empty text.
    static QString Comment(const QString& text);
    // Six blanks and 66 asterisks.
    static QString Separator();
    // "1100-NAME": four digits, a hyphen and the name.
    static QString ParagraphName(int number, const QString& name);
    // column - 1 blanks and the text, cut at 72.
    static QString AtColumn(int column, const QString& text);
    // A line of more than 72 characters loses the rest and then its trailing white space.
    static QString Clip(const QString& line);
};

} // namespace loupe
