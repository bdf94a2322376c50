#include "keel/ftp/host_object_name_rules.h"

namespace keel {
namespace {

bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsAllowed(QChar c)
{
    if (IsAsciiLetter(c) || (c >= u'0' && c <= u'9'))
        return true;
    for (const char* special = HostObjectNameRules::SpecialCharacters; *special != '\0'; ++special) {
        if (c == QLatin1Char(*special))
            return true;
    }
    return false;
}

} // namespace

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
    const QString trimmed = name.trimmed();
    const QVariant labelArgument = QVariant::fromValue(label);
    if (trimmed.isEmpty())
        return platform::LocalizedMessage::Create(QString::fromLatin1(RequiredKey), {labelArgument});
    if (trimmed.size() > MaxLength)
        return platform::LocalizedMessage::Create(QString::fromLatin1(TooLongKey), {labelArgument, MaxLength});
    if (!IsAsciiLetter(trimmed.front()))
        return platform::LocalizedMessage::Create(QString::fromLatin1(BadFirstCharacterKey), {labelArgument});
    for (QChar c : trimmed) {
        if (!IsAllowed(c))
            return platform::LocalizedMessage::Create(QString::fromLatin1(BadCharacterKey), {labelArgument});
    }
    return platform::LocalizedMessage::Empty();
}

} // namespace keel
