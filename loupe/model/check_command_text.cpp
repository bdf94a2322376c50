/*
 * Builds the host's check commands from fixed pieces and normalized names, and supplies the
 * message identifiers for sorting the replies. Names are checked before any text is joined, so a
 * bad one throws and no partial command results. WrapCommand takes a finished command, such as one
 * built here, and makes it an SQL call.
 */
#include "loupe/model/check_command_text.h"

#include "loupe/model/host_text_rules.h"
#include "loupe/model/model_names.h"

#include "keel/ftp/host_message_ids.h"
#include "keel/ftp/remote_command_text.h"
#include "platform/errors.h"

namespace loupe {

const QStringList& CheckCommandText::AuthorityMessageIds()
{
    // Converted once, on the first call; the returned reference stays valid afterwards.
    static const QStringList ids{QString::fromLatin1(keel::HostMessageIds::ObjectNotAuthorizedId),
        QString::fromLatin1(keel::HostMessageIds::LibraryNotAuthorizedId)};
    return ids;
}

const QStringList& CheckCommandText::NotFoundMessageIds()
{
    static const QStringList ids{QString::fromLatin1(keel::HostMessageIds::ObjectNotFoundId),
        QString::fromLatin1(keel::HostMessageIds::LibraryNotFoundId)};
    return ids;
}

QString CheckCommandText::Normalize(const QString& text)
{
    return ModelNames::Normalize(text);
}

QString CheckCommandText::LibraryCheck(const QString& library, const QString& authority)
{
    HostTextRules::RequireName(library, HostTextRole::Library);
    return QLatin1String(LibraryCheckHead) + Normalize(library) + QLatin1String(LibraryCheckMiddle)
        + Normalize(authority) + QLatin1String(CheckTail);
}

QString CheckCommandText::ObjectCheck(const QString& library, const QString& objectName, const QString& authority)
{
    // The library is checked first, so when both names are bad the error concerns the library.
    HostTextRules::RequireName(library, HostTextRole::Library);
    HostTextRules::RequireName(objectName, HostTextRole::TableName);
    return QLatin1String(ObjectCheckHead) + Normalize(library) + u'/' + Normalize(objectName)
        + QLatin1String(ObjectCheckMiddle) + Normalize(authority) + QLatin1String(CheckTail);
}

QString CheckCommandText::WrapCommand(const QString& command)
{
    // Only a null text is refused; an empty command passes and gives a call with an empty literal.
    if (command.isNull())
        throw platform::ArgumentNullError(QStringLiteral("command"));
    // The command stands inside an SQL string literal, where a single apostrophe would end it
    // early.
    return QLatin1String(CommandCallHead) + keel::RemoteCommandText::DoubleQuotes(command)
        + QLatin1String(CommandCallTail);
}

} // namespace loupe
