/*
 * Keeps the shown texts, result and rows of one loaded model, and runs its two host actions as
 * coroutines. Load fills the text fields and empties what an earlier model left behind. Both runs
 * pass the same gates in order: idle and loaded, no blocking findings, sign-in given. They then
 * share m_isBusy and m_cancellation, work on copies taken before the host is contacted, and end in
 * ApplyOutcome, the rows table or ShowFailure. The panel may be destroyed at a suspension, so the
 * runs hold a QPointer to it and check that before touching members again.
 */
#include "vitrine/workspace/workspace_operations_view_model.h"

#include "ledger/read_only_data_source.h"
#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/list_row_cursor.h"
#include "loupe/model/model_query_text.h"
#include "loupe/model/model_text_report.h"
#include "loupe/model/workspace_host_operation.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/messages.h"

#include <QPointer>

namespace vitrine {

namespace {

// The query text, or what refuses it: a model whose names would change the statement has none.
QString QueryTextOf(const loupe::WorkspaceModel& model)
{
    try {
        // Only a HostTextError turns into text here; another exception leaves through Load.
        // RunQueryAsync does not read this text but builds its own query from the model.
        return loupe::ModelQueryText::BuildText(model);
    } catch (const loupe::HostTextError& refused) {
        return ViewModelBase::MessageText(refused.UserMessage());
    }
}

} // namespace

WorkspaceOperationsViewModel::WorkspaceOperationsViewModel(
    IHostAccessProvider* hostAccess, TextSource user, TextSource password, QObject* parent)
    : ViewModelBase(parent)
    , m_hostAccess(hostAccess)
    , m_user(std::move(user))
    , m_password(std::move(password))
    , m_rows(new QueryResultTableModel(this))
{
    platform::ThrowIfNull(hostAccess, "hostAccess");
    // The members are checked because the parameters have already been moved from.
    platform::ThrowIfNull(m_user, "user");
    platform::ThrowIfNull(m_password, "password");
    // Passing this as the context ends the connection with the panel, so the lambda cannot run on
    // a destroyed one.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        if (m_model)
            m_reportText = loupe::ModelTextReport::BuildReportText(*m_model, &ViewModelBase::MessageText);
        Q_EMIT modelChanged();
        // The count is the same, but BlockingText is built when read, so bindings need the signal
        // to fetch it in the new language. The summary and source kind get theirs from
        // modelChanged.
        Q_EMIT blockingCountChanged();
        // A status set as plain text has an empty m_statusMessage and stays as it is.
        if (!m_statusMessage.IsEmpty() && SetField(m_status, MessageText(m_statusMessage)))
            Q_EMIT statusChanged();
        if (!m_result.IsEmpty() && SetField(m_resultMessage, MessageText(m_result)))
            Q_EMIT resultChanged();
    });
}

WorkspaceOperationsViewModel::~WorkspaceOperationsViewModel()
{
    // A suspended run owns the cancellation source in its own frame, so the pointer is still valid
    // here. A run that resumes after destruction finds its QPointer null and returns without
    // touching a member.
    Cancel();
}

void WorkspaceOperationsViewModel::Load(
    const loupe::WorkspaceModel& model, int blockingCount, const QStringList& findingLines)
{
    m_model = model;
    m_findings = findingLines;
    Q_EMIT findingsChanged();
    m_reportText = loupe::ModelTextReport::BuildReportText(model, &ViewModelBase::MessageText);
    m_queryText = QueryTextOf(model);
    const loupe::DocumentSource& source = model.Source();
    // For library LIB, source file SRC and name ORD, the member text is LIB/SRC(ORD) and the
    // object text is LIB/ORD.
    m_sourceMemberText = source.Library() + u'/' + source.SourceFile() + u'(' + source.Name() + u')';
    m_sourceObjectText = source.Library() + u'/' + source.Name();
    m_isSqlViewSource = source.IsSqlView();
    Q_EMIT modelChanged();
    if (SetField(m_blockingCount, blockingCount))
        Q_EMIT blockingCountChanged();
    m_columns.clear();
    m_rows->Clear();
    Q_EMIT rowsChanged();
    // The message has to go along with its text; left in place, the next language switch would
    // write the old result back into m_resultMessage.
    m_result = platform::LocalizedMessage::Empty();
    m_resultMessage.clear();
    m_resultDetail.clear();
    m_resultSucceeded = false;
    m_needsConfirmation = false;
    Q_EMIT resultChanged();
    SetStatus(QString());
}

