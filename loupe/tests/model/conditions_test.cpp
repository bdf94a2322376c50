// Select/omit conditions: their DDS keywords and SQL conditions, the summary in words and what
// becomes of the records no statement matches.

#include "loupe/model/entry_group.h"
#include "loupe/model/entry_group_text.h"
#include "model_fixtures.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// Builds a condition on the fixed field CODE, which is why that name appears in every expected
// text. The numeric flag decides whether values are quoted, and an empty compareField means that
// the condition compares with its values.
EntryGroup Condition(
    ConditionKind kind, const char* op, QStringList values, bool numeric = false, const char* compareField = "")
{
    return EntryGroup(QStringLiteral("CODE"), kind, QString::fromLatin1(op), std::move(values), numeric,
        QString::fromLatin1(compareField));
}

// Serves as a text value in most cases and, in the evaluator test, as the field name as well.
const QString A = QStringLiteral("A");

} // namespace

TEST(EntryGroup, KeywordAndSqlConditionOfEveryKind)
{
    // Each case checks one condition in both renderings, the DDS keyword and the SQL text, so that
    // the two cannot drift apart. The label is printed when a case fails.
    struct Case {
        const char* what;
        EntryGroup condition;
        const char* keyword;
        const char* sql;
    };
    // Operators are trimmed and upper-cased, and an empty or unknown one counts as EQ. NL and NG
    // turn into >= and <= in SQL. A compare field wins over the values: with both A and " other "
    // given, OTHER is used, without quotes. A range takes the first two values, so E is ignored;
    // with one value, SQL gets '' as the upper bound while the keyword shows just the one. A null
    // test knows only NE and otherwise means EQ, so GT gives IS NULL. An unknown kind is treated
    // as a comparison.
    const Case cases[] = {
        {"comparison", Condition(ConditionKind::Comparison, "GT", {A}), "COMP(GT 'A')", "T1.CODE > 'A'"},
        {"lower-case operator", Condition(ConditionKind::Comparison, "ge", {A}), "COMP(GE 'A')", "T1.CODE >= 'A'"},
        {"not equal", Condition(ConditionKind::Comparison, "NE", {A}), "COMP(NE 'A')", "T1.CODE <> 'A'"},
        {"not less", Condition(ConditionKind::Comparison, "NL", {A}), "COMP(NL 'A')", "T1.CODE >= 'A'"},
        {"not greater", Condition(ConditionKind::Comparison, "NG", {A}), "COMP(NG 'A')", "T1.CODE <= 'A'"},
        {"less", Condition(ConditionKind::Comparison, "LT", {A}), "COMP(LT 'A')", "T1.CODE < 'A'"},
        {"empty operator", Condition(ConditionKind::Comparison, "", {A}), "COMP(EQ 'A')", "T1.CODE = 'A'"},
        {"unknown operator", Condition(ConditionKind::Comparison, "EQUALS TO", {A}), "COMP(EQ 'A')", "T1.CODE = 'A'"},
        {"doubled apostrophe", Condition(ConditionKind::Comparison, "EQ", {QStringLiteral("O'K")}), "COMP(EQ 'O''K')",
            "T1.CODE = 'O''K'"},
        {"numeric value", Condition(ConditionKind::Comparison, "EQ", {QStringLiteral("-12.5")}, true), "COMP(EQ -12.5)",
            "T1.CODE = -12.5"},
        {"no value", Condition(ConditionKind::Comparison, "EQ", {}), "COMP(EQ )", "T1.CODE = ''"},
        {"compare field", Condition(ConditionKind::Comparison, "LE", {A}, false, " other "), "COMP(LE OTHER)",
            "T1.CODE <= OTHER"},
        {"value list", Condition(ConditionKind::ValueList, "", {QStringLiteral("1"), QStringLiteral("2")}, true),
            "VALUES(1 2)", "T1.CODE IN (1, 2)"},
        {"text list", Condition(ConditionKind::ValueList, "", {A, QStringLiteral("B'")}), "VALUES('A' 'B''')",
            "T1.CODE IN ('A', 'B''')"},
        {"range of three", Condition(ConditionKind::Range, "", {A, QStringLiteral("C"), QStringLiteral("E")}),
            "RANGE('A' 'C')", "T1.CODE BETWEEN 'A' AND 'C'"},
        {"range of one", Condition(ConditionKind::Range, "", {A}), "RANGE('A')", "T1.CODE BETWEEN 'A' AND ''"},
        {"null test ne", Condition(ConditionKind::NullTest, " ne", {}), "COMP(NE *NULL)", "T1.CODE IS NOT NULL"},
        {"null test gt", Condition(ConditionKind::NullTest, "GT", {}), "COMP(EQ *NULL)", "T1.CODE IS NULL"},
        {"unknown kind", Condition(ConditionKind(9), "LT", {A}), "COMP(LT 'A')", "T1.CODE < 'A'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.condition.ConditionKeyword(), QString::fromUtf8(c.keyword)) << c.what;
        EXPECT_EQ(c.condition.SqlCondition(QStringLiteral("T1.CODE")), QString::fromUtf8(c.sql)) << c.what;
    }
    // The second argument replaces the compare field's bare name in the SQL, so that a join can
    // qualify both sides: T2.OTHER instead of OTHER.
    EXPECT_EQ(Condition(ConditionKind::Comparison, "EQ", {}, false, "OTHER")
                  .SqlCondition(QStringLiteral("T1.CODE"), QStringLiteral("T2.OTHER")),
        QStringLiteral("T1.CODE = T2.OTHER"));
}

TEST(EntryGroupList, StatementsAndTheirKeywords)
{
    EXPECT_EQ(EntryGroupList::CreateAll(SelectOmitKind::Omit).ConditionKeyword(), QStringLiteral("ALL"));
    EXPECT_EQ(EntryGroupList::CreateAll(SelectOmitKind::Omit).KindCode(), QChar(u'O'));
    // A statement without conditions is not the same as ALL: its keyword is empty and it has no
    // first condition, so callers must test First() before using it.
    EXPECT_EQ(EntryGroupList(SelectOmitKind::Select, {}).ConditionKeyword(), QString());
    EXPECT_FALSE(EntryGroupList(SelectOmitKind::Select, {}).First());
    // The shorthand wraps one condition in a statement; its keyword and first field are those of
    // that condition.
    const EntryGroupList single = EntryGroupList::Single(SelectOmitKind::Select, QStringLiteral("STATUS"),
        QStringLiteral("EQ"), QStringList{QStringLiteral("X")}, false, ConditionKind::Comparison);
    EXPECT_EQ(single.ConditionKeyword(), QStringLiteral("COMP(EQ 'X')"));
    EXPECT_EQ(single.FirstField(), QStringLiteral("STATUS"));
    EXPECT_EQ(single.KindCode(), QChar(u'S'));
    EXPECT_FALSE(single.IsAll());
}

TEST(EntryGroupEvaluator, WhatBecomesOfTheRemainingRecords)
{
    // Both statements have the same condition with default operator and kind, so the outcomes
    // below differ only through the kind and order of the statements.
    const auto select = EntryGroupList::Single(SelectOmitKind::Select, A, {}, QStringList{A}, false, {});
    const auto omit = EntryGroupList::Single(SelectOmitKind::Omit, A, {}, QStringList{A}, false, {});
    const auto selectAll = EntryGroupList::CreateAll(SelectOmitKind::Select);
    const auto omitAll = EntryGroupList::CreateAll(SelectOmitKind::Omit);
    struct Case {
        const char* what;
        QList<EntryGroupList> statements;
        bool omitted;
    };
    // The first ALL statement decides: omit all before select all leaves the rest out. Without an
    // ALL, the last statement decides and the rest gets the opposite: ending in a select omits the
    // remaining records, ending in an omit keeps them. With no statements nothing is omitted.
    const Case cases[] = {
        {"no statements", {}, false},
        {"select alone", {select}, true},
        {"select then omit", {select, omit}, false},
        {"omit then select", {omit, select}, true},
        {"select then omit all", {select, omitAll}, true},
        {"omit then select all", {omit, selectAll}, false},
        {"the first all decides", {omitAll, selectAll}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryGroupEvaluator::RemainderOmitted(c.statements), c.omitted) << c.what;
}

TEST(EntryGroupText, SummarizeOpensEachStatementAndEndsWithTheRemainder)
{
    using platform::LocalizedMessage;
    const auto key = [](const char* k) { return QString::fromLatin1(k); };
    // No rules still give one message, so a caller always has something to show.
    const QList<LocalizedMessage> none = EntryGroupText::Summarize({});
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].Key(), key(EntryGroupText::NoRulesKey));

    const EntryGroup code = Condition(ConditionKind::Comparison, "GT", {A});
    const EntryGroup list = Condition(ConditionKind::ValueList, "", {QStringLiteral("1"), QStringLiteral("2")}, true);
    // The three statements cover a statement with two conditions, an ALL that is not in last
    // place, and a statement with no condition.
    const QList<EntryGroupList> statements = {
        EntryGroupList(SelectOmitKind::Omit, {code, list}),
        EntryGroupList::CreateAll(SelectOmitKind::Select),
        EntryGroupList(SelectOmitKind::Select, {}),
    };
    const QList<LocalizedMessage> summary = EntryGroupText::Summarize(statements);
    QStringList keys;
    for (const LocalizedMessage& message : summary)
        keys.append(message.Key());
    // The first condition of a statement opens it, with one wording for the first statement and
    // another for later ones, and further conditions are joined by AndKey. The ALL gets no line in
    // its own place; it decides the closing line about the remaining records. Three statements
    // thus give four messages.
    EXPECT_EQ(keys,
        (QStringList{key(EntryGroupText::FirstOmitKey), key(EntryGroupText::AndKey), key(EntryGroupText::NextSelectKey),
            key(EntryGroupText::RemainderSelectedKey)}));
    // The condition travels as a message nested in the first argument, so it must be unpacked
    // before it can be compared. Text values appear in curly quotes; the numeric list below has
    // none and is joined with commas.
    EXPECT_EQ(summary[0].Arguments()[0].value<LocalizedMessage>(),
        LocalizedMessage::Create(
            key(EntryGroupText::GreaterKey), {QStringLiteral("CODE"), QStringLiteral("\u201CA\u201D")}));
    EXPECT_EQ(summary[1].Arguments()[0].value<LocalizedMessage>(),
        LocalizedMessage::Create(key(EntryGroupText::ValuesKey), {QStringLiteral("CODE"), QStringLiteral("1, 2")}));
    // The select without conditions is still listed, with a message of its own in the condition's
    // place.
    EXPECT_EQ(summary[2].Arguments()[0].value<LocalizedMessage>(),
        LocalizedMessage::Create(key(EntryGroupText::NoConditionKey)));

    // NG is put into words as "less or equal", matching its <= in SQL. The compare field is
    // upper-cased and left unquoted, so it reads as a field and not as a value.
    EXPECT_EQ(EntryGroupText::Describe(Condition(ConditionKind::Comparison, "NG", {}, false, "other")),
        LocalizedMessage::Create(
            key(EntryGroupText::LessOrEqualKey), {QStringLiteral("CODE"), QStringLiteral("OTHER")}));
    EXPECT_EQ(EntryGroupText::Describe(Condition(ConditionKind::NullTest, "NE", {})),
        LocalizedMessage::Create(key(EntryGroupText::IsNotNullKey), {QStringLiteral("CODE")}));
    // The missing upper bound appears as an empty pair of quotes, in line with the '' that the SQL
    // text has for a range of one value.
    EXPECT_EQ(EntryGroupText::Describe(Condition(ConditionKind::Range, "", {A})),
        LocalizedMessage::Create(key(EntryGroupText::RangeKey),
            {QStringLiteral("CODE"), QStringLiteral("\u201CA\u201D"), QStringLiteral("\u201C\u201D")}));
}
