#pragma once
// The data-model workspace on the session's host, one job of the workspace: the sign-in prompt
// and the credentials it takes (the password in memory only), the frame every host operation
// runs in (busy flag, cancellation, progress, failures into the status), the library check
// with the library it verified, the catalogue read into the host table list, adding a table
// from it, the comparison of an opened document with the catalogue, the DDS import, the model
// query, the message dialog that imports and comparisons fill, the diagnostics panel, the
// reset, and the hand-over of the model to the operations panel (WorkspaceOperationsViewModel,
// which it owns). The channels and the host steps themselves are loupe::WorkspaceHostOperation's.
//
//   co_await host.RunWithHostAccess([&] { return host.OpenLibraryAsync(); });
//   // without credentials the sign-in prompt opens and the action waits behind it
//
// Every name that goes into a host command passes HostTextRules before a channel opens. No
// failure of a host operation leaves a command: each ends as the status (and, when unexpected,
// in the crash log). The password is emptied by a cancelled prompt, a reset, a change of the
// session's host and the window's closing.
//
// UI thread only; host work resumes on it.

#include "loupe/document/model_document_dto.h"
#include "loupe/model/dds_model_builder.h"
#include "loupe/model/host_object_checker.h"
#include "loupe/model/query_executor.h"
#include "loupe/model/workspace_host_operation.h"
#include "platform/cancellation.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/host_access_provider.h"
#include "vitrine/workspace/workspace_items.h"
#include "vitrine/workspace/workspace_operations_view_model.h"
#include "vitrine/workspace/workspace_texts.h"

#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vitrine {

class DataAccessViewModel;
class DataModelWorkspaceViewModel;
class TerminalSessionViewModel;

