/*
 * Runs the state behind the main window: the session tabs and the selected one, the panels with
 * their menu entries, language, theme, splash, title and notices. The constructor wires the
 * collaborators together and opens the first tab; later tab changes go through SetSelectedSession,
 * which informs the panel registry and recomputes the title. Values derived from several sources
 * are recomputed by Update methods, which signal only when the result differs from the one last
 * shown. Closing a connected tab, connecting over a live session and closing the window can each
 * raise a question first, and the work then continues from its answer. The closing coroutines
 * watch this object through a QPointer, as it may be deleted while they wait.
 */
#include "vitrine/shell/main_view_model.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/terminal/terminal_alarm.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/window_title.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"

#include <QPointer>
#include <QScopeGuard>

namespace vitrine {
namespace {

QString Id(const char* id)
{
    return QString::fromLatin1(id);
}

} // namespace

// Null stores are replaced by default ones, so the rest of the class uses both without checks. The
// order of the body matters: later steps call into the objects made by earlier ones.
MainViewModel::MainViewModel(std::shared_ptr<SettingsService> settings, std::shared_ptr<keel::ProfileStore> profiles,
    std::optional<std::chrono::milliseconds> splashDuration, UpdateCheckViewModel* updateCheck, QObject* parent)
    : ViewModelBase(parent)
    , m_settings(settings ? std::move(settings) : std::make_shared<SettingsService>())
    , m_profiles(profiles ? std::move(profiles) : std::make_shared<keel::ProfileStore>())
    , m_sessions(new TypedListModel<SessionTab>(false, this))
{
    m_links = ProductLinks::FromSettings(m_settings->Current());
    m_updateCheck = updateCheck ? updateCheck : new UpdateCheckViewModel(m_settings, nullptr, std::nullopt, this);
    // A check passed in is taken over like one made here: as a child it is deleted with this view
    // model.
    m_updateCheck->setParent(this);
    m_confirmation = new SessionEndConfirmation(this);
    // The terminals are asked for at the time of need rather than handed over once, so tabs opened
    // later are included.
    m_display = new TerminalDisplayPreferences(
        Settings(), [this] { return Terminals(); }, [this](const auto& change) { SaveSettings(change); }, this);
    // The application's one data connection: the data access panel edits it, the workspace,
    // the generator and the agents read it.
    m_panels = new PanelRegistry(m_settings, m_profiles, AppServices::DataAccessGuard(),
        std::make_shared<ledger::DataConnection>(AppServices::DataAccessGuard()),
        {[this] { return CurrentTerminal(); },
            [this](const QString& id) { return m_selectedSession ? m_selectedSession->Part(id) : nullptr; },
            [this] { return RequestConnectAsync(); }, [this](qint32 language) { SelectLanguage(language); }},
        this);
    RegisterPanels(*m_panels);
    RegisterShellEntries();
    // The stores have loaded by now (the connection form reads the profiles): a damaged file
    // has given the defaults and a notice, told from that read.
    m_panels->WindowPart(Id(ConnectionPanelId));
    m_startupNotice = LinesMessage({m_settings->LoadNotice(), m_profiles->LoadNotice()});
    m_panels->Complete();
    // Open at start, as a fresh installation asks where to connect.
    m_panels->SetOpen(Id(ConnectionPanelId), true);

    connect(m_display, &TerminalDisplayPreferences::changed, this, &MainViewModel::displayChanged);
    connect(m_panels, &PanelRegistry::openPanelsChanged, this, &MainViewModel::openPanelsChanged);
    connect(m_panels, &PanelRegistry::openPanelsChanged, this, &MainViewModel::UpdateAnyPanelOpen);
    connect(m_updateCheck, &UpdateCheckViewModel::isOpenChanged, this, &MainViewModel::UpdateAnyPanelOpen);
    connect(m_confirmation, &SessionEndConfirmation::isOpenChanged, this, &MainViewModel::UpdateAnyPanelOpen);
    connect(m_confirmation, &SessionEndConfirmation::windowCloseAgreed, this, &MainViewModel::windowCloseConfirmed);
    connect(ProfileForm(), &ProfileFormViewModel::canConnectChanged, this, &MainViewModel::canConnectChanged);

    // The language comes before the first tab so that its title is in the user's language.
    const std::optional<keel::ConnectionProfile>& profile = ProfileForm()->SelectedProfile();
    // A language stored in the selected profile wins over the one in the settings; without a
    // profile, or with one that names no language, the settings decide.
    const std::optional<keel::InterfaceLanguage> own = profile ? profile->Language() : std::nullopt;
    // ApplyLanguage rather than SelectLanguage: start-up must not write the language back to the
    // settings or the profile.
    ApplyLanguage(static_cast<qint32>(own ? *own : Settings().Language()));
    SessionTab* first = CreateSessionTab();
    // Appended before it is selected, because SetSelectedSession ignores a tab that is not in the
    // list.
    m_sessions->Append(first);
    SetSelectedSession(first);
    ApplyTheme(static_cast<qint32>(Settings().Theme()));

    // The starting value for later comparisons, set without a signal; UpdateAnyPanelOpen signals
    // only departures from it.
    m_shownAnyPanelOpen = IsAnyPanelOpen();
    // The splash stays for at least its duration; a coarse timer may end it 5% early.
    m_splashTimer.setSingleShot(true);
    m_splashTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_splashTimer, &QTimer::timeout, this, &MainViewModel::CloseSplash);
    ShowSplash(splashDuration ? *splashDuration : DefaultSplashDuration);
    // Nothing waits for this task; the token is its only tie to the view model's lifetime and is
    // cancelled in the destructor.
    platform::FireAndForget(
        m_updateCheck->CheckAtStartupAsync(m_lifetime.Token()), QStringLiteral("start-up update check"));
}

