#pragma once
// The object-name rules of the source analysis, the member workflow and the source generators:
// a name is trimmed and upper-cased, then it must have 1 to 10 characters, start with A-Z, #, $
// or @ and go on with those or 0-9 and _. The check itself is keel::ObjectNameRules, which the
// member commands the automation types use too. These are not the rules of the FTP tools
// (HostObjectNameRules), which differ on purpose: other message keys, no #A_1 there, no A.B here.

#include "loupe/analysis/qualified_object_name.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QList>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT ObjectNameRules {
public:
    static constexpr int MaximumLength = 10;

    // The usual source files, in this order: QRPGLESRC, QRPGSRC, QDDSSRC, QCLSRC, QCBLSRC,
    // QSQLSRC. Declared files are looked for in the third.
    static const QStringList& SourceFileNames();
    // A valid library that no local member has, for the target of a request built from local
    // files (their own library is empty, so the target never names the source).
    static const QString& PlaceholderLibrary();
    // A valid member name for that target when a file's name is no host name.
    static const QString& PlaceholderMember();

    // Labels that name the checked field inside a message (a key, no arguments).
    static const platform::LocalizedMessage& LibraryLabel();
    static const platform::LocalizedMessage& SourceFileLabel();
    static const platform::LocalizedMessage& MemberLabel();
    static const platform::LocalizedMessage& NameLabel();
    static const platform::LocalizedMessage& TargetLibraryLabel();
    static const platform::LocalizedMessage& TargetSourceFileLabel();
    static const platform::LocalizedMessage& TargetMemberLabel();
    // Twelve labels, one per name the generation request checks, in its order.
    static const QList<platform::LocalizedMessage>& GenerationLabels();

    // Trimmed and upper-cased; a null text gives the empty text.
    static QString Normalize(const QString& text);
    // Empty when the normalised name passes; else ObjectName.Required, .TooLong (label, 10),
    // .BadFirstCharacter or .BadCharacters, each with the label first.
    static platform::LocalizedMessage Validate(const QString& name, const platform::LocalizedMessage& label);
    static bool IsValid(const QString& name);
    // The target's library, source file and member are checked in this order; then a target
    // naming the source member itself gives ObjectName.SameAsSource. The source is not checked.
    static platform::LocalizedMessage ValidateQualifiedName(
        const QualifiedObjectName& source, const QualifiedObjectName& target);
    // Normalised library, source file and member equal; the member type does not count.
    static bool SameObject(const QualifiedObjectName& a, const QualifiedObjectName& b);

    static bool IsFirstCharacter(QChar c);
    static bool IsNameCharacter(QChar c);
};

} // namespace loupe
