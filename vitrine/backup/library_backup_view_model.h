#pragma once
// The library backup panel of one session tab: saves an IBM i library into a save file on the
// tab's host, downloads it to a local folder and cleans up, through the library backup service
// (keel/backup), which talks FTP to the host.
//
// Before a backup the user runs the prerequisite check. The panel remembers what the check was
// made for (a fingerprint of host and FTP port, user, library, save file and save choices)
// and refuses a run whose inputs changed since, or one after a completed run: every run
// needs a fresh check; a check that could not reach the host leaves the library unchecked.
// A check with warnings blocks the run until they are acknowledged; one with failures
// blocks it whatever. The panel can also list the host's libraries to pick one, and send the
// host's operator a message about the check. It shows progress, the elapsed time, one line per
// check outcome, the result with its detail, a banner when the save-file library cannot be
// reached, and a log that it writes to a file after every run, with the password masked.
//
//   LibraryBackupPanel { backup: root.currentLibraryBackup }
//   TextBox { text: backup.library; onTextEdited: backup.library = text }
//   PrimaryButton { enabled: backup.canRunBackup; onClicked: backup.runBackupCommand.execute() }
//   BodyText { visible: backup.hasBlockingText; text: backup.blockingText }
//
// Names typed into it are upper-cased. The password serves one run and is emptied after it.
// The eight last-used options go into the settings through the application's shared settings
// service after each check. Texts follow a language switch. UI thread only.
//
// Where the pieces live: library_backup_view_model.cpp (the fields, the blocking order, the
// settings), library_backup_view_model_operations.cpp (check, list, message, run, the log).