MainViewModel::~MainViewModel()
{
    // A start-up update check still running ends quietly.
    m_lifetime.Cancel();
}

// The shell's own entries of the Session and Tools menus, among the panels'.
void MainViewModel::RegisterShellEntries()
{
    using Entry = PanelMenuEntry;
    m_panels->AddShellEntry(Entry(Id("menuDisconnect"), TrKey("MenuDisconnect"), Id("IconDisconnect"),
                                PanelMenu::Session, 110, PanelEnabling::WhileConnected),
        DisconnectCommand());
    m_panels->AddShellEntry(
        Entry(Id("menuNewSession"), TrKey("MenuNewSession"), Id("IconNewSession"), PanelMenu::Session, 300)
            .WithShortcut(Id("Ctrl+T")),
        NewSessionCommand());
    m_panels->AddShellEntry(
        Entry(Id("menuCloseSession"), TrKey("MenuCloseSession"), Id("IconCloseSession"), PanelMenu::Session, 310)
            .WithShortcut(Id("Ctrl+W")),
        CloseSessionCommand());
    // Zoom 1 and the panned screen back in place, whatever the wheel did: the page's terminal.
    m_panels->AddShellEntry(
        Entry(Id("menuResetTerminalZoom"), TrKey("MenuResetZoom"), Id("IconFitView"), PanelMenu::Tools, 600), nullptr,
        QStringLiteral("resetTerminalZoom"));
}

// Makes a tab without listing or selecting it, which is left to the caller. It has to run before
// the append, since the title takes the count plus one: with two tabs listed, the new one is
// number 3.
SessionTab* MainViewModel::CreateSessionTab()
{
    auto* terminal = new TerminalSessionViewModel(std::make_shared<ConsoleBeepAlarm>());
    m_display->SetUp(*terminal, Settings());
    // Numbers count the open tabs, so a closed tab's number comes round again.
    auto* tab = new SessionTab(QString(), terminal, m_panels, this);
    tab->SetTitle(PanelMessage(Id(SessionTitleKey), qint32(m_sessions->Count() + 1)));
    // A tab that loses its connection while selected asks where to connect.
    connect(tab, &SessionTab::isConnectedChanged, this, [this] {
        // The test looks at the selected terminal, not at the tab that signalled: a background tab
        // that drops while the selected one is connected opens no panel.
        const TerminalSessionViewModel* selected = CurrentTerminal();
        if (selected != nullptr && !selected->IsConnected())
            m_panels->SetOpen(Id(ConnectionPanelId), true);
        UpdateWindowTitle();
    });
    return tab;
}

QList<TerminalSessionViewModel*> MainViewModel::Terminals() const
{
    QList<TerminalSessionViewModel*> terminals;
    for (const SessionTab* tab : m_sessions->ToList())
        terminals.append(tab->Terminal());
    return terminals;
}

// Null, the tab already selected and a tab outside the list are ignored, so callers need not
// check. The member changes before the signal, so listeners already find the new tab.
void MainViewModel::SetSelectedSession(SessionTab* tab)
{
    if (tab == nullptr || tab == m_selectedSession || !m_sessions->Contains(tab))
        return;
    m_selectedSession = tab;
    for (SessionTab* each : m_sessions->ToList())
        each->SetIsSelected(each == tab);
    Q_EMIT selectedSessionChanged();
    m_panels->SelectedTabChanged();
    UpdateWindowTitle();
}

