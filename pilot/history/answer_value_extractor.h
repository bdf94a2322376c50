#pragma once
// Picks out the numbers of an agent's final answer that neither the question nor the final
// result table backs. The run keeps them as its unverified values: an answer quoting such
// numbers does not count as an answer.

#include "pilot/pilot_export.h"
#include "pilot/runtime/query_result_table.h"

#include "platform/decimal.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pilot {

// A number as an answer writes it: a decimal digit (any script), then digits, full stops and
// commas ending in a digit; or a single digit. Leftmost first, without overlap.
class PILOT_EXPORT AnswerValueRegex {
public:
    static const QRegularExpression& Instance();
};

struct PILOT_EXPORT AnswerValueMatch {
    QString Text; // as the text holds it
    platform::Decimal Value;

    bool operator==(const AnswerValueMatch& other) const
    {
        return Text == other.Text && Value.IsIdenticalTo(other.Value);
    }
};

class PILOT_EXPORT AnswerValueExtractor {
public:
    // The numbers of at least two digits that read as decimal values, in text order. The
    // language is the answer's (a run's language code): in English a full stop is the
    // decimal point and a comma groups thousands; in every other language the other way
    // round. A number that does not read (digits of another script, two decimal points) is
    // left out.
    static QList<AnswerValueMatch> EnumerateMatches(const QString& text, const QString& language);
    // The answer's numbers that are not backed, each text once, in order of first appearance.
    // A number is backed by the question when it has one of its values, and by the table when
    // a cell value or the row count equals it, is less than 0.5 away, or rounds (half away
    // from zero) to the same whole number. The table may be null.
    static QStringList Extract(
        const QString& answer, const QueryResultTable* table, const QString& question, const QString& language);

    // The decimal value of an invariant number text: blanks around, a leading or trailing
    // sign, commas grouping the integer digits, one full stop; no exponent.
    static std::optional<platform::Decimal> ParseInvariantNumber(QStringView text);
    // A cell value's invariant text (QLocale::c()); empty for SQL null.
    static QString CellText(const QVariant& value);
};

} // namespace pilot
