#pragma once
// The host command lines that the session automation types on the user's own terminal, and
// the checks of what goes into them. Every text is built with invariant rules.
//
//   HostCommandText::ListSpooledFiles(" testusr ")   ->  WRKSPLF SELECT(TESTUSR)
//   HostCommandText::RemoveMember("mylib", "qrpglesrc", "hello")
//                                        ->  RMVM FILE(MYLIB/QRPGLESRC) MBR(HELLO)
//
// Values that go into a command are checked first (ValidateListSelection; every member
// builder checks its names and the source type and throws a SessionAutomationError before
// anything is typed), so that none can add parameters or a second command.

#include "keel/automation/automation_export.h"
#include "keel/automation/session_automation_error.h"
#include "platform/localized_message.h"

#include <QString>

namespace keel {

class KEEL_AUTOMATION_EXPORT HostCommandText {
public:
    // The special values of the spooled-file list's selection: the signed-on user's files, and
    // every user's.
    static constexpr const char* CurrentUserSelection = "*CURRENT";
    static constexpr const char* AllUsersSelection = "*ALL";
    static constexpr int MaxSelectionLength = 10;

    static constexpr const char* SelectionTooLongKey = "HostListSelectionTooLong"; // {0}: the longest
    static constexpr const char* SelectionBadCharacterKey = "HostListSelectionBadCharacter";
    static constexpr const char* SelectionLeadingDigitKey = "HostListSelectionLeadingDigit";

    // The longest change-text command: what fits the command line of every screen.
    static constexpr int MaxChangeTextCommandLength = 73;
    static constexpr int MaxSourceTypeLength = 10;
    static constexpr const char* BadSourceTypeKey = "HostCommandBadSourceType"; // {0}: the type

    // The member commands. Names are trimmed and upper-cased; a name that breaks the object
    // name rules, or a source type that is not 1 to 10 letters and digits, throws.
    static QString CreateLibrary(const QString& library);
    static QString CreateSourceFile(const QString& library, const QString& file);
    static QString AddSourceMember(const QString& library, const QString& file, const QString& member);
    // The change-member command without a change: the host takes it only when the member exists.
    static QString CheckMember(const QString& library, const QString& file, const QString& member);
    static QString RemoveMember(const QString& library, const QString& file, const QString& member);
    static QString ChangeMemberType(
        const QString& library, const QString& file, const QString& member, const QString& sourceType);
    // Sets the member's description to the cleaned text, cut at a word so that the command
    // stays within MaxChangeTextCommandLength; null when nothing is left to set.
    static QString ChangeMemberText(
        const QString& library, const QString& file, const QString& member, const QString& text);
    // The description ChangeMemberText sets: the text cleaned and cut as it does; empty when
    // nothing is set.
    static QString FittedMemberText(
        const QString& library, const QString& file, const QString& member, const QString& text);
    // The host's source editor on the member: edit (true) or browse.
    static QString OpenSourceEditor(const QString& library, const QString& file, const QString& member, bool edit);

    // Apostrophes and control characters become blanks, runs of blanks one blank, no blank at
    // either end; empty for a null or blank text.
    static QString CleanText(const QString& text);
    // At most n characters: cut at the last blank when it lies in the second half of the cut.
    static QString ShortenAtWord(const QString& text, int n);

    // The command that shows the list of spooled files of the selection (trimmed, upper case).
    static QString ListSpooledFiles(const QString& selection);
    // Empty when the value can be the selection of ListSpooledFiles: empty (the current user),
    // one of the two special values (in either case), or a user name of at most 10 ASCII letters, digits,
    // # $ @ and _, not beginning with a digit.
    static platform::LocalizedMessage ValidateListSelection(const QString& value);
};

} // namespace keel