void MainViewModel::NewSession()
{
    SessionTab* tab = CreateSessionTab();
    m_sessions->Append(tab);
    SetSelectedSession(tab);
    UpdateCanCloseSession();
    m_panels->SetOpen(Id(ConnectionPanelId), true);
}

// Takes the tab out of the list first and only then waits for its disposal, so the window moves on
// at once. A null or already removed tab is ignored, which makes a second request harmless.
QCoro::Task<void> MainViewModel::CloseSessionAsync(SessionTab* tab)
{
    const int index = m_sessions->IndexOf(tab);
    if (tab == nullptr || index < 0)
        co_return;
    // Without this, the connection ending during disposal would still reach the handler from
    // CreateSessionTab, which can open the connection panel.
    disconnect(tab, nullptr, this, nullptr);
    const bool wasSelected = tab == m_selectedSession;
    m_sessions->RemoveAt(index);
    // The tab no longer belongs to the root: it is deleted once disposed, even when the root
    // goes first.
    tab->setParent(nullptr);
    // The list is never left empty: closing the last tab opens a fresh one. Otherwise the tab that
    // moved into the gap is selected, or the new last one: closing index 2 of three leaves two,
    // and min(2, 1) selects index 1.
    if (m_sessions->Count() == 0)
        NewSession();
    else if (wasSelected)
        SetSelectedSession(m_sessions->At(std::min(index, m_sessions->Count() - 1)));
    UpdateCanCloseSession();

    QPointer<MainViewModel> self(this);
    QPointer<SessionTab> closing(tab);
    // Runs however the coroutine ends, also by an exception from the disposal, so the parentless
    // tab is not leaked.
    const auto release = qScopeGuard([closing] {
        if (closing)
            closing->deleteLater();
    });
    co_await tab->DisposeAsync();
    if (self)
        UpdateWindowTitle();
}

// A tab that is not connected closes without a question. For a connected one this returns once the
// question is put, and the closing starts from the answer.
QCoro::Task<void> MainViewModel::RequestCloseSessionAsync(SessionTab* tab)
{
    if (tab == nullptr || !m_sessions->Contains(tab))
        co_return;
    if (!tab->IsConnected()) {
        co_await CloseSessionAsync(tab);
        co_return;
    }
    // The tab may be closed and deleted by another route while the question is open, so it is held
    // weakly.
    QPointer<SessionTab> closing(tab);
    m_confirmation->AskBeforeClosingTab(tab->Terminal()->Host(), [this, closing] {
        // The coroutine takes its state as parameters: the answer's callback may be gone
        // before the close it starts has ended.
        return [](MainViewModel* self, QPointer<SessionTab> target) -> QCoro::Task<void> {
            if (target)
                co_await self->CloseSessionAsync(target);
        }(this, closing);
    });
}

// Both signals hang on the one stored value, so the tab strip's visibility is announced together
// with the ability to close.
void MainViewModel::UpdateCanCloseSession()
{
    if (SetField(m_shownCanCloseSession, CanCloseSession())) {
        Q_EMIT canCloseSessionChanged();
        Q_EMIT isSessionTabStripVisibleChanged();
    }
}

void MainViewModel::UpdateAnyPanelOpen()
{
    if (SetField(m_shownAnyPanelOpen, IsAnyPanelOpen()))
        Q_EMIT isAnyPanelOpenChanged();
}

QCoro::Task<void> MainViewModel::ExecuteKeyBarButtonAsync(std::optional<KeyBarButton> button)
{
    if (button)
        co_await KeyBarButtons::PressAsync(CurrentTerminal(), *button);
}

// The tabs are disposed one after another, and the panels' window parts stop only after the last.
// The panels are not touched if this object went away meanwhile.
QCoro::Task<void> MainViewModel::DisposeAsync()
{
    const QList<SessionTab*> tabs = m_sessions->ToList();
    QPointer<MainViewModel> self(this);
    for (SessionTab* tab : tabs)
        co_await tab->DisposeAsync();
    if (self)
        co_await m_panels->StopWindowPartsAsync();
}

// Asks only when a live session would be given up for a connection the form allows; in the other
// cases ConnectAsync runs directly.
QCoro::Task<void> MainViewModel::RequestConnectAsync()
{
    const TerminalSessionViewModel* terminal = CurrentTerminal();
    if (terminal == nullptr || !terminal->IsConnected() || !ProfileForm()->CanConnect()) {
        co_await ConnectAsync();
        co_return;
    }
    // The answer connects the tab selected then; the form is read when it comes.
    m_confirmation->AskBeforeConnecting(terminal->Host(), [this]() { return ConnectAsync(); });
}

