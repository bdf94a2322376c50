// The whole backup: prepare, save, download, and on request delete the save file; on a failed
// save or a cancellation remove what this run created and tell what is left on the host.

#include "keel/backup/backup_command_text.h"
#include "keel/backup/library_backup_internal.h"
#include "keel/backup/library_backup_service.h"
#include "platform/errors.h"

#include <QElapsedTimer>

namespace keel {

using backup_detail::FailureKind;
using backup_detail::Message;
using backup_detail::Report;
using platform::CancellationToken;

namespace {

constexpr const char* RunUnsupportedKey = "Backup.RunUnsupported";
constexpr const char* PreparingSaveFileKey = "Backup.PreparingSaveFile";
constexpr const char* DeletingSaveFileKey = "Backup.DeletingSaveFile";
constexpr const char* CancelledKey = "Backup.Cancelled";
constexpr const char* CancelledSaveFileKeptKey = "Backup.CancelledSaveFileKept";
constexpr const char* CompletedKey = "Backup.Completed";
constexpr const char* CompletedWithOmissionsKey = "Backup.CompletedWithOmissions";
constexpr const char* CompletedSaveFileKeptKey = "Backup.CompletedSaveFileKept";
constexpr const char* CompletedDeleteFailedKey = "Backup.CompletedDeleteFailed";

// For runs turned down before anything was sent to the host: no save file, no local file, no
// command and an elapsed time of zero.
BackupRunResult Refused(platform::LocalizedMessage message)
{
    return BackupRunResult(false, false, std::move(message), QString(), std::nullopt, 0, 0, std::nullopt, false,
        std::nullopt, std::chrono::milliseconds(0));
}

std::chrono::milliseconds Elapsed(const QElapsedTimer& stopwatch)
{
    return std::chrono::milliseconds(stopwatch.elapsed());
}

} // namespace

// Chains the step methods, which connect on their own and report refusals and transfer failures as
// results. What arrives as an exception is therefore a cancellation or something unexpected: the
// first is turned into a cancelled result after cleaning up, the second is passed on.
QCoro::Task<BackupRunResult> LibraryBackupService::RunBackupAsync(
    BackupOptions options, BackupProgressSink progress, CancellationToken token)
{
    if (!IsRunSupported())
        co_return Refused(Message(RunUnsupportedKey));
    const platform::LocalizedMessage problem = options.Validate();
    if (!problem.IsEmpty())
        co_return Refused(problem);

    QElapsedTimer stopwatch;
    stopwatch.start();
    const QString saveFile = options.QualifiedSaveFileName();
    // Decides whether a cleanup may delete the save file. It turns true after the preparation has
    // returned, so a cancellation during that step leaves it false and the user gets the delete
    // command instead of an automatic deletion.
    bool created = false;
    std::optional<BackupRunResult> result;
    std::exception_ptr error;
    try {
        Report(progress, BackupProgress(BackupStage::PrepareSaveFile, Message(PreparingSaveFileKey, {saveFile})));
        const SaveFilePrepareResult prepared = co_await PrepareSaveFileAsync(options, token);
        // Nothing to clean up here: a failed preparation has not created a save file.
        if (!prepared.Succeeded())
            co_return BackupRunResult(false, false, prepared.Message(), prepared.Detail(), std::nullopt, 0, 0,
                std::nullopt, false, std::nullopt, Elapsed(stopwatch));
        created = prepared.Created();

        const LibrarySaveResult saved = co_await SaveLibraryAsync(options, progress, token);
        if (!saved.Succeeded()) {
            // Uses the caller's token, so a cancellation during this deletion lands in the handler
            // below and the cleanup is tried again there with a fresh token.
            const std::optional<QString> command = co_await CleanUpAfterFailureAsync(options, created, token);
            co_return BackupRunResult(false, false, saved.Message(), saved.Detail(), std::nullopt, 0, 0, std::nullopt,
                command.has_value(), command, Elapsed(stopwatch));
        }

        const SaveFileDownloadResult downloaded = co_await DownloadSaveFileAsync(options, progress, token);
        // The host holds a finished save at this point, so a failed download does not remove it.
        // The result marks it as kept and carries the command for deleting it by hand.
        if (!downloaded.Succeeded())
            co_return BackupRunResult(false, false, downloaded.Message(), downloaded.Detail(), std::nullopt, 0,
                options.LibraryObjectCount(), saved.NotSavedObjectList(), true,
                BackupCommandText::DeleteFile(options.SaveFileLibrary(), options.SaveFileName()), Elapsed(stopwatch));

        bool kept = true;
        bool deletionFailed = false;
        std::optional<QString> command;
        // Without a size from the host the download counts as unverified, and the copy on the host
        // stays even when its deletion was requested.
        if (options.DeleteSaveFileAfterDownload() && downloaded.SizeVerified()) {
            Report(progress, BackupProgress(BackupStage::DeleteSaveFile, Message(DeletingSaveFileKey, {saveFile})));
            // The backup is safe locally by now: a cancellation must not leave the deletion half done.
            const BackupCommandResult deleted = co_await DeleteSaveFileAsync(options, CancellationToken());
            // Both flags follow the one outcome: a successful deletion sets them to false, a
            // failed one to true. If no deletion was tried they keep their initial values, kept
            // but not failed.
            kept = deletionFailed = !deleted.Succeeded();
            command = deleted.ManualCommand();
        }
        result = BackupRunResult(true, false, CompletionMessage(options, downloaded, saved, deletionFailed),
            downloaded.Detail(), downloaded.LocalPath(), downloaded.LocalBytes(), options.LibraryObjectCount(),
            saved.NotSavedObjectList(), kept, command, Elapsed(stopwatch));
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return std::move(*result);
    if (backup_detail::Classify(error, token) != FailureKind::CallerCancelled)
        std::rethrow_exception(error);
    DeletePartialFile(options.LocalFilePath() + QLatin1String(PartialFileSuffix));
    // The caller's token is already cancelled here and would stop the deletion too, hence the
    // fresh one. The call stands outside the catch block because co_await is not allowed in a
    // handler.
    const std::optional<QString> command = co_await CleanUpAfterFailureAsync(options, created, CancellationToken());
    co_return BackupRunResult(false, true,
        command ? Message(CancelledSaveFileKeptKey, {saveFile}) : Message(CancelledKey), QString(), std::nullopt, 0, 0,
        std::nullopt, command.has_value(), command, Elapsed(stopwatch));
}

// Returns the command the user still has to run, or nothing once the save file is gone. Callers
// use the presence of that command as the flag for a save file left on the host.
QCoro::Task<std::optional<QString>> LibraryBackupService::CleanUpAfterFailureAsync(
    BackupOptions options, bool createdByThisRun, CancellationToken token)
{
    const QString command = BackupCommandText::DeleteFile(options.SaveFileLibrary(), options.SaveFileName());
    // A save file that was there before this run is not deleted; the user decides with the command
    // in hand.
    if (!createdByThisRun)
        co_return command;
    const BackupCommandResult deleted = co_await DeleteSaveFileAsync(options, token);
    if (deleted.Succeeded())
        co_return std::nullopt;
    co_return deleted.ManualCommand().value_or(command);
}

// Picks one message by precedence: omitted objects first, then a deletion skipped for lack of
// verification, then plain completion, then a failed deletion. With 2 objects not saved and a
// failed deletion the text speaks of the 2 objects, while the result's flag and command still tell
// of the save file.
platform::LocalizedMessage LibraryBackupService::CompletionMessage(const BackupOptions& options,
    const SaveFileDownloadResult& download, const LibrarySaveResult& save, bool deletionFailed)
{
    const QString path = download.LocalPath().value_or(options.LocalFilePath());
    const QString saveFile = options.QualifiedSaveFileName();
    const QStringList notSaved = save.NotSavedObjectList();
    if (!notSaved.isEmpty())
        return Message(CompletedWithOmissionsKey, {path, qint32(notSaved.size())});
    if (options.DeleteSaveFileAfterDownload() && !download.SizeVerified())
        return Message(CompletedSaveFileKeptKey, {path, saveFile});
    // Also reached when no deletion was requested, since the flag is false then as well.
    if (!deletionFailed)
        return Message(CompletedKey, {path});
    return Message(CompletedDeleteFailedKey, {path, saveFile});
}

} // namespace keel
