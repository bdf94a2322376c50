// The five single operations: prepare the save file, save the library into it, download it,
// delete it, and send a message to a host user. Each opens its own connection.

#include "keel/backup/backup_command_text.h"
#include "keel/backup/backup_naming.h"
#include "keel/backup/library_backup_internal.h"
#include "keel/backup/library_backup_service.h"
#include "keel/ftp/host_message_ids.h"
#include "keel/ftp/transfer_error_text.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <optional>

#include <sys/file.h>

namespace keel {

using backup_detail::FailureKind;
using backup_detail::Message;
using backup_detail::Report;
using platform::CancellationToken;

namespace {

// An exclusive advisory lock on a file (flock) while it lives; the system drops it with the
// process, however that ends.
class FileLock {
public:
    // LOCK_NB makes the attempt return at once instead of waiting, so a file locked elsewhere
    // shows up as Locked() being false. The same answer follows when the file cannot be opened,
    // for example because it does not exist. Opening it for reading leaves the content untouched,
    // and flock needs no write access.
    explicit FileLock(const QString& path)
        : m_file(path)
    {
        m_locked = m_file.open(QIODevice::ReadOnly) && ::flock(m_file.handle(), LOCK_EX | LOCK_NB) == 0;
    }
    bool Locked() const { return m_locked; }

private:
    // Owns the descriptor that carries the lock: its destructor closes the file and so releases
    // the lock. Since flock ties the lock to the opened file and not to the process, a second
    // FileLock on the same path fails even within one process.
    QFile m_file;
    bool m_locked = false;
};

// The partial download names of the library's runs: LIB_<time>.savf.~part, the time's
// letters as digits; without a library, those of any library.
QRegularExpression PartialFileNames(const QString& library)
{
    QString time;
    // One letter of the format becomes one digit, and other characters are matched literally. A
    // format of yyyy-MM, for example, would give four digits, an escaped hyphen and two more
    // digits.
    for (const QChar c : QLatin1String(BackupNaming::LocalFileTimeFormat))
        time += c.isLetter() ? QStringLiteral("[0-9]") : QRegularExpression::escape(QString(c));
    const QString name = library.trimmed().isEmpty() ? QStringLiteral(".+")
                                                     : QRegularExpression::escape(BackupNaming::Normalize(library));
    // Anchored at both ends, so the pattern has to cover the whole file name. Without that, a
    // longer name that merely contains such a part would match too, and
    // RemoveAbandonedPartialFiles deletes what matches. The fixed parts are escaped because a dot
    // in them would otherwise stand for an arbitrary character.
    return QRegularExpression(QRegularExpression::anchoredPattern(name
        + QRegularExpression::escape(QLatin1String(BackupNaming::LocalFileSeparator)) + time
        + QRegularExpression::escape(
            QLatin1String(BackupNaming::LocalFileExtension) + QLatin1String(LibraryBackupService::PartialFileSuffix))));
}

constexpr const char* SaveFileCreatedKey = "Backup.SaveFileCreated";
constexpr const char* SaveFileCreateFailedKey = "Backup.SaveFileCreateFailed";
constexpr const char* SaveFileExistsKey = "Backup.SaveFileExists";
constexpr const char* SaveFileClearedKey = "Backup.SaveFileCleared";
constexpr const char* SaveFileClearFailedKey = "Backup.SaveFileClearFailed";
constexpr const char* SavingLibraryKey = "Backup.SavingLibrary";
constexpr const char* RetryingSaveKey = "Backup.RetryingSave";
constexpr const char* ReadingSaveListKey = "Backup.ReadingSaveList";
constexpr const char* SaveFailedKey = "Backup.SaveFailed";
constexpr const char* SavedKey = "Backup.Saved";
constexpr const char* SavedWithOmissionsKey = "Backup.SavedWithOmissions";
constexpr const char* SavedWithWarningsKey = "Backup.SavedWithWarnings";
constexpr const char* LocalFileExistsKey = "Backup.LocalFileExists";
constexpr const char* BinaryModeRefusedKey = "Backup.BinaryModeRefused";
constexpr const char* DownloadingKey = "Backup.Downloading";
constexpr const char* DownloadFailedKey = "Backup.DownloadFailed";
constexpr const char* VerifyingDownloadKey = "Backup.VerifyingDownload";
constexpr const char* SizeMismatchKey = "Backup.SizeMismatch";
constexpr const char* DownloadedKey = "Backup.Downloaded";
constexpr const char* DownloadedUnverifiedKey = "Backup.DownloadedUnverified";
constexpr const char* LocalWriteFailedKey = "Backup.LocalWriteFailed";
constexpr const char* SaveFileDeletedKey = "Backup.SaveFileDeleted";
constexpr const char* SaveFileDeleteFailedKey = "Backup.SaveFileDeleteFailed";
constexpr const char* MessageSentKey = "Backup.MessageSent";
constexpr const char* MessageFailedKey = "Backup.MessageFailed";

// The first problem of the names an operation puts into its commands.
platform::LocalizedMessage CheckSaveFileNames(const BackupOptions& options)
{
    // Both validators have run before the loop starts; the order of the list makes a problem with
    // the library win over one with the name. An empty message means that there is no problem, and
    // the callers test for exactly that.
    for (const platform::LocalizedMessage& problem : {BackupNaming::ValidateSaveFileLibrary(options.SaveFileLibrary()),
             BackupNaming::ValidateSaveFileName(options.SaveFileName())}) {
        if (!problem.IsEmpty())
            return problem;
    }
    return platform::LocalizedMessage::Empty();
}

platform::LocalizedMessage CheckLibraryAndSaveFileNames(const BackupOptions& options)
{
    // The library's own name is judged first, so with several wrong names the user reads about
    // that one.
    platform::LocalizedMessage problem = BackupNaming::ValidateLibraryName(options.Library());
    return problem.IsEmpty() ? CheckSaveFileNames(options) : problem;
}

// One operation on a connection of its own: opens it, runs the body, closes it on every path.
// A refused connection, a transfer failure or a reply time-out becomes the failure result;
// the caller's cancellation and any other failure propagate.
template <typename Result>
QCoro::Task<Result> InSessionAsync(BackupOptions options, CancellationToken token,
    std::function<QCoro::Task<Result>(FtpClient&)> body,
    std::function<Result(platform::LocalizedMessage, QString)> failure)
{
    std::unique_ptr<FtpClient> client;
    std::optional<Result> result;
    std::exception_ptr error;
    try {
        // If opening throws, client is still null and there is nothing to close. A session without
        // a client is a refusal that brings its own message and detail.
        LibraryBackupService::Session session = co_await LibraryBackupService::OpenSessionAsync(
            options.Host(), options.Port(), options.User(), options.Password(), token);
        if (session.client) {
            client = std::move(session.client);
            // The body gets a reference, not ownership: the client has to outlive the awaited
            // work, and this function closes it afterwards.
            result = co_await body(*client);
        } else {
            result = failure(session.message, session.detail);
        }
    } catch (...) {
        // Kept for later because closing the connection needs co_await, which the language forbids
        // inside a catch handler.
        error = std::current_exception();
    }
    if (client)
        co_await client->DisposeAsync();
    if (error) {
        // Classify looks at the token as well as at the exception, so this has to be the token
        // that was given to the body.
        if (backup_detail::Classify(error, token) != FailureKind::Transfer)
            std::rethrow_exception(error);
        co_return failure(
            TransferErrorText::ToMessage(error, options.Host(), options.Port()), TransferErrorText::Describe(error));
    }
    // Without an exception one of the two branches above has filled the result, so it can be
    // dereferenced.
    co_return std::move(*result);
}

} // namespace

// Checks first, then creates or clears. The second flag of the result says whether this call
// created the file, and RunBackupAsync relies on it when it decides what a cleanup may delete.
QCoro::Task<SaveFilePrepareResult> LibraryBackupService::PrepareInSessionAsync(
    FtpClient& client, BackupOptions options, QString saveFile, CancellationToken token)
{
    const Exchange check = co_await RunCommandAsync(
        client, BackupCommandText::CheckSaveFile(options.SaveFileLibrary(), options.SaveFileName()), token);
    if (!check.reply.IsPositive()) {
        // Missing, or not checkable for another reason: the creation says which.
        const Exchange create = co_await RunCommandAsync(client,
            BackupCommandText::CreateSaveFile(options.SaveFileLibrary(), options.SaveFileName(), options.Library()),
            token);
        if (!create.reply.IsPositive())
            co_return SaveFilePrepareResult(false, false,
                ReplyMessage(create.reply, SaveFileCreateFailedKey, {saveFile, LastLine(create.reply)}),
                DescribeExchange(create));
        // Reports the file as created, which permits a later cleanup to delete it.
        co_return SaveFilePrepareResult(true, true, Message(SaveFileCreatedKey, {saveFile}), QString());
    }
    // The check succeeded, so the file exists and may hold an earlier save. It is emptied only
    // when the options say so; otherwise the operation ends here with the file unchanged.
    if (!options.ClearExistingSaveFile())
        co_return SaveFilePrepareResult(false, false, Message(SaveFileExistsKey, {saveFile}), DescribeExchange(check));
    const Exchange clear = co_await RunCommandAsync(
        client, BackupCommandText::ClearSaveFile(options.SaveFileLibrary(), options.SaveFileName()), token);
    if (!clear.reply.IsPositive())
        co_return SaveFilePrepareResult(false, false,
            ReplyMessage(clear.reply, SaveFileClearFailedKey, {saveFile, LastLine(clear.reply)}),
            DescribeExchange(clear));
    // Succeeded but not created: the file was there before, so a later failure of the run must not
    // delete it.
    co_return SaveFilePrepareResult(true, false, Message(SaveFileClearedKey, {saveFile}), QString());
}

QCoro::Task<SaveFilePrepareResult> LibraryBackupService::PrepareSaveFileAsync(
    BackupOptions options, CancellationToken token)
{
    // The names become part of command text, so they are checked before a connection is opened.
    // This failure has no detail, as there is no exchange with the host to describe.
    const platform::LocalizedMessage problem = CheckLibraryAndSaveFileNames(options);
    if (!problem.IsEmpty())
        co_return SaveFilePrepareResult(false, false, problem, QString());
    const QString saveFile = options.QualifiedSaveFileName();
    // Named functions: g++ 12 destroys a converted temporary argument of a coroutine twice.
    const std::function<QCoro::Task<SaveFilePrepareResult>(FtpClient&)> body
        = [&options, &saveFile, token](
              FtpClient& client) { return PrepareInSessionAsync(client, options, saveFile, token); };
    const std::function<SaveFilePrepareResult(platform::LocalizedMessage, QString)> failure
        = [](platform::LocalizedMessage message, QString detail) {
              return SaveFilePrepareResult(false, false, std::move(message), std::move(detail));
          };
    // The lambdas refer to locals of this coroutine. Awaiting here keeps its frame alive until the
    // session has ended; handing the inner task out unawaited would leave those references
    // dangling.
    co_return co_await InSessionAsync<SaveFilePrepareResult>(options, token, body, failure);
}

// Runs the save, repeats it once in a simpler form if the host's message allows that, and then
// reads what was left out. A save that the host reports as partial counts as a success with
// warnings, not as a failure.
QCoro::Task<LibrarySaveResult> LibraryBackupService::SaveInSessionAsync(
    FtpClient& client, BackupOptions options, BackupProgressSink progress, QString library, CancellationToken token)
{
    Report(progress, BackupProgress(BackupStage::SaveLibrary, Message(SavingLibraryKey, {library})));
    // A copy that may change below. After a retry it describes the save that really ran, and the
    // later tests of CollectNotSaved() depend on that.
    LibrarySaveOptions saveOptions = options.SaveOptions();
    // Not a coroutine itself: it builds the command text from the choices at once and returns the
    // task. A save can run long, so it gets the timeout from the options instead of going through
    // RunCommandAsync.
    const auto save = [&](const LibrarySaveOptions& choices) {
        return RunCommandWithTimeoutAsync(client,
            BackupCommandText::SaveLibrary(
                options.Library(), options.SaveFileLibrary(), options.SaveFileName(), choices),
            options.EffectiveCommandTimeout(), token);
    };
    Exchange exchange = co_await save(saveOptions);
    // Three conditions have to meet: the save failed, it had asked for the listing, and the
    // message in the reply is a retryable one. Another failure would only be repeated by a second
    // attempt, and without the listing there is nothing to leave out.
    if (!exchange.reply.IsPositive() && saveOptions.CollectNotSaved()
        && HostMessageIds::IsRetryableSaveMessage(HostMessageIds::FindMessageId(exchange.reply.Text()))) {
        // An older release that does not know the output listing: once more without it.
        Report(progress, BackupProgress(BackupStage::SaveLibrary, Message(RetryingSaveKey)));
        // Also switches off the reading of the listing further down, since the second save does
        // not produce one.
        saveOptions = saveOptions.WithCollectNotSaved(false);
        exchange = co_await save(saveOptions);
    }
    // Read from the last exchange, so after a retry the second reply counts. The message decides
    // even if the reply as a whole is negative.
    const bool partial
        = HostMessageIds::FindMessageId(exchange.reply.Text()) == QLatin1String(HostMessageIds::PartialSaveId);
    if (!exchange.reply.IsPositive() && !partial)
        co_return LibrarySaveResult(false, false,
            ReplyMessage(exchange.reply, SaveFailedKey, {library, LastLine(exchange.reply)}),
            DescribeExchange(exchange), std::nullopt, std::nullopt);
    NotSavedListing listing;
    if (saveOptions.CollectNotSaved())
        listing = co_await ReadNotSavedListAsync(client, progress, token);
    // Without a count, a partial save leaves the number unknown and a complete one means 0. So a
    // partial save with no count gives the message with warnings, a count of 3 gives the one with
    // omissions and the number 3, and a complete save with no count gives the plain one.
    const std::optional<qint32> effective
        = listing.count ? listing.count : (partial ? std::nullopt : std::optional<qint32>(0));
    const bool warnings = partial || effective.value_or(0) > 0;
    platform::LocalizedMessage message = !effective ? Message(SavedWithWarningsKey, {library})
        : *effective > 0                            ? Message(SavedWithOmissionsKey, {library, *effective})
                                                    : Message(SavedKey, {library});
    // No list means that none was asked for; an empty list means that one was asked for but has no
    // entries to show.
    std::optional<QStringList> entries;
    if (saveOptions.CollectNotSaved())
        entries = listing.entries;
    // Passes on the count as it was read, not the derived one, so a caller can still see that it
    // could not be determined. The detail joins the save's exchange with the reason why reading
    // the listing failed, if it did.
    co_return LibrarySaveResult(true, warnings, std::move(message), DescribeExchange(exchange) + listing.detail,
        std::move(entries), listing.count);
}

QCoro::Task<LibrarySaveResult> LibraryBackupService::SaveLibraryAsync(
    BackupOptions options, BackupProgressSink progress, CancellationToken token)
{
    // Names come before the target release, and the first problem ends the operation before a
    // connection is opened.
    platform::LocalizedMessage problem = CheckLibraryAndSaveFileNames(options);
    if (problem.IsEmpty())
        problem = BackupNaming::ValidateTargetRelease(options.SaveOptions().TargetRelease());
    if (!problem.IsEmpty())
        co_return LibrarySaveResult(false, false, problem, QString(), std::nullopt, std::nullopt);
    // Used for the progress and result texts; the command takes the library from the options.
    const QString library = platform::ToUpperInvariant(options.Library());
    // Named functions: g++ 12 destroys a converted temporary argument of a coroutine twice.
    const std::function<QCoro::Task<LibrarySaveResult>(FtpClient&)> body
        = [&options, &progress, &library, token](
              FtpClient& client) { return SaveInSessionAsync(client, options, progress, library, token); };
    const std::function<LibrarySaveResult(platform::LocalizedMessage, QString)> failure
        = [](platform::LocalizedMessage message, QString detail) {
              return LibrarySaveResult(false, false, std::move(message), std::move(detail), std::nullopt, std::nullopt);
          };
    co_return co_await InSessionAsync<LibrarySaveResult>(options, token, body, failure);
}

// Reads the count first and the names second, each through a work table that is filled by a query
// and then downloaded. A refusal does not fail the save, which is already done: it shortens the
// listing and puts the reason into its detail.
QCoro::Task<LibraryBackupService::NotSavedListing> LibraryBackupService::ReadNotSavedListAsync(
    FtpClient& client, BackupProgressSink progress, CancellationToken token)
{
    Report(progress, BackupProgress(BackupStage::SaveLibrary, Message(ReadingSaveListKey)));
    const Exchange count = co_await RunWorkTableSqlAsync(
        client, QLatin1String(BackupCommandText::NotSavedCountTable), BackupCommandText::NotSavedCountQuery(), token);
    if (!count.reply.IsPositive())
        co_return NotSavedListing{std::nullopt, {}, DetailSeparator(DescribeExchange(count))};
    const TextLines counted
        = co_await DownloadTextLinesAsync(client, QLatin1String(BackupCommandText::NotSavedCountTable), token);
    // No count can be read here, so it stays unknown instead of becoming 0, which would claim that
    // nothing was left out.
    if (counted.refused || counted.lines.isEmpty())
        co_return NotSavedListing{
            std::nullopt, {}, DetailSeparator(counted.refused ? counted.refused->Text() : QString())};
    const qint32 notSaved = ParseInt32(counted.lines.front());
    // Nothing was left out, so the second query and its download are spared.
    if (notSaved <= 0)
        co_return NotSavedListing{0, {}, QString()};
    const Exchange list = co_await RunWorkTableSqlAsync(
        client, QLatin1String(BackupCommandText::NotSavedListTable), BackupCommandText::NotSavedListQuery(), token);
    // The count is already known and is kept: with 3 objects left out and this query refused, the
    // result still says 3, with an empty list and the reason.
    if (!list.reply.IsPositive())
        co_return NotSavedListing{notSaved, {}, DetailSeparator(DescribeExchange(list))};
    const TextLines listed
        = co_await DownloadTextLinesAsync(client, QLatin1String(BackupCommandText::NotSavedListTable), token);
    if (listed.refused)
        co_return NotSavedListing{notSaved, {}, DetailSeparator(listed.refused->Text())};
    QStringList entries;
    for (const QString& line : listed.lines) {
        qsizetype position = 0;
        const QString name = ReadField(line, position, BackupCommandText::ObjectNameWidth);
        const QString type = ReadField(line, position, BackupCommandText::ObjectTypeWidth);
        if (name.isEmpty())
            continue;
        // A name ORDERS with the type *FILE becomes "ORDERS *FILE"; without a type the name stands
        // alone, with no trailing blank.
        entries.append(type.isEmpty() ? name : name + u' ' + type);
    }
    co_return NotSavedListing{notSaved, entries, QString()};
}

// Tells abandoned files from those in use by the lock: a running download holds one on its partial
// file, while a killed process has lost its own. Returns the paths that were really removed; a
// folder that does not exist yields an empty list.
QStringList LibraryBackupService::RemoveAbandonedPartialFiles(const QString& folder, const QString& library)
{
    const QRegularExpression names = PartialFileNames(library);
    QStringList removed;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!names.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        // Has to live until the removal is done, so that the file stays claimed between the test
        // and the deletion. It is released at the end of the iteration.
        const FileLock held(path);
        if (held.Locked() && QFile::remove(path))
            removed.append(path);
    }
    return removed;
}

