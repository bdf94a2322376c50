// The workspace on the session's host: the credential gate, the frame every host operation runs
// in, and what the library check, the catalogue, adding a table, the comparison with the
// catalogue, the DDS import, the model query and the hand-over to the operations panel leave
// in the window. A refused name ends an operation with a status that names the field, and
// nothing is sent.

#include "vitrine/workspace/workspace_host.h"

#include "ledger/data_access_exception.h"
#include "ledger/data_connection.h"
#include "loupe/document/model_document_store.h"
#include "loupe/model/diagram_builder.h"
#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/workspace_host_operation.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/data_connection_access.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"

namespace vitrine {

namespace {

// Wraps the rule table's label for a role, so that the lists given to RefuseHostNames stay short.
platform::LocalizedMessage Role(loupe::HostTextRole role)
{
    return loupe::HostTextRules::RoleLabel(role);
}

// A source member has no role of the model's own.
constexpr const char* MemberRoleKey = "Model.Role.Member";

platform::LocalizedMessage MemberRole()
{
    return Message(MemberRoleKey);
}

} // namespace

// --- Construction -----------------------------------------------------------------------------

WorkspaceHost::WorkspaceHost(DataModelWorkspaceViewModel& workspace, TerminalSessionViewModel* session,
    std::shared_ptr<IHostAccessProvider> hostAccess, std::shared_ptr<SettingsService> settings,
    DataAccessViewModel* dataAccess)
    : ViewModelBase(&workspace)
    , m_workspace(workspace)
    , m_session(session)
    , m_hostAccess(std::move(hostAccess))
    , m_settings(std::move(settings))
    , m_hostTables(new TypedListModel<TableListItem>(true, this))
    , m_filteredHostTables(new ObjectListModel(false, this))
{
    // The session is required and the constructor throws without one. The access provider may be
    // null, in which case one is built from the session and the optional data access.
    platform::ThrowIfNull(session, "session");
    if (!m_hostAccess)
        m_hostAccess = std::make_shared<HostAccessProvider>(session, dataAccess);
    // The baseline that OnSessionPropertyChanged compares with to tell a new host from the other
    // changes of the session.
    m_sessionHost = session->Host();
    for (auto signal : {&TerminalSessionViewModel::isConnectedChanged, &TerminalSessionViewModel::hostChanged,
             &TerminalSessionViewModel::userChanged, &TerminalSessionViewModel::endpointChanged,
             &TerminalSessionViewModel::useTlsChanged})
        connect(session, signal, this, &WorkspaceHost::OnSessionPropertyChanged);
    // Without a data access view model there is no connection to watch, and the host state follows
    // the session alone.
    if (dataAccess != nullptr) {
        connect(DataConnectionAccessOf(dataAccess)->Connection().get(), &ledger::DataConnection::changed, this,
            [this] { NotifyHostState(); });
    }
    // The filtered list, the table texts and the workspace summary all derive from this list, so a
    // change of its count refreshes the three together.
    connect(m_hostTables, &ObjectListModel::countChanged, this, [this] {
        RefreshFilteredHostTables();
        Q_EMIT hostTablesChanged();
        Q_EMIT m_workspace.summaryTextChanged();
    });
    // The panel gets functions instead of copies, so it reads the user and password as they stand
    // when it needs them, including values typed later in the prompt.
    m_operations = new WorkspaceOperationsViewModel(
        m_hostAccess.get(), [this] { return m_hostUser; }, [this] { return m_hostPassword; }, this);
    // Panel operations that need a sign-in go through the same gate and prompt as the ones started
    // here.
    m_operations->SetSignInGate(
        [this](HostAccessNeed need, HostAction action) { return RunWithHostAccess(std::move(action), need); });
    m_operations->SetHostName([this] { return m_session ? m_session->Host() : QString(); });
}

// Signals a running operation to stop. Its frame still closes the operation, then finds its
// QPointer empty and ends without touching the window.
WorkspaceHost::~WorkspaceHost()
{
    CancelHostOperation();
}

// Runs for a change of connection, host, user, endpoint or TLS. Each of them drops the library
// confirmation, since it was made over the session as it was before. The password goes only when
// the host name itself differs, ignoring case: "HOSTA" to "hosta" keeps it, "HOSTA" to "HOSTB"
// clears it.
void WorkspaceHost::OnSessionPropertyChanged()
{
    if (!m_session)
        return;
    // A password is for the host it was typed for.
    if (!platform::EqualsOrdinalIgnoreCase(m_session->Host(), m_sessionHost)) {
        m_sessionHost = m_session->Host();
        ClearPassword();
    }
    ForgetVerifiedLibrary();
    NotifyHostState();
}

void WorkspaceHost::ClearPassword()
{
    SetHostPassword(QString());
}

// Drops the confirmation when the library name no longer matches it exactly. While
// RestoreLastVerifiedLibrary is putting a name back, m_restoringLibrary suppresses this step. The
// host state is announced in either case.
void WorkspaceHost::OnLibraryChanged()
{
    // Another library is not the one the last check confirmed.
    if (!m_restoringLibrary && !m_verifiedLibrary.isEmpty() && m_verifiedLibrary != m_workspace.Library())
        m_verifiedLibrary.clear();
    NotifyHostState();
}

// Brings the "in model" mark and the colour of each listed table in line with the given nodes.
// Names are matched exactly, and a table without a node falls back to unmarked with colour 0, so
// calling this again after tables were removed also clears old marks.
void WorkspaceHost::MarkHostTables(const QList<loupe::TableNodePtr>& tables)
{
    // With two nodes of the same name the first one wins: for nodes ORDERS (colour 2) and ORDERS
    // (colour 5), the list item shows colour 2.
    QHash<QString, loupe::TableNodePtr> byName;
    for (const loupe::TableNodePtr& node : tables)
        if (!byName.contains(node->Name()))
            byName.insert(node->Name(), node);
    for (TableListItem* item : m_hostTables->ToList()) {
        const loupe::TableNodePtr match = byName.value(item->TableName());
        item->SetIsInModel(match != nullptr);
        item->SetColorIndex(match ? match->ColorIndex() : 0);
    }
}

// --- Texts ------------------------------------------------------------------------------------

void WorkspaceHost::SetProgressText(const platform::LocalizedMessage& message)
{
    m_progressText.parts = {QVariant::fromValue(message)};
    if (m_progressText.Render())
        Q_EMIT progressTextChanged();
}

void WorkspaceHost::ClearProgressText()
{
    SetProgressText(platform::LocalizedMessage::Empty());
}

void WorkspaceHost::ClearModelQueryResult()
{
    m_modelQueryResultText = ShownText();
    Q_EMIT modelQueryResultTextChanged();
}

// Renders the two stored texts again from their parts. The other signals make the window read
// again the texts that are composed on each read, such as HostTablesText and HostLogText.
void WorkspaceHost::RefreshTexts()
{
    m_progressText.Render();
    m_modelQueryResultText.Render();
    Q_EMIT progressTextChanged();
    Q_EMIT modelQueryResultTextChanged();
    Q_EMIT hostStateChanged();
    Q_EMIT hostTablesChanged();
    Q_EMIT diagnosticsChanged();
    Q_EMIT messageChanged();
}

// --- State ------------------------------------------------------------------------------------

void WorkspaceHost::SetHostUser(const QString& value)
{
    if (!SetField(m_hostUser, value))
        return;
    Q_EMIT hostUserChanged();
    NotifyHostState();
}

void WorkspaceHost::SetHostPassword(const QString& value)
{
    if (!SetField(m_hostPassword, value))
        return;
    Q_EMIT hostPasswordChanged();
    NotifyHostState();
}

bool WorkspaceHost::IsSessionConnected() const
{
    return m_session && m_session->IsConnected();
}

// The access provider may serve the need without a login; otherwise both credentials are required.
// A user of blanks counts as empty, while the password is taken as typed, so one made of blanks
// counts as present.
bool WorkspaceHost::CanUseHost(HostAccessNeed need) const
{
    return m_hostAccess->ServesWithoutLogin(need) || (!m_hostUser.trimmed().isEmpty() && !m_hostPassword.isEmpty());
}

// Leaves the credentials out on purpose of order: a missing sign-in leads to the prompt, while the
// conditions here end the action at once.
bool WorkspaceHost::CanRunHostAction() const
{
    return !m_isBusy && IsSessionConnected() && !m_workspace.Library().trimmed().isEmpty();
}

// The name must equal the confirmed one exactly, and the answer is false for as long as an
// operation runs. A fresh confirmation therefore becomes visible only when the frame clears the
// busy flag, which announces the host state again.
bool WorkspaceHost::LibraryVerified() const
{
    return !m_isBusy && !m_verifiedLibrary.isEmpty() && m_verifiedLibrary == m_workspace.Library();
}

// Gives the first obstacle in the order the user has to clear them: busy, connection, library,
// credentials, confirmation. An empty string means that nothing stands in the way.
QString WorkspaceHost::HostBlockReason() const
{
    if (m_isBusy)
        return Text(Latin1(BusyReasonKey));
    if (!IsSessionConnected())
        return Text(Latin1(NotConnectedReasonKey));
    if (m_workspace.Library().trimmed().isEmpty())
        return Text(Latin1(NoLibraryReasonKey));
    if (!CanUseHost())
        return Text(Latin1(CredentialsReasonKey));
    if (!LibraryVerified())
        return Text(Latin1(NotVerifiedReasonKey));
    return QString();
}

void WorkspaceHost::SetHostTableFilter(const QString& value)
{
    if (!SetField(m_hostTableFilter, value))
        return;
    Q_EMIT hostTableFilterChanged();
    RefreshFilteredHostTables();
}

// Keeps the tables whose name or text contains the trimmed filter, ignoring case, in the order of
// the full list. A blank filter keeps all of them.
void WorkspaceHost::RefreshFilteredHostTables()
{
    const QString filter = m_hostTableFilter.trimmed();
    QList<QObject*> shown;
    for (TableListItem* item : m_hostTables->ToList()) {
        if (filter.isEmpty() || item->TableName().contains(filter, Qt::CaseInsensitive)
            || item->TableText().contains(filter, Qt::CaseInsensitive))
            shown.append(item);
    }
    // Sizes first: Qt compares two empty lists with a memcmp of null pointers.
    const QList<QObject*>& current = m_filteredHostTables->Items();
    // The list is reset only if the rows differ, so typing that leaves the same tables in view
    // does not disturb what is bound to it.
    if (shown.size() != current.size() || (!shown.isEmpty() && shown != current))
        m_filteredHostTables->Reset(shown);
}

QString WorkspaceHost::HostTablesText() const
{
    return HasHostTables() ? FormatText(Latin1(HostTablesKey), m_hostTables->Count()) : Text(Latin1(NoHostTablesKey));
}

// Composed on each read: a header with the channel and the current library, then the lines of the
// last check, then the host's reply if there is one.
QString WorkspaceHost::HostLogText() const
{
    QStringList lines{FormatText(Latin1(HostLogHeaderKey), HostChannelText(), m_workspace.Library())};
    lines.append(m_hostLog);
    if (!m_hostReplyText.isEmpty())
        lines.append(m_hostReplyText);
    return lines.join(Latin1(HostLogSeparator));
}

void WorkspaceHost::SetImportLibrary(const QString& value)
{
    // Upper-cased before the comparison, so typing "mylib" over "MYLIB" is no change and sends no
    // signal. The source file and the member follow the same rule.
    if (SetField(m_importLibrary, platform::ToUpperInvariant(value)))
        Q_EMIT importChanged();
}

void WorkspaceHost::SetImportSourceFile(const QString& value)
{
    if (SetField(m_importSourceFile, platform::ToUpperInvariant(value)))
        Q_EMIT importChanged();
}

void WorkspaceHost::SetImportMember(const QString& value)
{
    if (SetField(m_importMember, platform::ToUpperInvariant(value)))
        Q_EMIT importChanged();
}

// Both edges matter: CanRunHostAction and LibraryVerified read this flag, so the host state is
// announced when an operation begins and again when it ends.
void WorkspaceHost::SetIsBusy(bool value)
{
    if (!SetField(m_isBusy, value))
        return;
    Q_EMIT isBusyChanged();
    NotifyHostState();
}

void WorkspaceHost::SetHostReplyText(const QString& value)
{
    if (SetField(m_hostReplyText, value))
        Q_EMIT diagnosticsChanged();
}

// One place for the signals of everything derived from the connection, the credentials, the
// library and the busy flag, here and in the workspace. Call it after the fields are set, because
// the listeners may read them at once.
void WorkspaceHost::NotifyHostState()
{
    Q_EMIT hostStateChanged();
    Q_EMIT m_workspace.hostStateChanged();
    Q_EMIT m_workspace.summaryTextChanged();
    Q_EMIT diagnosticsChanged();
    // Whether the checks passed reads the verified library.
    Q_EMIT m_workspace.Checks()->findingsChanged();
}

void WorkspaceHost::ForgetVerifiedLibrary()
{
    m_verifiedLibrary.clear();
}

void WorkspaceHost::ReportHostFailure(const QString& message, const QString& details)
{
    ReportHostFailure(PlainMessage(message), details);
}

// Shows the failure and also drops the library confirmation, so adding a table is refused until
// the library has been checked again. Cancelling does not come through here and keeps the
// confirmation.
void WorkspaceHost::ReportHostFailure(const platform::LocalizedMessage& message, const QString& details)
{
    SetHostReplyText(details);
    m_workspace.SetStatus(message);
    ForgetVerifiedLibrary();
    NotifyHostState();
}

// Returns true when the names may be used and false when one was refused. It stops at the first
// refusal, so the order of the list decides which field the status names: a bad library is
// reported before a bad table.
bool WorkspaceHost::RefuseHostNames(const QList<std::pair<QString, platform::LocalizedMessage>>& names)
{
    for (const auto& [name, role] : names) {
        const platform::LocalizedMessage refusal = loupe::HostTextRules::CheckName(name, role);
        if (!refusal.IsEmpty()) {
            m_workspace.SetStatus(refusal);
            return false;
        }
    }
    return true;
}

// --- The credential gate ----------------------------------------------------------------------

QCoro::Task<void> WorkspaceHost::RunWithHostAccess(HostAction action, HostAccessNeed need)
{
    if (CanUseHost(need)) {
        co_await action();
        co_return;
    }
    AskForSignIn(std::move(action), need);
}

// There is a single pending slot: a second request replaces the action and the need of the first,
// while the prompt stays open.
void WorkspaceHost::AskForSignIn(HostAction action, HostAccessNeed need)
{
    m_pendingHostAction = std::move(action);
    m_pendingNeed = need;
    if (SetField(m_isCredentialPromptOpen, true))
        Q_EMIT isCredentialPromptOpenChanged();
}

QCoro::Task<void> WorkspaceHost::ConfirmCredentialsAsync()
{
    // With an entry that is still incomplete nothing happens: the prompt stays open and the
    // pending action is kept for the next attempt.
    if (!CanUseHost(m_pendingNeed))
        co_return;
    if (SetField(m_isCredentialPromptOpen, false))
        Q_EMIT isCredentialPromptOpenChanged();
    // Moved into this frame and cleared before it runs. The closure has to outlive the task it
    // returns, and an action that asks for a sign-in again must find the slot free instead of
    // having its request wiped afterwards.
    const HostAction action = std::move(m_pendingHostAction);
    m_pendingHostAction = nullptr;
    if (action)
        co_await action();
}

// The parked action is dropped without running, and the password goes with it, so a later attempt
// has to enter it again.
void WorkspaceHost::CancelCredentials()
{
    if (SetField(m_isCredentialPromptOpen, false))
        Q_EMIT isCredentialPromptOpenChanged();
    m_pendingHostAction = nullptr;
    ClearPassword();
}

// --- The frame of a host operation ------------------------------------------------------------

QCoro::Task<void> WorkspaceHost::RunHostOperationAsync(const platform::LocalizedMessage& start, HostAccessNeed need,
    HostWork work, platform::CancellationToken token, bool clearsProgress)
{
    // Never a login with an empty user or password (each failed one counts toward disabling
    // the profile on a real host): the operation waits behind the sign-in prompt instead.
    if (!CanUseHost(need)) {
        // The closure copies the start message because the caller's reference ends with this call.
        // The retry gets an empty token: the caller's wait is over by then. Inputs that a Prepare
        // method left in members stay there for that later run.
        AskForSignIn([this, start, need, work,
                         clearsProgress] { return RunHostOperationAsync(start, need, work, {}, clearsProgress); },
            need);
        co_return;
    }
    // The host can be destroyed at any co_await below. Members may be touched after one only once
    // this pointer was tested.
    QPointer<WorkspaceHost> self(this);
    // Linked, so the work stops for the caller's token as well as for CancelHostOperation. The
    // member is a plain pointer into this frame and has to be cleared before the frame ends.
    const std::unique_ptr<platform::CancellationSource> source = platform::CancellationSource::CreateLinked(token);
    m_cancellation = source.get();
    SetIsBusy(true);
    m_workspace.SetStatus(start);
    // The credentials are taken here once; an edit of the fields while the operation runs does not
    // alter the login it was given.
    HostOperation operation(m_hostAccess, m_hostUser.trimmed(), m_hostPassword);
    std::exception_ptr failure;
    try {
        co_await operation.OpenAsync(need, source->Token());
        // Opening may have suspended for long enough for the window to close, so the work is
        // skipped if the host is gone.
        if (self)
            co_await (this->*work)(operation, source->Token());
    } catch (...) {
        // C++ allows no co_await inside a handler, so the exception is kept and dealt with after
        // the operation has been closed.
        failure = std::current_exception();
    }
    // Reached after success, failure and cancellation alike, and also when the host is gone: what
    // was opened gets closed before anything else is decided.
    co_await operation.CloseAsync(Latin1(CrashSource));
    if (!self)
        co_return;
    if (failure)
        ShowHostFailure(failure);
    // Comes after the work and the failure text, so the announcement it sends is the one where
    // LibraryVerified can turn true.
    SetIsBusy(false);
    m_cancellation = nullptr;
    if (clearsProgress)
        ClearProgressText();
}

// Sorts the failure by what DescribeFailure makes of it. A cancellation is only said in the
// status; the other two kinds pass through ReportHostFailure and so cost the library its
// confirmation.
void WorkspaceHost::ShowHostFailure(const std::exception_ptr& failure)
{
    const QString host = m_session ? m_session->Host() : QString();
    const loupe::HostOperationFailure said
        = HostOperation::DescribeFailure(failure, host, m_hostAccess->Port(), Latin1(CrashSource));
    switch (said.FailureKind()) {
    case loupe::HostOperationFailure::Kind::Canceled:
        m_workspace.SetStatus(Message(HostCancelledKey));
        return;
    case loupe::HostOperationFailure::Kind::Reported:
        // A failure may carry a localized message or only raw text; the message is preferred and
        // the text is wrapped when there is none.
        ReportHostFailure(said.Message().IsEmpty() ? PlainMessage(said.Text()) : said.Message(), said.Detail());
        return;
    case loupe::HostOperationFailure::Kind::Unexpected:
        // Already in the crash log; said in the status too.
        ReportHostFailure(Message(HostUnexpectedKey, {said.Text()}), said.Detail());
        return;
    }
}

// Only signals the source of the running operation. Closing, the status and the busy flag are
// still handled by the frame when the work unwinds; without a running operation this does nothing.
void WorkspaceHost::CancelHostOperation()
{
    if (m_cancellation != nullptr)
        m_cancellation->Cancel();
}

// --- The library check ------------------------------------------------------------------------

std::optional<platform::LocalizedMessage> WorkspaceHost::PrepareOpenLibrary()
{
    // Tested again although the command is gated: the method can be called directly, and the
    // session or the busy flag may have changed while the prompt was open.
    if (!CanRunHostAction() || !CanUseHost())
        return std::nullopt;
    if (!RefuseHostNames({{m_workspace.Library().trimmed(), Role(loupe::HostTextRole::Library)}}))
        return std::nullopt;
    return Message(OpeningLibraryKey, {m_workspace.Library()});
}

QCoro::Task<void> WorkspaceHost::OpenLibraryAsync(platform::CancellationToken token)
{
    const std::optional<platform::LocalizedMessage> start = PrepareOpenLibrary();
    if (!start)
        co_return;
    co_await RunHostOperationAsync(
        *start, HostAccessNeed::Commands, &WorkspaceHost::OpenLibraryWorkAsync, std::move(token), true);
}

QCoro::Task<void> WorkspaceHost::OpenLibraryWorkAsync(HostOperation& operation, platform::CancellationToken token)
{
    // Checks the library and then reads its catalogue over the same open operation. The second
    // step runs only if the first one confirmed the library.
    QPointer<WorkspaceHost> self(this);
    const platform::LocalizedMessage channelText = operation.ForCommands()->DisplayText();
    // Copied before the wait, so the name sent to the host is not tied to a field the user can
    // edit.
    const QString library = m_workspace.Library();
    const loupe::ObjectCheckResult result = co_await operation.CheckLibraryAsync(library, token);
    if (!self || !EvaluateLibraryCheck(result, channelText))
        co_return;
    const bool cleared = co_await LoadHostTablesAsync(operation, token);
    if (self)
        SayLibraryOpened(cleared);
}

// Built from parts, so the note about a cleared diagram can follow the table count as a message of
// its own. The count is read after the catalogue was taken over.
void WorkspaceHost::SayLibraryOpened(bool diagramCleared)
{
    QVariantList parts{QVariant::fromValue(Message(LibraryOpenedKey, {m_hostTables->Count(), m_workspace.Library()}))};
    if (diagramCleared)
        parts.append(QVariant::fromValue(Message(DiagramClearedKey, {m_workspace.Library()})));
    m_workspace.SetStatusParts(parts);
}

// Three outcomes: the check itself failed, the library was confirmed, or the check ran and did not
// confirm it. Only the second returns true and lets the catalogue be read. The log of the previous
// check is emptied first in each case.
bool WorkspaceHost::EvaluateLibraryCheck(
    const loupe::ObjectCheckResult& result, const platform::LocalizedMessage& channelText)
{
    m_hostLog.clear();
    Q_EMIT diagnosticsChanged();
    if (result.HasFailure()) {
        ReportHostFailure(result.Message(), result.Output());
        return false;
    }
    if (result.Succeeded()) {
        // Two copies with different lives: the first is the current confirmation and is dropped by
        // failures and session changes, the second remembers the name to return to after an
        // unsuccessful check.
        m_verifiedLibrary = m_workspace.Library();
        m_lastVerifiedLibrary = m_workspace.Library();
        SetHostReplyText(QString());
        m_workspace.SetStatus(Message(result.Exempt() ? LibraryExemptKey : LibraryCheckedKey,
            {QVariant::fromValue(channelText), m_workspace.Library()}));
        m_workspace.SaveLastLibrary();
        NotifyHostState();
        return true;
    }
    ForgetVerifiedLibrary();
    // Must come before the restore: the status text names the library that was just checked, and
    // the restore replaces that name in the workspace.
    ShowCheckDiagnostics(result, channelText);
    RestoreLastVerifiedLibrary();
    NotifyHostState();
    return false;
}

// One line for each step of the check, with the authority and its object, then one for each
// missing object. A step that accepts either of two authorities shows both on its line.
QStringList WorkspaceHost::CheckDiagnosticLines(const loupe::ObjectCheckResult& result) const
{
    QStringList lines;
    for (const loupe::ObjectCheckStep& step : result.Steps()) {
        const QString authority = step.HasAlternative()
            ? FormatText(Latin1(AuthorityEitherKey), step.Authority(), step.Alternative())
            : step.Authority();
        lines.append(FormatText(Latin1(AuthorityLineKey), authority, step.Object()));
    }
    for (const QString& missing : result.Missing())
        lines.append(FormatText(Latin1(MissingLineKey), missing));
    return lines;
}

void WorkspaceHost::ShowCheckDiagnostics(
    const loupe::ObjectCheckResult& result, const platform::LocalizedMessage& channelText)
{
    // The fields are set directly and announced with one signal, so the panel never shows new
    // lines beside an old channel or reply.
    m_hostLog = CheckDiagnosticLines(result);
    m_hostChannelText = channelText;
    m_hostReplyText = result.Output();
    m_isDiagnosticsVisible = true;
    Q_EMIT diagnosticsChanged();
    // Without a missing object the best that can be said is that the library was not confirmed;
    // otherwise the first missing object is named and the rest are left to the log.
    if (result.Missing().isEmpty())
        m_workspace.SetStatus(Message(NotConfirmedKey, {QVariant::fromValue(channelText), m_workspace.Library()}));
    else
        m_workspace.SetStatus(Message(NotFoundKey, {result.Missing().first()}));
}

// Puts the last confirmed name back into the field after an unsuccessful check. Nothing happens if
// no library was confirmed yet or if the name is already the same.
void WorkspaceHost::RestoreLastVerifiedLibrary()
{
    if (m_lastVerifiedLibrary.isEmpty() || m_lastVerifiedLibrary == m_workspace.Library())
        return;
    m_restoringLibrary = true;
    m_workspace.SetLibrary(m_lastVerifiedLibrary);
    m_restoringLibrary = false;
}

// --- The host table list ----------------------------------------------------------------------

QCoro::Task<bool> WorkspaceHost::LoadHostTablesAsync(HostOperation& operation, platform::CancellationToken token)
{
    QPointer<WorkspaceHost> self(this);
    SayReadingCatalog();
    const QString library = m_workspace.Library();
    // The sink holds its own QPointer, so a progress report that arrives after the window closed
    // is dropped.
    const loupe::ProgressSink progress = [self](const platform::LocalizedMessage& message) {
        if (self)
            self->SetProgressText(message);
    };
    const loupe::TableCatalog catalog = co_await operation.ReadCatalogAsync(library, progress, token);
    if (!self)
        co_return false;
    co_return TakeCatalog(catalog);
}

void WorkspaceHost::SayReadingCatalog()
{
    m_workspace.SetStatus(Message(ReadingCatalogKey, {m_workspace.Library()}));
    SetProgressText(Message(CatalogProgressKey, {1, loupe::CatalogReader::StepCount}));
}

// Replaces the host table list with the catalogue. Returns true only when a diagram that had
// tables was cleared because it belonged to another library.
bool WorkspaceHost::TakeCatalog(const loupe::TableCatalog& catalog)
{
    bool cleared = false;
    if (m_modelLibrary != m_workspace.Library()) {
        // The diagram was of another library: it goes, as one step the user can undo.
        if (m_workspace.HasTables()) {
            // The scope has to surround both the clearing and the modified mark, so that they form
            // the one undo step. An empty model is cleared without a scope or a mark, as there is
            // nothing to bring back.
            EditScope edit = m_workspace.BeginEdit();
            m_workspace.ClearModel();
            m_workspace.MarkModified();
            cleared = true;
        } else {
            m_workspace.ClearModel();
        }
    }
    m_hostTables->Clear();
    const QList<loupe::TableDefinition>& tables = catalog.Tables();
    for (const loupe::TableDefinition& table : tables) {
        m_hostTables->Append(new TableListItem(table));
        // Counts the items already in the list: a catalogue of three tables reports 1 of 3, 2 of 3
        // and 3 of 3.
        SetProgressText(Message(CatalogProgressKey, {m_hostTables->Count(), int(tables.size())}));
    }
    // Read before the next line makes the two names equal. For the same library the diagram was
    // kept, so the new list items need their marks again; for another one it has just been
    // emptied.
    const bool otherLibrary = m_modelLibrary != m_workspace.Library();
    m_modelLibrary = m_workspace.Library();
    if (!otherLibrary)
        MarkHostTables(m_workspace.Tables());
    RefreshFilteredHostTables();
    Q_EMIT hostTablesChanged();
    Q_EMIT m_workspace.summaryTextChanged();
    return cleared;
}

// --- Adding a table ---------------------------------------------------------------------------

std::optional<platform::LocalizedMessage> WorkspaceHost::PrepareAddTable(TableListItem* item)
{
    // Refuses a null item, one that cannot be added, a running operation and a library that is not
    // confirmed. None of these sets a status.
    if (item == nullptr || !item->CanAdd() || m_isBusy || !LibraryVerified())
        return std::nullopt;
    if (!RefuseHostNames({{m_workspace.Library(), Role(loupe::HostTextRole::Library)},
            {item->TableName(), Role(loupe::HostTextRole::TableName)}}))
        return std::nullopt;
    // The work functions take only the operation and its token, so the item is passed through this
    // member. It stays set while a sign-in is pending.
    m_addingItem = item;
    return Message(AddingTableKey, {item->TableName()});
}

QCoro::Task<void> WorkspaceHost::AddTableFromHostAsync(TableListItem* item)
{
    const std::optional<platform::LocalizedMessage> start = PrepareAddTable(item);
    if (!start)
        co_return;
    co_await RunHostOperationAsync(*start, HostAccessNeed::Commands, &WorkspaceHost::AddTableWorkAsync, {}, false);
}

QCoro::Task<void> WorkspaceHost::AddTableWorkAsync(HostOperation& operation, platform::CancellationToken token)
{
    QPointer<WorkspaceHost> self(this);
    // The list owns items that a reload can remove. The pointer is tested here and again after the
    // check, because either wait can outlast the item.
    QPointer<TableListItem> item = m_addingItem;
    if (!item)
        co_return;
    const platform::LocalizedMessage channelText = operation.ForCommands()->DisplayText();
    const QString library = m_workspace.Library();
    const QString table = item->TableName();
    const loupe::ObjectCheckResult result = co_await operation.CheckTableAsync(library, table, token);
    if (!self || !item)
        co_return;
    // A failed check says nothing about the table and leaves its item as it was. Only a check that
    // ran and did not succeed marks the item as missing on the host.
    if (result.HasFailure()) {
        ReportHostFailure(result.Message(), result.Output());
    } else if (result.Succeeded()) {
        m_workspace.AddTable(item);
    } else {
        item->SetIsMissingOnHost(true);
        ShowCheckDiagnostics(result, channelText);
    }
}

// --- The comparison with the catalogue --------------------------------------------------------

QCoro::Task<void> WorkspaceHost::CompareWithCatalogAsync(platform::CancellationToken token)
{
    // RefuseLibraryName returns true when the name is acceptable, so its negation here is the
    // refusal; by then the status has been set.
    if (!m_workspace.Document()->LoadedDocument() || !CanRunHostAction() || !RefuseLibraryName())
        co_return;
    if (!CanUseHost(HostAccessNeed::Queries)) {
        // The retry starts again from the top, so the document, the connection and the library
        // name are tested once more after the sign-in.
        AskForSignIn([this] { return CompareWithCatalogAsync({}); }, HostAccessNeed::Queries);
        co_return;
    }
    QPointer<WorkspaceHost> self(this);
    // Document and library are copied before the first wait, so the differences shown belong to
    // the state in which the comparison was started.
    const loupe::ModelDocumentDto document = *m_workspace.Document()->LoadedDocument();
    const QString library = m_workspace.Library();
    HostOperation operation(m_hostAccess, m_hostUser.trimmed(), m_hostPassword);
    std::optional<loupe::TableCatalog> catalog;
    std::exception_ptr failure;
    try {
        co_await operation.OpenAsync(HostAccessNeed::Queries, token);
        catalog = co_await operation.ReadCatalogAsync(library, {}, token);
    } catch (...) {
        // Kept for the same reason as in RunHostOperationAsync: closing needs a co_await, which a
        // handler cannot contain.
        failure = std::current_exception();
    }
    co_await operation.CloseAsync(Latin1(CrashSource));
    if (!self)
        co_return;
    if (failure)
        ShowComparisonFailure(failure);
    else
        ShowDifferences(document, *catalog);
}

bool WorkspaceHost::RefuseLibraryName()
{
    return RefuseHostNames({{m_workspace.Library(), Role(loupe::HostTextRole::Library)}});
}

// Rethrows to sort by type. Channel and data access errors give just a status that the comparison
// was not possible, which leaves the library confirmation alone; anything else takes the general
// path.
void WorkspaceHost::ShowComparisonFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const loupe::HostChannelException&) {
        m_workspace.SetStatus(Message(CouldNotCompareKey));
    } catch (const ledger::DataAccessException&) {
        m_workspace.SetStatus(Message(CouldNotCompareKey));
    } catch (...) {
        ShowHostFailure(failure);
    }
}

