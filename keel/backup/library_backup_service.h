#pragma once
// The library backup over FTP: save one host library into a save file on the host, download
// the save file in binary to a local folder and clean up; before that, check the
// prerequisites; beside it, list the host's libraries and send a message to a host user.
//
// The service holds no state. Every operation opens its own FTP connection, works, and sends
// QUIT before it returns, on every path; nothing but the save file on the host and the local
// files links one operation to the next, and operations may run side by side. Host commands go
// as RCMD over the control connection, SQL as RUNSQL inside one; their results come back from
// work tables in QTEMP, which lives as long as the connection.
//
// Expected failures (a refused login or command, a broken connection, a reply time-out) come
// back as results with a message and a technical detail; a cancellation the caller asked for
// propagates as OperationCanceled (the whole run turns it into a result). Names reach no host
// command unchecked: an operation whose library, save file, target release or recipient the
// host object name rules refuse fails with the rule's message before it connects.
//
// Where the pieces live: library_backup_service.cpp (the shared routines), ..._steps.cpp
// (prepare, save, download, delete, message), ..._run.cpp (the whole run), ..._check.cpp (the
// prerequisite check), ..._list.cpp (the library list).

#include "keel/backup/backup_diagnostics.h"
#include "keel/backup/backup_export.h"
#include "keel/backup/backup_options.h"
#include "keel/backup/backup_progress.h"
#include "keel/backup/backup_results.h"
#include "keel/backup/library_list.h"
#include "keel/ftp/ftp_client.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace keel {

class KEEL_BACKUP_EXPORT ILibraryBackupService {
public:
    virtual ~ILibraryBackupService() = default;

