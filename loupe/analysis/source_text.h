#pragma once
// Small text helpers shared by the source readers of this folder.

#include "platform/text.h"

#include <QString>
#include <QStringList>

namespace loupe::source_text {

inline QString TrimStart(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i);
}

inline QString TrimEnd(const QString& text)
{
    return platform::TrimEnd(text);
}

inline bool IsBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// An operation code written with its extender ("CALLP(E)", letters in parentheses right after
// it): the code alone; any other word as it stands.
inline QString WithoutExtender(const QString& word)
{
    const qsizetype open = word.indexOf(u'(');
    if (open <= 0 || !word.endsWith(u')'))
        return word;
    for (qsizetype i = open + 1; i + 1 < word.size(); ++i) {
        if (!word[i].isLetter())
            return word;
    }
    return word.left(open);
}

// The text after leading white space up to its first blank or tab.
inline QString FirstWord(const QString& text)
{
    const QString rest = TrimStart(text);
    qsizetype end = 0;
    while (end < rest.size() && !IsBlankOrTab(rest[end]))
        ++end;
    return rest.left(end);
}

// The text after the first word, without leading white space.
inline QString AfterFirstWord(const QString& text)
{
    const QString rest = TrimStart(text);
    qsizetype end = 0;
    while (end < rest.size() && !IsBlankOrTab(rest[end]))
        ++end;
    return TrimStart(rest.mid(end));
}

// Splits at blanks and tabs, dropping empty pieces, into at most maxPieces (the last one keeps
// the rest of the text).
inline QStringList SplitAtBlanks(const QString& text, int maxPieces)
{
    QStringList pieces;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && IsBlankOrTab(text[i]))
            ++i;
        if (i >= n)
            break;
        if (pieces.size() == maxPieces - 1) {
            pieces.append(text.mid(i));
            break;
        }
        const qsizetype start = i;
        while (i < n && !IsBlankOrTab(text[i]))
            ++i;
        pieces.append(text.mid(start, i - start));
    }
    return pieces;
}

// Removes the characters of the set from both ends.
inline QString TrimChars(const QString& text, const QString& set)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && set.contains(text[from]))
        ++from;
    while (to > from && set.contains(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace loupe::source_text
