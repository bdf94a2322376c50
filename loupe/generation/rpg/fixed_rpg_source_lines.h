#pragma once
// Fixed-column RPG lines, built in 80 blank columns with trailing blanks removed: the older
// layout (file names in 7-14, factors of 10 from 18 and 33, the operation in 28, results of 6
// in 43-48, comments in 60-80) and the wider one (names of 10 and 14, the operation in 26, an
// extended factor 2 in 36-80 for expressions).
//
// A name longer than its columns, or a statement running past column 80, is cut; the builders
// append what they cut to the list given as `cuts`, so that the writer can refuse the line.
// Comments are cut without a report: the compiler ignores them.

#include "loupe/loupe_export.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT FixedRpgSourceLines {
public:
    static constexpr int LineWidth = 80;
    static constexpr int FileNameWidth = 8;
    static constexpr int FactorWidth = 10;
    static constexpr int ResultWidth = 6;
    static constexpr int CommentWidth = 21;
    // A quoted literal fills at most a factor.
    static constexpr int QuoteLimit = FactorWidth - 2;

    static QString NewLine();
    // Writes from the column; what falls past column 80 is dropped and, given a list, noted.
    static void Put(QString& buffer, int column, const QString& text, QStringList* cuts = nullptr);
    // The number's last `width` digits, ending at column + width - 1.
    static void PutRight(QString& buffer, int column, int width, int number);
    static QString Cut(const QString& text, int maximum);
    static QString ToText(const QString& buffer);
    static QString Comment(QChar form, const QString& text);
    // F in 6, name in 7-14, type in 15, designation in 16, E in 19, K in 31 when keyed, the
    // device from 40, A in 66 for additions.
    static QString FileLine(const QString& name, QChar fileType, QChar designation, const QString& device, bool keyed,
        bool addition, QStringList* cuts = nullptr);
    // The subfile's record number field from 47, KSFILE in 53-58, the record from 60.
    static QString FileContinuation(
        const QString& recordNumberField, const QString& recordName, QStringList* cuts = nullptr);
    // C in 6, level in 7, conditioning in 9-17, factor 1 in 18-27, the operation from 28,
    // factor 2 in 33-42, result in 43-48, length in 49-51 when above 0, decimals in 52 when 0
    // or more, resulting indicators from 54, the comment in 60-80.
    static QString CalcLine(const QString& operation, const QString& factor1 = {}, const QString& factor2 = {},
        const QString& result = {}, int length = 0, int decimals = -1, const QString& resultingIndicators = {},
        const QString& conditioning = {}, const QString& level = {}, const QString& comment = {},
        QStringList* cuts = nullptr);
    // Up to three indicators, an optional N and two characters each, in 9-17.
    static void PutConditioning(QString& buffer, const QString& indicators);
    // Between apostrophes; a text of more than 8 characters is an ArgumentError.
    static QString Quote(const QString& text);
    // *IN and two digits.
    static QString IndicatorName(int number);
};

class LOUPE_EXPORT FixedRpgIvSourceLines {
public:
    static constexpr int LineWidth = 80;
    static constexpr int FileNameWidth = 10;
    static constexpr int NameWidth = 14;
    // The extended factor 2, columns 36-80.
    static constexpr int ExpressionWidth = 45;
    // A comment starts in column 79 and goes in only when it fits there.
    static constexpr int CommentColumn = 79;

    static QString NewLine() { return FixedRpgSourceLines::NewLine(); }
    static void Put(QString& buffer, int column, const QString& text, QStringList* cuts = nullptr)
    {
        FixedRpgSourceLines::Put(buffer, column, text, cuts);
    }
    // The text right-aligned in the width; its last `width` characters when longer.
    static void PutRight(QString& buffer, int column, int width, const QString& text);
    static QString Cut(const QString& text, int maximum) { return FixedRpgSourceLines::Cut(text, maximum); }
    static QString ToText(const QString& buffer) { return FixedRpgSourceLines::ToText(buffer); }
    static QString Comment(QChar form, const QString& text) { return FixedRpgSourceLines::Comment(form, text); }
    // H in 6, the keywords from 7.
    static QString ControlLine(const QString& keywords, QStringList* cuts = nullptr);
    // F in 6, name in 7-16, type in 17, designation in 18, A in 20, E in 22, K in 34, the
    // device from 36, keywords from 44.
    static QString FileLine(const QString& name, QChar fileType, QChar designation, const QString& device, bool keyed,
        bool addition, const QString& keywords = {}, QStringList* cuts = nullptr);
    // D in 6, name from 7, S in 24, length in 33-39, type in 40, decimals in 41-42.
    static QString DefinitionLine(
        const QString& name, int length, QChar dataType, int decimals, QStringList* cuts = nullptr);
    // C in 6, the conditioning indicator from 9, factor 1 in 12-25, the operation from 26,
    // factor 2 in 36-49, result in 50-63, length in 64-68 and decimals in 69-70 when 0 or
    // more, resulting indicators from 71; a comment only where it fits columns 79-80.
    static QString CalcLine(const QString& operation, const QString& factor1 = {}, const QString& factor2 = {},
        const QString& result = {}, int length = -1, int decimals = -1, const QString& resultingIndicators = {},
        const QString& conditioning = {}, const QString& comment = {}, QStringList* cuts = nullptr);
    static QString AppendComment(const QString& line, const QString& comment);
    // The operation on the first line and the expression in 36-80, continued at a blank on
    // lines without an operation.
    static QStringList ExpressionLines(
        const QString& operation, const QString& expression, const QString& comment = {});
    // Between apostrophes, each apostrophe inside doubled.
    static QString Quote(const QString& text);
    static QString IndicatorName(int number) { return FixedRpgSourceLines::IndicatorName(number); }
};

} // namespace loupe
