#pragma once
// Cutting one-based columns out of fixed-form source lines, joining a column range over
// several lines, and reading keyword text (NAME or NAME(arg:arg...)) into ParsedKeyword values.
// Out-of-range columns and unbalanced parentheses never fail: they give an empty text, a blank
// or a keyword without arguments.

#include "loupe/loupe_export.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT ParsedKeyword {
public:
    ParsedKeyword(QString name, QStringList arguments);

    // Upper-cased.
    const QString& Name() const { return m_name; }
    // In written order; empty when the keyword had no parenthesised list.
    const QStringList& Arguments() const { return m_arguments; }
    QString FirstArgument() const;
    QString SecondArgument() const;

    bool operator==(const ParsedKeyword&) const = default;
    QString ToString() const;

private:
    QString m_name;
    QStringList m_arguments;
};

namespace FixedColumnText {

// Columns from..to of the line (to may lie beyond its end); empty when from < 1, to < from or
// the line is shorter than from. Nothing is trimmed.
LOUPE_EXPORT QString Columns(const QString& line, int from, int to);
// The character at a column, upper-cased; a blank outside the line.
LOUPE_EXPORT QChar CharAt(const QString& line, int column);
// Columns from..to of each line without trailing white space, empty pieces skipped, joined by
// single blanks.
LOUPE_EXPORT QString JoinColumns(const QStringList& lines, int from, int to);
// Every keyword written in the text, in order.
LOUPE_EXPORT QList<ParsedKeyword> ParseKeywords(const QString& text);
// Reads the argument list whose opening parenthesis is at start. True when its closing
// parenthesis was found; end is then the index after it, else the length of the text. The
// arguments read so far are returned either way.
bool ReadArguments(const QString& text, qsizetype start, QStringList& arguments, qsizetype& end);

} // namespace FixedColumnText

} // namespace loupe
