#pragma once
// The one check of an IBM i object name (a library, a file, a member) before it goes into a
// host command, an FTP path, DDS or SQL. Each use names the rule set it keeps; the uses differ
// in what they allow, not in how a name is read:
//
//   const ObjectNameCheck check = CheckObjectName(text, ObjectNameRuleSets::HostTextRules,
//                                                 ObjectNameRole::File);
//   if (check.fault != ObjectNameFault::None) refuse(check.fault);   // in the caller's words
//   else use(check.name);                                            // trimmed, upper-cased
//
// Upper-casing is ASCII only: a letter outside A-Z never becomes one (the dotless i would
// otherwise turn "ınto" into INTO, another object). Nothing outside ASCII passes any rule set.

#include "platform/platform_export.h"

#include <QString>
#include <QStringView>

namespace platform {

// The role the name plays where it is written.
enum class ObjectNameRole { Library, File, Member };

struct ObjectNameRuleSet {
    // ASCII letters upper-cased before the check; else the case is kept and a-z pass as A-Z.
    bool upperCase = true;
    // $, # and @ may start the name (else an ASCII letter must).
    bool specialFirst = true;
    // A period may follow the first character, for the roles where it is not a qualifier.
    bool periodInLibrary = true;
    bool periodInFile = true;
    bool periodInMember = true;
    int maximumLength = 10;

    bool AllowsPeriod(ObjectNameRole role) const
    {
        switch (role) {
        case ObjectNameRole::Library:
            return periodInLibrary;
        case ObjectNameRole::File:
            return periodInFile;
        case ObjectNameRole::Member:
            return periodInMember;
        }
        return false;
    }
};

// The rule sets of the uses, named after the checks that keep them.
namespace ObjectNameRuleSets {
// Host commands the screen automation types and sources the analysis generates: A-Z, $, #, @
// first, then also 0-9 and _; no period.
inline constexpr ObjectNameRuleSet ObjectNameRules{true, true, false, false, false, 10};
// Names in FTP commands and paths: an ASCII letter first, then letters, digits and $ # @ _ . ;
// the case is kept.
inline constexpr ObjectNameRuleSet HostObjectNameRules{false, false, true, true, true, 10};
// Names the data model writes into DDS, SQL and host commands: A-Z, $, #, @ first, then also
// 0-9 and _. A period is refused where SQL would read it as a qualifier (LIB.A.B), which is
// every library and file; a member name keeps it.
inline constexpr ObjectNameRuleSet HostTextRules{true, true, false, false, true, 10};
} // namespace ObjectNameRuleSets

// The first rule a name breaks, in the order they are checked.
enum class ObjectNameFault { None, Empty, TooLong, BadFirstCharacter, BadCharacter };

struct ObjectNameCheck {
    ObjectNameFault fault = ObjectNameFault::None;
    // The name as written: trimmed, and upper-cased where the rule set says so.
    QString name;
};

// Trims the text (a null text counts as empty) and checks it by the rule set.
PLATFORM_EXPORT ObjectNameCheck CheckObjectName(QStringView text, const ObjectNameRuleSet& rules, ObjectNameRole role);
// Upper-cases a-z only; every other character is kept as it stands.
PLATFORM_EXPORT QString ToUpperAscii(QStringView text);
// True for a Unicode format character (category Cf: the zero-width space, the bidirectional
// marks and overrides, the byte-order mark, the tags), which shows as nothing and reorders or
// hides what a reader sees. Surrogate pairs are read as the character they encode.
PLATFORM_EXPORT bool HasFormatCharacter(QStringView text);

} // namespace platform
