#pragma once
// Every host command text of the library backup: the object checks of the prerequisite
// check, the save-file commands, the library save, the user message, and the SQL statements
// whose results the backup reads back as fixed-width text from work tables in QTEMP.
//
//   CheckLibrary("mylib")   ->  CHKOBJ OBJ(QSYS/MYLIB) OBJTYPE(*LIB) AUT(*EXECUTE)
//   DeleteFile("qgpl", "bmylib")  ->  DLTF FILE(QGPL/BMYLIB)
//   SendMessage("qsysopr", "It's done")  ->  SNDMSG MSG('It''s done') TOUSR(QSYSOPR)
//
// Names go in trimmed and upper-cased. A builder refuses (ArgumentError) a name that the host
// object name rules refuse, an object type that is not * and 1 to 9 letters, a target release
// that is not VnRnMn, *CURRENT or *PRV, and a recipient that is neither a name nor one of
// SNDMSG's special values: no text that reaches a builder can add a parameter to a command.
// Texts typed by the user travel inside quotes with their quotes doubled.
//
// Each statement creates one work table of one text column (ResultColumn) whose fields lie at
// the widths given below; the readers cut the downloaded lines at the same widths. A work
// table must not exist when its statement runs: DeleteWorkTable drops it first.

#include "keel/backup/backup_export.h"
#include "keel/backup/library_save_options.h"

#include <QString>
#include <QStringList>

namespace keel {

class KEEL_BACKUP_EXPORT BackupCommandText {
public:
    // The save-file command of the preparation, the library save, the file deletion; the
    // prerequisite check tests the authority to each.
    static const QStringList& CommandNames();

    // The work tables, in library/file form (FTP name format 0).
    static constexpr const char* UserProfilesTable = "QTEMP/BKUSRS";
    static constexpr const char* LibrarySizeTable = "QTEMP/BKLIBSZ";
    static constexpr const char* AspSpaceTable = "QTEMP/BKASPS";
    static constexpr const char* LibraryObjectsTable = "QTEMP/BKOBJS";
    static constexpr const char* LibraryListTable = "QTEMP/BKLIBS";
    static constexpr const char* NotSavedCountTable = "QTEMP/BKNSCNT";
    static constexpr const char* NotSavedListTable = "QTEMP/BKNSLST";
    // Where the library save writes the outcome of each object that was not saved.
    static constexpr const char* SaveListingFile = "QTEMP/SAVLST";
    static constexpr const char* ResultColumn = "ROWTXT";

    // Field widths of the work tables, in order.
    static constexpr int UserNameWidth = 10;
    static constexpr int SpecialAuthoritiesWidth = 120;
    static constexpr int LimitCapabilitiesWidth = 10;
    static constexpr int GroupProfileWidth = 10;
    static constexpr int SupplementalGroupsWidth = 160;
    static constexpr int LibraryBytesWidth = 20;
    static constexpr int ObjectCountWidth = 10;
    static constexpr int AspNumberWidth = 5;
    static constexpr int AspCapacityWidth = 20;
    static constexpr int AspAvailableWidth = 20;
    static constexpr int ObjectNameWidth = 10;
    static constexpr int ObjectTypeWidth = 10;
    static constexpr int ObjectOwnerWidth = 10;
    static constexpr int LibraryNameWidth = 10;
    static constexpr int LibraryTextWidth = 50;
    static constexpr int NotSavedCountWidth = 10;

    static constexpr int MessageLimit = 480;
    static constexpr int DescriptionLimit = 50;

    // A null text as empty, trimmed, upper case.
    static QString Normalize(const QString& text);
    // Unchanged when not longer than the limit; else cut just before the last blank at or
    // before the limit when that blank lies after position 0, else cut hard at the limit.
    static QString Truncate(const QString& text, int maximumLength);
    // Control characters made blanks, trimmed, cut to 480 characters at a blank.
    static QString MessageText(const QString& text);
    // The save file's description naming the saved library, at most 50 characters.
    static QString SaveFileText(const QString& library);
    static QString RemoteCommand(const QString& command);
    static QString RemoteSqlCommand(const QString& statement);

    static QString CheckLibrary(const QString& library);
    static QString CheckSaveFileLibrary(const QString& library);
    static QString CheckCommand(const QString& commandName);
    static QString CheckSaveFile(const QString& library, const QString& file);
    static QString CheckSaveFileAuthority(const QString& library, const QString& file);
    static QString CheckObjectAuthority(const QString& library, const QString& object, const QString& objectType);
    static QString CreateSaveFile(const QString& library, const QString& file, const QString& savedLibrary);
    static QString ClearSaveFile(const QString& library, const QString& file);
    static QString DeleteFile(const QString& library, const QString& file);
    static QString SaveLibrary(const QString& library, const QString& saveFileLibrary, const QString& saveFile,
        const LibrarySaveOptions& options);
    static QString SendMessage(const QString& user, const QString& text);
    // DLTF of one of the work tables above.
    static QString DeleteWorkTable(const QString& table);

    // An empty list is an ArgumentError; each name's quotes are doubled.
    static QString UserProfilesQuery(const QStringList& profiles);
    static QString LibrarySizeQuery(const QString& library);
    static QString AspSpaceQuery();
    static QString LibraryObjectsQuery(const QString& library);
    static QString LibraryListQuery();
    static QString NotSavedCountQuery();
    static QString NotSavedListQuery();
};

} // namespace keel
