/*
 * Lists the numbers in an answer that neither the result table nor the question accounts for,
 * spelled as the answer has them. Extract collects the table's cells and row count in KnownValues,
 * collects the question's numbers, then tests each number of the answer against both. Cells pass
 * through CellText, and prose through EnumerateMatches, which rewrites the language's separators;
 * both end in ParseInvariantNumber, so the sides compare as equal kinds of Decimal.
 */
#include "pilot/history/answer_value_extractor.h"

#include "platform/text.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pilot {
namespace {

using platform::Decimal;

// Only the first two letters count, in any case: "en", "EN-us" and " en_GB" are English. Anything
// else, an empty language included, is read with a decimal comma.
bool IsEnglish(const QString& language)
{
    const QString code = language.trimmed();
    return code.size() >= 2 && platform::EqualsOrdinalIgnoreCase(code.left(2), QStringLiteral("en"));
}

// White space as invariant number parsing knows it.
bool IsNumberBlank(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

qsizetype DecimalDigitCount(const QString& text)
{
    qsizetype count = 0;
    // Goes by code points, because a digit outside the basic plane takes two QChars and neither
    // half is a digit by itself.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isDigit(c))
            ++count;
    }
    return count;
}

// The values a result table offers, with the two looser views the backing rules need.
class KnownValues {
public:
    void Add(const Decimal& value)
    {
        m_exact.insert(value);
        m_sorted.push_back(value);
        if (const std::optional<Decimal> whole = Whole(value))
            m_whole.insert(*whole);
    }
    // Must run after the last Add and before the first Backs, whose binary search needs sorted
    // values.
    void Seal() { std::sort(m_sorted.begin(), m_sorted.end()); }

    bool Contains(const Decimal& value) const { return m_exact.contains(value); }

    // Accepts an exact value, one less than 0.5 away, or one that rounds to the same whole number.
    // With 12.3 in the table, 12 is backed: the first value above 11.5 is 12.3, below 12.5. With
    // 13.4 in the table, 12.6 misses the window, which ends at 13.1, but both round to 13.
    bool Backs(const Decimal& value) const
    {
        if (Contains(value))
            return true;
        // Some t with |t - v| < 0.5: the first t above v - 0.5 lies below v + 0.5.
        const Decimal half = Decimal::FromParts(5, 1, false);
        const auto above = std::upper_bound(m_sorted.begin(), m_sorted.end(), Offset(value, half.Negated()));
        if (above != m_sorted.end() && *above < Offset(value, half))
            return true;
        const std::optional<Decimal> whole = Whole(value);
        return whole && m_whole.contains(*whole);
    }

private:
    // Rounded half away from zero, so that 2.4 and 2.9 stay apart.
    static std::optional<Decimal> Whole(const Decimal& value)
    {
        try {
            return value.Round(0, platform::MidpointRounding::AwayFromZero);
        } catch (const platform::OverflowError&) {
            return std::nullopt;
        }
    }
    static Decimal Offset(const Decimal& value, const Decimal& delta)
    {
        // Near the ends of Decimal's range the window is cut off at the extreme value instead of
        // failing.
        try {
            return value + delta;
        } catch (const platform::OverflowError&) {
            return delta.IsNegative() ? Decimal::MinValue() : Decimal::MaxValue();
        }
    }

    QSet<Decimal> m_exact;
    QSet<Decimal> m_whole;
    std::vector<Decimal> m_sorted;
};

} // namespace

