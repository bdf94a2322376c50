#pragma once
// Select/omit rules of the logical file: an EntryGroupList is one select or omit statement
// whose EntryGroup conditions must all hold, or an ALL statement. Both render as DDS keywords;
// a condition also as an SQL condition. Values: immutable, usable from any thread.

#include "loupe/loupe_export.h"
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace loupe {

enum class SelectOmitKind : qint32 {
    Select = 0,
    Omit = 1,
};

// Any other value behaves like Comparison.
enum class ConditionKind : qint32 {
    Comparison = 0, // COMP(operator value)
    ValueList = 1,  // VALUES(value ...)
    Range = 2,      // RANGE(low high)
    NullTest = 3,   // COMP(EQ *NULL) or COMP(NE *NULL)
};

class LOUPE_EXPORT EntryGroup {
public:
    EntryGroup() = default;
    EntryGroup(QString field, ConditionKind kind, QString op, std::optional<QStringList> values, bool isNumeric,
        QString compareField);

    // The field tested.
    const QString& Field() const { return m_field; }
    ConditionKind Kind() const { return m_kind; }
    // The relational operator as stored: EQ, NE, GT, GE, LT, LE, NL (GE) or NG (LE).
    const QString& Operator() const { return m_operator; }
    // The value of a comparison, the values of a list, low and high of a range.
    const std::optional<QStringList>& Values() const { return m_values; }
    // The values are numbers: written without quotes, compared as decimals.
    bool IsNumeric() const { return m_isNumeric; }
    // A second field compared with instead of a value.
    const QString& CompareField() const { return m_compareField; }

    const QStringList& ValuesOrEmpty() const;
    bool HasCompareField() const { return !m_compareField.trimmed().isEmpty(); }
    // The operator trimmed and upper-cased when it is one of the eight codes; EQ for any
    // other text, the empty text included.
    QString OperatorCode() const;
    // NE when the trimmed operator is NE ignoring case, else EQ.
    QString NullOperator() const;
    bool IsNullEquals() const;
    // The first and second value, or the empty text.
    QString FirstValue() const;
    QString SecondValue() const;

    // A number unchanged; any other value between apostrophes, inner apostrophes doubled.
    QString QuoteValue(const QString& value) const;
    // The values the DDS keyword and the SQL condition write: the first value of a comparison
    // without a compare field, every value of a list, the first two of a range, none of a null
    // test.
    QStringList WrittenValues() const;

    // COMP(GT 'A'), VALUES(1 2), RANGE('A' 'C'), COMP(NE *NULL).
    QString ConditionKeyword() const;
    // T1.CODE > 'A', T1.CODE IN (1, 2), T1.CODE BETWEEN 'A' AND 'C', T1.CODE IS NOT NULL;
    // compareFieldExpression is written for a compare field when it is not empty.
    QString SqlCondition(const QString& columnExpression, const QString& compareFieldExpression = {}) const;

    // clang-format off
    EntryGroup WithField(QString v) const { auto c = *this; c.m_field = std::move(v); return c; }
    EntryGroup WithKind(ConditionKind v) const { auto c = *this; c.m_kind = v; return c; }
    EntryGroup WithOperator(QString v) const { auto c = *this; c.m_operator = std::move(v); return c; }
    EntryGroup WithValues(std::optional<QStringList> v) const { auto c = *this; c.m_values = std::move(v); return c; }
    EntryGroup WithIsNumeric(bool v) const { auto c = *this; c.m_isNumeric = v; return c; }
    EntryGroup WithCompareField(QString v) const { auto c = *this; c.m_compareField = std::move(v); return c; }
    // clang-format on

    bool operator==(const EntryGroup&) const = default;

    QString ToString() const;

private:
    QString Operand() const;

    QString m_field;
    ConditionKind m_kind = ConditionKind::Comparison;
    QString m_operator;
    std::optional<QStringList> m_values;
    bool m_isNumeric = false;
    QString m_compareField;
};

class LOUPE_EXPORT EntryGroupList {
public:
    EntryGroupList() = default;
    // The conditions are copied; IsAll is false.
    EntryGroupList(SelectOmitKind kind, QList<EntryGroup> conditions);

    // A statement for every remaining record, without conditions.
    static EntryGroupList CreateAll(SelectOmitKind kind);
    // One condition without a compare field.
    static EntryGroupList Single(SelectOmitKind kind, const QString& field, const QString& op,
        const std::optional<QStringList>& values, bool isNumeric, ConditionKind conditionKind);

    SelectOmitKind Kind() const { return m_kind; }
    const QList<EntryGroup>& Conditions() const { return m_conditions; }
    bool IsAll() const { return m_isAll; }

    // O for an omit statement, else S.
    QChar KindCode() const;
    std::optional<EntryGroup> First() const;
    QString FirstField() const;
    // ALL, or the keyword of the first condition, or empty text.
    QString ConditionKeyword() const;

    bool operator==(const EntryGroupList&) const = default;

private:
    SelectOmitKind m_kind = SelectOmitKind::Select;
    QList<EntryGroup> m_conditions;
    bool m_isAll = false;
};

} // namespace loupe

Q_DECLARE_METATYPE(loupe::EntryGroup)
Q_DECLARE_METATYPE(loupe::EntryGroupList)
