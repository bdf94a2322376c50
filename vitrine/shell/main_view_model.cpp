#include "vitrine/shell/main_view_model.h"

#include "vitrine/shell/app_services.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/shell/about_view_model.h"
#include "vitrine/terminal/key_binding_catalog.h"
#include "vitrine/terminal/terminal_alarm.h"
#include "vitrine/toolkit/app_themes.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/window_title.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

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
    m_profileForm = new ProfileFormViewModel(m_profiles, this);
    m_profilesNotice = m_profiles->LoadNotice();
    m_updateCheck = updateCheck ? updateCheck : new UpdateCheckViewModel(m_settings, nullptr, std::nullopt, this);
    m_updateCheck->setParent(this);
    m_confirmation = new SessionEndConfirmation(this);
    connect(m_confirmation, &SessionEndConfirmation::isOpenChanged, this, &MainViewModel::UpdateAnyPanelOpen);
    m_aiSettings = new AiSettingsViewModel(nullptr, nullptr, nullptr, this);
    // One file analysis panel for the whole application, over the same AI settings form.
    m_fileAnalysis = new FileAnalysisViewModel(m_aiSettings, nullptr, QString(), m_settings, this);
    // One database panel for every tab, signing in through the guard start-up provided.
    m_dataAccess = new DataAccessViewModel(m_profiles, nullptr, AppServices::DataAccessGuard(), this);

    connect(m_updateCheck, &UpdateCheckViewModel::isOpenChanged, this, &MainViewModel::UpdateAnyPanelOpen);
    connect(m_profileForm, &ProfileFormViewModel::canConnectChanged, this, &MainViewModel::canConnectChanged);
    connect(
        m_profileForm, &ProfileFormViewModel::selectedProfileChanged, this, &MainViewModel::OnSelectedProfileChanged);
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        if (!m_settingsNotice.IsEmpty() || !m_profilesNotice.IsEmpty())
            Q_EMIT startupNoticeChanged();
    });

    // The language comes before the first tab so that its title is in the user's language.
    const keel::AppSettings saved = Settings();
    const std::optional<keel::ConnectionProfile>& profile = m_profileForm->SelectedProfile();
    const std::optional<keel::InterfaceLanguage> own = profile ? profile->Language() : std::nullopt;
    ApplyLanguage(static_cast<qint32>(own ? *own : saved.Language()));

    SessionTab* first = CreateSessionTab();
    m_sessions->Append(first);
    SetSelectedSession(first);

    const TerminalPalette* palette = TerminalPalette::Find(saved.PaletteName());
    ApplyPalette(palette ? *palette : TerminalPalette::GreenPhosphor());
    ApplyGuideMode(static_cast<qint32>(saved.GuideMode()));
    ApplyTheme(static_cast<qint32>(saved.Theme()));
    ApplyUpperKeyBarVisible(saved.UpperKeyBarVisible());
    ApplyLowerKeyBarVisible(saved.LowerKeyBarsVisible());
    ApplyMinimumFontSize(saved.MinimumFontSize());
    ApplyZoom(saved.Zoom());

    m_shownAnyPanelOpen = IsAnyPanelOpen();
    ShowSplash(splashDuration ? *splashDuration : DefaultSplashDuration);
    platform::FireAndForget(
        m_updateCheck->CheckAtStartupAsync(m_lifetime.Token()), QStringLiteral("start-up update check"));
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
    auto* tab = new SessionTab(QString(), terminal, m_settings, m_aiSettings, this);
    // The backup logs lie beside the settings file.
    const QString logs = QFileInfo(m_settings->Store()->FilePath()).dir().filePath(QLatin1String(BackupLogFolder));
    tab->SetLibraryBackup(new LibraryBackupViewModel(terminal, nullptr, m_settings, logs));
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
    SetIsConnectionPanelOpen(true);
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
        SetIsConnectionPanelOpen(true);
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
        SetIsConnectionPanelOpen(true);
    UpdateWindowTitle();
}

SessionTab* MainViewModel::TabOf(const QVariant& parameter) const
{
    return qobject_cast<SessionTab*>(parameter.value<QObject*>());
}

TerminalSessionViewModel* MainViewModel::CurrentTerminal() const
{
    return m_selectedSession ? m_selectedSession->Terminal() : nullptr;
}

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