// Each difference becomes one line of the message dialog. With no differences the list is empty
// and ShowMessageList opens nothing.
void WorkspaceHost::ShowDifferences(const loupe::ModelDocumentDto& document, const loupe::TableCatalog& catalog)
{
    QStringList lines;
    for (const loupe::SchemaDifference& difference : loupe::ModelDocumentStore::FindDifferences(document, catalog))
        lines.append(MessageText(difference.Description()));
    ShowMessageList(ComparisonTitleKey, ComparisonTextKey, lines);
}

// --- The message dialog -----------------------------------------------------------------------

void WorkspaceHost::ShowMessageList(const char* titleKey, const char* textKey, const QStringList& lines)
{
    m_messageLines = lines;
    if (!lines.isEmpty()) {
        m_messageTitleKey = Latin1(titleKey);
        m_messageBodyKey = Latin1(textKey);
        m_isMessageOpen = true;
    }
    Q_EMIT messageChanged();
}

void WorkspaceHost::CloseMessage()
{
    if (SetField(m_isMessageOpen, false))
        Q_EMIT messageChanged();
}

// --- The DDS import ---------------------------------------------------------------------------

void WorkspaceHost::OpenImportPanel()
{
    // Prefilled only while the field is empty, so a library typed earlier survives closing and
    // reopening the panel.
    if (m_importLibrary.isEmpty())
        SetImportLibrary(m_workspace.EffectiveSourceLibrary());
    if (SetField(m_isImportPanelOpen, true))
        Q_EMIT importChanged();
}

