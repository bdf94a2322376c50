// The workspace on the session's host, as the view model shows it: the credential gate, the
// frame every host operation runs in (busy flag, cancellation, failures into the status), and
// what the library check, the catalogue, adding a table, the comparison of an opened document
// with the catalogue, the DDS import and the model query leave in the panel. The channels and
// the host steps themselves are loupe::WorkspaceHostOperation's.
//
// Every name that goes into a host command passes HostTextRules before a channel opens: a
// refused one ends the operation with a status that names the field, and nothing is sent.

#include "ledger/data_access_exception.h"
#include "loupe/document/model_document_store.h"
#include "loupe/model/diagram_builder.h"
#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/workspace_host_operation.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"

namespace vitrine {

namespace {

QString Latin1(const char* text)
{
    return QString::fromLatin1(text);
}

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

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

// --- State ------------------------------------------------------------------------------------

void DataModelWorkspaceViewModel::SetHostUser(const QString& value)
{
    // SetField tells whether the value changed, so writing the same user again raises no signal.
    // NotifyHostState follows because the user decides CanUseHost, and through it the text of
    // HostBlockReason.
    if (!SetField(m_hostUser, value))
        return;
    Q_EMIT hostUserChanged();
    NotifyHostState();
}

void DataModelWorkspaceViewModel::SetHostPassword(const QString& value)
{
    if (!SetField(m_hostPassword, value))
        return;
    Q_EMIT hostPasswordChanged();
    NotifyHostState();
}

bool DataModelWorkspaceViewModel::IsSessionConnected() const
{
    return m_session && m_session->IsConnected();
}

// The user counts only with its outer spaces removed, as it is later handed to the operation, so a
// user of blanks is no user. The password is tested untrimmed, because a space can be part of it.
// A need that is served without a login passes with both fields empty.
bool DataModelWorkspaceViewModel::CanUseHost(HostAccessNeed need) const
{
    return m_hostAccess->ServesWithoutLogin(need) || (!m_hostUser.trimmed().isEmpty() && !m_hostPassword.isEmpty());
}

// Missing credentials do not make this false. The action can then still be started, and the gate
// answers it with the sign-in prompt.
bool DataModelWorkspaceViewModel::CanRunHostAction() const
{
    return !m_isBusy && IsSessionConnected() && !m_library.trimmed().isEmpty();
}

// The comparison is exact, so any edit of the library name withdraws the verification until the
// names match again. It is also false while an operation runs: a check that has just passed shows
// as verified only once the frame lowers the busy flag.
bool DataModelWorkspaceViewModel::LibraryVerified() const
{
    return !m_isBusy && !m_verifiedLibrary.isEmpty() && m_verifiedLibrary == m_library;
}

// The order is the order in which the user can clear the obstacles: wait, connect, name a library,
// sign in, check the library. Only the first obstacle is told. With no session and no library, for
// example, the text is about the connection. An empty string means that nothing blocks.
QString DataModelWorkspaceViewModel::HostBlockReason() const
{
    if (m_isBusy)
        return Text(Latin1(BusyReasonKey));
    if (!IsSessionConnected())
        return Text(Latin1(NotConnectedReasonKey));
    if (m_library.trimmed().isEmpty())
        return Text(Latin1(NoLibraryReasonKey));
    if (!CanUseHost())
        return Text(Latin1(CredentialsReasonKey));
    if (!LibraryVerified())
        return Text(Latin1(NotVerifiedReasonKey));
    return QString();
}

void DataModelWorkspaceViewModel::SetHostTableFilter(const QString& value)
{
    if (!SetField(m_hostTableFilter, value))
        return;
    Q_EMIT hostTableFilterChanged();
    RefreshFilteredHostTables();
}

void DataModelWorkspaceViewModel::RefreshFilteredHostTables()
{
    // A table stays in the list when the trimmed filter occurs in its name or in its text, in
    // either case. An empty filter keeps every table.
    const QString filter = m_hostTableFilter.trimmed();
    QList<QObject*> shown;
    for (TableListItem* item : m_hostTables->ToList()) {
        if (filter.isEmpty() || item->TableName().contains(filter, Qt::CaseInsensitive)
            || item->TableText().contains(filter, Qt::CaseInsensitive))
            shown.append(item);
    }
    // Sizes first: Qt compares two empty lists with a memcmp of null pointers.
    const QList<QObject*>& current = m_filteredHostTables->Items();
    // The list is reset only when the rows really differ, so typing a character that leaves the
    // same tables matching does not make the view rebuild itself. The rows are compared as
    // pointers, in order.
    if (shown.size() != current.size() || (!shown.isEmpty() && shown != current))
        m_filteredHostTables->Reset(shown);
}

QString DataModelWorkspaceViewModel::HostTablesText() const
{
    return HasHostTables() ? FormatText(Latin1(HostTablesKey), m_hostTables->Count()) : Text(Latin1(NoHostTablesKey));
}

// The text is put together on each read: a header with channel and library, the lines of the last
// check, then the host's own reply if there is one. A change to any of these needs
// diagnosticsChanged to reach the panel.
QString DataModelWorkspaceViewModel::HostLogText() const
{
    QStringList lines{FormatText(Latin1(HostLogHeaderKey), HostChannelText(), m_library)};
    lines.append(m_hostLog);
    if (!m_hostReplyText.isEmpty())
        lines.append(m_hostReplyText);
    return lines.join(Latin1(HostLogSeparator));
}

void DataModelWorkspaceViewModel::SetImportLibrary(const QString& value)
{
    if (SetField(m_importLibrary, UpperCaseOnChange(value)))
        Q_EMIT importChanged();
}

void DataModelWorkspaceViewModel::SetImportSourceFile(const QString& value)
{
    if (SetField(m_importSourceFile, UpperCaseOnChange(value)))
        Q_EMIT importChanged();
}

void DataModelWorkspaceViewModel::SetImportMember(const QString& value)
{
    if (SetField(m_importMember, UpperCaseOnChange(value)))
        Q_EMIT importChanged();
}

void DataModelWorkspaceViewModel::SetIsBusy(bool value)
{
    if (!SetField(m_isBusy, value))
        return;
    Q_EMIT isBusyChanged();
    NotifyHostState();
}

void DataModelWorkspaceViewModel::SetHostReplyText(const QString& value)
{
    if (SetField(m_hostReplyText, value))
        Q_EMIT diagnosticsChanged();
}

// The host texts and flags are computed from several fields and have no change signals of their
// own. Whoever changes the busy flag, the credentials or the verified library has to end up here,
// or the panel keeps showing the former state.
void DataModelWorkspaceViewModel::NotifyHostState()
{
    Q_EMIT hostStateChanged();
    Q_EMIT summaryTextChanged();
    Q_EMIT diagnosticsChanged();
    // Whether the checks passed reads the verified library.
    Q_EMIT m_checks->findingsChanged();
}

void DataModelWorkspaceViewModel::ForgetVerifiedLibrary()
{
    m_verifiedLibrary.clear();
}

// A reported failure costs the library its verification, also when it came from an import or the
// model query: PrepareAddTable then declines until a library check passes again. The details go
// into the diagnostics text, the message into the status.
void DataModelWorkspaceViewModel::ReportHostFailure(const QString& message, const QString& details)
{
    SetHostReplyText(details);
    SetStatusParts({message});
    ForgetVerifiedLibrary();
    NotifyHostState();
}

// Returns true when all names pass and false when one is refused, so callers stop on false. The
// names are checked in list order and the first refusal ends the loop, so the status speaks of one
// field at a time.
bool DataModelWorkspaceViewModel::RefuseHostNames(const QList<std::pair<QString, platform::LocalizedMessage>>& names)
{
    for (const auto& [name, role] : names) {
        const platform::LocalizedMessage refusal = loupe::HostTextRules::CheckName(name, role);
        if (!refusal.IsEmpty()) {
            SetStatus(refusal);
            return false;
        }
    }
    return true;
}

// --- The credential gate ----------------------------------------------------------------------

QCoro::Task<void> DataModelWorkspaceViewModel::RunWithHostAccess(HostAction action, HostAccessNeed need)
{
    // The action either runs at once or is kept until the user has signed in. After the await
    // nothing of this object is touched, since the action may outlast it.
    if (CanUseHost(need)) {
        co_await action();
        co_return;
    }
    AskForSignIn(std::move(action), need);
}

// There is one slot for a waiting action: a second request replaces the first, together with its
// need. The need is kept beside the action because ConfirmCredentialsAsync has to judge the
// entered credentials by the same measure.
void DataModelWorkspaceViewModel::AskForSignIn(HostAction action, HostAccessNeed need)
{
    m_pendingHostAction = std::move(action);
    m_pendingNeed = need;
    if (SetField(m_isCredentialPromptOpen, true))
        Q_EMIT isCredentialPromptOpenChanged();
}

QCoro::Task<void> DataModelWorkspaceViewModel::ConfirmCredentialsAsync()
{
    // Incomplete credentials leave the prompt open and the action waiting, so the user can go on
    // typing.
    if (!CanUseHost(m_pendingNeed))
        co_return;
    if (SetField(m_isCredentialPromptOpen, false))
        Q_EMIT isCredentialPromptOpenChanged();
    // The action is moved into this coroutine and the slot emptied before it runs. The local keeps
    // the closure alive across the await, and an action that has to ask for a sign-in again can
    // store itself without being wiped afterwards.
    const HostAction action = std::move(m_pendingHostAction);
    m_pendingHostAction = nullptr;
    if (action)
        co_await action();
}

// Cancelling drops the waiting action as well as the password. Otherwise a later confirmation
// could start an operation the user had already given up.
void DataModelWorkspaceViewModel::CancelCredentials()
{
    if (SetField(m_isCredentialPromptOpen, false))
        Q_EMIT isCredentialPromptOpenChanged();
    m_pendingHostAction = nullptr;
    ClearPassword();
}

// --- The frame of a host operation ------------------------------------------------------------

QCoro::Task<void> DataModelWorkspaceViewModel::RunHostOperationAsync(const platform::LocalizedMessage& start,
    HostAccessNeed need, HostWork work, platform::CancellationToken token, bool clearsProgress)
{
    // Never a login with an empty user or password (each failed one counts toward disabling
    // the profile on a real host): the operation waits behind the sign-in prompt instead.
    if (!CanUseHost(need)) {
        // The closure holds copies of everything the repeated call needs, because this call ends
        // here. It passes an empty token: the caller's token does not reach the run after the
        // sign-in, which is still cancelled through CancelHostOperation.
        AskForSignIn([this, start, need, work,
                         clearsProgress] { return RunHostOperationAsync(start, need, work, {}, clearsProgress); },
            need);
        co_return;
    }
    // The view model can be destroyed while the coroutine is suspended. This pointer then turns
    // null, and it is tested after the awaits before a member is used.
    QPointer<DataModelWorkspaceViewModel> self(this);
    // The linked source fires when the caller's token is cancelled or when CancelHostOperation is
    // called. This frame owns it and m_cancellation only borrows it, so the member has to be set
    // back to null before the frame ends.
    const std::unique_ptr<platform::CancellationSource> source = platform::CancellationSource::CreateLinked(token);
    m_cancellation = source.get();
    SetIsBusy(true);
    SetStatus(start);
    HostOperation operation(m_hostAccess, m_hostUser.trimmed(), m_hostPassword);
    std::exception_ptr failure;
    try {
        co_await operation.OpenAsync(need, source->Token());
        // Opening the channel is a suspension of its own, so the view model is tested before its
        // work method is called on it.
        if (self)
            co_await (this->*work)(operation, source->Token());
    } catch (...) {
        // C++ allows no co_await inside a catch handler. The exception is therefore only kept
        // here, and the channel is closed after the block, on success and on failure alike.
        failure = std::current_exception();
    }
    // The channel is closed before the test of the view model, so it is also closed when the panel
    // has gone in the meantime.
    co_await operation.CloseAsync(Latin1(CrashSource));
    if (!self)
        co_return;
    if (failure)
        ShowHostFailure(failure);
    // Lowering the flag comes after the result or the failure has been stored. The NotifyHostState
    // it triggers lets the panel read the final state, including a library verified by this run.
    SetIsBusy(false);
    m_cancellation = nullptr;
    if (clearsProgress)
        ClearProgressText();
}

// Sorts the exception into three outcomes. A cancellation only changes the status and leaves the
// verified library as it is; the other two go through ReportHostFailure, which forgets it. For a
// reported failure the localized message is preferred, and the plain text serves when there is
// none.
void DataModelWorkspaceViewModel::ShowHostFailure(const std::exception_ptr& failure)
{
    const QString host = m_session ? m_session->Host() : QString();
    const loupe::HostOperationFailure said
        = HostOperation::DescribeFailure(failure, host, HostAccessProvider::FtpPort, Latin1(CrashSource));
    switch (said.FailureKind()) {
    case loupe::HostOperationFailure::Kind::Canceled:
        SetStatus(Message(HostCancelledKey));
        return;
    case loupe::HostOperationFailure::Kind::Reported:
        ReportHostFailure(said.Message().IsEmpty() ? said.Text() : MessageText(said.Message()), said.Detail());
        return;
    case loupe::HostOperationFailure::Kind::Unexpected:
        // Already in the crash log; said in the status too.
        ReportHostFailure(FormatText(Latin1(HostUnexpectedKey), said.Text()), said.Detail());
        return;
    }
}

// Only asks for the end: the running work notices through its token, and the frame then closes the
// channel and lowers the busy flag. The pointer is null outside the frame, so a late click does
// nothing.
void DataModelWorkspaceViewModel::CancelHostOperation()
{
    if (m_cancellation != nullptr)
        m_cancellation->Cancel();
}

// --- The library check ------------------------------------------------------------------------

std::optional<platform::LocalizedMessage> DataModelWorkspaceViewModel::PrepareOpenLibrary()
{
    // Without credentials this declines silently and opens no prompt. The prompt comes from
    // RunWithHostAccess, through which OpenLibraryCommand goes first.
    if (!CanRunHostAction() || !CanUseHost())
        return std::nullopt;
    if (!RefuseHostNames({{m_library.trimmed(), Role(loupe::HostTextRole::Library)}}))
        return std::nullopt;
    return Message(OpeningLibraryKey, {m_library});
}

// The start message lives in this coroutine's frame until the operation is done, which matters
// because RunHostOperationAsync takes it by reference.
QCoro::Task<void> DataModelWorkspaceViewModel::OpenLibraryAsync(platform::CancellationToken token)
{
    const std::optional<platform::LocalizedMessage> start = PrepareOpenLibrary();
    if (!start)
        co_return;
    co_await RunHostOperationAsync(
        *start, HostAccessNeed::Commands, &DataModelWorkspaceViewModel::OpenLibraryWorkAsync, std::move(token), true);
}

// Two steps on one open channel: the check of the library, then the read of its catalogue. The
// second runs only when EvaluateLibraryCheck returns true, so a library that is not confirmed
// leaves the table list and the diagram untouched.
QCoro::Task<void> DataModelWorkspaceViewModel::OpenLibraryWorkAsync(
    HostOperation& operation, platform::CancellationToken token)
{
    QPointer<DataModelWorkspaceViewModel> self(this);
    const platform::LocalizedMessage channelText = operation.ForCommands()->DisplayText();
    // A copy in the coroutine's frame, which stays valid across the await even if the view model
    // is destroyed.
    const QString library = m_library;
    const loupe::ObjectCheckResult result = co_await operation.CheckLibraryAsync(library, token);
    if (!self || !EvaluateLibraryCheck(result, channelText))
        co_return;
    const bool cleared = co_await LoadHostTablesAsync(operation, token);
    if (self)
        SayLibraryOpened(cleared);
}

// The status is built from whole messages. The second one is added only when TakeCatalog had to
// clear a diagram of another library, so the user learns why it is gone.
void DataModelWorkspaceViewModel::SayLibraryOpened(bool diagramCleared)
{
    QVariantList parts{QVariant::fromValue(Message(LibraryOpenedKey, {m_hostTables->Count(), m_library}))};
    if (diagramCleared)
        parts.append(QVariant::fromValue(Message(DiagramClearedKey, {m_library})));
    SetStatusParts(parts);
}

// There are three outcomes. A failed check is reported and returns false; a passed one records the
// library as verified and returns true; one that ran without confirming the library shows its
// diagnostics, puts the last verified name back and returns false.
bool DataModelWorkspaceViewModel::EvaluateLibraryCheck(
    const loupe::ObjectCheckResult& result, const platform::LocalizedMessage& channelText)
{
    m_hostLog.clear();
    Q_EMIT diagnosticsChanged();
    if (result.HasFailure()) {
        ReportHostFailure(MessageText(result.Message()), result.Output());
        return false;
    }
    if (result.Succeeded()) {
        m_verifiedLibrary = m_library;
        m_lastVerifiedLibrary = m_library;
        SetHostReplyText(QString());
        SetStatus(Message(
            result.Exempt() ? LibraryExemptKey : LibraryCheckedKey, {QVariant::fromValue(channelText), m_library}));
        SaveLastLibrary();
        NotifyHostState();
        return true;
    }
    ForgetVerifiedLibrary();
    // The diagnostics come before the restore because their messages read m_library. If SALES was
    // verified and STOCK is not confirmed, the status has to name STOCK; only then does the field
    // go back to SALES.
    ShowCheckDiagnostics(result, channelText);
    RestoreLastVerifiedLibrary();
    NotifyHostState();
    return false;
}

// One line for each authority the check asked for, with both names where either of two would do,
// followed by one line for each missing object.
QStringList DataModelWorkspaceViewModel::CheckDiagnosticLines(const loupe::ObjectCheckResult& result) const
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

void DataModelWorkspaceViewModel::ShowCheckDiagnostics(
    const loupe::ObjectCheckResult& result, const platform::LocalizedMessage& channelText)
{
    // The fields are set directly, not through SetHostReplyText, so that a single
    // diagnosticsChanged covers the log, channel, reply and visibility together.
    m_hostLog = CheckDiagnosticLines(result);
    m_hostChannelText = channelText;
    m_hostReplyText = result.Output();
    m_isDiagnosticsVisible = true;
    Q_EMIT diagnosticsChanged();
    // Nothing missing means the library or table could not be confirmed, which is said differently
    // from not found. Of several missing objects the status names the first; the log lists them
    // all.
    if (result.Missing().isEmpty())
        SetStatus(Message(NotConfirmedKey, {QVariant::fromValue(channelText), m_library}));
    else
        SetStatus(Message(NotFoundKey, {result.Missing().first()}));
}

// Does nothing before the first successful check, or when the field already holds that name. The
// flag is up only while SetLibrary runs, which sets this change apart from a name entered by the
// user.
void DataModelWorkspaceViewModel::RestoreLastVerifiedLibrary()
{
    if (m_lastVerifiedLibrary.isEmpty() || m_lastVerifiedLibrary == m_library)
        return;
    m_restoringLibrary = true;
    SetLibrary(m_lastVerifiedLibrary);
    m_restoringLibrary = false;
}

// --- The host table list ----------------------------------------------------------------------

QCoro::Task<bool> DataModelWorkspaceViewModel::LoadHostTablesAsync(
    HostOperation& operation, platform::CancellationToken token)
{
    // Returns true when taking the catalogue cleared a diagram. It also returns false when the
    // view model is gone, so callers test their own pointer before they use the result.
    QPointer<DataModelWorkspaceViewModel> self(this);
    SayReadingCatalog();
    const QString library = m_library;
    // The sink holds a guarded pointer and not this, because progress may still be reported after
    // the panel has been closed.
    const loupe::ProgressSink progress = [self](const platform::LocalizedMessage& message) {
        if (self)
            self->SetProgressText(message);
    };
    const loupe::TableCatalog catalog = co_await operation.ReadCatalogAsync(library, progress, token);
    if (!self)
        co_return false;
    co_return TakeCatalog(catalog);
}

void DataModelWorkspaceViewModel::SayReadingCatalog()
{
    SetStatus(Message(ReadingCatalogKey, {m_library}));
    SetProgressText(Message(CatalogProgressKey, {1, loupe::CatalogReader::StepCount}));
}

// Replaces the table list and keeps the diagram only if it belongs to the same library. With a
// diagram of SALES, reading STOCK clears it and returns true; reading SALES again keeps it and
// returns false. An empty diagram is cleared too, but without an undo step and without returning
// true.
bool DataModelWorkspaceViewModel::TakeCatalog(const loupe::TableCatalog& catalog)
{
    bool cleared = false;
    if (m_modelLibrary != m_library) {
        // The diagram was of another library: it goes, as one step the user can undo.
        if (HasTables()) {
            EditScope edit = BeginEdit();
            ClearModel();
            MarkModified();
            cleared = true;
        } else {
            ClearModel();
        }
    }
    m_hostTables->Clear();
    const QList<loupe::TableDefinition>& tables = catalog.Tables();
    for (const loupe::TableDefinition& table : tables) {
        m_hostTables->Append(new TableListItem(table));
        SetProgressText(Message(CatalogProgressKey, {m_hostTables->Count(), int(tables.size())}));
    }
    // Has to be computed before the next line, which makes both names equal. The new rows are
    // marked against the diagram only when it was kept; after a change of library it has just been
    // emptied.
    const bool otherLibrary = m_modelLibrary != m_library;
    m_modelLibrary = m_library;
    if (!otherLibrary)
        MarkHostTables();
    // The filtered list holds pointers to rows of the former table list, so it is rebuilt before
    // the panel is told of the new tables.
    RefreshFilteredHostTables();
    Q_EMIT hostTablesChanged();
    Q_EMIT summaryTextChanged();
    return cleared;
}

// --- Adding a table ---------------------------------------------------------------------------

std::optional<platform::LocalizedMessage> DataModelWorkspaceViewModel::PrepareAddTable(TableListItem* item)
{
    // A command argument that is not a table row arrives here as null and is declined. The other
    // conditions keep a table from being added twice at once or from a library that has not been
    // verified.
    if (item == nullptr || !item->CanAdd() || m_isBusy || !LibraryVerified())
        return std::nullopt;
    if (!RefuseHostNames({{m_library, Role(loupe::HostTextRole::Library)},
            {item->TableName(), Role(loupe::HostTextRole::TableName)}}))
        return std::nullopt;
    // Work methods receive only the operation and the token, so the row is handed over in a
    // member. It is set after the names have passed.
    m_addingItem = item;
    return Message(AddingTableKey, {item->TableName()});
}

QCoro::Task<void> DataModelWorkspaceViewModel::AddTableFromHostAsync(TableListItem* item)
{
    const std::optional<platform::LocalizedMessage> start = PrepareAddTable(item);
    if (!start)
        co_return;
    co_await RunHostOperationAsync(
        *start, HostAccessNeed::Commands, &DataModelWorkspaceViewModel::AddTableWorkAsync, {}, false);
}

QCoro::Task<void> DataModelWorkspaceViewModel::AddTableWorkAsync(
    HostOperation& operation, platform::CancellationToken token)
{
    QPointer<DataModelWorkspaceViewModel> self(this);
    // The row can disappear while the host is asked, for instance when the table list is rebuilt.
    // The guarded pointer shows this, and the table is then not added.
    QPointer<TableListItem> item = m_addingItem;
    if (!item)
        co_return;
    const platform::LocalizedMessage channelText = operation.ForCommands()->DisplayText();
    const QString library = m_library;
    const QString table = item->TableName();
    const loupe::ObjectCheckResult result = co_await operation.CheckTableAsync(library, table, token);
    if (!self || !item)
        co_return;
    if (result.HasFailure()) {
        ReportHostFailure(MessageText(result.Message()), result.Output());
    } else if (result.Succeeded()) {
        AddTable(item);
    } else {
        // The row is marked and the diagnostics are shown, but the library stays verified, so
        // other tables can be added without a new check. Only the failure branch above forgets it.
        item->SetIsMissingOnHost(true);
        ShowCheckDiagnostics(result, channelText);
    }
}

// --- The comparison with the catalogue --------------------------------------------------------

QCoro::Task<void> DataModelWorkspaceViewModel::CompareWithCatalogAsync(platform::CancellationToken token)
{
    if (!LoadedDocument() || !CanRunHostAction() || !RefuseLibraryName())
        co_return;
    // The comparison opens its own operation outside the usual frame: it neither raises the busy
    // flag nor writes a start status. It therefore has to ask for the sign-in itself, and the
    // repeated call goes through all the conditions again.
    if (!CanUseHost(HostAccessNeed::Queries)) {
        AskForSignIn([this] { return CompareWithCatalogAsync({}); }, HostAccessNeed::Queries);
        co_return;
    }
    QPointer<DataModelWorkspaceViewModel> self(this);
    // A copy, so that the catalogue is compared with the document that was open at the start, even
    // if another one is loaded during the read.
    const loupe::ModelDocumentDto document = *LoadedDocument();
    const QString library = m_library;
    HostOperation operation(m_hostAccess, m_hostUser.trimmed(), m_hostPassword);
    std::optional<loupe::TableCatalog> catalog;
    std::exception_ptr failure;
    try {
        co_await operation.OpenAsync(HostAccessNeed::Queries, token);
        catalog = co_await operation.ReadCatalogAsync(library, {}, token);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await operation.CloseAsync(Latin1(CrashSource));
    if (!self)
        co_return;
    // Reading the catalogue is the last step of the try block, so without a failure the optional
    // is filled and can be dereferenced.
    if (failure)
        ShowComparisonFailure(failure);
    else
        ShowDifferences(document, *catalog);
}

bool DataModelWorkspaceViewModel::RefuseLibraryName()
{
    return RefuseHostNames({{m_library, Role(loupe::HostTextRole::Library)}});
}

// The exception is thrown again only to sort it by type, so it must not be null. A channel or data
// error gets a short status and leaves the verified library alone, since the document itself did
// open. Anything else is treated like the failure of a normal operation.
void DataModelWorkspaceViewModel::ShowComparisonFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const loupe::HostChannelException&) {
        SetStatus(Message(CouldNotCompareKey));
    } catch (const ledger::DataAccessException&) {
        SetStatus(Message(CouldNotCompareKey));
    } catch (...) {
        ShowHostFailure(failure);
    }
}

// Without differences the list is empty and ShowMessageList opens no dialog, so a document that
// matches the catalogue does not interrupt the user.
void DataModelWorkspaceViewModel::ShowDifferences(
    const loupe::ModelDocumentDto& document, const loupe::TableCatalog& catalog)
{
    QStringList lines;
    for (const loupe::SchemaDifference& difference : loupe::ModelDocumentStore::FindDifferences(document, catalog))
        lines.append(MessageText(difference.Description()));
    ShowMessageList(ComparisonTitleKey, ComparisonTextKey, lines);
}

// --- The message dialog -----------------------------------------------------------------------

void DataModelWorkspaceViewModel::ShowMessageList(const char* titleKey, const char* textKey, const QStringList& lines)
{
    m_messageLines = lines;
    // Only a list with lines opens the dialog, so callers can pass their result without testing it
    // first.
    if (!lines.isEmpty()) {
        m_messageTitleKey = Latin1(titleKey);
        m_messageBodyKey = Latin1(textKey);
        m_isMessageOpen = true;
    }
    Q_EMIT messageChanged();
}

void DataModelWorkspaceViewModel::CloseMessage()
{
    if (SetField(m_isMessageOpen, false))
        Q_EMIT messageChanged();
}

// --- The DDS import ---------------------------------------------------------------------------

void DataModelWorkspaceViewModel::OpenImportPanel()
{
    // The library is proposed only while the field is empty. A name from an earlier visit to the
    // panel is kept.
    if (m_importLibrary.isEmpty())
        SetImportLibrary(EffectiveSourceLibrary());
    if (SetField(m_isImportPanelOpen, true))
        Q_EMIT importChanged();
}

void DataModelWorkspaceViewModel::CloseImportPanel()
{
    if (SetField(m_isImportPanelOpen, false))
        Q_EMIT importChanged();
}

// Blank fields fall back to defaults: the library to the effective source library, the file to the
// default source file. The member has no default. The names are checked after trimming and after
// the fallback, so the check sees exactly what the host command will use.
std::optional<platform::LocalizedMessage> DataModelWorkspaceViewModel::PrepareImport()
{
    if (!HasImportMember() || m_isBusy)
        return std::nullopt;
    const QString library = m_importLibrary.trimmed().isEmpty() ? EffectiveSourceLibrary() : m_importLibrary.trimmed();
    const QString sourceFile
        = m_importSourceFile.trimmed().isEmpty() ? Latin1(DefaultSourceFile) : m_importSourceFile.trimmed();
    const QString member = m_importMember.trimmed();
    if (!RefuseHostNames({{library, Role(loupe::HostTextRole::Library)},
            {sourceFile, Role(loupe::HostTextRole::SourceFile)}, {member, MemberRole()}}))
        return std::nullopt;
    // The checked names are kept apart from the panel's fields. An edit made while the operation
    // waits or runs cannot replace them with names that were not checked.
    m_importLibraryInUse = library;
    m_importSourceFileInUse = sourceFile;
    m_importMemberInUse = member;
    return Message(ImportingKey, {member});
}

QCoro::Task<void> DataModelWorkspaceViewModel::ImportDdsFromHostAsync(platform::CancellationToken token)
{
    const std::optional<platform::LocalizedMessage> start = PrepareImport();
    if (!start)
        co_return;
    co_await RunHostOperationAsync(
        *start, HostAccessNeed::Commands, &DataModelWorkspaceViewModel::ImportWorkAsync, std::move(token), false);
}

QCoro::Task<void> DataModelWorkspaceViewModel::ImportWorkAsync(
    HostOperation& operation, platform::CancellationToken token)
{
    QPointer<DataModelWorkspaceViewModel> self(this);
    const QString library = m_importLibraryInUse;
    const QString sourceFile = m_importSourceFileInUse;
    const QString member = m_importMemberInUse;
    const loupe::MemberLinesResult read = co_await operation.ReadMemberAsync(library, sourceFile, member, token);
    if (!self)
        co_return;
    const std::optional<loupe::DdsFileSummary> summary = ImportedSummary(read, member);
    if (!summary)
        co_return;
    // A source that names no common library is taken to be based on the current one.
    QString basedOn = summary->CommonLibrary();
    if (basedOn.isEmpty())
        basedOn = m_library;
    // The diagram is built from the loaded table list, so a source based on another library needs
    // that library's catalogue first. SetLibrary precedes the read because LoadHostTablesAsync
    // takes the name from m_library. If the read throws, the import is not applied.
    if (!platform::EqualsOrdinalIgnoreCase(basedOn, m_library)) {
        SetLibrary(basedOn);
        co_await LoadHostTablesAsync(operation, token);
        if (!self)
            co_return;
    }
    ApplyDdsImport(*summary, member, sourceFile);
    CloseImportPanel();
}

// Returns a summary only if the member could be read, it joins several files, and the library it
// names is fit for a host command. Each refusal is reported here, so the caller just stops on an
// empty result.
std::optional<loupe::DdsFileSummary> DataModelWorkspaceViewModel::ImportedSummary(
    const loupe::MemberLinesResult& read, const QString& member)
{
    if (read.Error()) {
        ReportHostFailure(MessageText(*read.Error()), read.Detail());
        return std::nullopt;
    }
    const std::optional<loupe::DdsFileSummary> summary = loupe::DdsModelBuilder::BuildFromSources(read.Lines());
    if (!summary || !summary->HasSeveral()) {
        ReportHostFailure(FormatText(Latin1(NotAJoinKey), member), QString());
        return std::nullopt;
    }
    // The library the source names goes into the catalogue read: it is checked like a typed one.
    const QString basedOn = summary->CommonLibrary();
    const platform::LocalizedMessage refusal = basedOn.isEmpty()
        ? platform::LocalizedMessage::Empty()
        : loupe::HostTextRules::CheckName(basedOn, Role(loupe::HostTextRole::BasedOnLibrary));
    if (!refusal.IsEmpty()) {
        ReportHostFailure(MessageText(refusal), QString());
        return std::nullopt;
    }
    return summary;
}

// Imports source lines that are already at hand and opens no channel. It cannot read a catalogue,
// so it needs one loaded before and otherwise names the library to open. Refusals go only into the
// status and leave the verified library as it is.
bool DataModelWorkspaceViewModel::ImportDdsSources(const QStringList& lines, const QString& name)
{
    const std::optional<loupe::DdsFileSummary> summary = loupe::DdsModelBuilder::BuildFromSources(lines);
    if (!summary || !summary->HasSeveral()) {
        SetStatus(Message(NotAJoinKey, {name}));
        return false;
    }
    if (!HasHostTables()) {
        const QString basedOn = summary->CommonLibrary();
        SetStatus(Message(NoCatalogKey, {basedOn.isEmpty() ? m_library : basedOn}));
        return false;
    }
    ApplyDdsImport(*summary, name, m_importSourceFile.trimmed());
    CloseImportPanel();
    return true;
}

void DataModelWorkspaceViewModel::ApplyDdsImport(
    const loupe::DdsFileSummary& summary, const QString& name, const QString& sourceFile)
{
    QStringList lines;
    {
        // Everything up to the end of this block forms one edit, so that the whole import is
        // undone in one step. The dialog and the final status come after it.
        EditScope edit = BeginEdit();
        QList<loupe::TableDefinition> catalogue;
        for (const TableListItem* item : m_hostTables->ToList())
            catalogue.append(item->Table());
        // The new diagram is built completely before the old one is cleared. If building throws,
        // the old model has not been touched.
        const loupe::DiagramBuildResult built = loupe::DiagramBuilder::Build(summary, catalogue);
        ClearModel();
        for (const loupe::TableNodePtr& node : built.Nodes())
            AppendTable(node);
        for (const loupe::RelationLinkPtr& relation : built.Relations())
            AppendRelation(relation);
        // The entries have to match the new tables before the field selection is applied to them.
        // They are brought in line once more after the layout.
        SyncEntries();
        const QStringList unplaced = loupe::DiagramBuilder::ApplyFieldSelection(Entries(), summary);
        // The file's select/omit rules come along: the file created from the model keeps them.
        LoadEntryGroupLists(summary.SelectOmit());
        SetSourceName(name);
        SetSourceRecordFormat(summary.RecordName());
        // The source's own description, or none: never the one of the document before.
        SetSourceDescription(summary.Text());
        // An import from lines can come without a source file name. The model then keeps the one
        // it has.
        if (!sourceFile.isEmpty())
            SetSourceFile(sourceFile);
        SetSourceKind(loupe::DocumentSourceKind::Join);
        MarkHostTables();
        AutoLayout();
        SyncEntries();
        NotifyModelShape();
        MarkModified();
        for (const platform::LocalizedMessage& message : built.Messages())
            lines.append(MessageText(message));
        // Long lists are cut to keep the dialog readable; mid copes with lists shorter than the
        // limit.
        if (!unplaced.isEmpty())
            lines.append(FormatText(Latin1(UnplacedKey), unplaced.mid(0, MaxUnplacedNames).join(Latin1(NameJoiner))));
        if (!summary.SelectOmit().isEmpty())
            lines.append(FormatText(Latin1(ImportedRulesKey), int(summary.SelectOmit().size())));
        const QStringList& notCarried = summary.NotCarried();
        for (const QString& statement : notCarried.mid(0, MaxNotCarriedLines))
            lines.append(FormatText(Latin1(NotCarriedKey), statement));
        // Says how many statements were left out above. With a limit of 5, say, and 8 statements,
        // the dialog shows 5 lines and then one that counts 3 more.
        if (notCarried.size() > MaxNotCarriedLines)
            lines.append(FormatText(Latin1(NotCarriedMoreKey), int(notCarried.size() - MaxNotCarriedLines)));
    }
    ShowMessageList(ImportTitleKey, ImportTextKey, lines);
    // Without notes the status counts the tables and relations. With notes it counts the lines of
    // the dialog instead.
    if (lines.isEmpty())
        SetStatus(Message(ImportedKey, {name, int(m_tables.size()), int(m_relations.size())}));
    else
        SetStatus(Message(ImportedWithNotesKey, {name, int(lines.size())}));
}

// --- The model query --------------------------------------------------------------------------

bool DataModelWorkspaceViewModel::PrepareModelQuery()
{
    if (m_isBusy || !HasTables())
        return false;
    // A model whose names would change the query is refused before anything is sent.
    try {
        // The query is built before the frame starts, so a refused name costs no connection and
        // raises no busy flag. The finished query waits in a member for ModelQueryWorkAsync.
        m_pendingQuery = loupe::HostQueryTemplates::RowCounts(BuildModel());
    } catch (const loupe::HostTextError& refused) {
        SetStatus(refused.UserMessage());
        return false;
    }
    return true;
}

QCoro::Task<void> DataModelWorkspaceViewModel::RunModelQueryAsync(platform::CancellationToken token)
{
    if (!PrepareModelQuery())
        co_return;
    co_await RunHostOperationAsync(Message(RunningModelQueryKey), HostAccessNeed::Queries,
        &DataModelWorkspaceViewModel::ModelQueryWorkAsync, std::move(token), false);
}

QCoro::Task<void> DataModelWorkspaceViewModel::ModelQueryWorkAsync(
    HostOperation& operation, platform::CancellationToken token)
{
    QPointer<DataModelWorkspaceViewModel> self(this);
    if (!m_pendingQuery)
        co_return;
    // The query is taken out of the member before the await, so each prepared query is sent at
    // most once.
    const loupe::HostQueryTemplate query = *m_pendingQuery;
    m_pendingQuery.reset();
    const loupe::HostQueryRows rows = co_await operation.RunQueryAsync(query, token);
    if (self)
        ShowModelQueryRows(rows);
}

// Only the first two columns of the first row are used. No row at all, or a row with a single
// column, is reported as a failure, which keeps at(0) and at(1) within range.
void DataModelWorkspaceViewModel::ShowModelQueryRows(const loupe::HostQueryRows& rows)
{
    if (rows.isEmpty() || rows.first().size() < 2) {
        ReportHostFailure(Text(Latin1(ModelQueryEmptyKey)), QString());
        return;
    }
    const platform::LocalizedMessage result = Message(ModelQueryResultKey, {rows.first().at(0), rows.first().at(1)});
    m_modelQueryResultText.parts = {QVariant::fromValue(result)};
    // The result is kept as message parts and rendered from them; the same message also goes into
    // the status.
    Render(m_modelQueryResultText);
    Q_EMIT modelQueryResultTextChanged();
    SetStatus(result);
}

// --- Diagnostics and reset --------------------------------------------------------------------

void DataModelWorkspaceViewModel::HideDiagnostics()
{
    if (SetField(m_isDiagnosticsVisible, false))
        Q_EMIT diagnosticsChanged();
}

// Declined while an operation runs, since its work would go on writing into the tables and the
// model cleared here. m_lastVerifiedLibrary is left alone, so a failed check after a reset can
// still bring that name back.
void DataModelWorkspaceViewModel::ResetWorkspace()
{
    if (m_isBusy)
        return;
    ClearPassword();
    m_hostLog.clear();
    m_hostReplyText.clear();
    m_isDiagnosticsVisible = false;
    Q_EMIT diagnosticsChanged();
    m_verifiedLibrary.clear();
    m_modelLibrary.clear();
    SetLibrary(m_settings->Current().WorkspaceSource());
    SetStatus(platform::LocalizedMessage::Empty());
    SetHostTableFilter(QString());
    SetZoom(1.0);
    ClearModel();
    m_hostTables->Clear();
    // The filtered list would otherwise go on pointing to the rows just removed.
    RefreshFilteredHostTables();
    Q_EMIT hostTablesChanged();
    NotifyHostState();
}

// --- Commands ---------------------------------------------------------------------------------

AsyncCommand* DataModelWorkspaceViewModel::OpenLibraryCommand()
{
    // The gate comes before the checks of OpenLibraryAsync, so a missing login leads to the
    // prompt. The conditions are then tested after the sign-in, against the state at that time.
    return EnsureAsyncCommand(
        m_openLibrary, [this](QVariant) { return RunWithHostAccess([this] { return OpenLibraryAsync({}); }); });
}

AsyncCommand* DataModelWorkspaceViewModel::ConfirmCredentialsCommand()
{
    return EnsureAsyncCommand(m_confirmCredentials, [this](QVariant) { return ConfirmCredentialsAsync(); });
}

Command* DataModelWorkspaceViewModel::CancelCredentialsCommand()
{
    return EnsureCommand(m_cancelCredentials, [this](const QVariant&) { CancelCredentials(); });
}

AsyncCommand* DataModelWorkspaceViewModel::AddTableFromHostCommand()
{
    // No gate is needed here: the row is checked first, and RunHostOperationAsync asks for the
    // sign-in itself if it is missing.
    return EnsureAsyncCommand(m_addTableFromHost,
        [this](QVariant item) { return AddTableFromHostAsync(qobject_cast<TableListItem*>(item.value<QObject*>())); });
}

AsyncCommand* DataModelWorkspaceViewModel::ModelQueryCommand()
{
    return EnsureAsyncCommand(m_modelQuery, [this](QVariant) {
        // The gate is asked for query access, the same need RunModelQueryAsync passes on. A
        // different one could let the action through here only to have the frame prompt for a
        // login.
        return RunWithHostAccess([this] { return RunModelQueryAsync({}); }, HostAccessNeed::Queries);
    });
}

Command* DataModelWorkspaceViewModel::OpenImportPanelCommand()
{
    return EnsureCommand(m_openImportPanel, [this](const QVariant&) { OpenImportPanel(); });
}

Command* DataModelWorkspaceViewModel::CloseImportPanelCommand()
{
    return EnsureCommand(m_closeImportPanel, [this](const QVariant&) { CloseImportPanel(); });
}

AsyncCommand* DataModelWorkspaceViewModel::ImportFromHostCommand()
{
    return EnsureAsyncCommand(m_importFromHost,
        [this](QVariant) { return RunWithHostAccess([this] { return ImportDdsFromHostAsync({}); }); });
}

Command* DataModelWorkspaceViewModel::HideDiagnosticsCommand()
{
    return EnsureCommand(m_hideDiagnostics, [this](const QVariant&) { HideDiagnostics(); });
}

Command* DataModelWorkspaceViewModel::CancelHostOperationCommand()
{
    return EnsureCommand(m_cancelHostOperation, [this](const QVariant&) { CancelHostOperation(); });
}

Command* DataModelWorkspaceViewModel::ResetWorkspaceCommand()
{
    return EnsureCommand(m_resetWorkspace, [this](const QVariant&) { ResetWorkspace(); });
}

Command* DataModelWorkspaceViewModel::CloseMessageCommand()
{
    return EnsureCommand(m_closeMessage, [this](const QVariant&) { CloseMessage(); });
}

} // namespace vitrine