// A match starts and ends with a digit, so in "1,234.50." the full stop of the sentence stays
// outside.
const QRegularExpression& AnswerValueRegex::Instance()
{
    // Without the Unicode option \d would be ASCII only.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\d[\d.,]*\d|\d)"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

std::optional<Decimal> AnswerValueExtractor::ParseInvariantNumber(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsNumberBlank(text[begin]))
        ++begin;
    while (end > begin && IsNumberBlank(text[end - 1]))
        --end;
    QString plain;
    bool negative = false;
    bool signSeen = false;
    qsizetype i = begin;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        signSeen = true;
        ++i;
    }
    qsizetype integerDigits = 0;
    qsizetype fractionDigits = 0;
    bool point = false;
    // Commas are dropped wherever they follow an integer digit and precede the point; group
    // lengths are not checked, so "1,2,3" reads as 123. Any other character, a second point
    // included, ends the loop.
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            plain += c;
            ++(point ? fractionDigits : integerDigits);
        } else if (c == u',' && integerDigits > 0 && !point) {
            continue; // a group separator
        } else if (c == u'.' && !point) {
            point = true;
            plain += c;
        } else {
            break;
        }
    }
    // A sign may follow the number if none came before it: "12-" is -12. The text must then be
    // used up, so a date such as "2024-05-01" stops after its first hyphen and gives none.
    if (i < end && !signSeen && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i != end || integerDigits + fractionDigits == 0)
        return std::nullopt;
    // Gives TryParse a digit on both sides of the point or no point at all: ".5" becomes "0.5" and
    // "5." becomes "5".
    if (plain.startsWith(u'.'))
        plain.prepend(u'0');
    if (plain.endsWith(u'.'))
        plain.chop(1);
    if (negative)
        plain.prepend(u'-');
    return Decimal::TryParse(plain);
}

// Gives text for every kind of cell, but only numeric text gets past ParseInvariantNumber: null
// cells, NaN, Infinity, True and False add nothing to the known values.
QString AnswerValueExtractor::CellText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().ToString();
    switch (type.id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        return QLocale::c().toString(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        // A database's timestamp has no zone (it comes as Qt::UTC): its date and time alone.
        const QDateTime when = value.toDateTime();
        if (when.timeSpec() == Qt::UTC)
            return when.date().toString(Qt::ISODate) + u'T' + when.time().toString(Qt::ISODateWithMs);
        return when.toString(Qt::ISODateWithMs);
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}

QList<AnswerValueMatch> AnswerValueExtractor::EnumerateMatches(const QString& text, const QString& language)
{
    const bool english = IsEnglish(language);
    QList<AnswerValueMatch> matches;
    QRegularExpressionMatchIterator it = AnswerValueRegex::Instance().globalMatch(text);
    while (it.hasNext()) {
        const QString found = it.next().captured(0);
        // A lone digit, as in "3 regions", is not checked at all; "3.5" has two digits and is.
        if (DecimalDigitCount(found) < 2)
            continue;
        QString normalized = found;
        if (english) {
            normalized.remove(u',');
        } else {
            // Order matters: "1.234,50" first loses its dot and then becomes "1234.50". The other
            // way round, the new decimal point would be removed as well.
            normalized.remove(u'.');
            normalized.replace(u',', u'.');
        }
        // Text that matched but is no single number, such as "1.2.3" in English, is passed over.
        if (const std::optional<Decimal> value = ParseInvariantNumber(normalized))
            matches.append(AnswerValueMatch{found, *value});
    }
    return matches;
}

QStringList AnswerValueExtractor::Extract(
    const QString& answer, const QueryResultTable* table, const QString& question, const QString& language)
{
    QStringList unbacked;
    if (platform::IsNullOrWhiteSpace(answer))
        return unbacked;
    KnownValues tableValues;
    if (table != nullptr) {
        for (const ledger::DataRow& row : table->Rows()) {
            for (const QVariant& cell : row) {
                if (const std::optional<Decimal> value = ParseInvariantNumber(CellText(cell)))
                    tableValues.Add(*value);
            }
        }
        // Lets an answer say "42 customers" when the table has 42 rows but no cell with that
        // number.
        tableValues.Add(Decimal(table->RowCount()));
    }
    tableValues.Seal();
    QSet<Decimal> questionValues;
    for (const AnswerValueMatch& match : EnumerateMatches(question, language))
        questionValues.insert(match.Value);

    for (const AnswerValueMatch& match : EnumerateMatches(answer, language)) {
        // The question's numbers must match exactly; the looser rules of Backs hold for the table
        // only. Without a table, the question alone can back a number.
        if (questionValues.contains(match.Value) || tableValues.Backs(match.Value))
            continue;
        // Repeats are recognised by spelling, not by value, so "1,000" and "1000" are both listed.
        if (!unbacked.contains(match.Text))
            unbacked.append(match.Text);
    }
    return unbacked;
}

} // namespace pilot