void WorkspaceHost::CloseImportPanel()
{
    if (SetField(m_isImportPanelOpen, false))
        Q_EMIT importChanged();
}

std::optional<platform::LocalizedMessage> WorkspaceHost::PrepareImport()
{
    if (!HasImportMember() || m_isBusy)
        return std::nullopt;
    // Blank fields are replaced before the check, so the defaults pass the same name rules as
    // typed values. The member has no default; without one the import does not start.
    const QString library
        = m_importLibrary.trimmed().isEmpty() ? m_workspace.EffectiveSourceLibrary() : m_importLibrary.trimmed();
    const QString sourceFile = m_importSourceFile.trimmed().isEmpty() ? Latin1(WorkspaceDocument::DefaultSourceFile)
                                                                      : m_importSourceFile.trimmed();
    const QString member = m_importMember.trimmed();
    if (!RefuseHostNames({{library, Role(loupe::HostTextRole::Library)},
            {sourceFile, Role(loupe::HostTextRole::SourceFile)}, {member, MemberRole()}}))
        return std::nullopt;
    // The checked names are stored apart from the panel's fields. The user can go on editing those
    // while the sign-in prompt is open, and the work must send exactly what was checked.
    m_importLibraryInUse = library;
    m_importSourceFileInUse = sourceFile;
    m_importMemberInUse = member;
    return Message(ImportingKey, {member});
}