class VITRINE_EXPORT WorkspaceHost : public ViewModelBase, public WorkspaceTexts {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace.")
    Q_PROPERTY(vitrine::ObjectListModel* hostTables READ HostTables CONSTANT)
    Q_PROPERTY(vitrine::ObjectListModel* filteredHostTables READ FilteredHostTables CONSTANT)
    Q_PROPERTY(QString progressText READ ProgressText NOTIFY progressTextChanged)
    Q_PROPERTY(bool hasProgress READ HasProgress NOTIFY progressTextChanged)
    Q_PROPERTY(QString hostUser READ HostUser WRITE SetHostUser NOTIFY hostUserChanged)
    Q_PROPERTY(QString hostPassword READ HostPassword WRITE SetHostPassword NOTIFY hostPasswordChanged)
    Q_PROPERTY(bool isCredentialPromptOpen READ IsCredentialPromptOpen NOTIFY isCredentialPromptOpenChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isNotBusy READ IsNotBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isSessionConnected READ IsSessionConnected NOTIFY hostStateChanged)
    Q_PROPERTY(bool canUseHost READ CanUseHost NOTIFY hostStateChanged)
    Q_PROPERTY(bool canRunHostAction READ CanRunHostAction NOTIFY hostStateChanged)
    Q_PROPERTY(bool libraryVerified READ LibraryVerified NOTIFY hostStateChanged)
    Q_PROPERTY(QString hostBlockReason READ HostBlockReason NOTIFY hostStateChanged)
    Q_PROPERTY(bool hasHostBlockReason READ HasHostBlockReason NOTIFY hostStateChanged)
    Q_PROPERTY(QString hostTableFilter READ HostTableFilter WRITE SetHostTableFilter NOTIFY hostTableFilterChanged)
    Q_PROPERTY(bool hasHostTables READ HasHostTables NOTIFY hostTablesChanged)
    Q_PROPERTY(QString hostTablesText READ HostTablesText NOTIFY hostTablesChanged)
    Q_PROPERTY(QStringList hostLog READ HostLog NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool hasHostLog READ HasHostLog NOTIFY diagnosticsChanged)
    Q_PROPERTY(QString hostChannelText READ HostChannelText NOTIFY diagnosticsChanged)
    Q_PROPERTY(QString hostReplyText READ HostReplyText NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool hasHostReply READ HasHostReply NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool isDiagnosticsVisible READ IsDiagnosticsVisible NOTIFY diagnosticsChanged)
    Q_PROPERTY(QString hostLogText READ HostLogText NOTIFY diagnosticsChanged)
    Q_PROPERTY(QString importLibrary READ ImportLibrary WRITE SetImportLibrary NOTIFY importChanged)
    Q_PROPERTY(QString importSourceFile READ ImportSourceFile WRITE SetImportSourceFile NOTIFY importChanged)
    Q_PROPERTY(QString importMember READ ImportMember WRITE SetImportMember NOTIFY importChanged)
    Q_PROPERTY(bool hasImportMember READ HasImportMember NOTIFY importChanged)
    Q_PROPERTY(bool isImportPanelOpen READ IsImportPanelOpen NOTIFY importChanged)
    Q_PROPERTY(QString modelQueryResultText READ ModelQueryResultText NOTIFY modelQueryResultTextChanged)
    Q_PROPERTY(bool hasModelQueryResult READ HasModelQueryResult NOTIFY modelQueryResultTextChanged)
    Q_PROPERTY(QString messageTitle READ MessageTitle NOTIFY messageChanged)
    Q_PROPERTY(QString messageBody READ MessageBody NOTIFY messageChanged)
    Q_PROPERTY(QStringList messageLines READ MessageLines NOTIFY messageChanged)
    Q_PROPERTY(bool isMessageOpen READ IsMessageOpen NOTIFY messageChanged)
    Q_PROPERTY(bool isOperationsVisible READ IsOperationsVisible NOTIFY isOperationsVisibleChanged)
    Q_PROPERTY(vitrine::AsyncCommand* openLibraryCommand READ OpenLibraryCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* confirmCredentialsCommand READ ConfirmCredentialsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCredentialsCommand READ CancelCredentialsCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* addTableFromHostCommand READ AddTableFromHostCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* modelQueryCommand READ ModelQueryCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openImportPanelCommand READ OpenImportPanelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeImportPanelCommand READ CloseImportPanelCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* importFromHostCommand READ ImportFromHostCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* hideDiagnosticsCommand READ HideDiagnosticsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelHostOperationCommand READ CancelHostOperationCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* resetWorkspaceCommand READ ResetWorkspaceCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeMessageCommand READ CloseMessageCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* prepareOperationsCommand READ PrepareOperationsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* hideOperationsCommand READ HideOperationsCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* runOperationsCommand READ RunOperationsCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* runOperationsAsLogicalFileCommand READ RunOperationsAsLogicalFileCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* runOperationsAsSqlViewCommand READ RunOperationsAsSqlViewCommand CONSTANT)

public:
    // The names of entries the DDS import could not place, at most this many in its message.
    static constexpr int MaxUnplacedNames = 8;
    // The import's notes name at most this many statements it did not carry over, then count the rest.
    static constexpr int MaxNotCarriedLines = 20;
    static constexpr const char* HostLogSeparator = "\n";
    static constexpr const char* NameJoiner = ", ";
    // Between a finding's mark and its text in the lines the operations panel shows.
    static constexpr const char* FindingSeparator = "  ";
    // The place the crash log names for an unexpected failure of a host operation.
    static constexpr const char* CrashSource = "data-model workspace";

    using HostAction = std::function<QCoro::Task<void>()>;

    // The host work of the workspace (which owns it) on the session's host. Without a provider
    // it makes its own over the session and the data access panel.
    WorkspaceHost(DataModelWorkspaceViewModel& workspace, TerminalSessionViewModel* session,
        std::shared_ptr<IHostAccessProvider> hostAccess, std::shared_ptr<SettingsService> settings,
        DataAccessViewModel* dataAccess);
    ~WorkspaceHost() override;

    IHostAccessProvider* HostAccess() const { return m_hostAccess.get(); }
    WorkspaceOperationsViewModel* Operations() const { return m_operations; }
    TypedListModel<TableListItem>* HostTables() const { return m_hostTables; }
    ObjectListModel* FilteredHostTables() const { return m_filteredHostTables; }
    QString ProgressText() const { return m_progressText.text; }
    bool HasProgress() const { return !m_progressText.text.isEmpty(); }

