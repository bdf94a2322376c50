#pragma once
// The choices the workspace lists: how an entry's value is derived (FormatKindOption), how it is
// used (FieldUsageOption), what the document creates (DocumentSourceKindOption) and the
// conditions of a select/omit rule (EntryCodeOption). Values: an option is its value; two are
// equal when they hold the same one. The texts are looked up at each read, the bindings follow
// a language switch.

#include "loupe/model/document_source.h"
#include "loupe/model/entry_group.h"
#include "loupe/model/format_spec.h"
#include "loupe/model/model_entry.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/vitrine_export.h"

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>

namespace vitrine {

class VITRINE_EXPORT FormatKindOption {
    Q_GADGET
    Q_PROPERTY(int value READ IntValue CONSTANT)
    Q_PROPERTY(QString translationKey READ TranslationKey CONSTANT)
    Q_PROPERTY(vitrine::TranslatedText* displayText READ DisplayText CONSTANT)

public:
    FormatKindOption() = default;
    explicit FormatKindOption(loupe::FormatKind value)
        : m_value(value)
    {
    }
    // One per kind in ascending order.
    static const QList<FormatKindOption>& All();

    loupe::FormatKind Value() const { return m_value; }
    int IntValue() const { return int(m_value); }
    // Any value without a key of its own takes the key of no derivation.
    QString TranslationKey() const;
    TranslatedText* DisplayText() const;

    bool operator==(const FormatKindOption&) const = default;

private:
    loupe::FormatKind m_value = loupe::FormatKind::None;
};

class VITRINE_EXPORT FieldUsageOption {
    Q_GADGET
    Q_PROPERTY(int value READ IntValue CONSTANT)
    Q_PROPERTY(QString translationKey READ TranslationKey CONSTANT)
    Q_PROPERTY(vitrine::TranslatedText* displayText READ DisplayText CONSTANT)

public:
    FieldUsageOption() = default;
    explicit FieldUsageOption(loupe::FieldUsage value)
        : m_value(value)
    {
    }
    static const QList<FieldUsageOption>& All();

    loupe::FieldUsage Value() const { return m_value; }
    int IntValue() const { return int(m_value); }
    QString TranslationKey() const;
    TranslatedText* DisplayText() const;

    bool operator==(const FieldUsageOption&) const = default;

private:
    loupe::FieldUsage m_value = loupe::FieldUsage::Default;
};

class VITRINE_EXPORT DocumentSourceKindOption {
    Q_GADGET
    Q_PROPERTY(int kind READ IntKind CONSTANT)
    Q_PROPERTY(QString titleKey READ TitleKey CONSTANT)
    Q_PROPERTY(QString descriptionKey READ DescriptionKey CONSTANT)
    Q_PROPERTY(vitrine::TranslatedText* title READ Title CONSTANT)
    Q_PROPERTY(QString titleText READ TitleText)

public:
    // A join's description, also shown while no option is selected.
    static constexpr const char* JoinDescriptionKey = "Workspace.SourceKind.JoinDescription";
    static constexpr const char* SingleDescriptionKey = "Workspace.SourceKind.SingleFileDescription";
    static constexpr const char* AlternateDescriptionKey = "Workspace.SourceKind.SingleFileAlternateDescription";
    static constexpr const char* SqlViewDescriptionKey = "Workspace.SourceKind.SqlViewDescription";

    DocumentSourceKindOption() = default;
    explicit DocumentSourceKindOption(loupe::DocumentSourceKind kind)
        : m_kind(kind)
    {
    }
    // The order the window offers them: one file, its second form, a join, an SQL view.
    static const QList<DocumentSourceKindOption>& All();

    loupe::DocumentSourceKind Kind() const { return m_kind; }
    int IntKind() const { return int(m_kind); }
    QString TitleKey() const;
    QString DescriptionKey() const;
    TranslatedText* Title() const;
    QString TitleText() const;