QCoro::Task<void> WorkspaceHost::ImportDdsFromHostAsync(platform::CancellationToken token)
{
    const std::optional<platform::LocalizedMessage> start = PrepareImport();
    if (!start)
        co_return;
    co_await RunHostOperationAsync(
        *start, HostAccessNeed::Commands, &WorkspaceHost::ImportWorkAsync, std::move(token), false);
}

QCoro::Task<void> WorkspaceHost::ImportWorkAsync(HostOperation& operation, platform::CancellationToken token)
{
    QPointer<WorkspaceHost> self(this);
    const QString library = m_importLibraryInUse;
    const QString sourceFile = m_importSourceFileInUse;
    const QString member = m_importMemberInUse;
    const loupe::MemberLinesResult read = co_await operation.ReadMemberAsync(library, sourceFile, member, token);
    if (!self)
        co_return;
    // An empty result was already reported by ImportedSummary, so the work just ends and the
    // diagram stays as it is.
    const std::optional<loupe::DdsFileSummary> summary = ImportedSummary(read, member);
    if (!summary)
        co_return;
    // A source that names no common library is taken to be based on the current one. For a source
    // based on DATALIB while the workspace shows TESTLIB, the workspace moves to DATALIB and its
    // catalogue is read.
    QString basedOn = summary->CommonLibrary();
    if (basedOn.isEmpty())
        basedOn = m_workspace.Library();
    if (!platform::EqualsOrdinalIgnoreCase(basedOn, m_workspace.Library())) {
        m_workspace.SetLibrary(basedOn);
        // Has to finish before the import is applied, because ApplyDdsImport builds the diagram
        // from the tables in the list.
        co_await LoadHostTablesAsync(operation, token);
        if (!self)
            co_return;
    }
    ApplyDdsImport(*summary, member, sourceFile);
    CloseImportPanel();
}

