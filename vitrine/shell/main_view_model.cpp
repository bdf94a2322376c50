#include "vitrine/shell/main_view_model.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/shell/about_view_model.h"
#include "vitrine/terminal/terminal_alarm.h"
#include "vitrine/toolkit/app_themes.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/window_title.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vitrine {
namespace {

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

} // namespace

MainViewModel::MainViewModel(std::shared_ptr<SettingsService> settings, std::shared_ptr<keel::ProfileStore> profiles,
    std::optional<std::chrono::milliseconds> splashDuration, UpdateCheckViewModel* updateCheck, QObject* parent)
    : ViewModelBase(parent)
    , m_settings(settings ? std::move(settings) : std::make_shared<SettingsService>())
    , m_profiles(profiles ? std::move(profiles) : std::make_shared<keel::ProfileStore>())
    , m_sessions(new TypedListModel<SessionTab>(false, this))
    , m_palette(&TerminalPalette::GreenPhosphor())
{
    // The stores have loaded by now; a damaged file has given the defaults and a notice.
    m_settingsNotice = m_settings->LoadNotice();
    m_links = ProductLinks::FromSettings(m_settings->Current());
    m_updateCheck = updateCheck ? updateCheck : new UpdateCheckViewModel(m_settings, nullptr, std::nullopt, this);
    m_updateCheck->setParent(this);
    m_confirmation = new SessionEndConfirmation(this);
    m_panels = new PanelRegistry(*this, m_settings, m_profiles, this);
    RegisterPanels(*m_panels);
    RegisterShellEntries();
    // The connection form reads the profiles first; a damaged file is told from that read.
    m_panels->WindowPart(QString::fromLatin1(ConnectionPanelId));
    m_profilesNotice = m_profiles->LoadNotice();
    m_panels->Complete();
    // Open at start, as a fresh installation asks where to connect.
    m_panels->SetOpen(QString::fromLatin1(ConnectionPanelId), true);

    connect(m_panels, &PanelRegistry::openPanelsChanged, this, &MainViewModel::openPanelsChanged);
    connect(m_panels, &PanelRegistry::openPanelsChanged, this, &MainViewModel::UpdateAnyPanelOpen);
    connect(m_updateCheck, &UpdateCheckViewModel::isOpenChanged, this, &MainViewModel::UpdateAnyPanelOpen);
    connect(m_confirmation, &SessionEndConfirmation::isOpenChanged, this, &MainViewModel::UpdateAnyPanelOpen);
    connect(ProfileForm(), &ProfileFormViewModel::canConnectChanged, this, &MainViewModel::canConnectChanged);
    connect(
        ProfileForm(), &ProfileFormViewModel::selectedProfileChanged, this, &MainViewModel::OnSelectedProfileChanged);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        if (!m_settingsNotice.IsEmpty() || !m_profilesNotice.IsEmpty())
            Q_EMIT startupNoticeChanged();
    });

    // The language comes before the first tab so that its title is in the user's language.
    const keel::AppSettings saved = Settings();
    const std::optional<keel::ConnectionProfile>& profile = ProfileForm()->SelectedProfile();
    const std::optional<keel::InterfaceLanguage> own = profile ? profile->Language() : std::nullopt;
    ApplyLanguage(static_cast<qint32>(own ? *own : saved.Language()));

    SessionTab* first = CreateSessionTab();
    m_sessions->Append(first);
    SetSelectedSession(first);

    const TerminalPalette* palette = TerminalPalette::Find(saved.PaletteName());
    ApplyPalette(palette ? *palette : TerminalPalette::GreenPhosphor());
    ApplyGuideMode(static_cast<qint32>(saved.GuideMode()));
    ApplyTheme(static_cast<qint32>(saved.Theme()));
    ApplyFlag(m_isUpperKeyBarVisible, saved.UpperKeyBarVisible(), &MainViewModel::isUpperKeyBarVisibleChanged);
    ApplyFlag(m_isLowerKeyBarVisible, saved.LowerKeyBarsVisible(), &MainViewModel::isLowerKeyBarVisibleChanged);
    ApplyMinimumFontSize(saved.MinimumFontSize());
    ApplyZoom(saved.Zoom());

    m_shownAnyPanelOpen = IsAnyPanelOpen();
    ShowSplash(splashDuration ? *splashDuration : DefaultSplashDuration);
    platform::FireAndForget(
        m_updateCheck->CheckAtStartupAsync(m_lifetime.Token()), QStringLiteral("start-up update check"));
}

