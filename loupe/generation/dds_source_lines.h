#pragma once
// The fixed-column lines of DDS source (display files, printer files, database files): form
// type A in column 6, conditioning indicators in 7-16, name type in 17, name from 19, length,
// data type, decimals and usage in 30-38, row and column in 39-44, keywords in 45-80 with a
// continuation character in column 80. Every line is built in 80 blank columns; what would fall
// past column 80 is dropped, and trailing blanks are removed from the finished line.
//
// Keyword texts of more than 36 characters continue on further lines holding only the form
// type: cut after 35 characters with '-' in column 80 (the next line goes on at column 45), or,
// word-aware, at the last blank outside apostrophes with '+' (the blank is dropped).
//
// A required text that is null (QString()) is an ArgumentNullError; an optional one counts as
// empty. A letter given as a blank or as QChar() leaves its column blank.

#include "loupe/loupe_export.h"
#include <QChar>
#include <QString>
#include <QStringList>

namespace loupe {

enum class DdsKeywordSplit {
    FixedWidth = 0, // 35 characters and '-'
    WordAware = 1,  // at a blank outside quotes and '+', else as FixedWidth
};

class LOUPE_EXPORT DdsSourceLines {
public:
    static constexpr int LineWidth = 80;
    static constexpr int KeywordColumn = 45;
    // Keyword characters on one line: columns 45-80.
    static constexpr int KeywordRoom = 36;
    static constexpr int NameColumn = 19;
    static constexpr int NameWidth = 10;

    // A in 6, * in 7, the text from 8 (cut at column 80).
    static QString Comment(const QString& text);
    // Keywords (required) with up to three conditioning indicators ("N55 61").
    static QStringList KeywordLine(const QString& keywords, const QString& indicators = QString());
    // NameLine with type R and fixed-width splitting.
    static QStringList RecordLine(const QString& name, const QString& keywords = QString());
    // The type letter in 17 unless blank, the name from 19, the keywords split as asked.
    static QStringList NameLine(QChar type, const QString& name, const QString& keywords, DdsKeywordSplit split);
    // Row in 39-41, column in 42-44, the quoted text as keyword.
    static QStringList ConstantLine(int row, int column, const QString& text, const QString& indicators = QString());
    // R in 29, usage in 38, row and column only when row > 0.
    static QStringList ReferenceFieldLine(
        const QString& name, QChar usage, int row, int column, const QString& keywords = QString());
    // Length in 30-34, data type in 35, decimals in 36-37 when >= 0, usage in 38, row and
    // column only when row > 0.
    static QStringList FieldLine(const QString& name, int length, QChar dataType, QChar usage, int row, int column,
        int decimals, const QString& keywords = QString());
    // A database field: length when > 0, data type and usage unless blank, decimals when >= 0,
    // no position.
    static QStringList DatabaseFieldLine(const QString& name, QChar usage, int length, QChar dataType, int decimals,
        const QString& keywords = QString());
    // Printer-file lines: a position in 42-44 and no line number.
    static QStringList ConstantAtColumn(int column, const QString& text, const QString& keywords = QString());
    static QStringList KeywordsAtColumn(int column, const QString& keywords);
    static QStringList FieldAtColumn(
        const QString& name, int length, QChar dataType, int column, int decimals, const QString& keywords = QString());
    static QStringList ReferenceFieldAtColumn(const QString& name, int column, const QString& keywords = QString());

    // The two texts separated by a blank; either alone when the other is empty.
    static QString JoinKeywords(const QString& first, const QString& second);
    // REFFLD(FORMAT/FIELD LIBRARY/FILE).
    static QString ReferenceKeyword(
        const QString& recordFormat, const QString& field, const QString& library, const QString& file);
    // Between apostrophes, each apostrophe inside doubled.
    static QString Quote(const QString& text);
};

} // namespace loupe
