/*
 * Builds the CL commands that copy a spooled file into a stream file on the host and delete that
 * file again. The builders join their pieces without checking or quoting anything, so Validate has
 * to return an empty message for the entry first. The path from HostPath goes into both the copy
 * and the removal, which must name the same file, and RemoteCommand makes either command ready to
 * send.
 */
#include "keel/ftp/spool_command_text.h"

#include "keel/ftp/host_object_name_rules.h"
#include "keel/ftp/remote_command_text.h"

#include <algorithm>

namespace keel {
namespace {

// CPYSPLF (IBM i CL): the pieces around the name, the job, the number and the path.
constexpr const char* CopyOpen = "CPYSPLF FILE(";
constexpr const char* CopyTargetOpen = ") TOFILE(";
constexpr const char* CopyToStreamFile = "*TOSTMF";
constexpr const char* CopyJobOpen = ") JOB(";
constexpr const char* CopyNumberOpen = ") SPLNBR(";
constexpr const char* CopyNumberClose = ") ";
constexpr const char* CopyPathOpen = "TOSTMF('";
// Each record led by its first-character forms-control character, as SpoolDocument reads it.
constexpr const char* CopyTextTail = "') CTLCHAR(*FCFC) STMFOPT(*REPLACE)";
constexpr const char* CopyPdfTail = "') WSCST(*PDF) STMFOPT(*REPLACE)";
constexpr const char* RemoveOpen = "RMVLNK OBJLNK('";
constexpr const char* RemoveClose = "')";

QString Latin(const char* text)
{
    return QString::fromLatin1(text);
}

// The text and PDF copies differ only in the tail, which also closes the apostrophe and
// parenthesis that CopyPathOpen leaves open.
QString Copy(const HostObjectListEntry& entry, const QString& hostPath, const char* tail)
{
    return Latin(CopyOpen) + entry.Name() + Latin(CopyTargetOpen) + Latin(CopyToStreamFile) + Latin(CopyJobOpen)
        + entry.QualifiedName() + Latin(CopyNumberOpen) + QString::number(entry.Number()) + Latin(CopyNumberClose)
        + Latin(CopyPathOpen) + hostPath + Latin(tail);
}

bool IsJobNumber(const QString& text)
{
    // The length is exact, so leading zeros must be present: 001234 passes and 1234 does not.
    return text.size() == SpoolCommandText::JobNumberLength
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString SpoolCommandText::HostPath(const HostObjectListEntry& entry, bool pdfFromHost)
{
    // The flag has to match the copy command chosen, or the extension would not fit the content.
    return Latin(HostPathPrefix) + entry.Key() + ExtensionSeparator + Latin(pdfFromHost ? PdfExtension : TextExtension);
}

QString SpoolCommandText::CopyCommand(const HostObjectListEntry& entry, const QString& hostPath)
{
    return Copy(entry, hostPath, CopyTextTail);
}

QString SpoolCommandText::CopyToPdfCommand(const HostObjectListEntry& entry, const QString& hostPath)
{
    return Copy(entry, hostPath, CopyPdfTail);
}

QString SpoolCommandText::RemoveLinkCommand(const QString& hostPath)
{
    return Latin(RemoveOpen) + hostPath + Latin(RemoveClose);
}

QString SpoolCommandText::RemoteCommand(const QString& hostCommand)
{
    return RemoteCommandText::Prefix(hostCommand);
}

const platform::LocalizedMessage& SpoolCommandText::SpooledFileLabel()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const platform::LocalizedMessage label = platform::LocalizedMessage::Create(Latin(FileNameLabelKey));
    return label;
}

platform::LocalizedMessage SpoolCommandText::Validate(const HostObjectListEntry& entry)
{
    const platform::LocalizedMessage name = HostObjectNameRules::Validate(entry.Name(), SpooledFileLabel());
    // The name comes first because the messages for the other two failures quote it.
    if (!name.IsEmpty())
        return name;
    if (entry.Number() <= 0)
        return platform::LocalizedMessage::Create(Latin(NoFileNumberKey), {entry.Name()});
    // The job goes into JOB(...), the host path and the local file name: a six-digit number
    // and a user and a name that are object names, nothing else.
    const bool jobUsable = entry.HasQualifiedName() && IsJobNumber(entry.JobNumber())
        && HostObjectNameRules::Validate(entry.JobUser(), SpooledFileLabel()).IsEmpty()
        && HostObjectNameRules::Validate(entry.JobName(), SpooledFileLabel()).IsEmpty();
    // The job's user and name are checked under the spooled file's label, but those messages are
    // dropped: whichever part of the job fails, the caller gets NoJob.
    if (!jobUsable)
        return platform::LocalizedMessage::Create(Latin(NoJobKey), {entry.Name()});
    return platform::LocalizedMessage::Empty();
}

} // namespace keel