// Turns the member's lines into a summary or reports why not, in this order: the read failed, the
// source does not combine several files, the library it names is refused. An empty library name
// skips the last test, since the caller then falls back to the workspace's own.
std::optional<loupe::DdsFileSummary> WorkspaceHost::ImportedSummary(
    const loupe::MemberLinesResult& read, const QString& member)
{
    if (read.Error()) {
        ReportHostFailure(*read.Error(), read.Detail());
        return std::nullopt;
    }
    const std::optional<loupe::DdsFileSummary> summary = loupe::DdsModelBuilder::BuildFromSources(read.Lines());
    if (!summary || !summary->HasSeveral()) {
        ReportHostFailure(Message(NotAJoinKey, {member}), QString());
        return std::nullopt;
    }
    // The library the source names goes into the catalogue read: it is checked like a typed one.
    const QString basedOn = summary->CommonLibrary();
    const platform::LocalizedMessage refusal = basedOn.isEmpty()
        ? platform::LocalizedMessage::Empty()
        : loupe::HostTextRules::CheckName(basedOn, Role(loupe::HostTextRole::BasedOnLibrary));
    if (!refusal.IsEmpty()) {
        ReportHostFailure(refusal, QString());
        return std::nullopt;
    }
    return summary;
}

// Imports source lines that are already at hand, without contacting the host. It therefore needs a
// table list read earlier and says which library to open if there is none. Returns true only when
// the diagram was replaced.
bool WorkspaceHost::ImportDdsSources(const QStringList& lines, const QString& name)
{
    const std::optional<loupe::DdsFileSummary> summary = loupe::DdsModelBuilder::BuildFromSources(lines);
    if (!summary || !summary->HasSeveral()) {
        m_workspace.SetStatus(Message(NotAJoinKey, {name}));
        return false;
    }
    if (!HasHostTables()) {
        const QString basedOn = summary->CommonLibrary();
        m_workspace.SetStatus(Message(NoCatalogKey, {basedOn.isEmpty() ? m_workspace.Library() : basedOn}));
        return false;
    }
    ApplyDdsImport(*summary, name, m_importSourceFile.trimmed());
    CloseImportPanel();
    return true;
}

