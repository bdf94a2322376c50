/*
 * Runs a host object name through the platform's name checker and turns the fault it reports into
 * a user message. The caller's label for the kind of name becomes the first argument of each
 * message. The ready-made labels are built on first use and handed out by reference.
 */
#include "keel/ftp/host_object_name_rules.h"

#include "platform/object_name.h"

namespace keel {

const platform::LocalizedMessage& HostObjectNameRules::LibraryLabel()
{
    static const platform::LocalizedMessage label
        = platform::LocalizedMessage::Create(QString::fromLatin1(LibraryLabelKey));
    return label;
}

const platform::LocalizedMessage& HostObjectNameRules::FileLabel()
{
    static const platform::LocalizedMessage label
        = platform::LocalizedMessage::Create(QString::fromLatin1(FileLabelKey));
    return label;
}

const platform::LocalizedMessage& HostObjectNameRules::MemberLabel()
{
    static const platform::LocalizedMessage label
        = platform::LocalizedMessage::Create(QString::fromLatin1(MemberLabelKey));
    return label;
}

platform::LocalizedMessage HostObjectNameRules::Validate(const QString& name, const platform::LocalizedMessage& label)
{
    // The role does not change this rule set's verdict; a library's rules serve every name.
    const platform::ObjectNameCheck check = platform::CheckObjectName(
        name, platform::ObjectNameRuleSets::HostObjectNameRules, platform::ObjectNameRole::Library);
    // The label is passed as a nested message, not as finished text.
    const QVariant labelArgument = QVariant::fromValue(label);
    switch (check.fault) {
    case platform::ObjectNameFault::None:
        return platform::LocalizedMessage::Empty();
    case platform::ObjectNameFault::Empty:
        return platform::LocalizedMessage::Create(QString::fromLatin1(RequiredKey), {labelArgument});
    case platform::ObjectNameFault::TooLong:
        // The limit is only message text here; the length itself is tested inside CheckObjectName.
        return platform::LocalizedMessage::Create(QString::fromLatin1(TooLongKey), {labelArgument, MaxLength});
    case platform::ObjectNameFault::BadFirstCharacter:
        return platform::LocalizedMessage::Create(QString::fromLatin1(BadFirstCharacterKey), {labelArgument});
    case platform::ObjectNameFault::BadCharacter:
        break;
    }
    // BadCharacter leaves the switch and ends here, as would a fault value without a case, so an
    // unknown fault is not reported as a valid name.
    return platform::LocalizedMessage::Create(QString::fromLatin1(BadCharacterKey), {labelArgument});
}

} // namespace keel