QString WorkspaceOperationsViewModel::SummaryText() const
{
    // Built on each read rather than stored, so after a language switch the signal alone is enough
    // to renew it.
    return m_model ? MessageText(loupe::ModelTextReport::BuildSummaryText(*m_model)) : QString();
}

QString WorkspaceOperationsViewModel::SourceKindText() const
{
    return Text(Latin1(m_isSqlViewSource ? SqlViewKindKey : LogicalFileKindKey));
}

void WorkspaceOperationsViewModel::SetWriteSource(bool value)
{
    if (SetField(m_writeSource, value))
        Q_EMIT writeSourceChanged();
}

void WorkspaceOperationsViewModel::SetConfirmed(bool value)
{
    if (SetField(m_confirmed, value))
        Q_EMIT confirmedChanged();
}

QString WorkspaceOperationsViewModel::BlockingText() const
{
    // Zero and one have sentences of their own; a count of 3 puts 3 into the BlockingKey text.
    // CanRun is true for zero alone.
    if (m_blockingCount == 0)
        return Text(Latin1(NotBlockedKey));
    if (m_blockingCount == 1)
        return Text(Latin1(OneBlockingKey));
    return FormatText(Latin1(BlockingKey), m_blockingCount);
}

void WorkspaceOperationsViewModel::SetStatus(const QString& value)
{
    // Plain text has no key to translate again, so the kept message is emptied; otherwise a
    // language switch would replace this text with the earlier message.
    m_statusMessage = platform::LocalizedMessage::Empty();
    if (SetField(m_status, value))
        Q_EMIT statusChanged();
}

void WorkspaceOperationsViewModel::SetStatus(const platform::LocalizedMessage& message)
{
    m_statusMessage = message;
    if (SetField(m_status, MessageText(message)))
        Q_EMIT statusChanged();
}

void WorkspaceOperationsViewModel::SetIsBusy(bool value)
{
    if (SetField(m_isBusy, value))
        Q_EMIT isBusyChanged();
}

void WorkspaceOperationsViewModel::ReportProgress(const platform::LocalizedMessage& message)
{
    SetStatus(message);
}

QCoro::Task<std::unique_ptr<loupe::IHostChannel>> WorkspaceOperationsViewModel::OpenHostChannelAsync(
    HostAccessNeed need, platform::CancellationToken token)
{
    // The user is trimmed here just as in the sign-in check, so a user of blanks counts as missing
    // there and cannot reach this call with a needed login. The password is passed on unchanged.
    std::unique_ptr<loupe::IHostChannel> channel
        = co_await m_hostAccess->GetHostChannelAsync(m_user().trimmed(), m_password(), need, std::move(token));
    co_return channel;
}

void WorkspaceOperationsViewModel::ApplyOutcome(const loupe::OperationOutcome& outcome)
{
    const QStringList lines = outcome.DiagnosticLines();
    // With output A, lines B and C and an undo command, the detail is A, B, C and the undo
    // sentence, each on its own line. Without lines or an undo command it is the output alone.
    QString detail = outcome.Output();
    if (!lines.isEmpty())
        detail = (QStringList{detail} + lines).join(Latin1(DetailSeparator));
    if (!outcome.UndoCommand().isEmpty())
        detail += Latin1(DetailSeparator) + FormatText(Latin1(UndoCommandKey), outcome.UndoCommand());
    // The five result properties share one signal, so each field is set before it is emitted; a
    // listener would otherwise read a mix of two results.
    m_result = outcome.Message();
    m_resultMessage = MessageText(m_result);
    m_resultSucceeded = outcome.Succeeded();
    m_resultDetail = detail;
    m_needsConfirmation = outcome.NeedsConfirmation();
    Q_EMIT resultChanged();
    SetStatus(m_result);
}