    bool operator==(const DocumentSourceKindOption&) const = default;

private:
    loupe::DocumentSourceKind m_kind = loupe::DocumentSourceKind::Join;
};

// One condition a select/omit rule can test: its kind and, for a comparison, its operator.
// Code is the operator the rule stores; the built-in code stands for "equal" (the host's
// keyword writes EQ for it) and for the value lists and ranges, which need none.
class VITRINE_EXPORT EntryCodeOption {
    Q_GADGET
    Q_PROPERTY(QString code READ Code CONSTANT)
    Q_PROPERTY(int kind READ IntKind CONSTANT)
    Q_PROPERTY(QString translationKey READ TranslationKey CONSTANT)
    Q_PROPERTY(QString displayText READ DisplayText)

public:
    static constexpr const char* BuiltInCode = "COMPARISON";
    // The seven operators besides equal; NE also marks the not-null test.
    static constexpr const char* ComparisonCodes[] = {"NE", "GT", "GE", "LT", "LE", "NL", "NG"};

    static constexpr const char* EqualKey = "Workspace.Code.Equal";
    static constexpr const char* NotEqualKey = "Workspace.Code.NotEqual";
    static constexpr const char* GreaterKey = "Workspace.Code.Greater";
    static constexpr const char* GreaterOrEqualKey = "Workspace.Code.GreaterOrEqual";
    static constexpr const char* LessKey = "Workspace.Code.Less";
    static constexpr const char* LessOrEqualKey = "Workspace.Code.LessOrEqual";
    static constexpr const char* NotLessKey = "Workspace.Code.NotLess";
    static constexpr const char* NotGreaterKey = "Workspace.Code.NotGreater";
    static constexpr const char* ValuesKey = "Workspace.Code.Values";
    static constexpr const char* RangeKey = "Workspace.Code.Range";
    static constexpr const char* IsNullKey = "Workspace.Code.IsNull";
    static constexpr const char* IsNotNullKey = "Workspace.Code.IsNotNull";

    EntryCodeOption() = default;
    EntryCodeOption(QString code, loupe::ConditionKind kind)
        : m_code(std::move(code))
        , m_kind(kind)
    {
    }
    // The twelve options, made once: equal and five comparisons, the value list, the range, the
    // two null tests, and the last two comparisons.
    static const QList<EntryCodeOption>& All();
    static QString ComparisonCode(int number) { return QString::fromLatin1(ComparisonCodes[number - 1]); }

    const QString& Code() const { return m_code; }
    loupe::ConditionKind Kind() const { return m_kind; }
    int IntKind() const { return int(m_kind); }
    QString TranslationKey() const;
    QString DisplayText() const;
    EntryCodeOption WithCode(QString code) const { return EntryCodeOption(std::move(code), m_kind); }
    EntryCodeOption WithKind(loupe::ConditionKind kind) const { return EntryCodeOption(m_code, kind); }
    auto Deconstruct() const { return std::make_pair(m_code, m_kind); }
    QString ToString() const;

    bool operator==(const EntryCodeOption&) const = default;

private:
    QString m_code;
    loupe::ConditionKind m_kind = loupe::ConditionKind::Comparison;
};

// The hash of an option mixes its type in, so equal values of two option types differ.
inline size_t qHash(const FormatKindOption& option, size_t seed = 0)
{
    return qHashMulti(seed, QByteArrayView("FormatKindOption"), option.IntValue());
}
inline size_t qHash(const FieldUsageOption& option, size_t seed = 0)
{
    return qHashMulti(seed, QByteArrayView("FieldUsageOption"), option.IntValue());
}
inline size_t qHash(const DocumentSourceKindOption& option, size_t seed = 0)
{
    return qHashMulti(seed, QByteArrayView("DocumentSourceKindOption"), option.IntKind());
}

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::FormatKindOption)
Q_DECLARE_METATYPE(vitrine::FieldUsageOption)
Q_DECLARE_METATYPE(vitrine::DocumentSourceKindOption)
Q_DECLARE_METATYPE(vitrine::EntryCodeOption)
