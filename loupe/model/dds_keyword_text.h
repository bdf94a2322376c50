#pragma once
// The grammar of the DDS keyword area (columns 45-80): keywords with their arguments, quoted
// strings, the constant that opens a statement, and the '-' and '+' continuation rules. It
// rejects nothing: an unterminated quote or parenthesis ends with the text, and characters
// that fit no rule are passed over. A null text counts as empty.

#include "loupe/loupe_export.h"
#include "loupe/model/dds_source.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace loupe {

class LOUPE_EXPORT DdsKeywordText {
public:
    // Every keyword of the text, each given the conditions and line. A keyword is a name (a
    // letter or *, then letters, digits, * and _) and, when a parenthesis follows it directly,
    // its arguments; a quoted string outside parentheses is no keyword.
    static QList<DdsKeyword> ParseKeywords(const QString& text, const QList<DdsIndicator>& conditions, int line);
    // The quoted string the text opens with (leading blanks aside), or the empty text.
    static QString ConstantText(const QString& text);

    // The text, trailing blanks aside, ends in '-' or '+'.
    static bool EndsWithContinuation(const QString& text);
    // '-': the text without its sign, then the next area with its leading blanks. '+': the
    // text without its sign, one blank unless a quoted string is open, then the next area
    // without its leading blanks.
    static QString AppendContinuation(const QString& text, const QString& next);

    // The arguments of the parenthesis at position, which ends after its closing parenthesis
    // (or at the end of the text). Blanks at the first level separate arguments; a quoted
    // string is an argument of its own with its case kept, any other is trimmed and
    // upper-cased, and empty ones are dropped. quoted, when given, gets one flag per argument.
    static QStringList ParseArguments(const QString& text, qsizetype& position, QList<bool>* quoted = nullptr);
    // From just after an opening apostrophe: the string with each doubled apostrophe single.
    static QString ReadQuoted(const QString& text, qsizetype start);
    // The position after the closing apostrophe, or the text's length.
    static qsizetype SkipQuoted(const QString& text, qsizetype start);
    // An odd number of apostrophes.
    static bool HasOpenQuote(const QString& text);
    static bool IsNameStart(QChar c);
    static bool IsNameChar(QChar c);

    // A number as DDS columns and references write it: the trimmed text all ASCII digits, no
    // sign; none for anything else (an empty text too) and for a number beyond int.
    static std::optional<int> WholeNumber(const QString& text);
};

} // namespace loupe