// The shell's own entries of the Session and Tools menus, among the panels'.
void MainViewModel::RegisterShellEntries()
{
    const auto entry = [](const char* name, const QString& textKey, const char* icon, PanelMenu menu, int order,
                           PanelEnabling enabling = PanelEnabling::Always, const char* shortcut = "") {
        return PanelMenuEntry(QString::fromLatin1(name), textKey, QString::fromLatin1(icon), menu, order, enabling)
            .WithShortcut(QString::fromLatin1(shortcut));
    };
    m_panels->AddShellEntry(entry("menuDisconnect", TrKey("MenuDisconnect"), "IconDisconnect", PanelMenu::Session, 110,
                                PanelEnabling::WhileConnected),
        DisconnectCommand());
    m_panels->AddShellEntry(entry("menuNewSession", TrKey("MenuNewSession"), "IconNewSession", PanelMenu::Session, 300,
                                PanelEnabling::Always, "Ctrl+T"),
        NewSessionCommand());
    m_panels->AddShellEntry(entry("menuCloseSession", TrKey("MenuCloseSession"), "IconCloseSession", PanelMenu::Session,
                                310, PanelEnabling::Always, "Ctrl+W"),
        CloseSessionCommand());
    // Zoom 1 and the panned screen back in place, whatever the wheel did: the page's terminal.
    m_panels->AddShellEntry(
        entry("menuResetTerminalZoom", TrKey("MenuResetZoom"), "IconFitView", PanelMenu::Tools, 600), nullptr,
        QStringLiteral("resetTerminalZoom"));
}

MainViewModel::~MainViewModel()
{
    // A start-up update check still running ends quietly.
    m_lifetime.Cancel();
}

// --- Tabs -----------------------------------------------------------------------------------

SessionTab* MainViewModel::CreateSessionTab()
{
    auto* terminal = new TerminalSessionViewModel(std::make_shared<ConsoleBeepAlarm>());
    terminal->SetIsAlarmEnabled(Settings().AlarmEnabled());
    terminal->SetPaletteName(m_palette->Name());
    terminal->SetGuideMode(m_guideMode);
    // Numbers count the open tabs, so a closed tab's number comes round again.
    auto* tab = new SessionTab(QString(), terminal, m_panels, this);
    tab->SetTitle(
        platform::LocalizedMessage::Create(QString::fromLatin1(SessionTitleKey), {qint32(m_sessions->Count() + 1)}));
    connect(tab, &SessionTab::isConnectedChanged, this, &MainViewModel::OnTabConnectionChanged);
    return tab;
}

void MainViewModel::SetSelectedSession(SessionTab* tab)
{
    if (tab == nullptr || tab == m_selectedSession || !m_sessions->Contains(tab))
        return;
    m_selectedSession = tab;
    for (SessionTab* each : m_sessions->ToList())
        each->SetIsSelected(each == tab);
    Q_EMIT selectedSessionChanged();
    UpdateWindowTitle();
}

void MainViewModel::NewSession()
{
    SessionTab* tab = CreateSessionTab();
    m_sessions->Append(tab);
    SetSelectedSession(tab);
    UpdateCanCloseSession();
    m_panels->SetOpen(QString::fromLatin1(ConnectionPanelId), true);
}