    const QString& HostUser() const { return m_hostUser; }
    void SetHostUser(const QString& value);
    const QString& HostPassword() const { return m_hostPassword; }
    void SetHostPassword(const QString& value);
    bool IsCredentialPromptOpen() const { return m_isCredentialPromptOpen; }
    bool HasPendingHostAction() const { return static_cast<bool>(m_pendingHostAction); }
    bool IsBusy() const { return m_isBusy; }
    bool IsNotBusy() const { return !m_isBusy; }
    bool IsSessionConnected() const;
    // The host can be reached for the need: a data connection that carries it, or user and
    // password for the FTP login.
    bool CanUseHost() const { return CanUseHost(HostAccessNeed::Commands); }
    bool CanUseHost(HostAccessNeed need) const;
    bool CanRunHostAction() const;
    bool LibraryVerified() const;
    const QString& VerifiedLibrary() const { return m_verifiedLibrary; }
    const QString& LastVerifiedLibrary() const { return m_lastVerifiedLibrary; }
    // The library whose catalogue HostTables holds (and whose diagram the workspace shows).
    const QString& ModelLibrary() const { return m_modelLibrary; }
    void SetModelLibrary(const QString& library) { m_modelLibrary = library; }
    QString HostBlockReason() const;
    bool HasHostBlockReason() const { return !m_isBusy && !HostBlockReason().isEmpty(); }
    const QString& HostTableFilter() const { return m_hostTableFilter; }
    void SetHostTableFilter(const QString& value);
    bool HasHostTables() const { return m_hostTables->Count() > 0; }
    QString HostTablesText() const;
    const QStringList& HostLog() const { return m_hostLog; }
    bool HasHostLog() const { return !m_hostLog.isEmpty(); }
    QString HostChannelText() const { return MessageText(m_hostChannelText); }
    const QString& HostReplyText() const { return m_hostReplyText; }
    bool HasHostReply() const { return !m_hostReplyText.isEmpty(); }
    bool IsDiagnosticsVisible() const { return m_isDiagnosticsVisible; }
    QString HostLogText() const;
    const QString& ImportLibrary() const { return m_importLibrary; }
    void SetImportLibrary(const QString& value);
    const QString& ImportSourceFile() const { return m_importSourceFile; }
    void SetImportSourceFile(const QString& value);
    const QString& ImportMember() const { return m_importMember; }
    void SetImportMember(const QString& value);
    bool HasImportMember() const { return !m_importMember.trimmed().isEmpty(); }
    bool IsImportPanelOpen() const { return m_isImportPanelOpen; }
    QString ModelQueryResultText() const { return m_modelQueryResultText.text; }
    bool HasModelQueryResult() const { return !m_modelQueryResultText.text.isEmpty(); }
    // The rules the query ran over changed: its result goes.
    void ClearModelQueryResult();
    // Empty before any message (a view reads them while none is open).
    QString MessageTitle() const { return m_messageTitleKey.isEmpty() ? QString() : Text(m_messageTitleKey); }
    QString MessageBody() const { return m_messageBodyKey.isEmpty() ? QString() : Text(m_messageBodyKey); }
    const QStringList& MessageLines() const { return m_messageLines; }
    bool IsMessageOpen() const { return m_isMessageOpen; }
    bool IsOperationsVisible() const { return m_isOperationsVisible; }

    // Starts the action when the host can be used for the need; else parks it behind the
    // credential prompt (replacing one parked before).
    QCoro::Task<void> RunWithHostAccess(HostAction action, HostAccessNeed need = HostAccessNeed::Commands);
    // Parks the action behind the credential prompt and opens it.
    void AskForSignIn(HostAction action, HostAccessNeed need);
    QCoro::Task<void> ConfirmCredentialsAsync();
    void CancelCredentials();
    QCoro::Task<void> OpenLibraryAsync(platform::CancellationToken token = {});
    QCoro::Task<void> AddTableFromHostAsync(TableListItem* item);
    QCoro::Task<void> CompareWithCatalogAsync(platform::CancellationToken token = {});
    QCoro::Task<void> ImportDdsFromHostAsync(platform::CancellationToken token = {});
    // A DDS source the user picked; false (and why in the status) when it is no join logical
    // file or no catalogue is read yet.
    bool ImportDdsSources(const QStringList& lines, const QString& name);
    QCoro::Task<void> RunModelQueryAsync(platform::CancellationToken token = {});
    void OpenImportPanel();
    void CloseImportPanel();
    void HideDiagnostics();
    void CancelHostOperation();
    void ResetWorkspace();
    void CloseMessage();
    void ReportHostFailure(const QString& message, const QString& details);
    // The same kept as its message, said again after a language switch.
    void ReportHostFailure(const platform::LocalizedMessage& message, const QString& details);
    void ShowMessageList(const char* titleKey, const char* textKey, const QStringList& lines);

