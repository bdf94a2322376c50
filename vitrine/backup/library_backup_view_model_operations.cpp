// The panel's four operations (check, list, message, run), the application of their results
// and the log of a run. Each runs only from idle and keeps its own cancellation source.

#include "keel/backup/backup_log_file.h"
#include "keel/backup/save_option_values.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/backup/library_backup_view_model.h"

#include <QLocale>

namespace vitrine {
namespace {

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

} // namespace

// Hands the source to the calling coroutine, which owns it in its frame; m_cancellation is only a
// borrowed pointer to it. It stays valid until EndBusy sets it to null, so each operation has to
// call EndBusy before its frame ends.
std::unique_ptr<platform::CancellationSource> LibraryBackupViewModel::BeginOperation()
{
    auto source = std::make_unique<platform::CancellationSource>();
    m_cancellation = source.get();
    BeginBusy();
    return source;
}

// Empties the progress left by the operation before. Text that an operation wants to show from the
// start therefore has to be set after this call, as ListLibrariesAsync does.
void LibraryBackupViewModel::BeginBusy()
{
    SetIsBusy(true);
    SetProgressText(platform::LocalizedMessage::Empty());
    SetProgress(std::nullopt);
    m_ticker.Start();
}

void LibraryBackupViewModel::EndBusy()
{
    m_ticker.Stop();
    SetIsBusy(false);
    SetProgressText(platform::LocalizedMessage::Empty());
    m_cancellation = nullptr;
}

// Captures a QPointer instead of this, so a report that comes after the view model was deleted is
// dropped. QPointer guards against deletion only, not against other threads, so the sink must be
// called on the view model's thread.
keel::BackupProgressSink LibraryBackupViewModel::ProgressSink()
{
    QPointer<LibraryBackupViewModel> self(this);
    return [self](const keel::BackupProgress& progress) {
        if (self)
            self->OnProgress(progress);
    };
}

void LibraryBackupViewModel::OnProgress(const keel::BackupProgress& progress)
{
    SetProgressText(progress.Message());
    const std::optional<double> fraction = progress.Fraction();
    // The fraction becomes a percentage: 0.25 is shown as 25. Progress without a known fraction
    // stays without a value instead of turning into 0.
    SetProgress(fraction ? std::optional<double>(*fraction * 100.0) : std::nullopt);
    // A download reports every chunk: only its first report goes into the log.
    if (progress.Stage() != keel::BackupStage::Download || progress.BytesDone() == 0)
        AddLogLine(QString(), progress.Message());
}

// --- The check ------------------------------------------------------------------------------

QCoro::Task<void> LibraryBackupViewModel::CheckPrerequisitesAsync()
{
    // Nothing suspends between this test and BeginOperation, so a second call on the same thread
    // finds the panel busy and leaves.
    if (m_isBusy)
        co_return;
    const keel::BackupOptions options = BuildOptions();
    const platform::LocalizedMessage problem = options.Validate();
    if (!problem.IsEmpty()) {
        Finish(problem, false, QString());
        m_leaves->Note(problem);
        co_return;
    }
    const std::unique_ptr<platform::CancellationSource> source = BeginOperation();
    SetWarningsAcknowledged(false);
    SetBanner(false, m_bannerText, m_bannerDetail);
    QPointer<LibraryBackupViewModel> self(this);
    // A copy of the shared pointer keeps the service alive across the await even if the view model
    // goes away meanwhile.
    const std::shared_ptr<keel::ILibraryBackupService> service = m_service;
    const keel::BackupProgressSink progress = ProgressSink();
    std::optional<keel::PrerequisiteCheckResult> result;
    std::exception_ptr failure;
    try {
        result = co_await service->CheckPrerequisitesAsync(options, progress, source->Token());
    } catch (...) {
        // Kept rather than handled here, so that the busy state is ended first and the exception
        // reaches the caller afterwards.
        failure = std::current_exception();
    }
    // The view model may have been deleted during the await. From here on members may be used only
    // if it still exists; the locals live in the coroutine frame and need no such test.
    if (!self)
        co_return;
    if (result) {
        ApplyCheckResult(*result);
        // Any answer from the service saves the settings, even one with failed checks or a refused
        // connection; a cancelled check or an exception does not.
        SaveSettings();
    } else if (platform::IsOperationCanceled(failure)) {
        SetStatus(Message(CancelledKey));
        failure = nullptr;
    }
    EndBusy();
    if (failure)
        std::rethrow_exception(failure);
}

void LibraryBackupViewModel::ApplyCheckResult(const keel::PrerequisiteCheckResult& result)
{
    // A check that could not reach the host (or log on) checked nothing: no figures, no
    // outcomes to acknowledge, the library stays unchecked, and the result says why.
    const std::optional<keel::BackupDiagnostic> connection = result.FirstOfKind(keel::BackupDiagnosticKind::Connection);
    if (connection && connection->IsFailure()) {
        ForgetCheck();
        AddLogLine(
            BackupMessageItem::GlyphOf(connection->Severity()) + QLatin1String(LogSeparator), connection->Message());
        if (!connection->LogDetail().isEmpty())
            AddLogText(connection->LogDetail());
        RaiseRunStateChanged();
        Finish(connection->Message(), false, connection->Detail());
        m_leaves->Note(connection->Message());
        return;
    }
    m_lastCheck = result;
    m_checkFingerprint = OptionsFingerprint();
    m_checkedLibrary = m_library.trimmed();
    m_messages->Clear();
    for (const keel::BackupDiagnostic& diagnostic : result.Diagnostics()) {
        auto* item = new BackupMessageItem(diagnostic);
        m_messages->Append(item);
        AddLogLine(item->Glyph() + QLatin1String(LogSeparator), diagnostic.Message());
        if (!diagnostic.LogDetail().isEmpty())
            AddLogText(diagnostic.LogDetail());
    }
    RebuildTargetReleases(result.Prerequisites().HostRelease());
    Q_EMIT checkResultChanged();
    RaiseRunStateChanged();
    const qint32 passed = qint32(result.PassedChecks().size());
    // Failures outweigh warnings: with 5 checks passed, 1 warning and 1 failure the blocked
    // message appears with the figure 5. Only a result with neither finishes as a success.
    if (result.HasFailures())
        Finish(Message(ChecksBlockedKey, {passed}), false, QString());
    else if (result.NeedsAttention())
        FinishWithWarning(Message(ChecksWithWarningsKey, {passed}));
    else
        Finish(Message(ChecksPassedKey), true, QString());
    // The download needs the save file's library by path: without it nothing else matters.
    const std::optional<keel::BackupDiagnostic> access = result.FirstOfKind(keel::BackupDiagnosticKind::FolderAccess);
    // CheckPrerequisitesAsync hid the banner before it asked the service, so a folder problem that
    // has gone away leaves no old banner behind.
    if (access && access->IsFailure())
        SetBanner(true, access->Message(), access->Detail());
}

// The acknowledgement goes with the result, since it was given for those warnings. Run state
// listeners are not told here; ApplyCheckResult raises that itself afterwards.
void LibraryBackupViewModel::ForgetCheck()
{
    m_lastCheck.reset();
    m_checkFingerprint.clear();
    m_checkedLibrary.clear();
    m_messages->Clear();
    SetWarningsAcknowledged(false);
    Q_EMIT checkResultChanged();
}

// --- The library list -----------------------------------------------------------------------

QCoro::Task<void> LibraryBackupViewModel::ListLibrariesAsync()
{
    if (m_isBusy)
        co_return;
    // The user name is tested and sent trimmed, the password exactly as typed, since blanks can be
    // part of a password.
    if (m_user.trimmed().isEmpty() || m_password.isEmpty()) {
        Finish(Message(CredentialsRequiredKey), false, QString());
        co_return;
    }
    const std::unique_ptr<platform::CancellationSource> source = BeginOperation();
    const QString host = m_session->Host();
    SetProgressText(Message(ListingKey, {host}));
    QPointer<LibraryBackupViewModel> self(this);
    const std::shared_ptr<keel::ILibraryBackupService> service = m_service;
    std::optional<keel::LibraryListResult> result;
    std::exception_ptr failure;
    try {
        result = co_await service->ListLibrariesAsync(host, m_ftpPort, m_user.trimmed(), m_password, source->Token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (result) {
        m_allLibraries = result->LibraryList();
        Q_EMIT visibleLibrariesChanged();
        if (result->Succeeded()) {
            SetLibraryListOpen(true);
            SetStatus(result->Message());
        } else {
            Finish(result->Message(), false, result->Detail());
        }
    } else if (platform::IsOperationCanceled(failure)) {
        SetStatus(Message(CancelledKey));
        failure = nullptr;
    }
    EndBusy();
    if (failure)
        std::rethrow_exception(failure);
}

// --- The message ----------------------------------------------------------------------------

QString LibraryBackupViewModel::DefaultMessageText() const
{
    // Without a check the list stays empty and the third argument is an empty text. A user typed
    // as " qpgmr " goes in as QPGMR, while the library is inserted as it stands in the field.
    QStringList passed;
    if (m_lastCheck) {
        for (const keel::BackupDiagnostic& diagnostic : m_lastCheck->PassedChecks())
            passed.append(MessageText(diagnostic.Message()));
    }
    return FormatText(
        QString::fromLatin1(NoticeKey), QVariantList{UpperCase(m_user.trimmed()), m_library, passed.join(u' ')});
}

QCoro::Task<void> LibraryBackupViewModel::SendMessageAsync()
{
    // Needs a check result, since the text names the checks that passed, but not a current one: a
    // run clears only the fingerprint, so a message can still follow it.
    if (m_isBusy || !m_lastCheck)
        co_return;
    const std::unique_ptr<platform::CancellationSource> source = BeginOperation();
    QPointer<LibraryBackupViewModel> self(this);
    const std::shared_ptr<keel::ILibraryBackupService> service = m_service;
    std::optional<keel::BackupCommandResult> result;
    std::exception_ptr failure;
    try {
        result = co_await service->SendUserMessageAsync(
            BuildOptions(), m_recipient.trimmed(), DefaultMessageText(), source->Token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (result) {
        Finish(result->Message(), result->Succeeded(), result->Detail());
        m_messageCardVisible = true;
        m_messageCardText = result->Message();
        m_messageCardDetail = result->Detail();
        Q_EMIT messageCardChanged();
    } else if (platform::IsOperationCanceled(failure)) {
        SetStatus(Message(CancelledKey));
        failure = nullptr;
    }
    EndBusy();
    if (failure)
        std::rethrow_exception(failure);
}

// --- The run --------------------------------------------------------------------------------

QCoro::Task<void> LibraryBackupViewModel::RunBackupAsync()
{
    if (!CanRunBackup())
        co_return;
    // Taken before the await and used for the result and the log too, so both describe the run as
    // it was started, whatever is edited in the fields meanwhile. The object count comes from the
    // last check, or is 0 without one.
    const keel::BackupOptions options
        = BuildOptions().WithLibraryObjectCount(m_lastCheck ? m_lastCheck->Prerequisites().ObjectCount() : 0);
    // Copied because the field is emptied before WriteLog, which still passes the password on.
    const QString password = m_password;
    const std::unique_ptr<platform::CancellationSource> source = BeginOperation();
    QPointer<LibraryBackupViewModel> self(this);
    const std::shared_ptr<keel::ILibraryBackupService> service = m_service;
    const keel::BackupProgressSink progress = ProgressSink();
    std::optional<keel::BackupRunResult> result;
    std::exception_ptr failure;
    try {
        result = co_await service->RunBackupAsync(options, progress, source->Token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (result)
        ApplyRunResult(options, *result);
    // Also when the run failed: the password served this run only.
    SetPassword(QString());
    EndBusy();
    // The log comes after the result and is written even when the service threw, so it holds the
    // lines gathered up to the failure. The rethrow has to stay last, or the log would be skipped.
    WriteLog(options, password);
    if (failure)
        std::rethrow_exception(failure);
}

void LibraryBackupViewModel::ApplyRunResult(const keel::BackupOptions& options, const keel::BackupRunResult& result)
{
    SetProgress(std::nullopt);
    QString detail = result.Detail();
    if (result.ManualCommand()) {
        const QString command = QLatin1String(CommandLabel) + *result.ManualCommand();
        detail = detail.isEmpty() ? command : detail + QLatin1String(CommandSeparator) + command;
    }
    AddLogLine(QString(), result.Message());
    const QString warning = BackupMessageItem::GlyphOf(keel::DiagnosticSeverity::Warning) + QLatin1String(LogSeparator);
    for (const QString& entry : result.NotSavedObjectList())
        AddLogText(warning + entry);
    Finish(result.Message(), result.Succeeded(), detail);
    m_downloadedFilePath = result.LocalPath().value_or(QString());
    m_downloadedLibrary = options.Library();
    m_runWarnings = result.NotSavedObjectList();
    m_savedObjectCount = result.SavedObjectCount();
    Q_EMIT runResultChanged();
    // Every run needs a check of its own.
    m_checkFingerprint.clear();
    RaiseRunStateChanged();
    // A cancelled run has not succeeded either, so it is excluded by its own test and does not get
    // the failure status.
    if (!result.Succeeded() && !result.Cancelled())
        SetStatus(Message(RunFailedKey, {options.Library()}));
}

// Puts a header from the run's options, then an empty line, before the panel's log lines. The
// timestamp comes from the options, so header and file get the same one however long the run took.
void LibraryBackupViewModel::WriteLog(const keel::BackupOptions& options, const QString& password)
{
    const keel::LibrarySaveOptions& choices = options.SaveOptions();
    QStringList lines{
        FormatText(QString::fromLatin1(LogHeaderKey),
            QVariantList{options.Library(), QLocale().toString(options.Timestamp(), QLocale::ShortFormat)}),
        FormatText(QString::fromLatin1(LogHostKey), QVariantList{options.Host(), options.Port()}),
        FormatText(QString::fromLatin1(LogUserKey), QVariantList{options.User()}),
        FormatText(QString::fromLatin1(LogSaveFileKey), QVariantList{options.QualifiedSaveFileName()}),
        FormatText(QString::fromLatin1(LogFolderKey), QVariantList{options.LocalFolder()}),
        FormatText(QString::fromLatin1(LogChoicesKey),
            QVariantList{keel::SaveOptionValues::SaveActiveText(choices.SaveActive()),
                keel::SaveOptionValues::CompressionText(choices.Compression()), choices.TargetRelease()}),
        QString(),
    };
    lines.append(LogLines());
    const std::optional<QString> path
        = keel::BackupLogFile::Write(m_logFolder, options.Library(), options.Timestamp(), lines, password);
    // No path means the file was not written: the field becomes empty, which drops the path of an
    // earlier log, and the status tells the failure.
    if (SetField(m_logFilePath, path.value_or(QString())))
        Q_EMIT logFilePathChanged();
    if (m_logFilePath.isEmpty())
        SetStatus(Message(LogFailedKey));
}

} // namespace vitrine