void WorkspaceHost::ApplyDdsImport(const loupe::DdsFileSummary& summary, const QString& name, const QString& sourceFile)
{
    QStringList lines;
    {
        // The scope covers the whole replacement, so the clearing, the new tables and the new
        // source settings belong to one edit. It ends before the dialog and the status are set.
        EditScope edit = m_workspace.BeginEdit();
        QList<loupe::TableDefinition> catalogue;
        for (const TableListItem* item : m_hostTables->ToList())
            catalogue.append(item->Table());
        // Built from the list's definitions before the old model is cleared; tables and relations
        // are then added in that order, so a relation finds its tables in place.
        const loupe::DiagramBuildResult built = loupe::DiagramBuilder::Build(summary, catalogue);
        m_workspace.ClearModel();
        for (const loupe::TableNodePtr& node : built.Nodes())
            m_workspace.AppendTable(node);
        for (const loupe::RelationLinkPtr& relation : built.Relations())
            m_workspace.AppendRelation(relation);
        // The entries must match the new tables before the field selection can be applied to them.
        // Fields that could not be placed come back as names and end up in the notes.
        m_workspace.SyncEntries();
        const QStringList unplaced = loupe::DiagramBuilder::ApplyFieldSelection(m_workspace.Entries(), summary);
        // The file's select/omit rules come along: the file created from the model keeps them.
        m_workspace.LoadEntryGroupLists(summary.SelectOmit());
        m_workspace.SetSourceName(name);
        m_workspace.SetSourceRecordFormat(summary.RecordName());
        // The source's own description, or none: never the one of the document before.
        m_workspace.SetSourceDescription(summary.Text());
        // An empty name keeps the source file the workspace already has, while the name, record
        // format and description are always replaced.
        if (!sourceFile.isEmpty())
            m_workspace.SetSourceFile(sourceFile);
        m_workspace.SetSourceKind(loupe::DocumentSourceKind::Join);
        MarkHostTables(m_workspace.Tables());
        m_workspace.AutoLayout();
        m_workspace.SyncEntries();
        m_workspace.NotifyModelShape();
        m_workspace.MarkModified();
        for (const platform::LocalizedMessage& message : built.Messages())
            lines.append(MessageText(message));
        // Only the first names are listed, up to MaxUnplacedNames, to keep the line readable.
        if (!unplaced.isEmpty())
            lines.append(FormatText(Latin1(UnplacedKey), unplaced.mid(0, MaxUnplacedNames).join(Latin1(NameJoiner))));
        if (!summary.SelectOmit().isEmpty())
            lines.append(FormatText(Latin1(ImportedRulesKey), int(summary.SelectOmit().size())));
        const QStringList& notCarried = summary.NotCarried();
        for (const QString& statement : notCarried.mid(0, MaxNotCarriedLines))
            lines.append(FormatText(Latin1(NotCarriedKey), statement));
        // Statements beyond the limit are counted, not listed: two more than MaxNotCarriedLines
        // give that many lines and a last one that says 2.
        if (notCarried.size() > MaxNotCarriedLines)
            lines.append(FormatText(Latin1(NotCarriedMoreKey), int(notCarried.size() - MaxNotCarriedLines)));
    }
    ShowMessageList(ImportTitleKey, ImportTextKey, lines);
    // An import without notes states its table and relation counts; otherwise the status gives the
    // number of notes, which the dialog lists in full.
    if (lines.isEmpty())
        m_workspace.SetStatus(
            Message(ImportedKey, {name, int(m_workspace.Tables().size()), int(m_workspace.Relations().size())}));
    else
        m_workspace.SetStatus(Message(ImportedWithNotesKey, {name, int(lines.size())}));
}