QCoro::Task<void> MainViewModel::CloseSessionAsync(SessionTab* tab)
{
    if (tab == nullptr)
        co_return;
    const int index = m_sessions->IndexOf(tab);
    if (index < 0)
        co_return;
    disconnect(tab, nullptr, this, nullptr);
    const bool wasSelected = tab == m_selectedSession;
    m_sessions->RemoveAt(index);
    // The tab no longer belongs to the root: it is deleted once disposed, even when the root
    // goes first.
    tab->setParent(nullptr);
    if (m_sessions->Count() == 0) {
        SessionTab* fresh = CreateSessionTab();
        m_sessions->Append(fresh);
        SetSelectedSession(fresh);
        m_panels->SetOpen(QString::fromLatin1(ConnectionPanelId), true);
    } else if (wasSelected) {
        SetSelectedSession(m_sessions->At(std::min(index, m_sessions->Count() - 1)));
    }
    UpdateCanCloseSession();

    QPointer<MainViewModel> self(this);
    QPointer<SessionTab> closing(tab);
    const auto release = qScopeGuard([closing] {
        if (closing)
            closing->deleteLater();
    });
    co_await tab->DisposeAsync();
    if (self)
        UpdateWindowTitle();
}

QCoro::Task<void> MainViewModel::RequestCloseSessionAsync(SessionTab* tab)
{
    if (tab == nullptr || !m_sessions->Contains(tab))
        co_return;
    if (!tab->IsConnected()) {
        co_await CloseSessionAsync(tab);
        co_return;
    }
    QPointer<SessionTab> closing(tab);
    m_confirmation->Ask(Message(ConfirmTitleKey), Message(ConfirmCloseTabKey, {tab->Terminal()->Host()}),
        Message(ConfirmCloseTabAcceptKey), [this, closing] {
            // The coroutine takes its state as parameters: the answer's callback may be gone
            // before the close it starts has ended.
            return [](MainViewModel* self, QPointer<SessionTab> target) -> QCoro::Task<void> {
                if (target)
                    co_await self->CloseSessionAsync(target);
            }(this, closing);
        });
}

void MainViewModel::UpdateCanCloseSession()
{
    if (SetField(m_shownCanCloseSession, CanCloseSession())) {
        Q_EMIT canCloseSessionChanged();
        Q_EMIT isSessionTabStripVisibleChanged();
    }
}

void MainViewModel::OnTabConnectionChanged()
{
    TerminalSessionViewModel* terminal = CurrentTerminal();
    if (terminal != nullptr && !terminal->IsConnected())
        m_panels->SetOpen(QString::fromLatin1(ConnectionPanelId), true);
    UpdateWindowTitle();
}

SessionTab* MainViewModel::TabOf(const QVariant& parameter) const
{
    return qobject_cast<SessionTab*>(parameter.value<QObject*>());
}

// A guide mode, theme or language; a value that is not a whole number is out of range.
qint32 MainViewModel::IntegerOf(const QVariant& parameter)
{
    bool ok = false;
    const qint32 value = parameter.toInt(&ok);
    if (!ok)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("parameter"), parameter.toString());
    return value;
}

std::optional<KeyBarButton> MainViewModel::ButtonOf(const QVariant& parameter)
{
    if (parameter.metaType() != QMetaType::fromType<KeyBarButton>())
        return std::nullopt;
    return parameter.value<KeyBarButton>();
}

ConnectionPanelViewModel* MainViewModel::ConnectionPanel() const
{
    return m_panels->WindowPart<ConnectionPanelViewModel>(QString::fromLatin1(ConnectionPanelId));
}

TerminalSessionViewModel* MainViewModel::CurrentTerminal() const
{
    return m_selectedSession ? m_selectedSession->Terminal() : nullptr;
}

// The selected tab's parts, each the tab's own forward.
MemberAnalysisViewModel* MainViewModel::CurrentMemberAnalysis() const
{
    return m_selectedSession ? m_selectedSession->MemberAnalysis() : nullptr;
}

FileTransferViewModel* MainViewModel::CurrentFileTransfer() const
{
    return m_selectedSession ? m_selectedSession->FileTransfer() : nullptr;
}

HostExportViewModel* MainViewModel::CurrentHostExport() const
{
    return m_selectedSession ? m_selectedSession->HostExport() : nullptr;
}

QObject* MainViewModel::CurrentSourceGenerator() const
{
    return m_selectedSession ? m_selectedSession->SourceGenerator() : nullptr;
}

