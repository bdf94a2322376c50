#pragma once
// The check of one IBM i object name (a library, file, member, save file or spooled file)
// before it goes into a host command or path: a user message in place of a failure. The
// source analysis has object-name rules of its own, which differ; this is the one the FTP
// tools use.

#include "keel/ftp/ftp_export.h"
#include "platform/localized_message.h"

#include <QString>

namespace keel {

class KEEL_FTP_EXPORT HostObjectNameRules {
public:
    static constexpr int MaxLength = 10;
    // Beside ASCII letters and digits, what a simple object name may hold after its first letter.
    static constexpr const char* SpecialCharacters = "$#@_.";

    static constexpr const char* LibraryLabelKey = "Names.LibraryLabel";
    static constexpr const char* FileLabelKey = "Names.FileLabel";
    static constexpr const char* MemberLabelKey = "Names.MemberLabel";
    static constexpr const char* RequiredKey = "Names.Required";
    static constexpr const char* TooLongKey = "Names.TooLong";
    static constexpr const char* BadFirstCharacterKey = "Names.BadFirstCharacter";
    static constexpr const char* BadCharacterKey = "Names.BadCharacter";

    // Labels for the kinds of names the FTP tools check; callers with other kinds pass their own.
    static const platform::LocalizedMessage& LibraryLabel();
    static const platform::LocalizedMessage& FileLabel();
    static const platform::LocalizedMessage& MemberLabel();

    // LocalizedMessage::Empty() when the trimmed name is valid, else the message of the first
    // rule it breaks, with the label first: required, at most 10 characters, an ASCII letter
    // first, then ASCII letters, digits and $ # @ _ . only. Case is not changed: lower-case
    // letters pass. A null name counts as empty.
    static platform::LocalizedMessage Validate(const QString& name, const platform::LocalizedMessage& label);
};

} // namespace keel
