#pragma once
// Text helpers shared by the host-screen readers: case-insensitive search by the invariant
// upper case (ordinal, never by locale), and columns of a row text. Internal to the engine.

#include "platform/text.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>

namespace keel::screen_reading {

// Ordinal search of the invariant upper case of both texts; -1 when not found. Upper-casing
// keeps every UTF-16 unit in its place, so the index is one of the original text.
inline qsizetype IndexOfIgnoreCase(const QString& text, const QString& needle, qsizetype from = 0)
{
    return platform::ToUpperInvariant(text).indexOf(platform::ToUpperInvariant(needle), from);
}

inline bool ContainsIgnoreCase(const QString& text, const QString& needle)
{
    return IndexOfIgnoreCase(text, needle) >= 0;
}

inline bool ContainsAnyIgnoreCase(const QString& text, const QStringList& needles)
{
    for (const QString& needle : needles) {
        if (ContainsIgnoreCase(text, needle))
            return true;
    }
    return false;
}

// The text without trailing blanks ends with one of the needles, ignoring case.
inline bool EndsWithAnyIgnoreCase(const QString& text, const QStringList& needles)
{
    QStringView rest(text);
    while (!rest.isEmpty() && rest.back().isSpace())
        rest.chop(1);
    const QString upper = platform::ToUpperInvariant(rest.toString());
    for (const QString& needle : needles) {
        if (upper.endsWith(platform::ToUpperInvariant(needle)))
            return true;
    }
    return false;
}

// The text of a 1-based column of the given width, trimmed; empty when the row is shorter
// than the column's start.
inline QString ColumnText(const QString& row, int column, int width)
{
    const qsizetype start = column - 1;
    if (start < 0 || start >= row.size())
        return QStringLiteral("");
    return row.mid(start, std::min<qsizetype>(width, row.size() - start)).trimmed();
}

// ColumnText as a decimal 32-bit number (a leading sign allowed); 0 when it is none.
inline qint32 ColumnNumber(const QString& row, int column, int width)
{
    bool ok = false;
    const int value = ColumnText(row, column, width).toInt(&ok, 10);
    return ok ? qint32(value) : 0;
}

} // namespace keel::screen_reading
