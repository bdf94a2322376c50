/*
 * Builds single lines of fixed-format COBOL source. The area methods pass a column to AtColumn,
 * which puts the blanks in front and hands the line to Clip; comments go to Clip directly. Text
 * that is too long is shortened without an error, so a caller that must not lose characters checks
 * the width itself.
 */
#include "loupe/generation/cobol/cobol_source_lines.h"

#include "loupe/generation/fixed_text.h"
#include "platform/errors.h"

namespace loupe {
namespace {

constexpr FixedText SequenceArea{"      ", 6};
constexpr FixedText CommentIndicator{"*", 1};
constexpr FixedText CommentGap{" ", 1};
constexpr FixedText ParagraphJoiner{"-", 1};
// After six blanks the stars fill columns 7 to 72; the one in column 7 makes the line a comment.
constexpr int SeparatorStars = 66;

void Require(const QString& text, const char* name)
{
    if (text.isNull())
        throw platform::ArgumentNullError(QString::fromLatin1(name));
}

} // namespace

QString CobolSourceLines::AreaA(const QString& text)
{
    Require(text, "text");
    return AtColumn(AreaAColumn, text);
}

QString CobolSourceLines::AreaB(const QString& text, int level)
{
    Require(text, "text");
    return AtColumn(AreaBColumn + LevelWidth * std::max(level, 0), text);
}

QString CobolSourceLines::Blank()
{
    return QStringLiteral("");
}

QString CobolSourceLines::Comment(const QString& text)
{
    Require(text, "text");
    const QString prefix = SequenceArea + CommentIndicator;
    if (text.isEmpty())
        return prefix;
    return Clip(prefix + CommentGap + text);
}

QString CobolSourceLines::Separator()
{
    return SequenceArea + QString(SeparatorStars, u'*');
}

QString CobolSourceLines::ParagraphName(int number, const QString& name)
{
    return QStringLiteral("%1").arg(number, 4, 10, QChar(u'0')) + ParagraphJoiner + name;
}

QString CobolSourceLines::AtColumn(int column, const QString& text)
{
    Require(text, "text");
    if (column < 1)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("column"), QString::number(column));
    return Clip(QString(column - 1, u' ') + text);
}

QString CobolSourceLines::Clip(const QString& line)
{
    if (line.size() <= LineWidth)
        return line;
    QString cut = line.left(LineWidth);
    // A comment text of 67 characters makes a line of 75; if its 64th character is a blank, the
    // cut line ends in column 71.
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut;
}

} // namespace loupe
