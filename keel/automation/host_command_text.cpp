/*
 * Builds CL command lines and checks or reshapes the caller's text on its way into them. Library,
 * file, member and source type each pass a check that throws a SessionAutomationError, so a
 * refused name yields no command. Descriptions are cleaned and shortened to fit instead, and a
 * spooled file selection is judged by a separate method that returns its message rather than
 * throwing.
 */
#include "keel/automation/host_command_text.h"

#include "keel/automation/object_name_rules.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace keel {
namespace {

// IBM i CL: Work with Spooled Files for one user.
constexpr const char* ListHead = "WRKSPLF SELECT(";
constexpr const char* ListTail = ")";

// IBM i CL: the member commands. The description of what the automation creates names us.
constexpr const char* CreateLibraryHead = "CRTLIB LIB(";
constexpr const char* CreateSourceFileHead = "CRTSRCPF FILE(";
constexpr const char* TextOpening = ") TEXT('";
constexpr const char* Description = "Bridge source files";
constexpr const char* TextClosing = "')";
constexpr const char* AddMemberHead = "ADDPFM FILE(";
constexpr const char* AddMemberTail = ") TEXT(*BLANK)";
constexpr const char* ChangeMemberHead = "CHGPFM FILE(";
constexpr const char* RemoveMemberHead = "RMVM FILE(";
constexpr const char* MemberText = ") MBR(";
constexpr const char* SourceTypeText = ") SRCTYPE(";
constexpr const char* EditorHead = "STRSEU SRCFILE(";
constexpr const char* EditorMemberText = ") SRCMBR(";
constexpr const char* EditorOptionText = ") OPTION(";
constexpr const char* Separator = "/";
constexpr const char* Tail = ")";

[[noreturn]] void Refuse(const platform::LocalizedMessage& message)
{
    throw SessionAutomationError(message);
}

// The rules answer with an empty message for a good name; any other answer is thrown, so callers
// get back only an accepted, normalized name.
QString CheckedName(const QString& name, const platform::LocalizedMessage& label)
{
    const platform::LocalizedMessage problem = ObjectNameRules::Validate(name, label);
    if (!problem.IsEmpty())
        Refuse(problem);
    return ObjectNameRules::Normalize(name);
}

// LIBRARY/FILE, both checked.
QString FileName(const QString& library, const QString& file)
{
    return CheckedName(library, ObjectNameRules::LibraryLabel()) + QLatin1String(Separator)
        + CheckedName(file, ObjectNameRules::SourceFileLabel());
}

QString MemberName(const QString& member)
{
    return CheckedName(member, ObjectNameRules::MemberLabel());
}

// The head, LIBRARY/FILE, the member text and the member.
QString MemberCommand(const char* head, const QString& library, const QString& file, const QString& member)
{
    // The member's parenthesis stays open: what a caller appends must begin by closing it, as Tail
    // and TextOpening do.
    return QLatin1String(head) + FileName(library, file) + QLatin1String(MemberText) + MemberName(member);
}

// Trims and upper-cases before checking, so " rpgle " becomes RPGLE, while a blank type or one
// holding a character such as * is refused. The error carries the type as given.
QString CheckedSourceType(const QString& sourceType)
{
    const QString t = platform::ToUpperInvariant(sourceType.trimmed());
    const bool valid = !t.isEmpty() && t.size() <= HostCommandText::MaxSourceTypeLength
        && std::all_of(
            t.begin(), t.end(), [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); });
    if (!valid)
        Refuse(
            platform::LocalizedMessage::Create(QString::fromLatin1(HostCommandText::BadSourceTypeKey), {sourceType}));
    return t;
}

bool IsAllowedInSelection(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'#' || c == u'$'
        || c == u'@' || c == u'_';
}

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

} // namespace

QString HostCommandText::CreateLibrary(const QString& library)
{
    return QLatin1String(CreateLibraryHead) + CheckedName(library, ObjectNameRules::LibraryLabel())
        + QLatin1String(TextOpening) + QLatin1String(Description) + QLatin1String(TextClosing);
}

QString HostCommandText::CreateSourceFile(const QString& library, const QString& file)
{
    return QLatin1String(CreateSourceFileHead) + FileName(library, file) + QLatin1String(TextOpening)
        + QLatin1String(Description) + QLatin1String(TextClosing);
}

QString HostCommandText::AddSourceMember(const QString& library, const QString& file, const QString& member)
{
    return MemberCommand(AddMemberHead, library, file, member) + QLatin1String(AddMemberTail);
}

// Uses the change command with nothing to change, so the member is named but none of its
// attributes is given.
QString HostCommandText::CheckMember(const QString& library, const QString& file, const QString& member)
{
    return MemberCommand(ChangeMemberHead, library, file, member) + QLatin1String(Tail);
}