LibraryBackupViewModel* MainViewModel::CurrentLibraryBackup() const
{
    return m_selectedSession ? m_selectedSession->LibraryBackup() : nullptr;
}

QObject* MainViewModel::CurrentWorkspace() const
{
    return m_selectedSession ? m_selectedSession->Workspace() : nullptr;
}

QObject* MainViewModel::CurrentAgentPanel() const
{
    return m_selectedSession ? m_selectedSession->AgentPanel() : nullptr;
}

bool MainViewModel::IsAnyPanelOpen() const
{
    return m_isSplashVisible || m_panels->IsAnyOpen() || m_updateCheck->IsOpen() || m_confirmation->IsOpen();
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

QCoro::Task<void> MainViewModel::DisposeAsync()
{
    const QList<SessionTab*> tabs = m_sessions->ToList();
    QPointer<MainViewModel> self(this);
    for (SessionTab* tab : tabs)
        co_await tab->DisposeAsync();
    if (self)
        co_await m_panels->StopWindowPartsAsync();
}

// --- Connecting -----------------------------------------------------------------------------

QCoro::Task<void> MainViewModel::ConnectAsync()
{
    QPointer<TerminalSessionViewModel> terminal = CurrentTerminal();
    if (!terminal)
        co_return;
    if (!ProfileForm()->CanConnect()) {
        terminal->ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(FormIncompleteKey)));
        co_return;
    }
    // A profile that cannot be stored does not keep the user from connecting; the notice
    // says why it will be missing next time (told after the connect, which starts the new
    // session without a notice).
    platform::LocalizedMessage saveFailure;
    try {
        ProfileForm()->SaveProfile();
    } catch (const platform::IoError& e) {
        saveFailure = platform::LocalizedMessage::Create(QString::fromLatin1(ProfileSaveFailedKey), {e.Message()});
    }
    const keel::ConnectionOptions options = ProfileForm()->BuildConnectionOptions();
    QPointer<MainViewModel> self(this);
    co_await terminal->ConnectAsync(options);
    if (!self)
        co_return;
    if (terminal && !saveFailure.IsEmpty())
        terminal->ShowNotice(saveFailure);
    TerminalSessionViewModel* selected = CurrentTerminal();
    if (selected != nullptr && selected->IsConnected())
        m_panels->SetOpen(QString::fromLatin1(ConnectionPanelId), false);
    UpdateWindowTitle();
}

QCoro::Task<void> MainViewModel::RequestConnectAsync()
{
    const TerminalSessionViewModel* terminal = CurrentTerminal();
    if (terminal == nullptr || !terminal->IsConnected() || !ProfileForm()->CanConnect()) {
        co_await ConnectAsync();
        co_return;
    }
    // The answer connects the tab selected then; the form is read when it comes.
    m_confirmation->Ask(Message(ConfirmTitleKey), Message(ConfirmConnectKey, {terminal->Host()}),
        Message(ConfirmConnectAcceptKey), [this]() { return ConnectAsync(); });
}

QStringList MainViewModel::ConnectedHosts() const
{
    QStringList hosts;
    for (const SessionTab* tab : m_sessions->ToList()) {
        if (tab->IsConnected())
            hosts.append(tab->Terminal()->Host());
    }
    return hosts;
}

bool MainViewModel::confirmWindowClose()
{
    const QStringList hosts = ConnectedHosts();
    if (m_windowCloseConfirmed || hosts.isEmpty())
        return true;
    QPointer<MainViewModel> self(this);
    const platform::LocalizedMessage text = hosts.size() == 1
        ? Message(ConfirmCloseWindowKey, {hosts.front()})
        : Message(ConfirmCloseWindowManyKey, {qint32(hosts.size()), hosts.join(QStringLiteral(", "))});
    m_confirmation->Ask(Message(ConfirmTitleKey), text, Message(ConfirmCloseWindowAcceptKey), [self] {
        return [](QPointer<MainViewModel> model) -> QCoro::Task<void> {
            if (model) {
                model->m_windowCloseConfirmed = true;
                Q_EMIT model->windowCloseConfirmed();
            }
            co_return;
        }(self);
    });
    return false;
}

