#pragma once
// The host command lines that the session automation types on the user's own terminal, and
// the checks of what goes into them. Every text is built with invariant rules.
//
//   HostCommandText::ListSpooledFiles(" testusr ")   ->  WRKSPLF SELECT(TESTUSR)
//
// Values that go into a command are checked first (ValidateListSelection), so that none can
// add parameters or a second command.

#include "keel/terminal/localized_message.h"

#include <QString>

namespace vitrine {

class HostCommandText {
public:
    // The special values of the spooled-file list's selection: the signed-on user's files, and
    // every user's.
    static constexpr const char* CurrentUserSelection = "*CURRENT";
    static constexpr const char* AllUsersSelection = "*ALL";
    static constexpr int MaxSelectionLength = 10;

    static constexpr const char* SelectionTooLongKey = "HostListSelectionTooLong"; // {0}: the longest
    static constexpr const char* SelectionBadCharacterKey = "HostListSelectionBadCharacter";
    static constexpr const char* SelectionLeadingDigitKey = "HostListSelectionLeadingDigit";

    // The command that shows the list of spooled files of the selection (trimmed, upper case).
    static QString ListSpooledFiles(const QString& selection);
    // Empty when the value can be the selection of ListSpooledFiles: empty (the current user),
    // one of the two special values (in either case), or a user name of at most 10 ASCII letters, digits,
    // # $ @ and _, not beginning with a digit.
    static keel::LocalizedMessage ValidateListSelection(const QString& value);
};

} // namespace vitrine