// For endings without an OperationOutcome: a blocked run, a missing sign-in or a failure. Success
// and the confirmation request are therefore both reset.
void WorkspaceOperationsViewModel::SetResult(const platform::LocalizedMessage& message, const QString& detail)
{
    m_result = message;
    m_resultMessage = MessageText(message);
    m_resultSucceeded = false;
    m_resultDetail = detail;
    m_needsConfirmation = false;
    Q_EMIT resultChanged();
    SetStatus(message);
}

bool WorkspaceOperationsViewModel::ShowFailure(const std::exception_ptr& failure)
{
    // The host operations' own reading of a failure: a broken transfer is said as one, not as
    // something unexpected.
    const loupe::HostOperationFailure said = loupe::WorkspaceHostOperation::DescribeFailure(
        failure, m_hostName ? m_hostName() : QString(), m_hostAccess->Port(), Latin1(CrashSource));
    switch (said.FailureKind()) {
    case loupe::HostOperationFailure::Kind::Canceled:
        // Cancelling changes only the status; it puts no result of its own in place.
        SetStatus(PanelMessage(Latin1(CancelledKey)));
        return true;
    case loupe::HostOperationFailure::Kind::Reported:
        // A reported failure may carry a translatable message or just text; the text is wrapped so
        // that both take the same way through SetResult.
        SetResult(said.Message().IsEmpty() ? PlainMessage(said.Text()) : said.Message(), said.Detail());
        return true;
    case loupe::HostOperationFailure::Kind::Unexpected:
        // Already in the crash log.
        SetResult(PanelMessage(Latin1(UnexpectedKey), said.Text()), said.Detail());
        return false;
    }
    return false;
}

namespace {

// A named coroutine keeps its arguments in its frame; a coroutine lambda's captures would go
// with the closure, which the sign-in gate may drop while the run is suspended.
QCoro::Task<void> RunIfAlive(
    QPointer<WorkspaceOperationsViewModel> self, QCoro::Task<void> (WorkspaceOperationsViewModel::*run)())
{
    // The panel may be gone by the time the sign-in is finished; the task then completes without
    // starting the run.
    if (self)
        co_await (self.data()->*run)();
}

} // namespace

// True tells the calling run to return at once. The run passes itself in, so after the sign-in it
// starts again from its first check, and a model that was blocked or a run begun in the meantime
// is noticed.
QCoro::Task<bool> WorkspaceOperationsViewModel::AskedForSignInAsync(
    HostAccessNeed need, QCoro::Task<void> (WorkspaceOperationsViewModel::*run)())
{
    // Never a login with an empty user or password: on a real host each failed one counts
    // toward disabling the profile.
    if (m_hostAccess->ServesWithoutLogin(need) || (!m_user().trimmed().isEmpty() && !m_password().isEmpty()))
        co_return false;
    if (!m_signInGate) {
        SetResult(PanelMessage(Latin1(SignInNeededKey)), QString());
        co_return true;
    }
    // Nothing made for the call outlives it into the suspension: built with optimization, g++ 12
    // destroyed the captures of a temporary here twice.
    std::function<QCoro::Task<void>()> resume
        = [self = QPointer<WorkspaceOperationsViewModel>(this), run]() { return RunIfAlive(self, run); };
    QCoro::Task<void> gated = m_signInGate(need, std::move(resume));
    // No member is used after this await, here or in the calling run, so the panel may be
    // destroyed while the gate waits.
    co_await std::move(gated);
    co_return true;
}