QCoro::Task<void> MainViewModel::DisconnectAsync()
{
    QPointer<TerminalSessionViewModel> terminal = CurrentTerminal();
    if (!terminal)
        co_return;
    QPointer<MainViewModel> self(this);
    co_await terminal->DisconnectAsync();
    if (self)
        UpdateWindowTitle();
}

void MainViewModel::UpdateWindowTitle()
{
    const TerminalSessionViewModel* terminal = CurrentTerminal();
    const QString endpoint = terminal != nullptr && terminal->IsConnected() ? terminal->Endpoint() : QString();
    if (SetField(m_windowTitleText, WindowTitle::Compose(endpoint)))
        Q_EMIT windowTitleTextChanged();
}

// --- Profiles and notices -------------------------------------------------------------------

void MainViewModel::OnSelectedProfileChanged()
{
    const std::optional<keel::ConnectionProfile>& profile = ProfileForm()->SelectedProfile();
    if (profile && profile->Language())
        SelectLanguage(static_cast<qint32>(*profile->Language()));
}

QString MainViewModel::StartupNotice() const
{
    QStringList lines;
    for (const platform::LocalizedMessage* notice : {&m_settingsNotice, &m_profilesNotice}) {
        if (!notice->IsEmpty())
            lines.append(MessageText(*notice));
    }
    return lines.join(u'\n');
}

void MainViewModel::DismissStartupNotice()
{
    if (m_settingsNotice.IsEmpty() && m_profilesNotice.IsEmpty())
        return;
    m_settingsNotice = platform::LocalizedMessage::Empty();
    m_profilesNotice = platform::LocalizedMessage::Empty();
    Q_EMIT startupNoticeChanged();
}

QString MainViewModel::ProductText()
{
    return QStringLiteral("Bridge %1 - TN5250 for IBM i").arg(AboutViewModel::ShortVersionText());
}

QStringList MainViewModel::HelpLinkAddresses() const
{
    return {
        m_links.Home(), QString::fromLatin1(HostDocumentationLink), m_links.ReleaseNotes(), m_links.NewProblemReport()};
}

// --- Splash ---------------------------------------------------------------------------------

bool MainViewModel::ShowSplash(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        return false;
    if (SetField(m_isSplashVisible, true)) {
        Q_EMIT isSplashVisibleChanged();
        UpdateAnyPanelOpen();
    }
    // The timer is the root's child, so a splash never outlives its view model.
    if (m_splashTimer == nullptr) {
        m_splashTimer = new QTimer(this);
        m_splashTimer->setSingleShot(true);
        // The splash stays for at least its duration; a coarse timer may end it 5% early.
        m_splashTimer->setTimerType(Qt::PreciseTimer);
        connect(m_splashTimer, &QTimer::timeout, this, &MainViewModel::CloseSplash);
    }
    m_splashTimer->start(duration);
    return true;
}

void MainViewModel::CloseSplash()
{
    if (!SetField(m_isSplashVisible, false))
        return;
    Q_EMIT isSplashVisibleChanged();
    UpdateAnyPanelOpen();
}

// --- Preferences ----------------------------------------------------------------------------

void MainViewModel::SaveSettings(const SettingsService::ChangeFunction& change)
{
    try {
        m_settings->Change(change);
    } catch (const platform::IoError& e) {
        ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(SettingsSaveFailedKey), {e.Message()}));
    }
}

void MainViewModel::ShowStatus(const platform::LocalizedMessage& message)
{
    if (TerminalSessionViewModel* terminal = CurrentTerminal())
        terminal->ShowStatus(message);
}

QStringList MainViewModel::PaletteNames()
{
    QStringList names;
    for (const TerminalPalette* palette : TerminalPalette::All())
        names.append(palette->Name());
    return names;
}

void MainViewModel::ApplyPalette(const TerminalPalette& palette)
{
    if (m_palette == &palette)
        return;
    m_palette = &palette;
    for (SessionTab* tab : m_sessions->ToList())
        tab->Terminal()->SetPaletteName(palette.Name());
    Q_EMIT paletteChanged();
}

