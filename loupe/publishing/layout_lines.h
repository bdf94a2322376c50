#pragma once
// The fixed-column lines the layout queries return, turned into fields, key names and the
// file's description. Both readers parse with these (FtpLayoutReader names them as its own);
// none of them fails: a short or empty line gives empty columns, a number that does not parse
// gives 0, and a line without a name is skipped.

#include "loupe/generation/generation_records.h"
#include "loupe/loupe_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace loupe {

// The record format and the file's text of a description line.
struct LayoutDescription {
    QString recordFormat;
    QString text;
    bool operator==(const LayoutDescription&) const = default;
};

class LOUPE_EXPORT LayoutLines {
public:
    // The beginnings of the host's numeric column types, compared ignoring case.
    static const QStringList& NumericTypePrefixes();

    // Empty when start is at or past the end; else up to width characters from start, trimmed.
    static QString Column(const QString& line, qsizetype start, qsizetype width);
    // Column at the cursor, then the cursor moves on by width (also past the end).
    static QString NextColumn(const QString& line, qsizetype& cursor, qsizetype width);
    // An invariant integer with blanks around it and a sign allowed; 0 otherwise.
    static qint32 ParseNumber(const QString& text);
    static bool IsNumericType(const QString& typeText);
    // The positions a field of the type takes on a screen: a date 10 (YYYY-MM-DD), a time 8
    // (HH.MM.SS), a timestamp 26; any other type its length.
    static constexpr qint32 DateWidth = 10;
    static constexpr qint32 TimeWidth = 8;
    static constexpr qint32 TimestampWidth = 26;
    static qint32 ShownLength(const QString& typeText, qint32 length);
    // The key field names of the preferred key attribute, else of the fallback one, in order.
    static QStringList ParseKeyValues(const QStringList& lines);
    // The fields in ordinal order; equal ordinals keep their line order.
    static QList<GenerationField> BuildFieldList(const QStringList& lines, const QStringList& keyNames);
    // The first line that is not blank: its record format and text; empty for none.
    static LayoutDescription ParseDescription(const QStringList& lines);
};

} // namespace loupe