// --- The model query --------------------------------------------------------------------------

bool WorkspaceHost::PrepareModelQuery()
{
    // Builds the row count query from the model and parks it for ModelQueryWorkAsync. False means
    // that nothing is to be run, with a status only if a name was refused.
    if (m_isBusy || !m_workspace.HasTables())
        return false;
    // A model whose names would change the query is refused before anything is sent.
    try {
        m_pendingQuery = loupe::HostQueryTemplates::RowCounts(m_workspace.BuildModel());
    } catch (const loupe::HostTextError& refused) {
        m_workspace.SetStatus(refused.UserMessage());
        return false;
    }
    return true;
}

QCoro::Task<void> WorkspaceHost::RunModelQueryAsync(platform::CancellationToken token)
{
    if (!PrepareModelQuery())
        co_return;
    co_await RunHostOperationAsync(Message(RunningModelQueryKey), HostAccessNeed::Queries,
        &WorkspaceHost::ModelQueryWorkAsync, std::move(token), false);
}

QCoro::Task<void> WorkspaceHost::ModelQueryWorkAsync(HostOperation& operation, platform::CancellationToken token)
{
    QPointer<WorkspaceHost> self(this);
    if (!m_pendingQuery)
        co_return;
    // Taken out of the member before the run, so each prepared query is sent once and a later
    // operation cannot pick up an old one.
    const loupe::HostQueryTemplate query = *m_pendingQuery;
    m_pendingQuery.reset();
    const loupe::HostQueryRows rows = co_await operation.RunQueryAsync(query, token);
    if (self)
        ShowModelQueryRows(rows);
}

void WorkspaceHost::ShowModelQueryRows(const loupe::HostQueryRows& rows)
{
    // The result is read from the first two values of the first row. Anything shorter is reported
    // as a failure, which also guards the two at() calls below.
    if (rows.isEmpty() || rows.first().size() < 2) {
        ReportHostFailure(Message(ModelQueryEmptyKey), QString());
        return;
    }
    const platform::LocalizedMessage result = Message(ModelQueryResultKey, {rows.first().at(0), rows.first().at(1)});
    m_modelQueryResultText.parts = {QVariant::fromValue(result)};
    m_modelQueryResultText.Render();
    Q_EMIT modelQueryResultTextChanged();
    m_workspace.SetStatus(result);
}

// --- Diagnostics and reset --------------------------------------------------------------------

void WorkspaceHost::HideDiagnostics()
{
    if (SetField(m_isDiagnosticsVisible, false))
        Q_EMIT diagnosticsChanged();
}

