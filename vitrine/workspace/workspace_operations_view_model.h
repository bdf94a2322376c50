#pragma once
// The operations panel of the data-model workspace: the model's text forms (report, query,
// summary, source names), the run that puts the model's file on the host
// (loupe::WorkspaceOperations), the model's query run on the host with its rows shown, and the
// export of those rows as a workbook. Each action opens a host channel of its own through the
// workspace's provider and disposes it when done; one action runs at a time.
//
// No failure leaves the panel as an error: host, transfer and data-access failures and refused
// names end as the shown result; anything else unexpected goes into the crash log as well.
// IsBusy is reset in every case.

#include "loupe/model/workspace_model.h"
#include "loupe/model/workspace_operations.h"
#include "platform/cancellation.h"
#include "platform/localized_message.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/query_result_table.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/host_access_provider.h"

#include <QIODevice>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT WorkspaceOperationsViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the data-model workspace.")
    Q_PROPERTY(QString reportText READ ReportText NOTIFY modelChanged)
    Q_PROPERTY(QString queryText READ QueryText NOTIFY modelChanged)
    Q_PROPERTY(QString summaryText READ SummaryText NOTIFY modelChanged)
    Q_PROPERTY(QString sourceMemberText READ SourceMemberText NOTIFY modelChanged)
    Q_PROPERTY(QString sourceObjectText READ SourceObjectText NOTIFY modelChanged)
    Q_PROPERTY(bool isSqlViewSource READ IsSqlViewSource NOTIFY modelChanged)
    Q_PROPERTY(bool isLogicalFileSource READ IsLogicalFileSource NOTIFY modelChanged)
    Q_PROPERTY(QString sourceKindText READ SourceKindText NOTIFY modelChanged)
    Q_PROPERTY(bool writeSource READ WriteSource WRITE SetWriteSource NOTIFY writeSourceChanged)
    Q_PROPERTY(bool confirmed READ Confirmed WRITE SetConfirmed NOTIFY confirmedChanged)
    Q_PROPERTY(int blockingCount READ BlockingCount NOTIFY blockingCountChanged)
    Q_PROPERTY(bool canRun READ CanRun NOTIFY blockingCountChanged)
    Q_PROPERTY(QString blockingText READ BlockingText NOTIFY blockingCountChanged)
    Q_PROPERTY(QString status READ Status WRITE SetStatus NOTIFY statusChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isIdle READ IsIdle NOTIFY isBusyChanged)
    Q_PROPERTY(QString resultMessage READ ResultMessage NOTIFY resultChanged)
    Q_PROPERTY(bool hasResultMessage READ HasResultMessage NOTIFY resultChanged)
    Q_PROPERTY(bool resultSucceeded READ ResultSucceeded NOTIFY resultChanged)
    Q_PROPERTY(QString resultDetail READ ResultDetail NOTIFY resultChanged)
    Q_PROPERTY(bool hasResultDetail READ HasResultDetail NOTIFY resultChanged)
    Q_PROPERTY(bool needsConfirmation READ NeedsConfirmation NOTIFY resultChanged)
    Q_PROPERTY(QStringList columns READ Columns NOTIFY rowsChanged)
    Q_PROPERTY(vitrine::QueryResultTableModel* rows READ Rows CONSTANT)
    Q_PROPERTY(bool hasResults READ HasResults NOTIFY rowsChanged)
    Q_PROPERTY(QStringList findings READ Findings NOTIFY findingsChanged)
    Q_PROPERTY(bool hasFindings READ HasFindings NOTIFY findingsChanged)
    Q_PROPERTY(vitrine::AsyncCommand* runQueryCommand READ RunQueryCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* runOperationsCommand READ RunOperationsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* clearResultCommand READ ClearResultCommand CONSTANT)