// Downloads into a partial file, compares its size with the host's and then renames it, so the
// final name does not appear before the data is complete. It manages the connection itself instead
// of using InSessionAsync because it also has to delete the partial file and tell local disk
// errors from transfer errors.
QCoro::Task<SaveFileDownloadResult> LibraryBackupService::DownloadSaveFileAsync(
    BackupOptions options, BackupProgressSink progress, CancellationToken token)
{
    const auto failed = [](platform::LocalizedMessage message, QString detail) {
        return SaveFileDownloadResult(false, false, std::move(message), std::move(detail), std::nullopt, 0, 0);
    };
    const platform::LocalizedMessage problem = CheckLibraryAndSaveFileNames(options);
    if (!problem.IsEmpty())
        co_return failed(problem, QString());
    const QString localPath = options.LocalFilePath();
    const QString partialPath = localPath + QLatin1String(PartialFileSuffix);
    // An earlier backup is never overwritten.
    if (QFileInfo::exists(localPath))
        co_return failed(Message(LocalFileExistsKey, {localPath}), QString());
    const QString saveFile = options.QualifiedSaveFileName();

    std::unique_ptr<FtpClient> client;
    std::optional<SaveFileDownloadResult> result;
    std::exception_ptr error;
    try {
        // No partial file exists yet, so a refused connection can return at once without cleaning
        // up.
        Session session
            = co_await OpenSessionAsync(options.Host(), options.Port(), options.User(), options.Password(), token);
        if (!session.client)
            co_return failed(session.message, session.detail);
        client = std::move(session.client);
        // Sent ahead of the size query and the download, as both address the save file by its
        // FtpPath().
        co_await client->SetNameFormatAsync(1, token);
        // A save file is binary data: a text transfer would convert characters and ruin it. If the
        // host refuses the mode, the download is therefore not started.
        const FtpReply binary = co_await client->SetTransferTypeAsync(false, token);
        if (!binary.IsPositive()) {
            result = failed(ReplyMessage(binary, BinaryModeRefusedKey, {LastLine(binary)}), binary.Text());
        } else {
            // An empty answer does not stop the download. It makes the total in the progress
            // reports 0, skips the size comparison and leads to a result that is marked as
            // unverified.
            const std::optional<qint64> hostSize
                = co_await RemoteSizeAsync(*client, options.SaveFileLocation().FtpPath(), token);
            const qint64 total = hostSize.value_or(0);
            // mkpath also succeeds when the folder is already there. The exception is caught below
            // and reported as a local write failure.
            if (!QDir().mkpath(options.LocalFolder()))
                throw platform::IoError(
                    QStringLiteral("The folder %1 could not be created.").arg(options.LocalFolder()));
            // A named receiver: g++ 12 destroys a converted temporary argument of a coroutine twice.
            const FtpClient::ProgressReceiver downloading = [&](qint64 done) {
                Report(
                    progress, BackupProgress(BackupStage::Download, Message(DownloadingKey, {saveFile}), done, total));
            };
            // Shows the total before the first data arrives. The receiver refers to locals of this
            // coroutine, which stay valid because the download is awaited here.
            downloading(0);
            // Earlier runs killed halfway leave theirs behind; this one holds its own while it lives.
            RemoveAbandonedPartialFiles(options.LocalFolder(), options.Library());
            FtpReply reply;
            // Declared outside the inner block so that the lock outlasts the open file: it is
            // still held while the size is checked and the file is renamed. Inside the block it
            // would end with the transfer, and another run could take the finished partial file
            // for an abandoned one.
            std::optional<FileLock> hold;
            {
                // Unbuffered, so that the data connection's check of every write sees a short
                // one (a full disk) instead of a buffer that drops it at the close.
                QFile file(partialPath);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                    throw platform::IoError(
                        QStringLiteral("%1 could not be written: %2").arg(partialPath, file.errorString()));
                // Comes after the open above because FileLock opens the path for reading and needs
                // the file to exist.
                hold.emplace(partialPath);
                reply = co_await client->DownloadAsync(options.SaveFileLocation().FtpPath(), file, downloading, token);
            }
            // The block above has closed the file by now, so it can be deleted, measured or
            // renamed under its path.
            if (!reply.IsPositive()) {
                DeletePartialFile(partialPath);
                result = failed(ReplyMessage(reply, DownloadFailedKey, {saveFile, LastLine(reply)}), reply.Text());
            } else {
                Report(progress, BackupProgress(BackupStage::Verify, Message(VerifyingDownloadKey)));
                const qint64 localSize = QFileInfo(partialPath).size();
                // With 1056 bytes on the host and 528 here the partial file is deleted and both
                // sizes go into the result. If the host gave no size there is nothing to compare,
                // and the file is accepted as unverified.
                if (hostSize && *hostSize != localSize) {
                    DeletePartialFile(partialPath);
                    result = SaveFileDownloadResult(false, false,
                        Message(SizeMismatchKey, {FormatByteCount(localSize), FormatByteCount(*hostSize)}), QString(),
                        std::nullopt, localSize, *hostSize);
                } else {
                    // Never over a file that appeared meanwhile.
                    if (!QFile::rename(partialPath, localPath))
                        throw platform::IoError(
                            QStringLiteral("%1 could not be moved to %2.").arg(partialPath, localPath));
                    // The second flag records whether a size was compared. RunBackupAsync deletes
                    // the save file on the host only if it is true.
                    result = SaveFileDownloadResult(true, hostSize.has_value(),
                        hostSize ? Message(DownloadedKey, {localPath, FormatByteCount(localSize)})
                                 : Message(DownloadedUnverifiedKey, {localPath}),
                        QString(), localPath, localSize, total);
                }
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Comes before the error is sorted out, so the connection is closed even if the exception is
    // thrown on from there.
    if (client)
        co_await client->DisposeAsync();
    if (!error)
        co_return std::move(*result);
    // Stands before the rethrow so that a cancellation, too, leaves no partial file behind. The
    // lock object is already gone here, as its scope ended with the exception.
    DeletePartialFile(partialPath);
    if (backup_detail::Classify(error, token) != FailureKind::Transfer)
        std::rethrow_exception(error);
    // A failure of the local disk (the write, the folder, the move), not of the connection.
    std::optional<QString> localFailure;
    // Rethrowing inside a nested try is how the type behind an exception_ptr is found. Handlers
    // are tried in order, so the two for the data connection come first and leave localFailure
    // empty; an IoError that reaches the third is taken as local. Other types also leave it empty
    // and get the transfer text.
    if (!IsSocketFailure(error)) {
        try {
            std::rethrow_exception(error);
        } catch (const IncompleteDownloadError&) {
            // The data connection's, with the byte counts.
        } catch (const DataConnectionStalledError&) {
        } catch (const platform::IoError& local) {
            localFailure = local.Message();
        } catch (...) {
        }
    }
    // The local error's own message goes into the detail, while the main text names the file that
    // could not be written.
    if (localFailure)
        co_return failed(Message(LocalWriteFailedKey, {localPath}), *localFailure);
    co_return failed(
        TransferErrorText::ToMessage(error, options.Host(), options.Port()), TransferErrorText::Describe(error));
}

// The command to run doubles as the one returned on failure, so what the user is asked to enter by
// hand is exactly what was tried here.
QCoro::Task<BackupCommandResult> LibraryBackupService::DeleteInSessionAsync(
    FtpClient& client, QString manual, QString saveFile, CancellationToken token)
{
    const Exchange exchange = co_await RunCommandAsync(client, manual, token);
    if (!exchange.reply.IsPositive())
        co_return BackupCommandResult(false,
            ReplyMessage(exchange.reply, SaveFileDeleteFailedKey, {saveFile, LastLine(exchange.reply)}),
            DescribeExchange(exchange), manual);
    co_return BackupCommandResult(true, Message(SaveFileDeletedKey, {saveFile}), QString());
}

QCoro::Task<BackupCommandResult> LibraryBackupService::DeleteSaveFileAsync(
    BackupOptions options, CancellationToken token)
{
    // Leaves the saved library's name unchecked because the delete command does not contain it.
    // With invalid names the result offers no manual command, as one would have to be built from
    // those names.
    const platform::LocalizedMessage problem = CheckSaveFileNames(options);
    if (!problem.IsEmpty())
        co_return BackupCommandResult(false, problem, QString());
    const QString manual = BackupCommandText::DeleteFile(options.SaveFileLibrary(), options.SaveFileName());
    const QString saveFile = options.QualifiedSaveFileName();
    // Named functions: g++ 12 destroys a converted temporary argument of a coroutine twice.
    const std::function<QCoro::Task<BackupCommandResult>(FtpClient&)> body
        = [&manual, &saveFile, token](
              FtpClient& client) { return DeleteInSessionAsync(client, manual, saveFile, token); };
    // Adds the manual command here as well, so a connection that fails before the deletion starts
    // still tells the user what to run.
    const std::function<BackupCommandResult(platform::LocalizedMessage, QString)> failure
        = [&manual](platform::LocalizedMessage message, QString detail) {
              return BackupCommandResult(false, std::move(message), std::move(detail), manual);
          };
    co_return co_await InSessionAsync<BackupCommandResult>(options, token, body, failure);
}

// Sends to the recipient as given and uses the second name for the result texts. A refusal is
// returned without a manual command, unlike in DeleteInSessionAsync.
QCoro::Task<BackupCommandResult> LibraryBackupService::SendMessageInSessionAsync(
    FtpClient& client, QString to, QString named, QString text, CancellationToken token)
{
    const Exchange exchange = co_await RunCommandAsync(client, BackupCommandText::SendMessage(to, text), token);
    if (!exchange.reply.IsPositive())
        co_return BackupCommandResult(false,
            ReplyMessage(exchange.reply, MessageFailedKey, {named, LastLine(exchange.reply)}),
            DescribeExchange(exchange));
    co_return BackupCommandResult(true, Message(MessageSentKey, {named}), QString());
}

// A null text is a caller's mistake and throws, which the caller sees on awaiting the task; an
// empty but non-null text passes. Problems with the recipient or the host come back as a failed
// result.
QCoro::Task<BackupCommandResult> LibraryBackupService::SendUserMessageAsync(
    BackupOptions options, QString recipient, QString text, CancellationToken token)
{
    if (text.isNull())
        throw platform::ArgumentNullError(QStringLiteral("text"));
    QString to = recipient.trimmed();
    // A recipient of blanks only is empty after trimming and gets the default. The default then
    // passes through the same validation as an entered name.
    if (to.isEmpty())
        to = QLatin1String(DefaultRecipient);
    const platform::LocalizedMessage problem = BackupNaming::ValidateRecipient(to);
    if (!problem.IsEmpty())
        co_return BackupCommandResult(false, problem, QString());
    const QString named = platform::ToUpperInvariant(to);
    // Named functions: g++ 12 destroys a converted temporary argument of a coroutine twice.
    const std::function<QCoro::Task<BackupCommandResult>(FtpClient&)> body
        = [&to, &named, &text, token](
              FtpClient& client) { return SendMessageInSessionAsync(client, to, named, text, token); };
    const std::function<BackupCommandResult(platform::LocalizedMessage, QString)> failure
        = [](platform::LocalizedMessage message, QString detail) {
              return BackupCommandResult(false, std::move(message), std::move(detail));
          };
    co_return co_await InSessionAsync<BackupCommandResult>(options, token, body, failure);
}

} // namespace keel
