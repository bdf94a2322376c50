/*
 * Wraps the model's enum values as choices that can be listed and shown in the user's language.
 * Each option class offers a fixed list through All() and maps its value to a translation key,
 * which LocalizationService turns into a binding or a plain string. In the enum switches one value
 * deliberately leaves the switch and shares the return below it, which also serves as the
 * fallback. EntryCodeOption differs in that a choice is a pair of code and condition kind, and
 * both are needed to find its text.
 */
#include "vitrine/workspace/workspace_options.h"

#include "loupe/model/model_text_report.h"
#include "platform/text.h"
#include "vitrine/toolkit/key_text.h"

namespace vitrine {

// --- FormatKindOption -------------------------------------------------------------------------

const QList<FormatKindOption>& FormatKindOption::All()
{
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
    // callers may hold on to the reference. The order here is the order of the returned list.
    static const QList<FormatKindOption> all{FormatKindOption(loupe::FormatKind::None),
        FormatKindOption(loupe::FormatKind::Concatenation), FormatKindOption(loupe::FormatKind::Substring),
        FormatKindOption(loupe::FormatKind::ObjectReference)};
    return all;
}

QString FormatKindOption::TranslationKey() const
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // here when FormatKind grows. Until a case is added, a new value would read as None.
    switch (m_value) {
    case loupe::FormatKind::Concatenation:
        return Latin1(loupe::ModelEntry::FormatKindConcatenationKey);
    case loupe::FormatKind::Substring:
        return Latin1(loupe::ModelEntry::FormatKindSubstringKey);
    case loupe::FormatKind::ObjectReference:
        return Latin1(loupe::ModelEntry::FormatKindObjectReferenceKey);
    case loupe::FormatKind::None:
        // None leaves the switch for the last return, which a value outside the enum would reach
        // too.
        break;
    }
    return Latin1(loupe::ModelEntry::FormatKindNoneKey);
}

TranslatedText* FormatKindOption::DisplayText() const
{
    return LocalizationService::Instance()->GetBinding(TranslationKey());
}

// --- FieldUsageOption -------------------------------------------------------------------------

const QList<FieldUsageOption>& FieldUsageOption::All()
{
    static const QList<FieldUsageOption> all{FieldUsageOption(loupe::FieldUsage::Default),
        FieldUsageOption(loupe::FieldUsage::InputOnly), FieldUsageOption(loupe::FieldUsage::Both),
        FieldUsageOption(loupe::FieldUsage::Neither)};
    return all;
}

QString FieldUsageOption::TranslationKey() const
{
    switch (m_value) {
    case loupe::FieldUsage::InputOnly:
        return Latin1(loupe::ModelEntry::UsageInputOnlyKey);
    case loupe::FieldUsage::Both:
        return Latin1(loupe::ModelEntry::UsageBothKey);
    case loupe::FieldUsage::Neither:
        return Latin1(loupe::ModelEntry::UsageNeitherKey);
    // Default shares the final return, so an unknown usage is shown as the default one.
    case loupe::FieldUsage::Default:
        break;
    }
    return Latin1(loupe::ModelEntry::UsageDefaultKey);
}

TranslatedText* FieldUsageOption::DisplayText() const
{
    return LocalizationService::Instance()->GetBinding(TranslationKey());
}

// --- DocumentSourceKindOption -----------------------------------------------------------------

const QList<DocumentSourceKindOption>& DocumentSourceKindOption::All()
{
    static const QList<DocumentSourceKindOption> all{DocumentSourceKindOption(loupe::DocumentSourceKind::SingleFile),
        DocumentSourceKindOption(loupe::DocumentSourceKind::SingleFileAlternate),
        DocumentSourceKindOption(loupe::DocumentSourceKind::Join),
        DocumentSourceKindOption(loupe::DocumentSourceKind::SqlView)};
    return all;
}

QString DocumentSourceKindOption::TitleKey() const
{
    // The key comes from the text report's own wording of the kind, so the title here and the
    // report cannot drift apart. Only the key is used; the text is looked up by Title or
    // TitleText.
    return loupe::ModelTextReport::KindText(m_kind).Key();
}

QString DocumentSourceKindOption::DescriptionKey() const
{
    switch (m_kind) {
    case loupe::DocumentSourceKind::SingleFile:
        return Latin1(SingleDescriptionKey);
    case loupe::DocumentSourceKind::SingleFileAlternate:
        return Latin1(AlternateDescriptionKey);
    case loupe::DocumentSourceKind::SqlView:
        return Latin1(SqlViewDescriptionKey);
    // Join has no return of its own: its description is also the fallback after the switch.
    case loupe::DocumentSourceKind::Join:
        break;
    }
    return Latin1(JoinDescriptionKey);
}

