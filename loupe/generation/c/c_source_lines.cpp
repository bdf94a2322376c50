/*
 * Builds single lines of C source and keeps them within 80 columns. Statement lines are indented
 * and then clipped, while comment lines are sized beforehand so that the closing mark always
 * survives. Null texts are refused; empty ones become a blank line or an empty comment.
 */
#include "loupe/generation/c/c_source_lines.h"

#include "loupe/generation/fixed_text.h"
#include "platform/errors.h"

namespace loupe {
namespace {

constexpr FixedText CommentOpening{"/* ", 3};
constexpr FixedText CommentClosing{" */", 3};
constexpr FixedText EmptyComment{"/**/", 4};
constexpr FixedText SeparatorOpening{"/*", 2};
constexpr FixedText SeparatorClosing{"*/", 2};
constexpr int SeparatorDashes = 76;

void Require(const QString& text, const char* name)
{
    if (text.isNull())
        throw platform::ArgumentNullError(QString::fromLatin1(name));
}

// A negative level counts as 0, so the repeat count cannot go below zero.
QString Indent(int level)
{
    return QString(CSourceLines::IndentWidth * std::max(level, 0), u' ');
}

QString WithoutTrailingSpace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

} // namespace

QString CSourceLines::Line(const QString& text, int level)
{
    Require(text, "text");
    if (text.isEmpty())
        return Blank();
    return Clip(Indent(level) + text);
}

QString CSourceLines::Blank()
{
    return QStringLiteral("");
}

QString CSourceLines::Comment(const QString& text, int level)
{
    Require(text, "text");
    const QString indent = Indent(level);
    // At level 1 this is 80 - 3 - 6 = 71 characters of text.
    const int room = LineWidth - int(indent.size()) - CommentFrame;
    if (text.isEmpty() || room < 1)
        return indent + EmptyComment;
    // Defused before the cut, because the added blanks lengthen the text; cutting afterwards
    // cannot bring a comment mark back.
    const QString safe = Defused(text);
    const QString taken = safe.size() > room ? WithoutTrailingSpace(safe.left(room)) : safe;
    return indent + CommentOpening + taken + CommentClosing;
}

QString CSourceLines::Separator()
{
    return SeparatorOpening + QString(SeparatorDashes, u'-') + SeparatorClosing;
}

QString CSourceLines::Clip(const QString& line)
{
    if (line.size() <= LineWidth)
        return line;
    return WithoutTrailingSpace(line.left(LineWidth));
}

QString CSourceLines::Defused(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        safe.append(text[i]);
        const bool next = i + 1 < text.size();
        if (next && ((text[i] == u'*' && text[i + 1] == u'/') || (text[i] == u'/' && text[i + 1] == u'*')))
            safe.append(u' ');
    }
    return safe;
}

} // namespace loupe