    virtual QCoro::Task<PrerequisiteCheckResult> CheckPrerequisitesAsync(
        BackupOptions options, BackupProgressSink progress, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<LibraryListResult> ListLibrariesAsync(
        QString host, qint32 port, QString user, QString password, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<SaveFilePrepareResult> PrepareSaveFileAsync(
        BackupOptions options, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<LibrarySaveResult> SaveLibraryAsync(
        BackupOptions options, BackupProgressSink progress, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<SaveFileDownloadResult> DownloadSaveFileAsync(
        BackupOptions options, BackupProgressSink progress, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<BackupCommandResult> DeleteSaveFileAsync(
        BackupOptions options, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<BackupCommandResult> SendUserMessageAsync(
        BackupOptions options, QString recipient, QString text, platform::CancellationToken token)
        = 0;
    virtual QCoro::Task<BackupRunResult> RunBackupAsync(
        BackupOptions options, BackupProgressSink progress, platform::CancellationToken token)
        = 0;
};

class KEEL_BACKUP_EXPORT LibraryBackupService : public ILibraryBackupService {
public:
    // The reply time-out of SQL statements.
    static constexpr std::chrono::minutes QueryCommandTimeout{5};
    // The special recipient of a message without one.
    static constexpr const char* DefaultRecipient = "*SYSOPR";
    // Appended to the local path while the save file downloads.
    static constexpr const char* PartialFileSuffix = ".~part";

    LibraryBackupService() = default;

    // Whether this platform can keep local save files: false on Android, whose storage
    // leaves the backup no folder to write, true elsewhere. The panel is offered only where
    // it holds; the run and the prerequisite check refuse to start elsewhere
    // (Backup.RunUnsupported). The same test answers both.
    static bool IsAvailable();
    static bool IsRunSupported();
    // Makes both answer `supported` while it lives (for tests; not thread-safe).
    class ScopedPlatformSupport {
    public:
        explicit ScopedPlatformSupport(bool supported);
        ~ScopedPlatformSupport();
        ScopedPlatformSupport(const ScopedPlatformSupport&) = delete;
        ScopedPlatformSupport& operator=(const ScopedPlatformSupport&) = delete;

    private:
        std::optional<bool> m_previous;
    };

    // The two commands whose authority the check tests after the library save's.
    static const QStringList& CommandsToCheck();

    QCoro::Task<PrerequisiteCheckResult> CheckPrerequisitesAsync(
        BackupOptions options, BackupProgressSink progress, platform::CancellationToken token) override;
    QCoro::Task<LibraryListResult> ListLibrariesAsync(
        QString host, qint32 port, QString user, QString password, platform::CancellationToken token) override;
    QCoro::Task<SaveFilePrepareResult> PrepareSaveFileAsync(
        BackupOptions options, platform::CancellationToken token) override;
    QCoro::Task<LibrarySaveResult> SaveLibraryAsync(
        BackupOptions options, BackupProgressSink progress, platform::CancellationToken token) override;
    QCoro::Task<SaveFileDownloadResult> DownloadSaveFileAsync(
        BackupOptions options, BackupProgressSink progress, platform::CancellationToken token) override;
    QCoro::Task<BackupCommandResult> DeleteSaveFileAsync(
        BackupOptions options, platform::CancellationToken token) override;
    QCoro::Task<BackupCommandResult> SendUserMessageAsync(
        BackupOptions options, QString recipient, QString text, platform::CancellationToken token) override;
    QCoro::Task<BackupRunResult> RunBackupAsync(
        BackupOptions options, BackupProgressSink progress, platform::CancellationToken token) override;

    // --- The shared routines ------------------------------------------------------------

    struct Session {
        std::unique_ptr<FtpClient> client; // null when refused
        platform::LocalizedMessage message;
        QString detail;
    };
    struct Exchange {
        FtpReply reply;
        QString command; // as the caller passed it: without RCMD; for SQL the RUNSQL command
    };
    struct TextLines {
        QStringList lines;
        std::optional<FtpReply> refused;
    };

    // Connects and logs on. A refused greeting or login closes the connection and gives no
    // client with its message, as a user or password holding CR, LF or NUL does before any
    // connection; a failure after the connect closes the connection and propagates. Sets
    // neither name format nor transfer type.
    static QCoro::Task<Session> OpenSessionAsync(
        QString host, qint32 port, QString user, QString password, platform::CancellationToken token);
    // RCMD and the command, under the default reply time-out (30 s) or the one given.
    static QCoro::Task<Exchange> RunCommandAsync(FtpClient& client, QString command, platform::CancellationToken token);
    static QCoro::Task<Exchange> RunCommandWithTimeoutAsync(
        FtpClient& client, QString command, std::chrono::milliseconds timeout, platform::CancellationToken token);
    // RCMD RUNSQL of the statement, under QueryCommandTimeout.
    static QCoro::Task<Exchange> RunSqlAsync(FtpClient& client, QString statement, platform::CancellationToken token);
    // The statement that creates `table`, after a DLTF of the table whose reply is not
    // examined: a table left by an earlier statement of this connection, or by a statement
    // that failed halfway, would make CREATE TABLE fail.
    static QCoro::Task<Exchange> RunWorkTableSqlAsync(
        FtpClient& client, QString table, QString statement, platform::CancellationToken token);
    // NAMEFMT 0, TYPE A, RETR into memory, split into lines.
    static QCoro::Task<TextLines> DownloadTextLinesAsync(
        FtpClient& client, QString fileName, platform::CancellationToken token);
    // SIZE of an integrated-file-system path: the number of a 213 reply, else none.
    static QCoro::Task<std::optional<qint64>> RemoteSizeAsync(
        FtpClient& client, QString path, platform::CancellationToken token);

    // Free bytes for this user on the drive of the path (its nearest existing folder); none
    // when they cannot be read.
    static std::optional<qint64> AvailableFreeSpace(const QString& path);
    // Deletes the file when it exists; failures are swallowed.
    static void DeletePartialFile(const QString& path);
    // Removes the partial downloads of the library's earlier runs in the folder that no run
    // holds any more (a run killed before it could remove its own): each running download
    // holds an advisory lock on its partial file, which the system drops with the process.
    // The paths removed. Without a library, those of every library (as at start-up, when a
    // run killed last time has no next run of its library to clear it).
    static QStringList RemoveAbandonedPartialFiles(const QString& folder, const QString& library = QString());
    // The host-message table's message for the reply, else the given one.
    static platform::LocalizedMessage ReplyMessage(const FtpReply& reply, const char* key, QVariantList arguments = {});
    static QString LastLine(const FtpReply& reply) { return reply.LastLine(); }
    static QString DescribeExchange(const Exchange& exchange)
    {
        return exchange.reply.DescribeExchange(exchange.command);
    }
    // Empty stays empty; else two line breaks and the text: a second detail after a first.
    static QString DetailSeparator(const QString& text);
    // The failure or one in its chain of inner failures is a socket failure.
    static bool IsSocketFailure(const std::exception_ptr& failure);
    // ISO-8859-1 text split at CR, LF and CR LF, trailing white space removed; no empty last
    // line for a final line end.
    static QStringList SplitLines(const QByteArray& bytes);
    // The trimmed field at the position (empty past the end), then the position moves by the
    // width whatever the line's length.
    static QString ReadField(const QString& line, qsizetype& position, qsizetype width);
    static QString FieldAt(const QString& line, qsizetype start, qsizetype width);
    // Integers with surrounding blanks and a sign allowed; 0 when absent or not a number.
    static qint32 ParseInt32(const QString& text);
    static qint64 ParseInt64(const QString& text);
    // A whole number with the current culture's digit grouping.
    static QString FormatByteCount(qint64 count);

    // --- The run (library_backup_service_run.cpp) -----------------------------------------

    // After a failed save or a cancellation: deletes the save file when this run created
    // it; the DLTF command when it stays on the host (not created here, or not deleted).
    QCoro::Task<std::optional<QString>> CleanUpAfterFailureAsync(
        BackupOptions options, bool createdByThisRun, platform::CancellationToken token);
    static platform::LocalizedMessage CompletionMessage(const BackupOptions& options,
        const SaveFileDownloadResult& download, const LibrarySaveResult& save, bool deletionFailed);

    // --- The check (library_backup_service_check.cpp) -------------------------------------

    struct NotSavedListing {
        std::optional<qint32> count;
        QStringList entries;
        QString detail;
    };
    struct UserAuthorities {
        BackupDiagnostic special;
        BackupDiagnostic capabilities;
        BackupPrerequisites partial;
    };
    struct UserProfiles {
        QList<UserProfileRow> rows;
        std::optional<FtpReply> failed;
    };
    struct ObjectCheck {
        BackupDiagnostic diagnostic;
        qint32 checked = 0;
    };
    struct SpaceCheck {
        BackupDiagnostic diagnostic;
        qint64 libraryBytes = 0;
        qint32 objectCount = 0;
        qint32 aspNumber = 1;
        qint64 hostFreeMegabytes = 0;
        qint64 localFreeBytes = 0;
    };

    static QCoro::Task<PrerequisiteCheckResult> RunChecksAsync(
        BackupOptions options, BackupProgressSink progress, platform::CancellationToken token);
    static QCoro::Task<BackupDiagnostic> CheckCommandAuthoritiesAsync(
        FtpClient& client, Exchange first, platform::CancellationToken token);
    static QCoro::Task<std::optional<HostRelease>> QueryHostReleaseAsync(
        FtpClient& client, platform::CancellationToken token);
    static QCoro::Task<UserAuthorities> CheckUserAuthoritiesAsync(
        FtpClient& client, BackupOptions options, platform::CancellationToken token);
    static QCoro::Task<UserProfiles> QueryUserProfilesAsync(
        FtpClient& client, QStringList names, platform::CancellationToken token);
    static QCoro::Task<ObjectCheck> CheckLibraryObjectsAsync(
        FtpClient& client, BackupOptions options, BackupProgressSink progress, platform::CancellationToken token);
    static QCoro::Task<SpaceCheck> CheckSpaceAsync(
        FtpClient& client, BackupOptions options, platform::CancellationToken token);
    static QCoro::Task<std::optional<qint64>> QueryAspFreeSpaceAsync(
        FtpClient& client, qint32 aspNumber, platform::CancellationToken token);
    static QCoro::Task<BackupDiagnostic> CheckFolderAccessAsync(
        FtpClient& client, BackupOptions options, bool saveFileExists, platform::CancellationToken token);

    static QList<BackupDiagnostic> SortDiagnostics(QList<BackupDiagnostic> diagnostics);
    static PrerequisiteCheckResult FailedCheckResult(BackupDiagnostic diagnostic);
    static BackupDiagnostic SaveAuthorityDiagnostic(
        const BackupPrerequisites& prerequisites, const QStringList& authorities);
    static BackupDiagnostic LimitCapabilityDiagnostic(const BackupPrerequisites& prerequisites);
    static BackupDiagnostic FolderAccessFailure(platform::LocalizedMessage message, QString detail);
    static BackupDiagnostic SizeUnknownDiagnostic(const QString& text, QString detail);
    // The reply's lines before its last one (empty for a reply of one line).
    static QString ReplyBeforeLastLine(const FtpReply& reply);
    static QStringList SplitWords(const QString& text);
    static QStringList GroupNames(const QString& groupProfile, const QString& supplementalGroups);

    // --- The save's listing (library_backup_service_steps.cpp) ----------------------------

    static QCoro::Task<NotSavedListing> ReadNotSavedListAsync(
        FtpClient& client, BackupProgressSink progress, platform::CancellationToken token);

    // What the single steps do once logged in (library_backup_service_steps.cpp); coroutines of
    // their own, so that nothing they use lives in a closure.
    static QCoro::Task<SaveFilePrepareResult> PrepareInSessionAsync(
        FtpClient& client, BackupOptions options, QString saveFile, platform::CancellationToken token);
    static QCoro::Task<LibrarySaveResult> SaveInSessionAsync(FtpClient& client, BackupOptions options,
        BackupProgressSink progress, QString library, platform::CancellationToken token);
    static QCoro::Task<BackupCommandResult> DeleteInSessionAsync(
        FtpClient& client, QString manual, QString saveFile, platform::CancellationToken token);
    static QCoro::Task<BackupCommandResult> SendMessageInSessionAsync(
        FtpClient& client, QString to, QString named, QString text, platform::CancellationToken token);
};

} // namespace keel