// Refused while an operation runs, since its work would go on writing into the state cleared here.
// Otherwise the password, diagnostics, filter, zoom, model and table list are emptied and the
// library returns to the one in the settings.
void WorkspaceHost::ResetWorkspace()
{
    if (m_isBusy)
        return;
    ClearPassword();
    m_hostLog.clear();
    m_hostReplyText.clear();
    m_isDiagnosticsVisible = false;
    Q_EMIT diagnosticsChanged();
    // Cleared together with the model's library, so that the next catalogue is treated as that of
    // a new library even if the name is the same.
    m_verifiedLibrary.clear();
    m_modelLibrary.clear();
    m_workspace.SetLibrary(m_settings->Current().WorkspaceSource());
    m_workspace.SetStatus(platform::LocalizedMessage::Empty());
    SetHostTableFilter(QString());
    m_workspace.SetZoom(1.0);
    m_workspace.ClearModel();
    m_hostTables->Clear();
    RefreshFilteredHostTables();
    Q_EMIT hostTablesChanged();
    NotifyHostState();
}

// --- The hand-over to the operations panel ---------------------------------------------------

void WorkspaceHost::PrepareOperations()
{
    if (!m_workspace.HasTables())
        return;
    // Must run first: the error count and the finding lines handed to the panel below are read
    // from the outcome of these checks.
    m_workspace.RunChecks();
    m_operations->Load(m_workspace.BuildModel(), m_workspace.ErrorCount(),
        m_workspace.Checks()->FindingLines(Latin1(FindingSeparator)));
    if (SetField(m_isOperationsVisible, true))
        Q_EMIT isOperationsVisibleChanged();
}

void WorkspaceHost::HideOperations()
{
    if (SetField(m_isOperationsVisible, false))
        Q_EMIT isOperationsVisibleChanged();
}

QCoro::Task<void> WorkspaceHost::RunOperationsAsync()
{
    if (!m_workspace.HasTables())
        co_return;
    PrepareOperations();
    // With errors the panel is open and shows the findings, but nothing is started.
    if (m_workspace.ErrorCount() == 0)
        co_await m_operations->RunOperationsCommand()->ExecuteAsync();
}

QCoro::Task<void> WorkspaceHost::RunOperations()
{
    co_await RunWithHostAccess([this] { return RunOperationsAsync(); });
}

// Changes only a source that is currently an SQL view; other kinds run as they are. One table
// without relations becomes a single file, while two tables or any relation make it a join.
QCoro::Task<void> WorkspaceHost::RunOperationsAsLogicalFile()
{
    if (m_workspace.Document()->IsSqlViewSource())
        m_workspace.SetSourceKind(m_workspace.Relations().isEmpty() && m_workspace.Tables().size() < 2
                ? loupe::DocumentSourceKind::SingleFile
                : loupe::DocumentSourceKind::Join);
    co_await RunOperations();
}

// The kind is set before the sign-in gate, so the choice stays with the workspace even if the
// prompt is cancelled.
QCoro::Task<void> WorkspaceHost::RunOperationsAsSqlView()
{
    m_workspace.SetSourceKind(loupe::DocumentSourceKind::SqlView);
    co_await RunOperations();
}

// --- Commands ---------------------------------------------------------------------------------

AsyncCommand* WorkspaceHost::OpenLibraryCommand()
{
    // The gate has to come first here: PrepareOpenLibrary ends silently without credentials, so
    // the prompt would not open from there.
    return EnsureAsyncCommand(
        m_openLibrary, [this](QVariant) { return RunWithHostAccess([this] { return OpenLibraryAsync({}); }); });
}

AsyncCommand* WorkspaceHost::ConfirmCredentialsCommand()
{
    return EnsureAsyncCommand(m_confirmCredentials, [this](QVariant) { return ConfirmCredentialsAsync(); });
}

Command* WorkspaceHost::CancelCredentialsCommand()
{
    return EnsureCommand(m_cancelCredentials, [this](const QVariant&) { CancelCredentials(); });
}

AsyncCommand* WorkspaceHost::AddTableFromHostCommand()
{
    // A value that holds no table item becomes a null pointer, which PrepareAddTable refuses. The
    // sign-in is left to RunHostOperationAsync, after the item has been checked.
    return EnsureAsyncCommand(m_addTableFromHost,
        [this](QVariant item) { return AddTableFromHostAsync(qobject_cast<TableListItem*>(item.value<QObject*>())); });
}

AsyncCommand* WorkspaceHost::ModelQueryCommand()
{
    return EnsureAsyncCommand(m_modelQuery, [this](QVariant) {
        // Asks for query access, which the provider may grant on other terms than commands. The
        // query is built only after the gate, from the model as it is once the sign-in is done.
        return RunWithHostAccess([this] { return RunModelQueryAsync({}); }, HostAccessNeed::Queries);
    });
}

Command* WorkspaceHost::OpenImportPanelCommand()
{
    return EnsureCommand(m_openImportPanel, [this](const QVariant&) { OpenImportPanel(); });
}

Command* WorkspaceHost::CloseImportPanelCommand()
{
    return EnsureCommand(m_closeImportPanel, [this](const QVariant&) { CloseImportPanel(); });
}

AsyncCommand* WorkspaceHost::ImportFromHostCommand()
{
    return EnsureAsyncCommand(m_importFromHost,
        [this](QVariant) { return RunWithHostAccess([this] { return ImportDdsFromHostAsync({}); }); });
}

Command* WorkspaceHost::HideDiagnosticsCommand()
{
    return EnsureCommand(m_hideDiagnostics, [this](const QVariant&) { HideDiagnostics(); });
}

Command* WorkspaceHost::CancelHostOperationCommand()
{
    return EnsureCommand(m_cancelHostOperation, [this](const QVariant&) { CancelHostOperation(); });
}

Command* WorkspaceHost::ResetWorkspaceCommand()
{
    return EnsureCommand(m_resetWorkspace, [this](const QVariant&) { ResetWorkspace(); });
}

Command* WorkspaceHost::CloseMessageCommand()
{
    return EnsureCommand(m_closeMessage, [this](const QVariant&) { CloseMessage(); });
}

Command* WorkspaceHost::PrepareOperationsCommand()
{
    return EnsureCommand(m_prepareOperations, [this](const QVariant&) { PrepareOperations(); });
}

Command* WorkspaceHost::HideOperationsCommand()
{
    return EnsureCommand(m_hideOperations, [this](const QVariant&) { HideOperations(); });
}

AsyncCommand* WorkspaceHost::RunOperationsCommand()
{
    return EnsureAsyncCommand(m_runOperations, [this](QVariant) { return RunOperations(); });
}

AsyncCommand* WorkspaceHost::RunOperationsAsLogicalFileCommand()
{
    return EnsureAsyncCommand(m_runOperationsAsLogicalFile, [this](QVariant) { return RunOperationsAsLogicalFile(); });
}

AsyncCommand* WorkspaceHost::RunOperationsAsSqlViewCommand()
{
    return EnsureAsyncCommand(m_runOperationsAsSqlView, [this](QVariant) { return RunOperationsAsSqlView(); });
}

} // namespace vitrine
