#pragma once
// How the library backup names things: host names normalized (trimmed, upper case), the save
// file's qualified name and path, the local file, and the checks of every name the backup puts
// into a host command. Pure functions.

#include "keel/backup/backup_export.h"
#include "keel/ftp/host_file_location.h"
#include "platform/localized_message.h"

#include <QDateTime>
#include <QString>

namespace keel {

class KEEL_BACKUP_EXPORT BackupNaming {
public:
    // The save file's name is this letter and the first nine characters of the library.
    static constexpr const char* SaveFilePrefix = "B";
    // The library that holds a job's temporary objects: a save file there would vanish with
    // the FTP server's job.
    static constexpr const char* TemporaryLibrary = "QTEMP";
    // LIB_yyMMdd-HHmmss.savf: the local file of a save file downloaded at that moment.
    static constexpr const char* LocalFileSeparator = "_";
    static constexpr const char* LocalFileTimeFormat = "yyMMdd-HHmmss";
    static constexpr const char* LocalFileExtension = ".savf";

    static constexpr const char* SaveFileLabelKey = "Backup.SaveFileLabel";
    static constexpr const char* ReservedLibraryKey = "Backup.ReservedLibrary";
    static constexpr const char* TargetReleaseInvalidKey = "Backup.TargetReleaseInvalid";
    static constexpr const char* RecipientInvalidKey = "Backup.RecipientInvalid";

    // A null text as empty, trimmed, upper case per character.
    static QString Normalize(const QString& text);
    // Empty for an empty library.
    static QString DefaultSaveFileName(const QString& library);
    // LIB/FILE.
    static QString QualifiedName(const QString& library, const QString& name);
    // /QSYS.LIB/LIB.LIB
    static QString LibraryPath(const QString& library);
    // /QSYS.LIB/LIB.LIB/FILE.FILE: the save file under FTP name format 1.
    static QString SaveFilePath(const QString& library, const QString& name);
    // The stream-file location of SaveFilePath, which the transfers address.
    static HostFileLocation SaveFileLocation(const QString& library, const QString& name);
    static QString LocalFileName(const QString& library, const QDateTime& timestamp);

    // Names a save file in the messages of the name rules.
    static const platform::LocalizedMessage& SaveFileLabel();

    // The host object name rules with the library label.
    static platform::LocalizedMessage ValidateLibraryName(const QString& name);
    // The same, and QTEMP is refused.
    static platform::LocalizedMessage ValidateSaveFileLibrary(const QString& name);
    static platform::LocalizedMessage ValidateSaveFileName(const QString& name);
    // A release as the save command takes it: VnRnMn (one or two digits of version) or
    // *CURRENT or *PRV, in any case.
    static platform::LocalizedMessage ValidateTargetRelease(const QString& release);
    // A user profile name, or one of the special values *SYSOPR, *REQUESTER, *ALLACT.
    static platform::LocalizedMessage ValidateRecipient(const QString& recipient);
    // An object type as the host lists it: * and 1 to 9 letters.
    static bool IsObjectType(const QString& type);
};

} // namespace keel