QCoro::Task<void> WorkspaceOperationsViewModel::RunOperationsAsync()
{
    // The two runs share one busy flag and one cancellation pointer, so a second start is dropped
    // without a message.
    if (m_isBusy || !m_model)
        co_return;
    // The checks' errors block the run on the host as they block the query.
    if (m_blockingCount > 0) {
        SetResult(PanelMessage(Latin1(BlockedKey)), QString());
        co_return;
    }
    if (co_await AskedForSignInAsync(HostAccessNeed::Commands, &WorkspaceOperationsViewModel::RunOperationsAsync))
        co_return;
    QPointer<WorkspaceOperationsViewModel> self(this);
    const auto source = std::make_unique<platform::CancellationSource>();
    // Borrowed from the local source, which dies with this coroutine; the pointer must be reset
    // before the end or Cancel would reach freed memory.
    m_cancellation = source.get();
    SetIsBusy(true);
    m_result = platform::LocalizedMessage::Empty();
    m_resultMessage.clear();
    Q_EMIT resultChanged();
    // The model and both choices are copied before the first host call, so Load or a changed check
    // box during the run does not affect what is sent.
    const loupe::WorkspaceModel model = *m_model;
    const bool writeSource = m_writeSource;
    const bool confirmed = m_confirmed;
    // Declared outside the try block so that the channel can be disposed after success and failure
    // alike.
    std::unique_ptr<loupe::IHostChannel> channel;
    std::optional<loupe::OperationOutcome> outcome;
    std::exception_ptr failure;
    try {
        // A name the host would misread stops the run before the login.
        loupe::HostTextRules::RequireSafe(model);
        channel = co_await OpenHostChannelAsync(HostAccessNeed::Commands, source->Token());
        loupe::WorkspaceOperations operations(channel.get());
        // Progress may be reported after the panel is gone, so the callback tests a QPointer
        // instead of capturing this.
        const loupe::ProgressSink progress = [self](const platform::LocalizedMessage& message) {
            if (self)
                self->ReportProgress(message);
        };
        outcome = co_await operations.RunAsync(model, writeSource, confirmed, QDateTime(), progress, source->Token());
    } catch (...) {
        // Stored for later because C++ does not allow co_await inside a catch handler, and the
        // channel is disposed before the failure is shown.
        failure = std::current_exception();
    }
    // Comes before the check of self so that the channel is closed even when the panel no longer
    // exists.
    if (channel)
        co_await channel->DisposeAsync();
    if (!self)
        co_return;
    if (outcome)
        ApplyOutcome(*outcome);
    else if (failure)
        ShowFailure(failure);
    // Reset before isBusyChanged goes out: a listener may start the next run at once, and clearing
    // the pointer afterwards would leave that run without a way to cancel it.
    m_cancellation = nullptr;
    SetIsBusy(false);
}

