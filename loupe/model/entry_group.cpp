/*
 * Turns select/omit conditions into DDS keywords and SQL text. Both renderers branch on the
 * condition kind, read missing values as an empty list and pass the values they write through
 * QuoteValue. Comparisons also run the stored operator through OperatorCode, so an unknown
 * operator becomes EQ in both outputs. A statement takes its keyword from its first condition
 * unless CreateAll made it.
 */
#include "loupe/model/entry_group.h"

#include "loupe/model/model_names.h"
#include "loupe/model/record_text.h"
#include "platform/text.h"

#include <array>

namespace loupe {
namespace {

constexpr std::array<const char*, 8> OperatorCodes = {"EQ", "NE", "GT", "GE", "LT", "LE", "NL", "NG"};

// clang-format off
QString SqlOperator(const QString& code)
{
    if (code == u"NE")                    return QStringLiteral("<>");
    if (code == u"GE" || code == u"NL")   return QStringLiteral(">=");
    if (code == u"LE" || code == u"NG")   return QStringLiteral("<=");
    if (code == u"GT")                    return QStringLiteral(">");
    if (code == u"LT")                    return QStringLiteral("<");
    // OperatorCode has already reduced the text to a known code, so this last case stands for EQ.
    return QStringLiteral("=");
}
// clang-format on

} // namespace

EntryGroup::EntryGroup(QString field, ConditionKind kind, QString op, std::optional<QStringList> values, bool isNumeric,
    QString compareField)
    : m_field(std::move(field))
    , m_kind(kind)
    , m_operator(std::move(op))
    , m_values(std::move(values))
    , m_isNumeric(isNumeric)
    , m_compareField(std::move(compareField))
{
}

const QStringList& EntryGroup::ValuesOrEmpty() const
{
    // The static list gives the returned reference something that outlives the call when no values
    // are stored.
    static const QStringList empty;
    return m_values ? *m_values : empty;
}

QString EntryGroup::OperatorCode() const
{
    // A stored " gt " yields GT, while "LIKE" matches no code and falls through to EQ; m_operator
    // itself is not changed.
    const QString code = ModelNames::Normalize(m_operator);
    for (const char* known : OperatorCodes) {
        if (code == QLatin1String(known))
            return code;
    }
    return QStringLiteral("EQ");
}

QString EntryGroup::NullOperator() const
{
    // A null test has just two forms, so an operator other than NE, even GT, counts as EQ.
    return platform::EqualsOrdinalIgnoreCase(m_operator.trimmed(), QStringLiteral("NE")) ? QStringLiteral("NE")
                                                                                         : QStringLiteral("EQ");
}

bool EntryGroup::IsNullEquals() const
{
    // The kind is tested too, since a plain comparison with EQ would otherwise pass.
    return m_kind == ConditionKind::NullTest && NullOperator() == u"EQ";
}

QString EntryGroup::FirstValue() const
{
    const QStringList& values = ValuesOrEmpty();
    return values.isEmpty() ? QString() : values[0];
}

QString EntryGroup::SecondValue() const
{
    const QStringList& values = ValuesOrEmpty();
    return values.size() < 2 ? QString() : values[1];
}

QString EntryGroup::QuoteValue(const QString& value) const
{
    if (m_isNumeric)
        return value;
    // Doubling comes before the outer apostrophes are added, or those would be doubled as well:
    // O'Brien becomes 'O''Brien'.
    QString quoted = value;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QStringList EntryGroup::WrittenValues() const
{
    const QStringList& values = ValuesOrEmpty();
    switch (m_kind) {
    case ConditionKind::ValueList:
        return values;
    case ConditionKind::Range:
        // mid stops at the end of the list, so a range with one value gives that one, and surplus
        // values are dropped.
        return values.mid(0, 2);
    case ConditionKind::NullTest:
        return {};
    case ConditionKind::Comparison:
        // Leaves the switch rather than returning, so kinds outside the enum share the comparison
        // path below.
        break;
    }
    if (HasCompareField() || values.isEmpty())
        return {};
    return {values[0]};
}

QString EntryGroup::Operand() const
{
    if (HasCompareField())
        return ModelNames::Normalize(m_compareField);
    if (!ValuesOrEmpty().isEmpty())
        return QuoteValue(FirstValue());
    return {};
}

QString EntryGroup::ConditionKeyword() const
{
    switch (m_kind) {
    case ConditionKind::ValueList: {
        QStringList quoted;
        for (const QString& value : ValuesOrEmpty())
            quoted.append(QuoteValue(value));
        return QStringLiteral("VALUES(") + quoted.join(u' ') + u')';
    }
    case ConditionKind::Range: {
        QStringList quoted;
        for (const QString& value : ValuesOrEmpty().mid(0, 2))
            quoted.append(QuoteValue(value));
        return QStringLiteral("RANGE(") + quoted.join(u' ') + u')';
    }
    case ConditionKind::NullTest:
        return QStringLiteral("COMP(") + NullOperator() + QStringLiteral(" *NULL)");
    case ConditionKind::Comparison:
        break;
    }
    // With operator NL and numeric value 5 this gives COMP(NL 5); the DDS form keeps the code
    // where SQL writes >=.
    return QStringLiteral("COMP(") + OperatorCode() + u' ' + Operand() + u')';
}

QString EntryGroup::SqlCondition(const QString& columnExpression, const QString& compareFieldExpression) const
{
    switch (m_kind) {
    case ConditionKind::ValueList: {
        QStringList quoted;
        for (const QString& value : ValuesOrEmpty())
            quoted.append(QuoteValue(value));
        return columnExpression + QStringLiteral(" IN (") + quoted.join(QStringLiteral(", ")) + u')';
    }
    case ConditionKind::Range:
        return columnExpression + QStringLiteral(" BETWEEN ") + QuoteValue(FirstValue()) + QStringLiteral(" AND ")
            + QuoteValue(SecondValue());
    case ConditionKind::NullTest:
        return columnExpression + (IsNullEquals() ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
    case ConditionKind::Comparison:
        break;
    }
    QString operand;
    // The caller's expression lets the second column carry its table qualifier; without it the
    // bare normalised field name is written.
    if (HasCompareField())
        operand = compareFieldExpression.isEmpty() ? ModelNames::Normalize(m_compareField) : compareFieldExpression;
    else
        operand = QuoteValue(FirstValue());
    return columnExpression + u' ' + SqlOperator(OperatorCode()) + u' ' + operand;
}

QString EntryGroup::ToString() const
{
    using namespace detail;
    // A missing list shows as null under Values but as an empty list under ValuesOrEmpty, which
    // tells it from a stored empty one.
    return RecordText("EntryGroup",
        {{"Field", m_field}, {"Kind", QString::number(qint32(m_kind))}, {"Operator", m_operator},
            {"Values", m_values ? ListText(*m_values) : QStringLiteral("null")}, {"IsNumeric", BoolText(m_isNumeric)},
            {"CompareField", m_compareField}, {"ValuesOrEmpty", ListText(ValuesOrEmpty())},
            {"HasCompareField", BoolText(HasCompareField())}, {"IsNullEquals", BoolText(IsNullEquals())}});
}

EntryGroupList::EntryGroupList(SelectOmitKind kind, QList<EntryGroup> conditions)
    : m_kind(kind)
    , m_conditions(std::move(conditions))
{
}

EntryGroupList EntryGroupList::CreateAll(SelectOmitKind kind)
{
    EntryGroupList all(kind, {});
    // The constructor leaves the flag false, so it is set here on an object with no conditions.
    all.m_isAll = true;
    return all;
}

EntryGroupList EntryGroupList::Single(SelectOmitKind kind, const QString& field, const QString& op,
    const std::optional<QStringList>& values, bool isNumeric, ConditionKind conditionKind)
{
    return EntryGroupList(kind, {EntryGroup(field, conditionKind, op, values, isNumeric, QString())});
}

QChar EntryGroupList::KindCode() const
{
    return QChar(m_kind == SelectOmitKind::Omit ? u'O' : u'S');
}

std::optional<EntryGroup> EntryGroupList::First() const
{
    // front() needs an element, so a statement without conditions, such as ALL, gives nullopt.
    if (m_conditions.isEmpty())
        return std::nullopt;
    return m_conditions.front();
}

QString EntryGroupList::FirstField() const
{
    return m_conditions.isEmpty() ? QString() : m_conditions.front().Field();
}

QString EntryGroupList::ConditionKeyword() const
{
    if (m_isAll)
        return QStringLiteral("ALL");
    // Only the first condition is rendered; a statement with several needs ConditionKeyword called
    // on each entry of Conditions().
    return m_conditions.isEmpty() ? QString() : m_conditions.front().ConditionKeyword();
}

} // namespace loupe
