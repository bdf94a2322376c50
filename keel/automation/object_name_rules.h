#pragma once
// The check of an IBM i object name that goes into a host command the automation types or a
// source the analysis generates: 1 to 10 characters, upper-cased in ASCII (no other letter
// becomes one), first A-Z, $, # or @, then also 0-9 and _. The message names the rule broken,
// with the label of the name first. The rule set is platform's ObjectNameRules.

#include "keel/automation/automation_export.h"
#include "platform/localized_message.h"

#include <QChar>
#include <QString>

namespace keel {

class KEEL_AUTOMATION_EXPORT ObjectNameRules {
public:
    static constexpr int MaximumLength = 10;

    static const platform::LocalizedMessage& LibraryLabel();
    static const platform::LocalizedMessage& SourceFileLabel();
    static const platform::LocalizedMessage& MemberLabel();

    // Trimmed and upper-cased, invariant.
    static QString Normalize(const QString& text);
    // LocalizedMessage::Empty() when the normalized name is valid.
    static platform::LocalizedMessage Validate(const QString& name, const platform::LocalizedMessage& label);
    static bool IsFirstCharacter(QChar c);
    static bool IsNameCharacter(QChar c);
};

} // namespace keel