    // The hand-over to the operations panel: the model checked and shown there; the run on the
    // host only without blocking errors.
    void PrepareOperations();
    void HideOperations();
    QCoro::Task<void> RunOperationsAsync();
    QCoro::Task<void> RunOperations();
    QCoro::Task<void> RunOperationsAsLogicalFile();
    QCoro::Task<void> RunOperationsAsSqlView();

    // What the workspace tells its host job: the tables of the model marked in the list (or
    // none), the library changed, the texts in another language, the window closed.
    void MarkHostTables(const QList<loupe::TableNodePtr>& tables);
    void OnLibraryChanged();
    void NotifyHostState();
    void RefreshTexts();
    void ClearPassword();
    void SetProgressText(const platform::LocalizedMessage& message);
    void ClearProgressText();

    AsyncCommand* OpenLibraryCommand();
    AsyncCommand* ConfirmCredentialsCommand();
    Command* CancelCredentialsCommand();
    AsyncCommand* AddTableFromHostCommand();
    AsyncCommand* ModelQueryCommand();
    Command* OpenImportPanelCommand();
    Command* CloseImportPanelCommand();
    AsyncCommand* ImportFromHostCommand();
    Command* HideDiagnosticsCommand();
    Command* CancelHostOperationCommand();
    Command* ResetWorkspaceCommand();
    Command* CloseMessageCommand();
    Command* PrepareOperationsCommand();
    Command* HideOperationsCommand();
    AsyncCommand* RunOperationsCommand();
    AsyncCommand* RunOperationsAsLogicalFileCommand();
    AsyncCommand* RunOperationsAsSqlViewCommand();

Q_SIGNALS:
    void progressTextChanged();
    void hostUserChanged();
    void hostPasswordChanged();
    void isCredentialPromptOpenChanged();
    void isBusyChanged();
    void hostStateChanged();
    void hostTableFilterChanged();
    void hostTablesChanged();
    void diagnosticsChanged();
    void importChanged();
    void modelQueryResultTextChanged();
    void messageChanged();
    void isOperationsVisibleChanged();

private:
    // The channels and host steps of one operation, below the UI.
    using HostOperation = loupe::WorkspaceHostOperation;
    // What a host operation does once its channel is open.
    using HostWork = QCoro::Task<void> (WorkspaceHost::*)(HostOperation&, platform::CancellationToken);