// Unsaved documents come before connected sessions, one at a time: the first tab with changes gets
// its question and the search stops. False keeps the window open for now; the go-ahead comes later
// as windowCloseConfirmed.
bool MainViewModel::confirmWindowClose()
{
    for (SessionTab* tab : m_sessions->ToList()) {
        auto* workspace = tab->Part<DataModelWorkspaceViewModel>(WorkspacePanelId);
        if (workspace == nullptr || !workspace->Document()->HasUnsavedChanges())
            continue;
        // Each further attempt to close the window comes through here again; a second connection
        // would repeat the signal for one answer.
        connect(workspace, &DataModelWorkspaceViewModel::quitAgreed, this, &MainViewModel::windowCloseConfirmed,
            Qt::UniqueConnection);
        SetSelectedSession(tab);
        workspace->Document()->AskBeforeQuit();
        Q_EMIT unsavedDocumentShown(QString::fromLatin1(WorkspacePanelId));
        return false;
    }
    return m_confirmation->ConfirmWindowClose(ConnectedHosts());
}

QStringList MainViewModel::ConnectedHosts() const
{
    QStringList hosts;
    for (const TerminalSessionViewModel* terminal : Terminals()) {
        if (terminal->IsConnected())
            hosts.append(terminal->Host());
    }
    return hosts;
}

void MainViewModel::UpdateWindowTitle()
{
    const TerminalSessionViewModel* terminal = CurrentTerminal();
    const QString endpoint = terminal != nullptr && terminal->IsConnected() ? terminal->Endpoint() : QString();
    if (SetField(m_windowTitleText, WindowTitle::Compose(endpoint)))
        Q_EMIT windowTitleTextChanged();
}

void MainViewModel::DismissStartupNotice()
{
    if (SetField(m_startupNotice, platform::LocalizedMessage::Empty()))
        Q_EMIT startupNoticeChanged();
}

// Tells whether the splash is shown: a zero or negative duration shows none and starts no timer.
bool MainViewModel::ShowSplash(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        return false;
    SetSplashVisible(true);
    m_splashTimer.start(duration);
    return true;
}

void MainViewModel::SetSplashVisible(bool visible)
{
    if (!SetField(m_isSplashVisible, visible))
        return;
    Q_EMIT isSplashVisibleChanged();
    UpdateAnyPanelOpen();
}

// A failed write becomes a status message, so a theme or language already applied stays in effect
// for this run. Other exceptions pass through to the caller.
void MainViewModel::SaveSettings(const SettingsService::ChangeFunction& change)
{
    try {
        m_settings->Change(change);
    } catch (const platform::IoError& e) {
        ShowStatus(PanelMessage(Id(SettingsSaveFailedKey), e.Message()));
    }
}

void MainViewModel::ApplyTheme(qint32 theme)
{
    // Applied even when unchanged: start-up has written theme 0 and the saved one may differ.
    AppThemes::Apply(theme);
    if (SetField(m_theme, theme))
        Q_EMIT themeChanged();
}

void MainViewModel::SelectTheme(qint32 theme)
{
    ApplyTheme(theme);
    SaveSettings([theme](const keel::AppSettings& s) { return s.WithTheme(keel::ThemeChoice(theme)); });
}

void MainViewModel::ApplyLanguage(qint32 language)
{
    // Set before the signal, so that whatever reads its texts again on languageChanged gets the
    // new language.
    LocalizationService::Instance()->SetLanguage(language);
    if (SetField(m_language, language))
        Q_EMIT languageChanged();
}

void MainViewModel::SelectLanguage(qint32 language)
{
    // Choosing the current language again writes neither store.
    if (language == m_language)
        return;
    ApplyLanguage(language);
    SaveSettings([language](const keel::AppSettings& s) { return s.WithLanguage(keel::InterfaceLanguage(language)); });
    try {
        // The profile is updated as well because its own language wins at the next start and would
        // otherwise undo the choice. SaveSettings handles its own write failure, so this step
        // still runs after one.
        ProfileForm()->UpdateSelectedProfileSettings(language);
    } catch (const platform::IoError& e) {
        ShowStatus(PanelMessage(Id(ConnectionPanelViewModel::ProfileSaveFailedKey), e.Message()));
    }
}

} // namespace vitrine