void MainViewModel::SelectPalette(const TerminalPalette* palette)
{
    if (palette == nullptr)
        throw platform::ArgumentNullError(QStringLiteral("palette"));
    ApplyPalette(*palette);
    const QString name = palette->Name();
    SaveSettings([name](const keel::AppSettings& s) { return s.WithPaletteName(name); });
}

void MainViewModel::ApplyGuideMode(qint32 mode)
{
    if (!SetField(m_guideMode, mode))
        return;
    for (SessionTab* tab : m_sessions->ToList())
        tab->Terminal()->SetGuideMode(mode);
    Q_EMIT guideModeChanged();
}

void MainViewModel::SetGuideMode(qint32 mode)
{
    ApplyGuideMode(mode);
    SaveSettings([mode](const keel::AppSettings& s) { return s.WithGuideMode(keel::TerminalGuideMode(mode)); });
}

vitrine::Theme::Variant MainViewModel::ThemeVariant() const
{
    return AppThemes::VariantOf(m_theme);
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
    LocalizationService::Instance()->SetLanguage(language);
    if (SetField(m_language, language))
        Q_EMIT languageChanged();
}

void MainViewModel::SelectLanguage(qint32 language)
{
    if (language == m_language)
        return;
    ApplyLanguage(language);
    SaveSettings([language](const keel::AppSettings& s) { return s.WithLanguage(keel::InterfaceLanguage(language)); });
    try {
        ProfileForm()->UpdateSelectedProfileSettings(language);
    } catch (const platform::IoError& e) {
        ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(ProfileSaveFailedKey), {e.Message()}));
    }
}

void MainViewModel::ApplyFlag(bool& flag, bool value, void (MainViewModel::*signal)())
{
    if (SetField(flag, value))
        Q_EMIT(this->*signal)();
}

void MainViewModel::ToggleUpperKeyBar()
{
    const bool visible = !m_isUpperKeyBarVisible;
    ApplyFlag(m_isUpperKeyBarVisible, visible, &MainViewModel::isUpperKeyBarVisibleChanged);
    SaveSettings([visible](const keel::AppSettings& s) { return s.WithUpperKeyBarVisible(visible); });
}

void MainViewModel::ToggleLowerKeyBars()
{
    const bool visible = !m_isLowerKeyBarVisible;
    ApplyFlag(m_isLowerKeyBarVisible, visible, &MainViewModel::isLowerKeyBarVisibleChanged);
    SaveSettings([visible](const keel::AppSettings& s) { return s.WithLowerKeyBarsVisible(visible); });
}

void MainViewModel::SetTerminalFlagForAllSessions()
{
    const TerminalSessionViewModel* selected = CurrentTerminal();
    const bool enabled = !(selected != nullptr && selected->IsAlarmEnabled());
    for (SessionTab* tab : m_sessions->ToList())
        tab->Terminal()->SetIsAlarmEnabled(enabled);
    SaveSettings([enabled](const keel::AppSettings& s) { return s.WithAlarmEnabled(enabled); });
}

void MainViewModel::ApplyMinimumFontSize(double size)
{
    if (SetField(m_minimumFontSize, size))
        Q_EMIT minimumFontSizeChanged();
}

void MainViewModel::ToggleMinimumFontSize()
{
    const double size = m_minimumFontSize <= 0 ? LargeMinimumFontSize : 0.0;
    ApplyMinimumFontSize(size);
    SaveSettings([size](const keel::AppSettings& s) { return s.WithMinimumFontSize(size); });
}

void MainViewModel::ApplyZoom(double zoom)
{
    if (std::isnan(zoom))
        return;
    if (SetField(m_zoom, std::clamp(zoom, MinimumZoom, MaximumZoom)))
        Q_EMIT zoomChanged();
}

void MainViewModel::SetZoom(double zoom)
{
    ApplyZoom(zoom);
    const double kept = m_zoom;
    SaveSettings([kept](const keel::AppSettings& s) { return s.WithZoom(kept); });
}

} // namespace vitrine
