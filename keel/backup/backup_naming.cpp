/*
 * Builds the host names, paths and local file name of a backup from text as typed, and checks such
 * text by the host's rules. Building and checking are separate: a builder normalizes its input but
 * accepts a bad name, so the matching Validate function has to be asked first. Those functions
 * return the empty message for an accepted name and otherwise the problem to show.
 */
#include "keel/backup/backup_naming.h"

#include "keel/ftp/host_object_name_rules.h"
#include "platform/text.h"

#include <QLocale>
#include <QRegularExpression>

namespace keel {
namespace {

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// The special values of SNDMSG TOUSR that name no single profile.
constexpr const char* SpecialRecipients[] = {"*SYSOPR", "*REQUESTER", "*ALLACT"};

} // namespace

QString BackupNaming::Normalize(const QString& text)
{
    return platform::ToUpperInvariant(text.trimmed());
}

QString BackupNaming::DefaultSaveFileName(const QString& library)
{
    const QString normalized = Normalize(library);
    // Without this check an empty or blank library would yield the bare prefix "B", which looks
    // like a usable name.
    if (normalized.isEmpty())
        return {};
    // Prefix and nine characters stay within ten: "mylibrary1" gives "BMYLIBRARY". Libraries that
    // share their first nine characters therefore get the same default name.
    return QLatin1String(SaveFilePrefix) + normalized.left(9);
}

QString BackupNaming::QualifiedName(const QString& library, const QString& name)
{
    return Normalize(library) + u'/' + Normalize(name);
}

QString BackupNaming::LibraryPath(const QString& library)
{
    return QStringLiteral("/QSYS.LIB/") + Normalize(library) + QStringLiteral(".LIB");
}

QString BackupNaming::SaveFilePath(const QString& library, const QString& name)
{
    return LibraryPath(library) + u'/' + Normalize(name) + QStringLiteral(".FILE");
}

HostFileLocation BackupNaming::SaveFileLocation(const QString& library, const QString& name)
{
    return HostFileLocation::ForStreamFile(SaveFilePath(library, name));
}

QString BackupNaming::LocalFileName(const QString& library, const QDateTime& timestamp)
{
    // The C locale keeps the digits of the time stamp the same whatever the user's language
    // settings are.
    return Normalize(library) + QLatin1String(LocalFileSeparator)
        + QLocale::c().toString(timestamp, QLatin1String(LocalFileTimeFormat)) + QLatin1String(LocalFileExtension);
}

const platform::LocalizedMessage& BackupNaming::SaveFileLabel()
{
    static const platform::LocalizedMessage label = Message(SaveFileLabelKey);
    return label;
}

platform::LocalizedMessage BackupNaming::ValidateLibraryName(const QString& name)
{
    return HostObjectNameRules::Validate(name, HostObjectNameRules::LibraryLabel());
}

platform::LocalizedMessage BackupNaming::ValidateSaveFileLibrary(const QString& name)
{
    platform::LocalizedMessage problem = ValidateLibraryName(name);
    if (!problem.IsEmpty())
        return problem;
    const QString normalized = Normalize(name);
    // Comparing the normalized name also refuses " qtemp ".
    if (normalized == QLatin1String(TemporaryLibrary))
        return Message(ReservedLibraryKey, {normalized});
    return platform::LocalizedMessage::Empty();
}

platform::LocalizedMessage BackupNaming::ValidateSaveFileName(const QString& name)
{
    return HostObjectNameRules::Validate(name, SaveFileLabel());
}

platform::LocalizedMessage BackupNaming::ValidateTargetRelease(const QString& release)
{
    // The anchoring wraps the whole alternation, so "V7R4M0" passes while "V7R4M0X" and "X*PRV"
    // fail.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("V[0-9]{1,2}R[0-9]M[0-9]|\\*CURRENT|\\*PRV")));
    const QString normalized = Normalize(release);
    if (form.match(normalized).hasMatch())
        return platform::LocalizedMessage::Empty();
    return Message(TargetReleaseInvalidKey, {release.trimmed()});
}

platform::LocalizedMessage BackupNaming::ValidateRecipient(const QString& recipient)
{
    const QString normalized = Normalize(recipient);
    for (const char* special : SpecialRecipients) {
        if (normalized == QLatin1String(special))
            return platform::LocalizedMessage::Empty();
    }
    // The label only fills the rules' own message, which is dropped here; the caller gets the
    // recipient message below instead.
    if (HostObjectNameRules::Validate(normalized, HostObjectNameRules::LibraryLabel()).IsEmpty())
        return platform::LocalizedMessage::Empty();
    return Message(RecipientInvalidKey, {recipient.trimmed()});
}

bool BackupNaming::IsObjectType(const QString& type)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("\\*[A-Z]{1,9}")));
    // The type is matched as given, without Normalize: "*FILE" passes, "*file" and " *FILE" do
    // not.
    return form.match(type).hasMatch();
}

} // namespace keel
