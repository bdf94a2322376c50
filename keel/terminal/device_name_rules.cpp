/*
 * Normalizes a requested device name and checks it. Validate works on the normalized text and
 * stops at the first broken rule, so a user sees one problem at a time; an empty name passes.
 */
#include "keel/terminal/device_name_rules.h"

#include "platform/text.h"

namespace keel {
namespace {

bool IsAsciiLetter(QChar c)
{
    // An accented letter such as É lies outside both ranges and is refused.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

QString DeviceNameRules::Normalize(const QString& name)
{
    if (platform::IsNullOrWhiteSpace(name))
        return QStringLiteral("");
    return platform::ToUpperInvariant(name.trimmed());
}

platform::LocalizedMessage DeviceNameRules::Validate(const QString& name)
{
    // Surrounding blanks therefore do not count towards the length.
    const QString n = Normalize(name);
    if (n.isEmpty())
        return platform::LocalizedMessage::Empty();
    if (n.size() > MaximumLength)
        return platform::LocalizedMessage::Create(QString::fromLatin1(TooLongKey), {QVariant(qint32(MaximumLength))});
    // The empty name has returned above, so n[0] exists.
    if (!IsAsciiLetter(n[0]))
        return platform::LocalizedMessage::Create(QString::fromLatin1(MustStartWithLetterKey));
    for (QChar c : n) {
        if (!IsAllowedCharacter(c))
            return platform::LocalizedMessage::Create(QString::fromLatin1(InvalidCharacterKey));
    }
    return platform::LocalizedMessage::Empty();
}

bool DeviceNameRules::IsAllowedCharacter(QChar c)
{
    if (IsAsciiLetter(c) || (c >= u'0' && c <= u'9'))
        return true;
    switch (c.unicode()) {
    case u'$':
    case u'#':
    case u'@':
    case u'_':
    case u'.':
        return true;
    default:
        return false;
    }
}

} // namespace keel
