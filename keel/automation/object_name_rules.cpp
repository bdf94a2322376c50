#include "keel/automation/object_name_rules.h"

#include "platform/text.h"

namespace keel {

using platform::LocalizedMessage;

const LocalizedMessage& ObjectNameRules::LibraryLabel()
{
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
    return platform::ToUpperInvariant(text.trimmed());
}

LocalizedMessage ObjectNameRules::Validate(const QString& name, const LocalizedMessage& label)
{
    const QString n = Normalize(name);
    const QVariant labelArgument = QVariant::fromValue(label);
    if (n.isEmpty())
        return LocalizedMessage::Create(QStringLiteral("ObjectName.Required"), {labelArgument});
    if (n.size() > MaximumLength)
        return LocalizedMessage::Create(
            QStringLiteral("ObjectName.TooLong"), {labelArgument, QVariant(qint32(MaximumLength))});
    if (!IsFirstCharacter(n[0]))
        return LocalizedMessage::Create(QStringLiteral("ObjectName.BadFirstCharacter"), {labelArgument});
    for (QChar c : n) {
        if (!IsNameCharacter(c))
            return LocalizedMessage::Create(QStringLiteral("ObjectName.BadCharacters"), {labelArgument});
    }
    return LocalizedMessage::Empty();
}

bool ObjectNameRules::IsFirstCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || c == u'#' || c == u'$' || c == u'@';
}

bool ObjectNameRules::IsNameCharacter(QChar c)
{
    return IsFirstCharacter(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace keel
