#pragma once
// The select/omit rules in words, as the workspace lists them, and what becomes of the
// records that no statement matches.

#include "loupe/loupe_export.h"
#include "loupe/model/entry_group.h"
#include "platform/localized_message.h"

#include <QList>

#include <optional>

namespace loupe {

class LOUPE_EXPORT EntryGroupText {
public:
    static constexpr const char* NoRulesKey = "Model.Rules.None";
    static constexpr const char* FirstSelectKey = "Model.Rules.FirstSelect";
    static constexpr const char* FirstOmitKey = "Model.Rules.FirstOmit";
    static constexpr const char* NextSelectKey = "Model.Rules.NextSelect";
    static constexpr const char* NextOmitKey = "Model.Rules.NextOmit";
    static constexpr const char* AndKey = "Model.Rules.And";
    static constexpr const char* RemainderOmittedKey = "Model.Rules.RemainderOmitted";
    static constexpr const char* RemainderSelectedKey = "Model.Rules.RemainderSelected";

    static constexpr const char* NoConditionKey = "Model.Condition.None";
    static constexpr const char* ValuesKey = "Model.Condition.Values";
    static constexpr const char* RangeKey = "Model.Condition.Range";
    static constexpr const char* IsNullKey = "Model.Condition.IsNull";
    static constexpr const char* IsNotNullKey = "Model.Condition.IsNotNull";
    static constexpr const char* EqualKey = "Model.Condition.Equal";
    static constexpr const char* NotEqualKey = "Model.Condition.NotEqual";
    static constexpr const char* GreaterKey = "Model.Condition.Greater";
    static constexpr const char* GreaterOrEqualKey = "Model.Condition.GreaterOrEqual";
    static constexpr const char* LessKey = "Model.Condition.Less";
    static constexpr const char* LessOrEqualKey = "Model.Condition.LessOrEqual";

    // Around a text value in a message.
    static constexpr char16_t OpeningQuote = u'\u201C';
    static constexpr char16_t ClosingQuote = u'\u201D';

    // One message when there are no statements; otherwise an opener per statement that is
    // not ALL (first/further, select/omit, with its first condition), a continuation per
    // further condition, and last what becomes of the remaining records.
    static QList<platform::LocalizedMessage> Summarize(const QList<EntryGroupList>& statements);
    // One condition in words; none gives the no-condition message.
    static platform::LocalizedMessage Describe(const std::optional<EntryGroup>& condition);
};

class LOUPE_EXPORT EntryGroupEvaluator {
public:
    // The first ALL statement decides: true when it omits. Without one, true when the last
    // statement selects (what no select matches is left out); false for no statements.
    static bool RemainderOmitted(const QList<EntryGroupList>& statements);
};

} // namespace loupe