#include "keel/backup/backup_diagnostics.h"
#include "keel/backup/backup_options.h"
#include "keel/backup/backup_progress.h"
#include "keel/backup/backup_results.h"
#include "keel/backup/library_backup_service.h"
#include "keel/backup/library_list.h"
#include "platform/cancellation.h"
#include "vitrine/backup/backup_message_item.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/elapsed_time_ticker.h"
#include "vitrine/toolkit/message_leaves.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT LibraryBackupViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the session tab.")

    // Inputs.
    Q_PROPERTY(QString library READ Library WRITE SetLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString saveFileLibrary READ SaveFileLibrary WRITE SetSaveFileLibrary NOTIFY saveFileLibraryChanged)
    Q_PROPERTY(QString saveFileName READ SaveFileName WRITE SetSaveFileName NOTIFY saveFileNameChanged)
    Q_PROPERTY(QString qualifiedSaveFileName READ QualifiedSaveFileName NOTIFY qualifiedSaveFileNameChanged)
    Q_PROPERTY(bool deleteSaveFileAfterDownload READ DeleteSaveFileAfterDownload WRITE SetDeleteSaveFileAfterDownload
            NOTIFY deleteSaveFileAfterDownloadChanged)
    Q_PROPERTY(bool replaceSaveFile READ ReplaceSaveFile WRITE SetReplaceSaveFile NOTIFY replaceSaveFileChanged)
    Q_PROPERTY(qint32 saveActive READ SaveActive WRITE SetSaveActive NOTIFY saveActiveChanged)
    Q_PROPERTY(QString saveActiveText READ SaveActiveText WRITE SetSaveActiveText NOTIFY saveActiveChanged)
    Q_PROPERTY(qint32 compression READ Compression WRITE SetCompression NOTIFY compressionChanged)
    Q_PROPERTY(QString compressionText READ CompressionText WRITE SetCompressionText NOTIFY compressionChanged)
    Q_PROPERTY(QString targetRelease READ TargetRelease WRITE SetTargetRelease NOTIFY targetReleaseChanged)
    Q_PROPERTY(bool includeExtraSaveParameter READ IncludeExtraSaveParameter WRITE SetIncludeExtraSaveParameter NOTIFY
            includeExtraSaveParameterChanged)
    Q_PROPERTY(QString folder READ Folder WRITE SetFolder NOTIFY folderChanged)
    Q_PROPERTY(QString user READ User WRITE SetUser NOTIFY userChanged)
    Q_PROPERTY(QString password READ Password WRITE SetPassword NOTIFY passwordChanged)
    // The port of the host's FTP server: 21 unless it serves FTP elsewhere.
    Q_PROPERTY(qint32 ftpPort READ FtpPort WRITE SetFtpPort NOTIFY ftpPortChanged)
    Q_PROPERTY(QString recipient READ Recipient WRITE SetRecipient NOTIFY recipientChanged)
    Q_PROPERTY(bool warningsAcknowledged READ WarningsAcknowledged WRITE SetWarningsAcknowledged NOTIFY
            warningsAcknowledgedChanged)
    // The file the last run wrote for this library, or else how the next one will be named.
    Q_PROPERTY(QString localFileNamePreview READ LocalFileNamePreview NOTIFY localFileChanged)
    Q_PROPERTY(bool localFileWritten READ LocalFileWritten NOTIFY localFileChanged)
    Q_PROPERTY(QStringList saveActiveChoices READ SaveActiveChoices CONSTANT)
    Q_PROPERTY(QStringList compressionChoices READ CompressionChoices CONSTANT)
    Q_PROPERTY(QStringList targetReleases READ TargetReleases NOTIFY targetReleasesChanged)

    // The library picker: entries are maps of name and description.
    Q_PROPERTY(QString libraryFilter READ LibraryFilter WRITE SetLibraryFilter NOTIFY libraryFilterChanged)
    Q_PROPERTY(bool libraryListOpen READ LibraryListOpen WRITE SetLibraryListOpen NOTIFY libraryListOpenChanged)
    Q_PROPERTY(QVariantList visibleLibraries READ VisibleLibraries NOTIFY visibleLibrariesChanged)

    // The operation under way.
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isIdle READ IsIdle NOTIFY isBusyChanged)
    // The status, progress, banner, result and card texts are messages, translated where they
    // are shown.
    Q_PROPERTY(platform::LocalizedMessage status READ StatusMessage NOTIFY statusChanged)
    Q_PROPERTY(platform::LocalizedMessage progressText READ ProgressTextMessage NOTIFY progressTextChanged)
    Q_PROPERTY(QString elapsedText READ ElapsedText NOTIFY elapsedTextChanged)
    // Percent (0 to 100), or undefined while no step count is known.
    Q_PROPERTY(QVariant progress READ ProgressValue NOTIFY progressChanged)
    Q_PROPERTY(bool hasProgress READ HasProgress NOTIFY progressChanged)
    Q_PROPERTY(bool isSessionConnected READ IsSessionConnected NOTIFY isSessionConnectedChanged)

    // What blocks a run, first reason first.
    Q_PROPERTY(bool canRunBackup READ CanRunBackup NOTIFY runStateChanged)
    Q_PROPERTY(QString blockingText READ BlockingText NOTIFY runStateChanged)
    Q_PROPERTY(bool hasBlockingText READ HasBlockingText NOTIFY runStateChanged)

    // The last check.
    Q_PROPERTY(bool hasCheckResult READ HasCheckResult NOTIFY checkResultChanged)
    Q_PROPERTY(vitrine::ObjectListModel* messages READ MessagesModel CONSTANT)
    Q_PROPERTY(bool hasMessages READ HasMessages NOTIFY checkResultChanged)
    Q_PROPERTY(bool needsAttention READ NeedsAttention NOTIFY checkResultChanged)
    // Warnings the user may acknowledge to run anyway: none while a failure blocks the run.
    Q_PROPERTY(bool canAcknowledgeWarnings READ CanAcknowledgeWarnings NOTIFY checkResultChanged)
    Q_PROPERTY(QStringList prerequisiteItems READ PrerequisiteItems NOTIFY checkResultChanged)
    Q_PROPERTY(QString prerequisiteItemsText READ PrerequisiteItemsText NOTIFY checkResultChanged)
    Q_PROPERTY(bool hasPrerequisiteItems READ HasPrerequisiteItems NOTIFY checkResultChanged)
    Q_PROPERTY(QString objectCountText READ ObjectCountText NOTIFY checkResultChanged)
    Q_PROPERTY(QString librarySizeText READ LibrarySizeText NOTIFY checkResultChanged)
    // The local drive's free space in MiB.
    Q_PROPERTY(QString furtherFigureText READ FurtherFigureText NOTIFY checkResultChanged)
    Q_PROPERTY(QString hostReleaseText READ HostReleaseText NOTIFY checkResultChanged)
    Q_PROPERTY(bool bannerVisible READ BannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(platform::LocalizedMessage bannerText READ BannerTextMessage NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerDetail READ BannerDetail NOTIFY bannerChanged)
    Q_PROPERTY(bool hasBannerDetail READ HasBannerDetail NOTIFY bannerChanged)

    // The last outcome.
    Q_PROPERTY(platform::LocalizedMessage resultMessage READ ResultMessageMessage NOTIFY resultChanged)
    Q_PROPERTY(bool hasResultMessage READ HasResultMessage NOTIFY resultChanged)
    Q_PROPERTY(bool resultSucceeded READ ResultSucceeded NOTIFY resultChanged)
    // Not a success, not a failure either: a check that passed with warnings.
    Q_PROPERTY(bool resultIsWarning READ ResultIsWarning NOTIFY resultChanged)
    Q_PROPERTY(QString resultDetail READ ResultDetail NOTIFY resultChanged)
    Q_PROPERTY(bool hasResultDetail READ HasResultDetail NOTIFY resultChanged)
    Q_PROPERTY(QString downloadedFilePath READ DownloadedFilePath NOTIFY runResultChanged)
    // The folder of the downloaded file as an address the launcher opens; empty without one.
    Q_PROPERTY(QString downloadedFolderAddress READ DownloadedFolderAddress NOTIFY runResultChanged)
    // The free space of the local folder's drive; empty when it cannot be read.
    Q_PROPERTY(QString freeSpaceText READ FreeSpaceText NOTIFY freeSpaceChanged)
    Q_PROPERTY(bool hasDownloadedFile READ HasDownloadedFile NOTIFY runResultChanged)
    Q_PROPERTY(QStringList runWarnings READ RunWarnings NOTIFY runResultChanged)
    Q_PROPERTY(QVariant savedObjectCount READ SavedObjectCountValue NOTIFY runResultChanged)
    Q_PROPERTY(QString logFilePath READ LogFilePath NOTIFY logFilePathChanged)
    Q_PROPERTY(QStringList logLines READ LogLines NOTIFY logLinesChanged)
    Q_PROPERTY(bool hasLogLines READ HasLogLines NOTIFY logLinesChanged)
    // The card that tells how the message to the host user went.
    Q_PROPERTY(bool messageCardVisible READ MessageCardVisible NOTIFY messageCardChanged)
    Q_PROPERTY(platform::LocalizedMessage messageCardText READ MessageCardTextMessage NOTIFY messageCardChanged)
    Q_PROPERTY(QString messageCardDetail READ MessageCardDetail NOTIFY messageCardChanged)

    Q_PROPERTY(vitrine::AsyncCommand* listLibrariesCommand READ ListLibrariesCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectLibraryCommand READ SelectLibraryCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeLibraryListCommand READ CloseLibraryListCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* checkPrerequisitesCommand READ CheckPrerequisitesCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* dismissBannerCommand READ DismissBannerCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* sendMessageCommand READ SendMessageCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeMessageCardCommand READ CloseMessageCardCommand CONSTANT)
    // Puts the prerequisite items on the clipboard.
    Q_PROPERTY(vitrine::Command* copyItemsCommand READ CopyItemsCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* runBackupCommand READ RunBackupCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* clearResultCommand READ ClearResultCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* resetCommand READ ResetCommand CONSTANT)

public:
    // The panel's defaults where the settings hold nothing.
    static constexpr const char* DefaultSaveFileLibrary = "QGPL";
    static constexpr const char* DefaultRecipient = "QSYSOPR";
    static constexpr const char* DefaultTargetRelease = "*CURRENT";
    // Stands for the library in the file-name preview while none is typed.
    static constexpr const char* PreviewLibrary = "LIBNAM";
    // The panel passes these to the service.
    static constexpr qint32 ObjectCheckLimit = 300;
    static constexpr qint32 DefaultFtpPort = 21;
    // Between the prerequisite items of the copied text.
    static constexpr const char* ItemSeparator = "  |   ";
    // Before the manual command in the result's detail.
    static constexpr const char* CommandSeparator = "\n\n--- ";
    static constexpr const char* CommandLabel = "CL: ";
    // Between a log line's mark and its text.
    static constexpr const char* LogSeparator = " ";

    static constexpr const char* BusyKey = "BackupBusy";
    static constexpr const char* NotConnectedKey = "BackupNotConnected";
    static constexpr const char* CheckRequiredKey = "BackupCheckRequired";
    static constexpr const char* CheckFailedKey = "BackupCheckFailed";
    static constexpr const char* AcknowledgeWarningsKey = "BackupAcknowledgeWarnings";
    static constexpr const char* ChecksPassedKey = "BackupChecksPassed";
    static constexpr const char* ChecksBlockedKey = "BackupChecksBlocked";       // {0}: passed checks
    static constexpr const char* ChecksWithWarningsKey = "BackupChecksWarnings"; // {0}: passed checks
    static constexpr const char* CredentialsRequiredKey = "BackupCredentialsRequired";
    static constexpr const char* ListingKey = "BackupListing"; // {0}: host
    static constexpr const char* CancelledKey = "BackupOperationCancelled";
    static constexpr const char* RunFailedKey = "BackupRunFailed"; // {0}: library
    static constexpr const char* LogFailedKey = "BackupLogFailed";
    static constexpr const char* ReadyKey = "BackupReady";   // {0}: host
    static constexpr const char* NoticeKey = "BackupNotice"; // {0}: user, {1}: library, {2}: passed checks
    static constexpr const char* SettingsSaveFailedKey = "SettingsSaveFailed"; // {0}: why
    static constexpr const char* LogHeaderKey = "BackupLogHeader";             // {0}: library, {1}: time
    static constexpr const char* LogHostKey = "BackupLogHost";                 // {0}: host, {1}: port
    static constexpr const char* LogUserKey = "BackupLogUser";                 // {0}: user
    static constexpr const char* LogSaveFileKey = "BackupLogSaveFile";         // {0}: qualified save file
    static constexpr const char* LogFolderKey = "BackupLogFolder";             // {0}: local folder
    static constexpr const char* ItemsCopiedKey = "BackupItemsCopied";
    static constexpr const char* FreeSpaceKey = "BackupFreeSpace";   // {0}: MiB
    static constexpr const char* LogChoicesKey = "BackupLogChoices"; // {0}: save active, {1}: compression, {2}: release

    // A null session is an ArgumentNullError. Without a service: a LibraryBackupService;
    // without settings: a settings service on the default file; the log folder empty: the
    // backup log's default folder. The FTP port starts as given (21 by default); the user
    // may type the port the host serves FTP on.
    explicit LibraryBackupViewModel(TerminalSessionViewModel* session,
        std::shared_ptr<keel::ILibraryBackupService> service = nullptr,
        std::shared_ptr<SettingsService> settings = nullptr, QString logFolder = QString(),
        qint32 ftpPort = DefaultFtpPort, QObject* parent = nullptr);
    ~LibraryBackupViewModel() override;

    qint32 FtpPort() const { return m_ftpPort; }
    // The port of the next operations; one outside 1 to 65535 is refused and the old one
    // announced again, so the box shows the port in force.
    void SetFtpPort(qint32 port);

    const QString& Library() const { return m_library; }
    void SetLibrary(const QString& library);
    const QString& SaveFileLibrary() const { return m_saveFileLibrary; }
    void SetSaveFileLibrary(const QString& library);
    const QString& SaveFileName() const { return m_saveFileName; }
    void SetSaveFileName(const QString& name);
    QString QualifiedSaveFileName() const;
    bool DeleteSaveFileAfterDownload() const { return m_deleteSaveFileAfterDownload; }
    void SetDeleteSaveFileAfterDownload(bool flag);
    bool ReplaceSaveFile() const { return m_replaceSaveFile; }
    void SetReplaceSaveFile(bool flag);
    qint32 SaveActive() const { return qint32(m_saveActive); }
    void SetSaveActive(qint32 mode);
    QString SaveActiveText() const;
    void SetSaveActiveText(const QString& text);
    qint32 Compression() const { return qint32(m_compression); }
    void SetCompression(qint32 compression);
    QString CompressionText() const;
    void SetCompressionText(const QString& text);
    const QString& TargetRelease() const { return m_targetRelease; }
    void SetTargetRelease(const QString& release);
    bool IncludeExtraSaveParameter() const { return m_includeExtraSaveParameter; }
    void SetIncludeExtraSaveParameter(bool flag);
    const QString& Folder() const { return m_folder; }
    void SetFolder(const QString& folder);
    const QString& User() const { return m_user; }
    void SetUser(const QString& user);
    const QString& Password() const { return m_password; }
    void SetPassword(const QString& password);
    const QString& Recipient() const { return m_recipient; }
    void SetRecipient(const QString& recipient);
    bool WarningsAcknowledged() const { return m_warningsAcknowledged; }
    void SetWarningsAcknowledged(bool acknowledged);
    QString LocalFileNamePreview() const;
    bool LocalFileWritten() const;
    static QStringList SaveActiveChoices();
    static QStringList CompressionChoices();
    const QStringList& TargetReleases() const { return m_targetReleases; }

    const QString& LibraryFilter() const { return m_libraryFilter; }
    void SetLibraryFilter(const QString& filter);
    bool LibraryListOpen() const { return m_libraryListOpen; }
    void SetLibraryListOpen(bool open);
    const QList<keel::LibraryListEntry>& AllLibraries() const { return m_allLibraries; }
    QList<keel::LibraryListEntry> VisibleLibraryEntries() const;
    QVariantList VisibleLibraries() const;

    bool IsBusy() const { return m_isBusy; }
    bool IsIdle() const { return !m_isBusy; }
    QString Status() const { return MessageText(m_status); }
    const platform::LocalizedMessage& StatusMessage() const { return m_status; }
    QString ProgressText() const { return MessageText(m_progressText); }
    const platform::LocalizedMessage& ProgressTextMessage() const { return m_progressText; }
    const QString& ElapsedText() const { return m_elapsedText; }
    const std::optional<double>& Progress() const { return m_progress; }
    QVariant ProgressValue() const { return m_progress ? QVariant(*m_progress) : QVariant(); }
    bool HasProgress() const { return m_progress.has_value(); }
    bool IsSessionConnected() const { return m_session->IsConnected(); }

    // The empty message when a run may start; else why not.
    platform::LocalizedMessage Validate() const;
    bool CanRunBackup() const { return Validate().IsEmpty(); }
    QString BlockingText() const { return MessageText(Validate()); }
    bool HasBlockingText() const { return !m_isBusy && !Validate().IsEmpty(); }

    // The options as the panel would pass them now (port, listing limit, the listing itself).
    keel::BackupOptions BuildOptions() const;
    // What a check is valid for: host, user, library, save file and the save choices.
    QString OptionsFingerprint() const;
    // The message the send command sends: user, library and the passed checks.
    QString DefaultMessageText() const;

    const std::optional<keel::PrerequisiteCheckResult>& LastCheckResult() const { return m_lastCheck; }
    bool HasCheckResult() const { return m_lastCheck.has_value(); }
    TypedListModel<BackupMessageItem>* Messages() const { return m_messages; }
    ObjectListModel* MessagesModel() const { return m_messages; }
    bool HasMessages() const { return m_messages->Count() > 0; }
    bool NeedsAttention() const { return m_lastCheck && m_lastCheck->NeedsAttention(); }
    bool CanAcknowledgeWarnings() const { return NeedsAttention() && !m_lastCheck->HasFailures(); }
    QStringList PrerequisiteItems() const;
    QString PrerequisiteItemsText() const;
    bool HasPrerequisiteItems() const { return !PrerequisiteItems().isEmpty(); }
    QString ObjectCountText() const;
    QString LibrarySizeText() const;
    QString FurtherFigureText() const;
    QString HostReleaseText() const;
    bool BannerVisible() const { return m_bannerVisible; }
    QString BannerText() const { return MessageText(m_bannerText); }
    const platform::LocalizedMessage& BannerTextMessage() const { return m_bannerText; }
    const QString& BannerDetail() const { return m_bannerDetail; }
    bool HasBannerDetail() const { return !m_bannerDetail.isEmpty(); }

    QString ResultMessage() const { return MessageText(m_resultMessage); }
    const platform::LocalizedMessage& ResultMessageMessage() const { return m_resultMessage; }
    bool HasResultMessage() const { return !m_resultMessage.IsEmpty(); }
    bool ResultSucceeded() const { return m_resultSucceeded; }
    bool ResultIsWarning() const { return m_resultWarning; }
    const QString& ResultDetail() const { return m_resultDetail; }
    bool HasResultDetail() const { return !m_resultDetail.isEmpty(); }
    const QString& DownloadedFilePath() const { return m_downloadedFilePath; }
    bool HasDownloadedFile() const { return !m_downloadedFilePath.isEmpty(); }
    QString DownloadedFolderAddress() const;
    QString FreeSpaceText() const;
    // False when there is nothing to copy or no clipboard.
    bool CopyItems();
    const QStringList& RunWarnings() const { return m_runWarnings; }
    const std::optional<qint32>& SavedObjectCount() const { return m_savedObjectCount; }
    QVariant SavedObjectCountValue() const { return m_savedObjectCount ? QVariant(*m_savedObjectCount) : QVariant(); }
    const QString& LogFilePath() const { return m_logFilePath; }
    QStringList LogLines() const;
    bool HasLogLines() const { return !m_log.isEmpty(); }
    bool MessageCardVisible() const { return m_messageCardVisible; }
    QString MessageCardText() const { return MessageText(m_messageCardText); }
    const platform::LocalizedMessage& MessageCardTextMessage() const { return m_messageCardText; }
    const QString& MessageCardDetail() const { return m_messageCardDetail; }

    // Before the panel shows: clears the result, closes the picker, hides the banner, takes
    // the settings' folder when none is typed, and tells the host it works on.
    void Open();
    // Back to a fresh panel (nothing while busy); user, folder, choices and recipient stay.
    void Reset();
    void Cancel();
    void ClearResult();
    void DismissBanner();
    void CloseLibraryList() { SetLibraryListOpen(false); }
    void SelectLibrary(const QString& name);
    void CloseMessageCard();

    QCoro::Task<void> CheckPrerequisitesAsync();
    QCoro::Task<void> ListLibrariesAsync();
    QCoro::Task<void> SendMessageAsync();
    QCoro::Task<void> RunBackupAsync();

    AsyncCommand* ListLibrariesCommand();
    Command* SelectLibraryCommand();
    Command* CloseLibraryListCommand();
    AsyncCommand* CheckPrerequisitesCommand();
    Command* DismissBannerCommand();
    AsyncCommand* SendMessageCommand();
    Command* CloseMessageCardCommand();
    Command* CopyItemsCommand();
    AsyncCommand* RunBackupCommand();
    Command* CancelCommand();
    Command* ClearResultCommand();
    Command* ResetCommand();

Q_SIGNALS:
    void libraryChanged();
    void localFileChanged();
    void saveFileLibraryChanged();
    void saveFileNameChanged();
    void qualifiedSaveFileNameChanged();
    void deleteSaveFileAfterDownloadChanged();
    void replaceSaveFileChanged();
    void saveActiveChanged();
    void compressionChanged();
    void targetReleaseChanged();
    void includeExtraSaveParameterChanged();
    void folderChanged();
    void freeSpaceChanged();
    void userChanged();
    void passwordChanged();
    void ftpPortChanged();
    void recipientChanged();
    void warningsAcknowledgedChanged();
    void targetReleasesChanged();
    void libraryFilterChanged();
    void libraryListOpenChanged();
    void visibleLibrariesChanged();
    void isBusyChanged();
    void statusChanged();
    void progressTextChanged();
    void elapsedTextChanged();
    void progressChanged();
    void isSessionConnectedChanged();
    void runStateChanged();
    void checkResultChanged();
    void bannerChanged();
    void resultChanged();
    void runResultChanged();
    void logFilePathChanged();
    void logLinesChanged();
    void messageCardChanged();

private:
    // A log line as a message follows a language switch; a plain one stays.
    struct LogEntry {
        QString prefix;
        platform::LocalizedMessage message;
        QString text;
    };

    void SetStatus(const platform::LocalizedMessage& message);
    void SetProgressText(const platform::LocalizedMessage& message);
    void SetProgress(std::optional<double> progress);
    void SetIsBusy(bool busy);
    void SetBanner(bool visible, const platform::LocalizedMessage& text, const QString& detail);
    void Finish(const platform::LocalizedMessage& message, bool succeeded, const QString& detail);
    // Not a success, shown as a warning.
    void FinishWithWarning(const platform::LocalizedMessage& message);
    void BeginBusy();
    void EndBusy();
    void RaiseRunStateChanged() { Q_EMIT runStateChanged(); }
    void AddLogLine(const QString& prefix, const platform::LocalizedMessage& message);
    void AddLogText(const QString& text);
    void OnProgress(const keel::BackupProgress& progress);
    void ApplyCheckResult(const keel::PrerequisiteCheckResult& result);
    // The check's outcome goes: it was made for another library.
    void ForgetCheck();
    void ApplyRunResult(const keel::BackupOptions& options, const keel::BackupRunResult& result);
    void WriteLog(const keel::BackupOptions& options, const QString& password);
    void RebuildTargetReleases(const std::optional<keel::HostRelease>& release);
    void SaveSettings();
    void LoadSettings();
    void ApplyLibrary();
    // An upper-case copy of the text when it differs; the setter runs again with it.
    static QString UpperCase(const QString& text);
    keel::BackupProgressSink ProgressSink();
    std::unique_ptr<platform::CancellationSource> BeginOperation();

    QPointer<TerminalSessionViewModel> m_session;
    std::shared_ptr<keel::ILibraryBackupService> m_service;
    std::shared_ptr<SettingsService> m_settings;
    QString m_logFolder;
    qint32 m_ftpPort;
    ElapsedTimeTicker m_ticker;
    bool m_loading = false;

    QString m_library;
    QString m_saveFileLibrary;
    QString m_saveFileName;
    QString m_lastAutomaticSaveFileName;
    bool m_deleteSaveFileAfterDownload = true;
    bool m_replaceSaveFile = false;
    keel::SaveActiveMode m_saveActive = keel::SaveActiveMode::SynchronizedLibraries;
    keel::SaveCompression m_compression = keel::SaveCompression::High;
    QString m_targetRelease;
    bool m_includeExtraSaveParameter = false;
    QString m_folder;
    QString m_user;
    QString m_password;
    QString m_recipient;
    bool m_warningsAcknowledged = false;
    QStringList m_targetReleases;
    QString m_libraryFilter;
    bool m_libraryListOpen = false;
    QList<keel::LibraryListEntry> m_allLibraries;

    bool m_isBusy = false;
    platform::LocalizedMessage m_status;
    platform::LocalizedMessage m_progressText;
    QString m_elapsedText;
    std::optional<double> m_progress;
    platform::CancellationSource* m_cancellation = nullptr;

    std::optional<keel::PrerequisiteCheckResult> m_lastCheck;
    QString m_checkFingerprint;
    // The trimmed library the last check was made for.
    QString m_checkedLibrary;
    TypedListModel<BackupMessageItem>* m_messages;
    bool m_bannerVisible = false;
    platform::LocalizedMessage m_bannerText;
    QString m_bannerDetail;

    platform::LocalizedMessage m_resultMessage;
    MessageLeaves* m_leaves = nullptr;
    bool m_resultSucceeded = false;
    bool m_resultWarning = false;
    QString m_resultDetail;
    QString m_downloadedFilePath;
    // The library of the run that wrote it.
    QString m_downloadedLibrary;
    QStringList m_runWarnings;
    std::optional<qint32> m_savedObjectCount;
    QString m_logFilePath;
    QList<LogEntry> m_log;
    bool m_messageCardVisible = false;
    platform::LocalizedMessage m_messageCardText;
    QString m_messageCardDetail;

    AsyncCommand* m_listLibrariesCommand = nullptr;
    Command* m_selectLibraryCommand = nullptr;
    Command* m_closeLibraryListCommand = nullptr;
    AsyncCommand* m_checkPrerequisitesCommand = nullptr;
    Command* m_dismissBannerCommand = nullptr;
    AsyncCommand* m_sendMessageCommand = nullptr;
    Command* m_closeMessageCardCommand = nullptr;
    Command* m_copyItemsCommand = nullptr;
    AsyncCommand* m_runBackupCommand = nullptr;
    Command* m_cancelCommand = nullptr;
    Command* m_clearResultCommand = nullptr;
    Command* m_resetCommand = nullptr;
};

} // namespace vitrine
