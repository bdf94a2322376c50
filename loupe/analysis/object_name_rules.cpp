/*
 * Supplies the host-name checks of the source analysis together with the constants they use:
 * source file names, placeholders and field labels. Normalising and judging a name passes through
 * to keel::ObjectNameRules, while this layer adds the check of a whole target against its source.
 * An empty LocalizedMessage stands for success throughout. The constants built here are
 * function-local statics, created at the first call and shared by reference afterwards.
 */
#include "loupe/analysis/object_name_rules.h"

#include "keel/automation/object_name_rules.h"
#include "loupe/analysis/cobol_member_types.h"

namespace loupe {

using platform::LocalizedMessage;

const QStringList& ObjectNameRules::SourceFileNames()
{
    // The order is part of the contract, because the third place is read as the source file of
    // declared files; a name inserted before it would shift that lookup.
    static const QStringList names = {
        QStringLiteral("QRPGLESRC"),
        QStringLiteral("QRPGSRC"),
        QStringLiteral("QDDSSRC"),
        QStringLiteral("QCLSRC"),
        QString(CobolMemberTypes::ClassicSourceFile),
        QStringLiteral("QSQLSRC"),
    };
    return names;
}

const QString& ObjectNameRules::PlaceholderLibrary()
{
    // The job's own temporary library: a target there touches nothing that lasts.
    static const QString library = QStringLiteral("QTEMP");
    return library;
}

const QString& ObjectNameRules::PlaceholderMember()
{
    // Six letters, so it passes Validate as it stands.
    static const QString member = QStringLiteral("MEMBER");
    return member;
}

const LocalizedMessage& ObjectNameRules::LibraryLabel()
{
    // Handed on instead of built here, so messages about this field carry one label on both sides.
    return keel::ObjectNameRules::LibraryLabel();
}

const LocalizedMessage& ObjectNameRules::SourceFileLabel()
{
    return keel::ObjectNameRules::SourceFileLabel();
}

const LocalizedMessage& ObjectNameRules::MemberLabel()
{
    return keel::ObjectNameRules::MemberLabel();
}

const LocalizedMessage& ObjectNameRules::NameLabel()
{
    // Used where no particular field is meant, as in IsValid.
    static const LocalizedMessage label = LocalizedMessage::Create(QStringLiteral("NameLabel.Name"));
    return label;
}

const LocalizedMessage& ObjectNameRules::TargetLibraryLabel()
{
    // The target labels differ from the plain ones so that a failed ValidateQualifiedName points
    // at the target, not at the source.
    static const LocalizedMessage label = LocalizedMessage::Create(QStringLiteral("NameLabel.TargetLibrary"));
    return label;
}

const LocalizedMessage& ObjectNameRules::TargetSourceFileLabel()
{
    static const LocalizedMessage label = LocalizedMessage::Create(QStringLiteral("NameLabel.TargetSourceFile"));
    return label;
}

const LocalizedMessage& ObjectNameRules::TargetMemberLabel()
{
    static const LocalizedMessage label = LocalizedMessage::Create(QStringLiteral("NameLabel.TargetMember"));
    return label;
}

const QList<LocalizedMessage>& ObjectNameRules::GenerationLabels()
{
    // A label is matched to a checked name by position, so insertions and reorderings must be made
    // on both sides.
    static const QList<LocalizedMessage> labels = {
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation01")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation02")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation03")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation04")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation05")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation06")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation07")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation08")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation09")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation10")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation11")),
        LocalizedMessage::Create(QStringLiteral("NameLabel.Generation12")),
    };
    return labels;
}

QString ObjectNameRules::Normalize(const QString& text)
{
    return keel::ObjectNameRules::Normalize(text);
}

LocalizedMessage ObjectNameRules::Validate(const QString& name, const LocalizedMessage& label)
{
    // One rule for the analysis and the commands the automation types.
    return keel::ObjectNameRules::Validate(name, label);
}

bool ObjectNameRules::IsValid(const QString& name)
{
    // The message serves only as a yes or no here and is thrown away, so the choice of label does
    // not matter.
    return Validate(name, NameLabel()).IsEmpty();
}

LocalizedMessage ObjectNameRules::ValidateQualifiedName(
    const QualifiedObjectName& source, const QualifiedObjectName& target)
{
    // All three checks run first, then the first failure in array order is returned: an empty
    // library beside an overlong member reports the library.
    const LocalizedMessage checks[] = {
        Validate(target.Library(), TargetLibraryLabel()),
        Validate(target.SourceFile(), TargetSourceFileLabel()),
        Validate(target.Member(), TargetMemberLabel()),
    };
    for (const LocalizedMessage& message : checks) {
        if (!message.IsEmpty())
            return message;
    }
    // Compared last, when the target's parts are known to be valid and so not empty; a source with
    // an empty library can therefore never match.
    if (SameObject(source, target))
        return LocalizedMessage::Create(QStringLiteral("ObjectName.SameAsSource"));
    return LocalizedMessage::Empty();
}

bool ObjectNameRules::SameObject(const QualifiedObjectName& a, const QualifiedObjectName& b)
{
    // Comparing normalised parts makes " mylib " and "MYLIB" the same library. Nothing is
    // validated, so two empty parts are equal as well.
    return Normalize(a.Library()) == Normalize(b.Library()) && Normalize(a.SourceFile()) == Normalize(b.SourceFile())
        && Normalize(a.Member()) == Normalize(b.Member());
}

bool ObjectNameRules::IsFirstCharacter(QChar c)
{
    // The character goes on as given; trimming and upper-casing belong to Normalize.
    return keel::ObjectNameRules::IsFirstCharacter(c);
}

bool ObjectNameRules::IsNameCharacter(QChar c)
{
    return keel::ObjectNameRules::IsNameCharacter(c);
}

} // namespace loupe