TranslatedText* DocumentSourceKindOption::Title() const
{
    return LocalizationService::Instance()->GetBinding(TitleKey());
}

QString DocumentSourceKindOption::TitleText() const
{
    // Gives the text in the language of the moment; Title hands out the service's binding object
    // instead.
    return LocalizationService::Instance()->Get(TitleKey());
}

// --- EntryCodeOption --------------------------------------------------------------------------

const QList<EntryCodeOption>& EntryCodeOption::All()
{
    using loupe::ConditionKind;
    // A code does not identify a choice by itself. BuiltInCode and ComparisonCode(1) each appear
    // twice, once as a comparison and once as a null test, while ValueList and Range share the
    // same code and differ by kind. Any search in this list must therefore compare both parts.
    static const QList<EntryCodeOption> all{
        EntryCodeOption(Latin1(BuiltInCode), ConditionKind::Comparison),
        EntryCodeOption(ComparisonCode(1), ConditionKind::Comparison),
        EntryCodeOption(ComparisonCode(2), ConditionKind::Comparison),
        EntryCodeOption(ComparisonCode(3), ConditionKind::Comparison),
        EntryCodeOption(ComparisonCode(4), ConditionKind::Comparison),
        EntryCodeOption(ComparisonCode(5), ConditionKind::Comparison),
        EntryCodeOption(QString(), ConditionKind::ValueList),
        EntryCodeOption(QString(), ConditionKind::Range),
        EntryCodeOption(Latin1(BuiltInCode), ConditionKind::NullTest),
        EntryCodeOption(ComparisonCode(1), ConditionKind::NullTest),
        EntryCodeOption(ComparisonCode(6), ConditionKind::Comparison),
        EntryCodeOption(ComparisonCode(7), ConditionKind::Comparison),
    };
    return all;
}

QString EntryCodeOption::TranslationKey() const
{
    // The kind decides first. For a value list or a range the code is ignored, and only
    // comparisons go on to the table below.
    switch (m_kind) {
    case loupe::ConditionKind::ValueList:
        return Latin1(ValuesKey);
    case loupe::ConditionKind::Range:
        return Latin1(RangeKey);
    case loupe::ConditionKind::NullTest:
        // Among null tests ComparisonCode(1), in either letter case, means "is not null"; any
        // other code reads as "is null". The same code with the Comparison kind is looked up in
        // the table instead.
        return Latin1(platform::EqualsOrdinalIgnoreCase(m_code, ComparisonCode(1)) ? IsNotNullKey : IsNullKey);
    case loupe::ConditionKind::Comparison:
        break;
    }
    // clang-format off
    static const std::pair<const char*, const char*> comparisons[] = {
        {ComparisonCodes[0], NotEqualKey}, {ComparisonCodes[1], GreaterKey},  {ComparisonCodes[2], GreaterOrEqualKey},
        {ComparisonCodes[3], LessKey},     {ComparisonCodes[4], LessOrEqualKey}, {ComparisonCodes[5], NotLessKey},
        {ComparisonCodes[6], NotGreaterKey},
    };
    // clang-format on
    const QString code = platform::ToUpperInvariant(m_code);
    // The code was put in upper case first, so the table's codes must be upper case to match. A
    // lower-case spelling of ComparisonCodes[3] passes three pairs, matches the fourth and gives
    // LessKey.
    for (const auto& [comparison, key] : comparisons) {
        if (code == QLatin1String(comparison))
            return Latin1(key);
    }
    // A comparison code that is not in the table, an empty one included, is shown as "equal"
    // rather than reported.
    return Latin1(EqualKey);
}

QString EntryCodeOption::DisplayText() const
{
    // Returns a string, not a binding, so whoever shows it has to ask again after a language
    // switch.
    return LocalizationService::Instance()->Get(TranslationKey());
}

QString EntryCodeOption::ToString() const
{
    // Each arg call fills the lowest marker left: with code X and an IntKind() of 2 the text is
    // EntryCodeOption { Code = X, Kind = 2 }.
    return QStringLiteral("EntryCodeOption { Code = %1, Kind = %2 }").arg(m_code).arg(IntKind());
}

} // namespace vitrine