QString HostCommandText::RemoveMember(const QString& library, const QString& file, const QString& member)
{
    return MemberCommand(RemoveMemberHead, library, file, member) + QLatin1String(Tail);
}

QString HostCommandText::ChangeMemberType(
    const QString& library, const QString& file, const QString& member, const QString& sourceType)
{
    return MemberCommand(ChangeMemberHead, library, file, member) + QLatin1String(SourceTypeText)
        + CheckedSourceType(sourceType) + QLatin1String(Tail);
}

// An empty result means there is no text to set and so no command. Bad names still throw, since
// FittedMemberText builds the head first.
QString HostCommandText::ChangeMemberText(
    const QString& library, const QString& file, const QString& member, const QString& text)
{
    const QString fitted = FittedMemberText(library, file, member, text);
    if (fitted.isEmpty())
        return QString();
    return MemberCommand(ChangeMemberHead, library, file, member) + QLatin1String(TextOpening) + fitted
        + QLatin1String(TextClosing);
}

QString HostCommandText::FittedMemberText(
    const QString& library, const QString& file, const QString& member, const QString& text)
{
    const QString head = MemberCommand(ChangeMemberHead, library, file, member) + QLatin1String(TextOpening);
    const QString clean = CleanText(text);
    if (clean.isEmpty())
        return QString();
    // The text gets what the length limit leaves after the rest of the command. For MYLIB/SRC and
    // member ABC the head takes 38 characters and the closing 2, so 40 are gone.
    const qsizetype room = MaxChangeTextCommandLength - head.size() - qsizetype(std::strlen(TextClosing));
    // With room for fewer than 8 characters the text is dropped, not cut to a stub.
    if (room < 8)
        return QString();
    return ShortenAtWord(clean, int(room));
}

QString HostCommandText::OpenSourceEditor(const QString& library, const QString& file, const QString& member, bool edit)
{
    return QLatin1String(EditorHead) + FileName(library, file) + QLatin1String(EditorMemberText) + MemberName(member)
        + QLatin1String(EditorOptionText) + (edit ? u'2' : u'5') + QLatin1String(Tail);
}

// Turns each run of blanks, apostrophes and control characters into one blank, with none at either
// end: "Bob's file" becomes "Bob s file". An apostrophe would end the quoted TEXT value early, and
// doubling it would make the text longer than its counted size.
QString HostCommandText::CleanText(const QString& text)
{
    QString result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool blank = c == u' ' || c == u'\'' || u < 32 || (u >= 127 && u <= 159);
        if (!blank)
            result.append(c);
        else if (!result.isEmpty() && !result.endsWith(u' '))
            result.append(u' ');
    }
    while (result.endsWith(u' '))
        result.chop(1);
    return result;
}

QString HostCommandText::ShortenAtWord(const QString& text, int n)
{
    if (text.size() <= n)
        return text;
    const auto trimEnd = [](QString t) {
        while (t.endsWith(u' '))
            t.chop(1);
        return t;
    };
    const QString cut = text.left(n);
    // The text is longer than n here, so this index exists; a blank there means the cut ends on a
    // whole word.
    if (text.at(n) == u' ')
        return trimEnd(cut);
    const qsizetype blank = cut.lastIndexOf(u' ');
    // Goes back to the last blank only if that keeps at least half of n. With n = 10, "Customer
    // master" gives "Customer" (blank at 8), but "A verylongword" gives "A verylong" (blank at 1,
    // below 5). With no blank the index is -1 and the word is cut.
    if (blank >= n / 2)
        return trimEnd(cut.left(blank));
    return trimEnd(cut);
}

// The selection is only trimmed and upper-cased here, so " *all " gives WRKSPLF SELECT(*ALL); its
// form is checked in ValidateListSelection.
QString HostCommandText::ListSpooledFiles(const QString& selection)
{
    return QString::fromLatin1(ListHead) + platform::ToUpperInvariant(selection.trimmed())
        + QString::fromLatin1(ListTail);
}

// A blank and the special values are accepted before the character check, which would refuse the
// asterisk of *ALL.
platform::LocalizedMessage HostCommandText::ValidateListSelection(const QString& value)
{
    const QString t = value.trimmed();
    // The command upper-cases the value, so *all is *ALL.
    if (t.isEmpty() || platform::EqualsOrdinalIgnoreCase(t, QString::fromLatin1(CurrentUserSelection))
        || platform::EqualsOrdinalIgnoreCase(t, QString::fromLatin1(AllUsersSelection)))
        return platform::LocalizedMessage::Empty();
    if (t.size() > MaxSelectionLength)
        return Message(SelectionTooLongKey, {qint32(MaxSelectionLength)});
    for (const QChar c : t) {
        if (!IsAllowedInSelection(c))
            return Message(SelectionBadCharacterKey);
    }
    if (t.front().isDigit())
        return Message(SelectionLeadingDigitKey);
    return platform::LocalizedMessage::Empty();
}

} // namespace keel
