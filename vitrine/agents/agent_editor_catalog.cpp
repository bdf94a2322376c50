// The agent editor's catalogue: the sign-in it may need, loading one library's catalogue and
// the filtered list of its entries.

#include "vitrine/agents/agent_editor_view_model.h"

#include "keel/ftp/transfer_error_text.h"
#include "loupe/model/host_channel_choice.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/toolkit/messages.h"

namespace vitrine {

namespace {

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// Invariant upper case, unit by unit.
QString UpperInvariant(const QString& text)
{
    // Each QChar maps to exactly one other, so the length stays the same: "straße" becomes
    // "STRAßE", where QString::toUpper would give "STRASSE".
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

} // namespace

QString AgentEditorViewModel::SessionHost() const
{
    return m_session ? m_session->Host() : QString();
}

bool AgentEditorViewModel::IsDataConnectionAvailable() const
{
    return loupe::SourceReachingHost(m_connection.get(), SessionHost()) != nullptr;
}

// A service without a channel of the editor's own always counts as usable, and so does one whose
// channel was opened with a user and password. Only a channel that runs over the data connection
// has to be checked against that connection's present source.
bool AgentEditorViewModel::HasUsableService() const
{
    if (!m_catalogService)
        return false;
    if (!m_channel || !m_channelOverConnection)
        return true;
    // A connection closed, opened again or opened to another host since: that channel is done.
    const std::shared_ptr<ledger::IDataSource> source = m_channelSource.lock();
    // lock() gives null once the source is destroyed. The null test comes first because a closed
    // connection may give null as well, and two nulls would compare as equal.
    return source && loupe::SourceReachingHost(m_connection.get(), SessionHost()) == source;
}

void AgentEditorViewModel::DropOwnService()
{
    // Without a channel of the editor's own there is nothing to drop, and a catalogue service that
    // came from elsewhere stays in place.
    if (!m_channel)
        return;
    m_catalogService.reset();
    m_channel.reset();
    m_channelSource.reset();
    m_channelOverConnection = false;
    NotifySignIn();
}

bool AgentEditorViewModel::NeedsSignIn() const
{
    return !HasUsableService() && !IsDataConnectionAvailable();
}

bool AgentEditorViewModel::NeedsCredentials() const
{
    // The user name is trimmed but the password is not: a user of only blanks counts as missing, a
    // password of blanks as given.
    return NeedsSignIn() && (m_catalogUser.trimmed().isEmpty() || m_catalogPassword.isEmpty());
}

bool AgentEditorViewModel::CanLoadCatalog() const
{
    // The setters of the busy flag, the library, the user and the password each call NotifySignIn,
    // which makes the commands ask this again. A further condition here needs the same call, or
    // the buttons keep an outdated state.
    return !m_isBusy && !m_libraryText.trimmed().isEmpty() && !NeedsCredentials();
}

QString AgentEditorViewModel::CatalogHint() const
{
    // The library is asked for first; the credentials hint appears only once a library is entered.
    if (m_libraryText.trimmed().isEmpty())
        return Text(Key(LibraryHintKey));
    if (NeedsCredentials())
        return Text(Key(CredentialsHintKey));
    return QString();
}

void AgentEditorViewModel::NotifySignIn()
{
    Q_EMIT signInChanged();
    for (AsyncCommand* command : {m_loadCatalogCommand, m_refreshCatalogCommand}) {
        // A command stays null until its accessor is first called, and the setters can run before
        // that.
        if (command)
            command->RaiseCanExecuteChanged();
    }
}

void AgentEditorViewModel::SetLibraryText(const QString& value)
{
    if (!SetField(m_libraryText, value))
        return;
    Q_EMIT libraryTextChanged();
    NotifySignIn();
}

void AgentEditorViewModel::SetCatalogUser(const QString& value)
{
    if (!SetField(m_catalogUser, value))
        return;
    Q_EMIT catalogUserChanged();
    NotifySignIn();
}

void AgentEditorViewModel::SetCatalogPassword(const QString& value)
{
    if (!SetField(m_catalogPassword, value))
        return;
    Q_EMIT catalogPasswordChanged();
    NotifySignIn();
}

void AgentEditorViewModel::SetFtpPort(int port)
{
    if (port < 1 || port > 65535) {
        // The port is unchanged, yet the signal is sent so that a bound field reads the kept value
        // again: with 2121 kept, an entry of 70000 falls back to 2121.
        Q_EMIT ftpPortChanged();
        return;
    }
    if (SetField(m_ftpPort, port))
        Q_EMIT ftpPortChanged();
}

void AgentEditorViewModel::SetIsBusy(bool value)
{
    if (!SetField(m_isBusy, value))
        return;
    Q_EMIT isBusyChanged();
    NotifySignIn();
}

void AgentEditorViewModel::SetCatalogSection(qint32 value)
{
    if (!SetField(m_catalogSection, value))
        return;
    Q_EMIT catalogSectionChanged();
    RebuildCatalogEntries();
}

void AgentEditorViewModel::SetCatalogSearchText(const QString& value)
{
    if (!SetField(m_catalogSearchText, value))
        return;
    Q_EMIT catalogSearchTextChanged();
    RebuildCatalogEntries();
}

void AgentEditorViewModel::SetProgressText(const platform::LocalizedMessage& value)
{
    if (SetField(m_progressText, value))
        Q_EMIT progressTextChanged();
}

void AgentEditorViewModel::SetStatusMessage(const platform::LocalizedMessage& value)
{
    if (SetField(m_statusMessage, value))
        Q_EMIT statusMessageChanged();
}

void AgentEditorViewModel::SetCatalogStatusText(const QString& value)
{
    if (SetField(m_catalogStatusText, value))
        Q_EMIT catalogStatusTextChanged();
}

void AgentEditorViewModel::RebuildCatalogEntries()
{
    // Before the first successful load there is nothing to filter, and the status text is left as
    // it is.
    if (!m_catalog) {
        m_catalogEntries->Clear();
        return;
    }
    const QString search = m_catalogSearchText.trimmed();
    QList<QObject*> items;
    for (const pilot::AgentCatalogEntry& entry : m_catalog->Entries) {
        // Kind 0 goes to the tables section and every other kind to the other one; a section value
        // that is neither of the two lets all entries through.
        if ((m_catalogSection == TablesSection && entry.Kind() != 0)
            || (m_catalogSection == OtherSection && entry.Kind() == 0))
            continue;
        // The search ignores case and matches anywhere in the name or the description, so "ord"
        // finds an entry named "CUSTORDERS".
        if (!search.isEmpty() && !UpperInvariant(entry.Name()).contains(UpperInvariant(search))
            && !UpperInvariant(entry.Description()).contains(UpperInvariant(search)))
            continue;
        items.append(new CatalogTableItem(entry, FindTable(entry.Schema(), entry.Name()) != nullptr));
    }
    m_catalogEntries->Reset(items);
    // Has to follow the Reset, because the text takes the number of shown entries from the list:
    // 12 shown of 40 loaded, for example.
    UpdateCatalogStatusText();
}

void AgentEditorViewModel::UpdateCatalogStatusText()
{
    if (m_catalog) {
        SetCatalogStatusText(FormatText(
            Key(CatalogStatusKey), m_catalogEntries->Count(), int(m_catalog->Entries.size()), m_catalog->Library));
    }
}

QCoro::Task<void> AgentEditorViewModel::LoadCatalogAsync(platform::CancellationToken token)
{
    const QString library = UpperInvariant(m_libraryText.trimmed());
    // The busy test also protects m_loadCancellation: a second load would replace the source that
    // cancels the running one.
    if (library.isEmpty() || m_isBusy)
        co_return;
    QPointer<AgentEditorViewModel> self(this);
    // The editor can be destroyed during any wait below, so this is asked after each co_await
    // before a member is touched.
    const auto gone = [&self] { return !self || self->m_destroying; };
    // The editor's own source ends the load when the editor goes or the user cancels.
    m_loadCancellation = platform::CancellationSource::CreateLinked(token);
    // Kept as a local because m_loadCancellation is reset before the error handling asks whether
    // the load was cancelled.
    const platform::CancellationToken loadToken = m_loadCancellation->Token();
    SetIsBusy(true);
    SetStatusMessage({});
    std::exception_ptr failure;
    try {
        if (!HasUsableService())
            DropOwnService();
        std::shared_ptr<pilot::IAgentCatalogService> service = m_catalogService;
        if (!service) {
            // User, password and host are copied before the wait, so edits made while the channel
            // opens do not reach this sign-in.
            const QString user = m_catalogUser.trimmed();
            const QString password = m_catalogPassword;
            const QString host = SessionHost();
            const bool overConnection
                = loupe::ServesWithoutLogin(m_connection.get(), host, loupe::HostAccessNeed::Queries);
            // Noted before the wait: if the connection is reopened while the channel opens,
            // HasUsableService later compares against the source of the start and rejects the
            // channel.
            const std::shared_ptr<ledger::IDataSource> source
                = overConnection ? m_connection->DataSource() : std::shared_ptr<ledger::IDataSource>();
            QCoro::Task<std::unique_ptr<loupe::IHostChannel>> opening = loupe::OpenHostChannelAsync(
                m_connection, host, m_ftpPort, user, password, loupe::HostAccessNeed::Queries, loadToken);
            std::shared_ptr<loupe::IHostChannel> channel = co_await std::move(opening);
            if (gone())
                co_return;
            // Signed in: the password is not kept, and the channel serves every later load.
            m_channel = channel;
            m_channelSource = source;
            m_channelOverConnection = overConnection;
            m_catalogService = std::make_shared<pilot::AgentCatalogService>(channel);
            service = m_catalogService;
            // Cleared only after the service is set. The setter notifies the sign-in state, and
            // with the service in place the empty password no longer counts as missing
            // credentials.
            SetCatalogPassword(QString());
            // Needed as well, since the setter stays silent when the password was already empty,
            // as it can be over the data connection.
            NotifySignIn();
        }
        const loupe::ProgressSink progress = [self](const platform::LocalizedMessage& step) {
            if (self && !self->m_destroying)
                self->SetProgressText(step);
        };
        QCoro::Task<pilot::AgentCatalog> loading = service->LoadLibraryAsync(library, progress, loadToken);
        pilot::AgentCatalog catalog = co_await std::move(loading);
        if (gone())
            co_return;
        // Replaced only after a complete call, so a failed or cancelled load leaves the former
        // catalogue and its list on view.
        m_catalog = std::move(catalog);
        RebuildCatalogEntries();
        if (m_catalog->IsPartial)
            SetStatusMessage(PanelMessage(Key(CatalogPartialKey)));
    } catch (...) {
        // Only stored here: the handling below writes to members and has to wait until the editor
        // is known to exist.
        failure = std::current_exception();
    }
    if (gone())
        co_return;
    m_loadCancellation.reset();
    // The busy state ends before the failure is sorted out, so the editor can load again even when
    // the exception is passed on.
    SetIsBusy(false);
    SetProgressText({});
    if (failure) {
        const QString host = SessionHost();
        // Rethrown to pick the message by type. A type not caught here leaves the coroutine and is
        // reported by RunCatalogLoadAsync.
        try {
            std::rethrow_exception(failure);
        } catch (const loupe::HostChannelException& error) {
            SetStatusMessage(error.Reason());
        } catch (const platform::OperationCanceled&) {
            // Not cancelled here: a wait of the channel ran out.
            SetStatusMessage(
                PanelMessage(Key(loadToken.IsCancellationRequested() ? CatalogCancelledKey : CatalogTimedOutKey)));
        } catch (const platform::SocketError& error) {
            // The FTP connection broke (the host closes idle ones): the next load signs in again.
            DropOwnService();
            SetStatusMessage(keel::TransferErrorText::ToMessage(error, host, m_ftpPort));
        } catch (const platform::IoError& error) {
            DropOwnService();
            SetStatusMessage(keel::TransferErrorText::ToMessage(error, host, m_ftpPort));
        }
    }
}

QCoro::Task<void> AgentEditorViewModel::RefreshCatalogAsync(platform::CancellationToken token)
{
    // Without this the load could be answered from the service's cache instead of the host.
    if (m_catalogService)
        m_catalogService->ClearCache();
    QCoro::Task<void> load = LoadCatalogAsync(std::move(token));
    co_await std::move(load);
}

void AgentEditorViewModel::CancelCatalogLoad()
{
    // Only asks for the end: the busy flag and the cancelled message follow when LoadCatalogAsync
    // itself comes back from its wait.
    if (m_loadCancellation)
        m_loadCancellation->Cancel();
}

QCoro::Task<void> AgentEditorViewModel::RunCatalogLoadAsync(bool refresh)
{
    QPointer<AgentEditorViewModel> self(this);
    try {
        QCoro::Task<void> run = refresh ? RefreshCatalogAsync({}) : LoadCatalogAsync({});
        co_await std::move(run);
    } catch (...) {
        // Nothing unexpected leaves the command: it is kept in the crash log and said in the status.
        const std::exception_ptr failure = std::current_exception();
        // Reported even when the editor is gone by now; only the status message needs a living
        // editor.
        platform::ReportUnhandledException(Key(CrashSource), failure);
        if (self && !self->m_destroying)
            self->SetStatusMessage(PanelMessage(Key(CatalogFailedKey), FailureDescription(failure)));
    }
}

AsyncCommand* AgentEditorViewModel::LoadCatalogCommand()
{
    return EnsureAsyncCommand(
        m_loadCatalogCommand, [this](QVariant) { return RunCatalogLoadAsync(false); },
        [this] { return CanLoadCatalog(); });
}

AsyncCommand* AgentEditorViewModel::RefreshCatalogCommand()
{
    // Shares its condition with the load command, so both are blocked while either one runs.
    return EnsureAsyncCommand(
        m_refreshCatalogCommand, [this](QVariant) { return RunCatalogLoadAsync(true); },
        [this] { return CanLoadCatalog(); });
}

} // namespace vitrine
