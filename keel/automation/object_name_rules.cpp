/*
 * Prepares and checks the object names used in host commands. Normalize gives the upper-case form
 * that the two character tests expect, and Validate turns the platform check's fault into a
 * message that starts with the caller's label. Validate passes the name on as given, so callers
 * normalize first.
 */
#include "keel/automation/object_name_rules.h"

#include "platform/object_name.h"
#include "platform/text.h"

namespace keel {

using platform::LocalizedMessage;

const LocalizedMessage& ObjectNameRules::LibraryLabel()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const LocalizedMessage label = LocalizedMessage::Create(QStringLiteral("NameLabel.Library"));
    return label;
}

const LocalizedMessage& ObjectNameRules::SourceFileLabel()
{
    static const LocalizedMessage label = LocalizedMessage::Create(QStringLiteral("NameLabel.SourceFile"));
    return label;
}

const LocalizedMessage& ObjectNameRules::MemberLabel()
{
    static const LocalizedMessage label = LocalizedMessage::Create(QStringLiteral("NameLabel.Member"));
    return label;
}

QString ObjectNameRules::Normalize(const QString& text)
{
    // Only the ends are trimmed: " my lib " becomes "MY LIB", and IsNameCharacter rejects the
    // inner blank.
    return platform::ToUpperInvariant(text.trimmed());
}

LocalizedMessage ObjectNameRules::Validate(const QString& name, const LocalizedMessage& label)
{
    // The role does not change this rule set's verdict; a library's rules serve every name.
    const platform::ObjectNameCheck check = platform::CheckObjectName(
        name, platform::ObjectNameRuleSets::ObjectNameRules, platform::ObjectNameRole::Library);
    // The label travels as a message, not as finished text.
    const QVariant labelArgument = QVariant::fromValue(label);
    switch (check.fault) {
    case platform::ObjectNameFault::None:
        return LocalizedMessage::Empty();
    case platform::ObjectNameFault::Empty:
        return LocalizedMessage::Create(QStringLiteral("ObjectName.Required"), {labelArgument});
    case platform::ObjectNameFault::TooLong:
        // The limit shown comes from MaximumLength, not from the check, so it must match the
        // platform rule set.
        return LocalizedMessage::Create(
            QStringLiteral("ObjectName.TooLong"), {labelArgument, QVariant(qint32(MaximumLength))});
    case platform::ObjectNameFault::BadFirstCharacter:
        return LocalizedMessage::Create(QStringLiteral("ObjectName.BadFirstCharacter"), {labelArgument});
    case platform::ObjectNameFault::BadCharacter:
        // Leaves the switch for the final return, which also covers a value outside the listed
        // faults.
        break;
    }
    return LocalizedMessage::Create(QStringLiteral("ObjectName.BadCharacters"), {labelArgument});
}

bool ObjectNameRules::IsFirstCharacter(QChar c)
{
    // Lower-case letters fail here: 'a' is rejected, 'A' accepted.
    return (c >= u'A' && c <= u'Z') || c == u'#' || c == u'$' || c == u'@';
}

bool ObjectNameRules::IsNameCharacter(QChar c)
{
    return IsFirstCharacter(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace keel