public:
    // At most this many rows of the model's query come back.
    static constexpr int QueryRowLimit = 200;
    // Between the parts of a result's detail.
    static constexpr const char* DetailSeparator = "\n";
    // The place the crash log names for an unexpected failure.
    static constexpr const char* CrashSource = "workspace operations";

    static constexpr const char* NotBlockedKey = "Workspace.Operations.NotBlocked";
    static constexpr const char* OneBlockingKey = "Workspace.Operations.OneBlocking";
    static constexpr const char* BlockingKey = "Workspace.Operations.Blocking"; // {0} count
    static constexpr const char* LogicalFileKindKey = "Workspace.Operations.LogicalFileKind";
    static constexpr const char* SqlViewKindKey = "Workspace.Operations.SqlViewKind";
    static constexpr const char* CancelledKey = "Workspace.Operations.Cancelled";
    static constexpr const char* BlockedKey = "Workspace.Operations.Blocked";
    static constexpr const char* RunningQueryKey = "Workspace.Operations.RunningQuery";
    static constexpr const char* QueryRowsKey = "Workspace.Operations.QueryRows";     // {0} rows
    static constexpr const char* ExportedKey = "Workspace.Operations.Exported";       // {0} rows
    static constexpr const char* UndoCommandKey = "Workspace.Operations.UndoCommand"; // {0} command
    static constexpr const char* UnexpectedKey = "Workspace.Operations.Unexpected";   // {0} what failed

    using TextSource = std::function<QString()>;
    // Where a run without the user's sign-in goes: the owner shows its sign-in prompt and
    // starts the run again once signed in. Without one such a run ends as SignInNeededKey.
    using SignInGate = std::function<QCoro::Task<void>(HostAccessNeed, std::function<QCoro::Task<void>()>)>;
    static constexpr const char* SignInNeededKey = "Workspace.Operations.SignInNeeded";

    // Null arguments are an ArgumentNullError. The user and password are read at each run.
    WorkspaceOperationsViewModel(
        IHostAccessProvider* hostAccess, TextSource user, TextSource password, QObject* parent = nullptr);
    ~WorkspaceOperationsViewModel() override;

    // Shows another model (it does not stop a running action); the lines are the findings of
    // its check.
    void Load(const loupe::WorkspaceModel& model, int blockingCount, const QStringList& findingLines = {});
    void SetSignInGate(SignInGate gate) { m_signInGate = std::move(gate); }
    // The host a failure names (how its transfer broke); none without it.
    void SetHostName(TextSource host) { m_hostName = std::move(host); }

    bool HasModel() const { return m_model.has_value(); }

    const QString& ReportText() const { return m_reportText; }
    const QString& QueryText() const { return m_queryText; }
    QString SummaryText() const;
    const QString& SourceMemberText() const { return m_sourceMemberText; }
    const QString& SourceObjectText() const { return m_sourceObjectText; }
    bool IsSqlViewSource() const { return m_isSqlViewSource; }
    bool IsLogicalFileSource() const { return !m_isSqlViewSource; }
    QString SourceKindText() const;
    // Write the DDS source into its member before the file is created (on by default).
    bool WriteSource() const { return m_writeSource; }
    void SetWriteSource(bool value);
    // The user agreed to create a missing file or replace an existing file or member.
    bool Confirmed() const { return m_confirmed; }
    void SetConfirmed(bool value);
    int BlockingCount() const { return m_blockingCount; }
    bool CanRun() const { return m_blockingCount == 0; }
    QString BlockingText() const;
    const QString& Status() const { return m_status; }
    void SetStatus(const QString& value);
    // A status kept as its message, said again after a language switch.
    void SetStatus(const platform::LocalizedMessage& message);
    bool IsBusy() const { return m_isBusy; }
    bool IsIdle() const { return !m_isBusy; }
    const QString& ResultMessage() const { return m_resultMessage; }
    bool HasResultMessage() const { return !m_resultMessage.isEmpty(); }
    bool ResultSucceeded() const { return m_resultSucceeded; }
    const QString& ResultDetail() const { return m_resultDetail; }
    bool HasResultDetail() const { return !m_resultDetail.isEmpty(); }
    // The last run stopped because it needed the user's agreement.
    bool NeedsConfirmation() const { return m_needsConfirmation; }
    const QStringList& Columns() const { return m_columns; }
    QueryResultTableModel* Rows() const { return m_rows; }
    bool HasResults() const { return m_rows->RowCount() > 0; }
    const QStringList& Findings() const { return m_findings; }
    bool HasFindings() const { return !m_findings.isEmpty(); }

    QCoro::Task<void> RunOperationsAsync();
    QCoro::Task<void> RunQueryAsync();
    // Writes the shown rows as a workbook, headed by the columns. Nothing without rows; a null
    // stream is an ArgumentNullError. Failures of the writer reach the caller.
    QCoro::Task<void> ExportResultAsync(QIODevice* output);
    void Cancel();
    void ClearResult();
    // The result of a run: its message, the detail (the decisive reply, the diagnostic lines,
    // then the undo command), the success and confirmation flags.
    void ApplyOutcome(const loupe::OperationOutcome& outcome);

    AsyncCommand* RunQueryCommand();
    AsyncCommand* RunOperationsCommand();
    Command* CancelCommand();
    Command* ClearResultCommand();

Q_SIGNALS:
    void modelChanged();
    void writeSourceChanged();
    void confirmedChanged();
    void blockingCountChanged();
    void statusChanged();
    void isBusyChanged();
    void resultChanged();
    void rowsChanged();
    void findingsChanged();

private:
    QCoro::Task<std::unique_ptr<loupe::IHostChannel>> OpenHostChannelAsync(
        HostAccessNeed need, platform::CancellationToken token);
    void SetResult(const platform::LocalizedMessage& message, const QString& detail);
    void SetIsBusy(bool value);
    void ReportProgress(const platform::LocalizedMessage& message);
    // The run needs a sign-in the user has not given: it went to the gate (or ended) instead.
    QCoro::Task<bool> AskedForSignInAsync(
        HostAccessNeed need, QCoro::Task<void> (WorkspaceOperationsViewModel::*run)());
    // Maps a failure of an action; true when it was one the panel expects.
    bool ShowFailure(const std::exception_ptr& failure);

    IHostAccessProvider* m_hostAccess;
    TextSource m_user;
    TextSource m_password;
    SignInGate m_signInGate;
    TextSource m_hostName;
    std::optional<loupe::WorkspaceModel> m_model;
    QString m_reportText;
    QString m_queryText;
    QString m_sourceMemberText;
    QString m_sourceObjectText;
    bool m_isSqlViewSource = false;
    bool m_writeSource = true;
    bool m_confirmed = false;
    int m_blockingCount = 0;
    QString m_status;
    platform::LocalizedMessage m_statusMessage;
    bool m_isBusy = false;
    // Kept as its message too, said again after a language switch.
    platform::LocalizedMessage m_result;
    QString m_resultMessage;
    bool m_resultSucceeded = false;
    QString m_resultDetail;
    bool m_needsConfirmation = false;
    QStringList m_columns;
    QueryResultTableModel* m_rows;
    QStringList m_findings;
    platform::CancellationSource* m_cancellation = nullptr;
    AsyncCommand* m_runQuery = nullptr;
    AsyncCommand* m_runOperations = nullptr;
    Command* m_cancel = nullptr;
    Command* m_clearResult = nullptr;
};

} // namespace vitrine