QObject* MainViewModel::CurrentLibraryBackup() const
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

QCoro::Task<void> MainViewModel::DisposeAsync()
{
    const QList<SessionTab*> tabs = m_sessions->ToList();
    for (SessionTab* tab : tabs)
        co_await tab->DisposeAsync();
    co_await m_dataAccess->DisposeAsync();
}

// --- Connecting -----------------------------------------------------------------------------

QCoro::Task<void> MainViewModel::ConnectAsync()
{
    QPointer<TerminalSessionViewModel> terminal = CurrentTerminal();
    if (!terminal)
        co_return;
    if (!m_profileForm->CanConnect()) {
        terminal->ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(FormIncompleteKey)));
        co_return;
    }
    // A profile that cannot be stored does not keep the user from connecting; the notice
    // says why it will be missing next time (told after the connect, which starts the new
    // session without a notice).
    platform::LocalizedMessage saveFailure;
    try {
        m_profileForm->SaveProfile();
    } catch (const platform::IoError& e) {
        saveFailure = platform::LocalizedMessage::Create(QString::fromLatin1(ProfileSaveFailedKey), {e.Message()});
    }
    const keel::ConnectionOptions options = m_profileForm->BuildConnectionOptions();
    QPointer<MainViewModel> self(this);
    co_await terminal->ConnectAsync(options);
    if (!self)
        co_return;
    if (terminal && !saveFailure.IsEmpty())
        terminal->ShowNotice(saveFailure);
    TerminalSessionViewModel* selected = CurrentTerminal();
    if (selected != nullptr && selected->IsConnected())
        SetIsConnectionPanelOpen(false);
    UpdateWindowTitle();
}

QCoro::Task<void> MainViewModel::RequestConnectAsync()
{
    const TerminalSessionViewModel* terminal = CurrentTerminal();
    if (terminal == nullptr || !terminal->IsConnected() || !m_profileForm->CanConnect()) {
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
    const std::optional<keel::ConnectionProfile>& profile = m_profileForm->SelectedProfile();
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

QVariantList MainViewModel::KeyBindingGroups()
{
    return KeyBindingCatalog::GroupsAsVariants();
}

// --- Splash ---------------------------------------------------------------------------------

bool MainViewModel::ShowSplash(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        return false;
    SetIsSplashVisible(true);
    HideSplashLater(duration);
    return true;
}

void MainViewModel::HideSplashLater(std::chrono::milliseconds duration)
{
    // The timer is the root's child, so a splash never outlives its view model.
    if (m_splashTimer == nullptr) {
        m_splashTimer = new QTimer(this);
        m_splashTimer->setSingleShot(true);
        // The splash stays for at least its duration; a coarse timer may end it 5% early.
        m_splashTimer->setTimerType(Qt::PreciseTimer);
        connect(m_splashTimer, &QTimer::timeout, this, &MainViewModel::CloseSplash);
    }
    m_splashTimer->start(duration);
}

void MainViewModel::CloseSplash()
{
    SetIsSplashVisible(false);
}

void MainViewModel::SetIsSplashVisible(bool visible)
{
    SetPanelFlag(m_isSplashVisible, visible, &MainViewModel::isSplashVisibleChanged);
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
        m_profileForm->UpdateSelectedProfileSettings(language);
    } catch (const platform::IoError& e) {
        ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(ProfileSaveFailedKey), {e.Message()}));
    }
}

void MainViewModel::ApplyUpperKeyBarVisible(bool visible)
{
    if (SetField(m_isUpperKeyBarVisible, visible))
        Q_EMIT isUpperKeyBarVisibleChanged();
}

void MainViewModel::ToggleUpperKeyBar()
{
    const bool visible = !m_isUpperKeyBarVisible;
    ApplyUpperKeyBarVisible(visible);
    SaveSettings([visible](const keel::AppSettings& s) { return s.WithUpperKeyBarVisible(visible); });
}

void MainViewModel::ApplyLowerKeyBarVisible(bool visible)
{
    if (SetField(m_isLowerKeyBarVisible, visible))
        Q_EMIT isLowerKeyBarVisibleChanged();
}

void MainViewModel::ToggleLowerKeyBars()
{
    const bool visible = !m_isLowerKeyBarVisible;
    ApplyLowerKeyBarVisible(visible);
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
