/*
 * Builds the values of a parsed member and answers questions about them. The constructors only
 * move their arguments into place and check nothing, so ranges and matching list lengths are up to
 * the caller. Lookups by name walk a list in order, ignore case and return a copy of the first
 * match. Answers such as the subfile name or the indicators in use are worked out from the keyword
 * lists at each call; nothing is cached.
 */
#include "loupe/model/dds_source.h"

#include "loupe/model/dds_keyword_text.h"
#include "platform/text.h"

#include <algorithm>

namespace loupe {

DdsIndicator::DdsIndicator(int number, bool negated)
    : m_number(number)
    , m_negated(negated)
{
}

QString DdsIndicator::ToString() const
{
    // Two is a minimum width filled with zeros: 3 negated gives N03, and a longer number is not
    // cut.
    return (m_negated ? QStringLiteral("N") : QString()) + QStringLiteral("%1").arg(m_number, 2, 10, QChar(u'0'));
}

DdsKeyword::DdsKeyword(
    QString name, QStringList arguments, QList<bool> quotedArguments, QList<DdsIndicator> conditions, int line)
    : m_name(std::move(name))
    , m_arguments(std::move(arguments))
    , m_quotedArguments(std::move(quotedArguments))
    , m_conditions(std::move(conditions))
    , m_line(line)
{
}

std::optional<int> DdsKeyword::ResponseIndicator() const
{
    const std::optional<int> number = DdsKeywordText::WholeNumber(First());
    // The bounds turn away numbers such as 0 or 100, so a caller can use the result as an
    // indicator without a further test.
    if (number && *number >= 1 && *number <= 99)
        return number;
    return std::nullopt;
}

QString DdsKeyword::ToString() const
{
    if (m_arguments.isEmpty())
        return m_name;
    // The apostrophes are gone by now, so CA03(03 'Exit') prints as CA03(03 Exit) and the argument
    // borders of a text with blanks can't be read back.
    return m_name + u'(' + m_arguments.join(u' ') + u')';
}

std::optional<DdsKeyword> FindDdsKeyword(const QList<DdsKeyword>& keywords, const QString& name)
{
    for (const DdsKeyword& keyword : keywords) {
        if (platform::EqualsOrdinalIgnoreCase(keyword.Name(), name))
            return keyword;
    }
    return std::nullopt;
}

DdsField::DdsField(QString name, int length, QChar dataType, int decimals, DdsUsage usage, int row, int column,
    bool referenced, QString text, QList<DdsKeyword> keywords, int line)
    : m_name(std::move(name))
    , m_length(length)
    , m_dataType(dataType)
    , m_decimals(decimals)
    , m_usage(usage)
    , m_row(row)
    , m_column(column)
    , m_referenced(referenced)
    , m_text(std::move(text))
    , m_keywords(std::move(keywords))
    , m_line(line)
{
}

// The key keywords are not a parameter: KeyKeywords() stays empty, even when keys are given, until
// WithKeyKeywords supplies them.
DdsRecordFormat::DdsRecordFormat(
    QString name, QList<DdsKeyword> keywords, QList<DdsField> fields, QStringList keys, int line)
    : m_name(std::move(name))
    , m_keywords(std::move(keywords))
    , m_fields(std::move(fields))
    , m_keys(std::move(keys))
    , m_line(line)
{
}

QString DdsRecordFormat::SubfileName() const
{
    const std::optional<DdsKeyword> control = FindKeyword(QStringLiteral("SFLCTL"));
    // An empty result means either no SFLCTL keyword or one without an argument; IsSubfileControl
    // tells the two apart.
    return control ? control->First() : QString();
}

QList<DdsKeyword> DdsRecordFormat::KeywordsNamed(const QString& name) const
{
    QList<DdsKeyword> named;
    for (const DdsKeyword& keyword : m_keywords) {
        if (platform::EqualsOrdinalIgnoreCase(keyword.Name(), name))
            named.append(keyword);
    }
    return named;
}

std::optional<DdsField> DdsRecordFormat::FindField(const QString& name) const
{
    for (const DdsField& field : m_fields) {
        if (platform::EqualsOrdinalIgnoreCase(field.Name(), name))
            return field;
    }
    return std::nullopt;
}

DdsSource::DdsSource(DdsFileKind kind, QList<DdsKeyword> keywords, QList<DdsRecordFormat> records)
    : m_kind(kind)
    , m_keywords(std::move(keywords))
    , m_records(std::move(records))
{
}

QList<int> DdsSource::ConditioningIndicators() const
{
    QList<int> numbers;
    const auto collect = [&numbers](const QList<DdsKeyword>& keywords) {
        for (const DdsKeyword& keyword : keywords) {
            for (const DdsIndicator& indicator : keyword.Conditions()) {
                // Only the number is compared, so 25 and N25 count as one indicator.
                if (!numbers.contains(indicator.Number()))
                    numbers.append(indicator.Number());
            }
        }
    };
    collect(m_keywords);
    for (const DdsRecordFormat& record : m_records)
        collect(record.Keywords());
    for (const DdsRecordFormat& record : m_records) {
        for (const DdsField& field : record.Fields())
            collect(field.Keywords());
    }
    // Numbers arrive in the order file, records, fields: 50 on the file and 3 on a field are
    // collected as 50, 3 and leave as 3, 50.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::optional<DdsRecordFormat> DdsSource::FindRecord(const QString& name) const
{
    for (const DdsRecordFormat& record : m_records) {
        if (platform::EqualsOrdinalIgnoreCase(record.Name(), name))
            return record;
    }
    return std::nullopt;
}

} // namespace loupe