QCoro::Task<void> WorkspaceOperationsViewModel::RunQueryAsync()
{
    if (!m_model || m_isBusy)
        co_return;
    if (m_blockingCount > 0) {
        SetResult(PanelMessage(Latin1(BlockedKey)), QString());
        co_return;
    }
    if (co_await AskedForSignInAsync(HostAccessNeed::Queries, &WorkspaceOperationsViewModel::RunQueryAsync))
        co_return;
    QPointer<WorkspaceOperationsViewModel> self(this);
    const auto source = std::make_unique<platform::CancellationSource>();
    m_cancellation = source.get();
    SetIsBusy(true);
    SetStatus(PanelMessage(Latin1(RunningQueryKey)));
    const loupe::WorkspaceModel model = *m_model;
    std::unique_ptr<loupe::IHostChannel> channel;
    std::optional<loupe::HostQueryRows> rows;
    std::exception_ptr failure;
    try {
        // Built inside the try block and before the channel is opened, so a refused model ends in
        // ShowFailure without contacting the host.
        const loupe::HostQueryTemplate query = loupe::HostQueryTemplates::FromModel(model, QueryRowLimit);
        channel = co_await OpenHostChannelAsync(HostAccessNeed::Queries, source->Token());
        rows = co_await channel->RunQueryAsync(query, source->Token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (channel)
        co_await channel->DisposeAsync();
    if (!self)
        co_return;
    // Columns and rows are replaced only on success; after a failure or a cancel the earlier rows
    // stay visible.
    if (rows) {
        m_columns.clear();
        QList<QueryResultColumn> columns;
        // Taken from the copied model, not m_model, so the headings fit the rows even if Load has
        // shown another model meanwhile. Cells match columns by position.
        for (const loupe::ModelEntryPtr& entry : model.IncludedFields()) {
            m_columns.append(entry->EffectiveName());
            columns.append(QueryResultColumn(entry->EffectiveName(), entry->Field().IsNumeric()));
        }
        m_rows->Reset(columns);
        QList<QueryResultRow> shown;
        for (const loupe::HostQueryRow& row : *rows)
            shown.append(QueryResultRow(row));
        m_rows->AppendRows(shown);
        Q_EMIT rowsChanged();
        // A count of 200 equals QueryRowLimit, so the host may hold further rows.
        SetStatus(PanelMessage(Latin1(QueryRowsKey), int(rows->size())));
    } else if (failure) {
        ShowFailure(failure);
    }
    m_cancellation = nullptr;
    SetIsBusy(false);
}

QCoro::Task<void> WorkspaceOperationsViewModel::ExportResultAsync(QIODevice* output)
{
    // Inside a coroutine the exception is stored in the task and reaches whoever awaits it.
    platform::ThrowIfNull(output, "output");
    if (!HasResults())
        co_return;
    QPointer<WorkspaceOperationsViewModel> self(this);
    QList<ledger::DataColumn> columns;
    // as_const keeps the range loop from detaching the shared Qt list.
    for (const QString& name : std::as_const(m_columns))
        columns.append(ledger::DataColumn(name, QString(), QString(), 0, false));
    QList<ledger::DataRow> rows;
    for (const QueryResultRow& row : m_rows->Rows()) {
        ledger::DataRow values;
        for (const QString& cell : row.Cells())
            values.append(cell);
        rows.append(values);
    }
    const int count = int(rows.size());
    // The cursor gets rows built before the await, so a new query does not alter a running export.
    // The caller must keep the output device alive until the task ends.
    auto cursor = std::make_shared<loupe::ListRowCursor>(columns, rows);
    co_await ledger::ReadOnlyDataSource::ExportAsync(output, cursor, ledger::ExportFormat::Workbook, 0, {}, {});
    if (self)
        SetStatus(PanelMessage(Latin1(ExportedKey), count));
}

void WorkspaceOperationsViewModel::Cancel()
{
    // Null while no run is active. This only requests the stop; the run itself resets the busy
    // flag once it has unwound.
    if (m_cancellation != nullptr)
        m_cancellation->Cancel();
}

// Affects the result alone: the status and the queried rows stay, so an export is still possible.
void WorkspaceOperationsViewModel::ClearResult()
{
    m_result = platform::LocalizedMessage::Empty();
    m_resultMessage.clear();
    m_resultDetail.clear();
    Q_EMIT resultChanged();
}

AsyncCommand* WorkspaceOperationsViewModel::RunQueryCommand()
{
    // The command's argument is ignored, as the run takes its input from the panel's fields.
    return EnsureAsyncCommand(m_runQuery, [this](QVariant) { return RunQueryAsync(); });
}

AsyncCommand* WorkspaceOperationsViewModel::RunOperationsCommand()
{
    return EnsureAsyncCommand(m_runOperations, [this](QVariant) { return RunOperationsAsync(); });
}

Command* WorkspaceOperationsViewModel::CancelCommand()
{
    return EnsureCommand(m_cancel, [this](const QVariant&) { Cancel(); });
}

Command* WorkspaceOperationsViewModel::ClearResultCommand()
{
    return EnsureCommand(m_clearResult, [this](const QVariant&) { ClearResult(); });
}

} // namespace vitrine
