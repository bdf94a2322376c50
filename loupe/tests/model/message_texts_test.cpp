// Every message the data model and its document produce has a text in both languages with one
// placeholder per argument it carries.

#include "loupe/document/model_document_store.h"
#include "loupe/model/diagram_builder.h"
#include "loupe/model/entry_group_text.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_checker.h"
#include "loupe/model/model_entry.h"
#include "platform/json.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace loupe;

// Checks a list of message keys, each with the number of arguments it carries, against the
// translations table in the source tree. One lambda does the work for both the listed keys and the
// role labels, which take no arguments. The list is kept by hand, so a new message is covered only
// once it is added here with its count. The role loop counts up from 0 to ConditionValue, so it
// relies on enum values without gaps, and a role placed after ConditionValue would not be checked.
TEST(ModelMessages, EveryKeyHasTextsWithItsPlaceholders)
{
    QFile file(QStringLiteral(BRIDGE_SOURCE_DIR "/vitrine/resources/translations.json"));
    // Without the table each later check would fail for the wrong reason, so the test ends here
    // and names the path it tried.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const platform::Json table = platform::ParseJson(file.readAll());

    using M = ModelChecker;
    using T = EntryGroupText;
    using H = HostTextRules;
    using E = ModelEntry;
    using D = DiagramBuilder;
    using S = ModelDocumentStore;
    using R = ModelLoadResult;
    using F = SchemaDifference;
    // clang-format off
    const std::pair<const char*, int> keys[] = {
        {M::NoTablesKey, 0}, {M::SeveralTablesKey, 1}, {M::NoFieldsKey, 0}, {M::TooFewTablesKey, 0},
        {M::NoPrimaryKey, 0}, {M::TooManyTablesKey, 2}, {M::UnreachableTableKey, 2}, {M::RedundantRelationKey, 2},
        {M::KeyNotOnPrimaryKey, 3}, {M::PairTypeMismatchKey, 4}, {M::DuplicateNameKey, 3}, {M::NoJoinFieldsKey, 0},
        {M::MixedJoinKindsKey, 0}, {M::ManyToManyKey, 2}, {M::UniqueWithDuplicateOrderKey, 0},
        {M::AccessPathWithKeysKey, 0}, {M::AccessPathWithRulesKey, 0}, {M::DerivedFieldBothKey, 1},
        {M::ObjectReferenceInViewKey, 1}, {M::ConcatenationTooShortKey, 1}, {M::DerivationFieldMissingKey, 2},
        {M::SubstringOutOfRangeKey, 1}, {M::SignConflictKey, 1}, {M::DigitZoneConflictKey, 1},
        {M::RulesNeedKeysKey, 0}, {M::StatementWithoutConditionsKey, 1}, {M::AllNotLastKey, 0},
        {M::SeveralAllKey, 0}, {M::RuleOnSecondaryFileKey, 0}, {M::DynamicSelectKey, 0},
        {M::ConditionFieldBlankKey, 0}, {M::ConditionFieldMissingKey, 1}, {M::NullTestOperatorKey, 1},
        {M::CompareFieldMissingKey, 1}, {M::CompareTypeMismatchKey, 2}, {M::NumericFieldTextValuesKey, 1},
        {M::TextFieldNumericValuesKey, 1}, {M::ValueListEmptyKey, 1}, {M::ValueListTooLongKey, 3},
        {M::RangeIncompleteKey, 1}, {M::RangeReversedKey, 1}, {M::ValueTooLongKey, 2}, {M::BadFileNameKey, 1},
        {M::BadRecordFormatKey, 1}, {M::DescriptionTooLongKey, 2}, {M::BadLibraryKey, 1},
        {T::NoRulesKey, 0}, {T::FirstSelectKey, 1}, {T::FirstOmitKey, 1}, {T::NextSelectKey, 1},
        {T::NextOmitKey, 1}, {T::AndKey, 1}, {T::RemainderOmittedKey, 0}, {T::RemainderSelectedKey, 0},
        {T::NoConditionKey, 0}, {T::ValuesKey, 2}, {T::RangeKey, 3}, {T::IsNullKey, 1}, {T::IsNotNullKey, 1},
        {T::EqualKey, 2}, {T::NotEqualKey, 2}, {T::GreaterKey, 2}, {T::GreaterOrEqualKey, 2}, {T::LessKey, 2},
        {T::LessOrEqualKey, 2},
        {H::BadNameKey, 2}, {H::BadQualifiedNameKey, 2}, {H::BadNumberKey, 2}, {H::ControlCharacterKey, 2},
        {E::FormatKindConcatenationKey, 0}, {E::FormatKindSubstringKey, 0}, {E::FormatKindObjectReferenceKey, 0},
        {E::FormatKindNoneKey, 0}, {E::UsageInputOnlyKey, 0}, {E::UsageBothKey, 0}, {E::UsageNeitherKey, 0},
        {E::UsageDefaultKey, 0},
        {D::TableMissingKey, 1}, {D::JoinFilesMissingKey, 2}, {D::JoinFieldMissingKey, 1},
        {S::EmptyDocumentKey, 0}, {S::UnreadableDocumentKey, 1}, {S::UnsupportedVersionKey, 2},
        {S::DocumentTooLargeKey, 2}, {R::RecordsLeftOutKey, 3}, {F::TableMissingKey, 1}, {F::FieldMissingKey, 2},
        {F::TypeDiffersKey, 4}, {F::KeysMissingKey, 1},
    };
    // clang-format on
    const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)[^}]*\\}"));
    const auto check = [&](const QString& key, int arguments) {
        const std::string name = key.toStdString();
        // ASSERT leaves only this lambda, so a missing key is reported and the remaining keys are
        // still checked. It also has to come before the lookup below, which needs the key to
        // exist.
        ASSERT_TRUE(table.contains(name)) << name;
        for (const platform::Json& text : table[name]) {
            // A set, because a text may use the same placeholder twice: {0} {1} {0} counts as two
            // arguments. It is created anew for each text, so one language cannot make up for a
            // placeholder that another lacks.
            QSet<int> seen;
            auto matches = placeholder.globalMatch(platform::AsString(text, name.c_str()));
            // Only the number is captured. Anything between it and the closing brace is matched
            // but ignored, so a placeholder with a format suffix counts like a bare one.
            while (matches.hasNext())
                seen.insert(matches.next().captured(1).toInt());
            // The size and the loop below are both needed to prove that the indexes are exactly 0
            // to arguments - 1. With two arguments, {0} {2} has the right size but lacks 1, and
            // {0} {1} {2} holds both indexes but has one too many.
            EXPECT_EQ(seen.size(), arguments) << name;
            for (int i = 0; i < arguments; ++i)
                EXPECT_TRUE(seen.contains(i)) << name << " {" << i << "}";
        }
    };
    for (const auto& [key, arguments] : keys)
        check(QString::fromLatin1(key), arguments);
    // Every role a refusal names has its label.
    for (int role = 0; role <= int(HostTextRole::ConditionValue); ++role)
        check(HostTextRules::RoleLabel(HostTextRole(role)).Key(), 0);
}
