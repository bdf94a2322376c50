/*
 * Builds the IBM i command that lists spooled files and checks the selection meant for it,
 * answering with an empty message for an acceptable value or a keyed one for the first rule
 * broken. Both paths trim first, so outer blanks neither count toward the length nor reach the
 * command.
 */
#include "vitrine/terminal/host_command_text.h"

#include "platform/text.h"

namespace vitrine {
namespace {

// IBM i CL: Work with Spooled Files for one user.
constexpr const char* ListHead = "WRKSPLF SELECT(";
constexpr const char* ListTail = ")";

// ASCII ranges rather than QChar::isLetter, which would also accept letters such as é.
bool IsAllowedInSelection(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'#' || c == u'$'
        || c == u'@' || c == u'_';
}

keel::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return keel::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

} // namespace

// Checks nothing itself: " bob " becomes WRKSPLF SELECT(BOB).
QString HostCommandText::ListSpooledFiles(const QString& selection)
{
    return QString::fromLatin1(ListHead) + platform::ToUpperInvariant(selection.trimmed())
        + QString::fromLatin1(ListTail);
}

keel::LocalizedMessage HostCommandText::ValidateListSelection(const QString& value)
{
    const QString t = value.trimmed();
    // The command upper-cases the value, so *all is *ALL.
    if (t.isEmpty() || platform::EqualsOrdinalIgnoreCase(t, QString::fromLatin1(CurrentUserSelection))
        || platform::EqualsOrdinalIgnoreCase(t, QString::fromLatin1(AllUsersSelection)))
        return keel::LocalizedMessage::Empty();
    if (t.size() > MaxSelectionLength)
        return Message(SelectionTooLongKey, {qint32(MaxSelectionLength)});
    // *ALL has to be accepted before this loop, because an asterisk fails it.
    for (const QChar c : t) {
        if (!IsAllowedInSelection(c))
            return Message(SelectionBadCharacterKey);
    }
    // Empty text has already returned, so front() is valid here.
    if (t.front().isDigit())
        return Message(SelectionLeadingDigitKey);
    return keel::LocalizedMessage::Empty();
}

} // namespace vitrine
