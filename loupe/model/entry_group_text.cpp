/*
 * Words the select/omit statements as localizable messages, each a key with arguments. Summarize
 * walks the statements in order and nests each condition's message from Describe as an argument.
 * The closing message comes from RemainderOmitted, which reads the whole list again and so gives
 * ALL statements their effect.
 */
#include "loupe/model/entry_group_text.h"

#include "loupe/model/model_names.h"

#include <QStringList>

namespace loupe {

using platform::LocalizedMessage;

namespace {

LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

QString DisplayQuoted(const EntryGroup& condition, const QString& value)
{
    if (condition.IsNumeric())
        return value;
    // Inner apostrophes stay single here, since this text is for reading, unlike the output of
    // QuoteValue.
    return QChar(EntryGroupText::OpeningQuote) + value + QChar(EntryGroupText::ClosingQuote);
}

const char* ComparisonKey(const QString& code)
{
    // clang-format off
    if (code == u"NE")                  return EntryGroupText::NotEqualKey;
    if (code == u"GT")                  return EntryGroupText::GreaterKey;
    if (code == u"GE" || code == u"NL") return EntryGroupText::GreaterOrEqualKey;
    if (code == u"LT")                  return EntryGroupText::LessKey;
    if (code == u"LE" || code == u"NG") return EntryGroupText::LessOrEqualKey;
    return EntryGroupText::EqualKey;
    // clang-format on
}

} // namespace

QList<LocalizedMessage> EntryGroupText::Summarize(const QList<EntryGroupList>& statements)
{
    if (statements.isEmpty())
        return {Message(NoRulesKey)};
    QList<LocalizedMessage> messages;
    bool first = true;
    for (const EntryGroupList& statement : statements) {
        // An ALL statement gets no opener and leaves first unchanged, so a select after a leading
        // ALL still uses FirstSelectKey.
        if (statement.IsAll())
            continue;
        const bool omit = statement.Kind() == SelectOmitKind::Omit;
        const char* key = first ? (omit ? FirstOmitKey : FirstSelectKey) : (omit ? NextOmitKey : NextSelectKey);
        // First() is empty for a statement without conditions, and Describe then supplies the
        // no-condition message.
        messages.append(Message(key, {QVariant::fromValue(Describe(statement.First()))}));
        // Starts at 1 because the opener already holds condition 0.
        for (qsizetype i = 1; i < statement.Conditions().size(); ++i)
            messages.append(Message(AndKey, {QVariant::fromValue(Describe(statement.Conditions()[i]))}));
        first = false;
    }
    messages.append(
        Message(EntryGroupEvaluator::RemainderOmitted(statements) ? RemainderOmittedKey : RemainderSelectedKey));
    return messages;
}

LocalizedMessage EntryGroupText::Describe(const std::optional<EntryGroup>& condition)
{
    if (!condition)
        return Message(NoConditionKey);
    const EntryGroup& c = *condition;
    switch (c.Kind()) {
    case ConditionKind::ValueList: {
        QStringList values;
        for (const QString& value : c.ValuesOrEmpty())
            values.append(DisplayQuoted(c, value));
        return Message(ValuesKey, {c.Field(), values.join(QStringLiteral(", "))});
    }
    case ConditionKind::Range:
        return Message(RangeKey, {c.Field(), DisplayQuoted(c, c.FirstValue()), DisplayQuoted(c, c.SecondValue())});
    case ConditionKind::NullTest:
        return Message(c.IsNullEquals() ? IsNullKey : IsNotNullKey, {c.Field()});
    case ConditionKind::Comparison:
        break;
    }
    // A compare field wins over stored values and is shown unquoted, as a field name rather than a
    // text.
    const QString operand
        = c.HasCompareField() ? ModelNames::Normalize(c.CompareField()) : DisplayQuoted(c, c.FirstValue());
    return Message(ComparisonKey(c.OperatorCode()), {c.Field(), operand});
}

bool EntryGroupEvaluator::RemainderOmitted(const QList<EntryGroupList>& statements)
{
    for (const EntryGroupList& statement : statements) {
        // An ALL anywhere in the list outranks the last statement, hence the full scan before the
        // fallback.
        if (statement.IsAll())
            return statement.Kind() == SelectOmitKind::Omit;
    }
    // Select then omit gives false, omit then select gives true; the empty check comes first
    // because back() needs an element.
    return !statements.isEmpty() && statements.back().Kind() == SelectOmitKind::Select;
}

} // namespace loupe