    void OnSessionPropertyChanged();
    QCoro::Task<void> RunHostOperationAsync(const platform::LocalizedMessage& start, HostAccessNeed need, HostWork work,
        platform::CancellationToken token, bool clearsProgress);
    QCoro::Task<void> OpenLibraryWorkAsync(HostOperation& operation, platform::CancellationToken token);
    QCoro::Task<void> AddTableWorkAsync(HostOperation& operation, platform::CancellationToken token);
    QCoro::Task<void> ImportWorkAsync(HostOperation& operation, platform::CancellationToken token);
    QCoro::Task<void> ModelQueryWorkAsync(HostOperation& operation, platform::CancellationToken token);
    // Reads the library's catalogue into HostTables; true when it cleared a diagram of another
    // library (as one undo step).
    QCoro::Task<bool> LoadHostTablesAsync(HostOperation& operation, platform::CancellationToken token);
    bool EvaluateLibraryCheck(const loupe::ObjectCheckResult& result, const platform::LocalizedMessage& channelText);
    void ShowCheckDiagnostics(const loupe::ObjectCheckResult& result, const platform::LocalizedMessage& channelText);
    QStringList CheckDiagnosticLines(const loupe::ObjectCheckResult& result) const;
    void RestoreLastVerifiedLibrary();
    void ForgetVerifiedLibrary();
    void RefreshFilteredHostTables();
    void SetIsBusy(bool value);
    void SetHostReplyText(const QString& value);
    void ApplyDdsImport(const loupe::DdsFileSummary& summary, const QString& name, const QString& sourceFile);
    // The status that refuses the first name the host would not read as meant; true when all
    // pass. Checked before a channel opens.
    bool RefuseHostNames(const QList<std::pair<QString, platform::LocalizedMessage>>& names);
    bool RefuseLibraryName();
    // The guards and names of each operation, apart from its coroutine; the start message, or
    // none when the operation does not run.
    std::optional<platform::LocalizedMessage> PrepareOpenLibrary();
    std::optional<platform::LocalizedMessage> PrepareAddTable(TableListItem* item);
    std::optional<platform::LocalizedMessage> PrepareImport();
    bool PrepareModelQuery();
    void SayLibraryOpened(bool diagramCleared);
    void SayReadingCatalog();
    bool TakeCatalog(const loupe::TableCatalog& catalog);
    void ShowComparisonFailure(const std::exception_ptr& failure);
    void ShowDifferences(const loupe::ModelDocumentDto& document, const loupe::TableCatalog& catalog);
    std::optional<loupe::DdsFileSummary> ImportedSummary(const loupe::MemberLinesResult& read, const QString& member);
    void ShowModelQueryRows(const loupe::HostQueryRows& rows);
    void ShowHostFailure(const std::exception_ptr& failure);

    DataModelWorkspaceViewModel& m_workspace;
    QPointer<TerminalSessionViewModel> m_session;
    std::shared_ptr<IHostAccessProvider> m_hostAccess;
    std::shared_ptr<SettingsService> m_settings;
    WorkspaceOperationsViewModel* m_operations = nullptr;
    TypedListModel<TableListItem>* m_hostTables;
    ObjectListModel* m_filteredHostTables;
    ShownText m_progressText;

    QString m_hostUser;
    QString m_hostPassword;
    bool m_isCredentialPromptOpen = false;
    HostAction m_pendingHostAction;
    HostAccessNeed m_pendingNeed = HostAccessNeed::Commands;
    bool m_isBusy = false;
    platform::CancellationSource* m_cancellation = nullptr;
    QString m_verifiedLibrary;
    QString m_lastVerifiedLibrary;
    QString m_modelLibrary;
    bool m_restoringLibrary = false;
    QString m_hostTableFilter;
    QStringList m_hostLog;
    platform::LocalizedMessage m_hostChannelText;
    QString m_hostReplyText;
    bool m_isDiagnosticsVisible = false;
    QString m_importLibrary;
    QString m_importSourceFile;
    QString m_importMember;
    bool m_isImportPanelOpen = false;
    ShownText m_modelQueryResultText;
    QString m_messageTitleKey;
    QString m_messageBodyKey;
    QStringList m_messageLines;
    bool m_isMessageOpen = false;
    bool m_isOperationsVisible = false;
    QString m_sessionHost;
    // The operation in progress: the item it adds, the import's names, the query.
    QPointer<TableListItem> m_addingItem;
    QString m_importLibraryInUse;
    QString m_importSourceFileInUse;
    QString m_importMemberInUse;
    std::optional<loupe::HostQueryTemplate> m_pendingQuery;

    AsyncCommand* m_openLibrary = nullptr;
    AsyncCommand* m_confirmCredentials = nullptr;
    Command* m_cancelCredentials = nullptr;
    AsyncCommand* m_addTableFromHost = nullptr;
    AsyncCommand* m_modelQuery = nullptr;
    Command* m_openImportPanel = nullptr;
    Command* m_closeImportPanel = nullptr;
    AsyncCommand* m_importFromHost = nullptr;
    Command* m_hideDiagnostics = nullptr;
    Command* m_cancelHostOperation = nullptr;
    Command* m_resetWorkspace = nullptr;
    Command* m_closeMessage = nullptr;
    Command* m_prepareOperations = nullptr;
    Command* m_hideOperations = nullptr;
    AsyncCommand* m_runOperations = nullptr;
    AsyncCommand* m_runOperationsAsLogicalFile = nullptr;
    AsyncCommand* m_runOperationsAsSqlView = nullptr;
};

} // namespace vitrine
