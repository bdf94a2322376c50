#pragma once
// The root view model: the data context of the main view and the owner of what the user works
// with. It holds the session tabs and the selected one, the panel registry (the window's panels
// and the one list of open ones), the terminal's display preferences, the colour theme and the
// interface language. At construction it loads the settings and profiles, applies the saved
// preferences, opens the first tab, shows the splash and starts the start-up update check.
// Every preference change is written through at once, through the shared settings service.
//
// The members of the panels and of the display (DataAccess, IsHostExportOpen, CurrentHostExport,
// Zoom and the rest) are thin forwards to the registry, the selected tab and the terminal's
// display preferences; what a panel does, and when it may open, is its feature's (its
// descriptor, registered in panel_catalog.cpp).
//
//   Item { visible: vm.isConnectionPanelOpen }     Menu item: onTriggered: vm.zoomInCommand.execute()

#include "keel/settings/app_settings.h"
#include "keel/settings/profile_store.h"
#include "platform/cancellation.h"
#include "vitrine/ai_settings/ai_settings_panel.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/analysis_panels.h"
#include "vitrine/analysis/file_analysis_view_model.h"
#include "vitrine/backup/library_backup_panel.h"
#include "vitrine/connection/connection_panel.h"
#include "vitrine/data_access/data_access_panel.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/shell/about_view_model.h"
#include "vitrine/shell/panel_registry.h"
#include "vitrine/shell/product_links.h"
#include "vitrine/shell/session_end_confirmation.h"
#include "vitrine/shell/session_tab.h"
#include "vitrine/spool_export/host_export_panel.h"
#include "vitrine/terminal/key_bar_button.h"
#include "vitrine/terminal/terminal_display_preferences.h"
#include "vitrine/terminal/terminal_panels.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/app_themes.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/theme.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/transfer/file_transfer_panel.h"
#include "vitrine/update/update_check_view_model.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vitrine {

// Registers every feature's panel (panel_catalog.cpp).
VITRINE_EXPORT void RegisterPanels(PanelRegistry& registry);

class VITRINE_EXPORT MainViewModel : public vitrine::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by start-up.")

    // The tabs (items: SessionTab), never empty, and the selected one; with more than one a
    // tab may be closed and the tab strip shows.
    BRIDGE_FORWARD_CONSTANT(vitrine::ObjectListModel*, sessions, SessionsModel, m_sessions)
    Q_PROPERTY(vitrine::SessionTab* selectedSession READ SelectedSession WRITE SetSelectedSession NOTIFY
            selectedSessionChanged)
    BRIDGE_FORWARD(bool, canCloseSession, CanCloseSession, canCloseSessionChanged, m_sessions->Count() > 1)
    BRIDGE_FORWARD(
        bool, isSessionTabStripVisible, IsSessionTabStripVisible, isSessionTabStripVisibleChanged, CanCloseSession())
    BRIDGE_FORWARD_CONSTANT(vitrine::PanelRegistry*, panels, Panels, m_panels)
    BRIDGE_FORWARD_CONSTANT(vitrine::UpdateCheckViewModel*, updateCheck, UpdateCheck, m_updateCheck)
    // The question before an action ends a connected session; a panel while open.
    BRIDGE_FORWARD_CONSTANT(vitrine::SessionEndConfirmation*, sessionEndConfirmation, Confirmation, m_confirmation)
    BRIDGE_FORWARD_CONSTANT(vitrine::AiSettingsViewModel*, aiSettings, AiSettings,
        WindowPart<vitrine::AiSettingsViewModel>(AiSettingsPanelId))
    BRIDGE_FORWARD_CONSTANT(vitrine::DataAccessViewModel*, dataAccess, DataAccess,
        WindowPart<vitrine::DataAccessViewModel>(DataAccessPanelId))
    BRIDGE_FORWARD_CONSTANT(vitrine::FileAnalysisViewModel*, fileAnalysis, FileAnalysis,
        WindowPart<vitrine::FileAnalysisViewModel>(FileAnalysisPanelId))
    BRIDGE_FORWARD_CONSTANT(vitrine::ProfileFormViewModel*, profileForm, ProfileForm, ConnectionPanel()->ProfileForm())

    // Parts of the selected tab.
    BRIDGE_FORWARD(vitrine::TerminalSessionViewModel*, currentTerminal, CurrentTerminal, selectedSessionChanged,
        Current(&SessionTab::Terminal))
    BRIDGE_FORWARD(vitrine::MemberAnalysisViewModel*, currentMemberAnalysis, CurrentMemberAnalysis,
        selectedSessionChanged, Current(&SessionTab::MemberAnalysis))
    BRIDGE_FORWARD(vitrine::FileTransferViewModel*, currentFileTransfer, CurrentFileTransfer, selectedSessionChanged,
        Current(&SessionTab::FileTransfer))
    BRIDGE_FORWARD(vitrine::HostExportViewModel*, currentHostExport, CurrentHostExport, selectedSessionChanged,
        Current(&SessionTab::HostExport))
    BRIDGE_FORWARD(vitrine::SourceGeneratorViewModel*, currentSourceGenerator, CurrentSourceGenerator,
        selectedSessionChanged, Current(&SessionTab::SourceGenerator))
    BRIDGE_FORWARD(vitrine::LibraryBackupViewModel*, currentLibraryBackup, CurrentLibraryBackup, selectedSessionChanged,
        Current(&SessionTab::LibraryBackup))
    BRIDGE_FORWARD(
        QObject*, currentWorkspace, CurrentWorkspace, selectedSessionChanged, Current(&SessionTab::Workspace))
    BRIDGE_FORWARD(
        QObject*, currentAgentPanel, CurrentAgentPanel, selectedSessionChanged, Current(&SessionTab::AgentPanel))

    // Display preferences (TerminalDisplayPreferences); paletteNames in menu order.
    BRIDGE_FORWARD(QString, paletteName, PaletteName, displayChanged, m_display->Palette().Name())
    BRIDGE_FORWARD_CONSTANT(QStringList, paletteNames, PaletteNames, TerminalDisplayPreferences::PaletteNames())
    BRIDGE_FORWARD(qint32, guideMode, GuideMode, displayChanged, m_display->GuideMode())
    BRIDGE_FORWARD(bool, isGuideModeOff, IsGuideModeOff, displayChanged, m_display->GuideMode() == 0)
    BRIDGE_FORWARD(bool, isGuideModeRuler, IsGuideModeRuler, displayChanged, m_display->GuideMode() == 1)
    BRIDGE_FORWARD(bool, isUpperKeyBarVisible, IsUpperKeyBarVisible, displayChanged, m_display->IsUpperKeyBarVisible())
    BRIDGE_FORWARD(bool, isLowerKeyBarVisible, IsLowerKeyBarVisible, displayChanged, m_display->IsLowerKeyBarVisible())
    BRIDGE_FORWARD(double, minimumFontSize, MinimumFontSize, displayChanged, m_display->MinimumFontSize())
    BRIDGE_FORWARD(bool, hasMinimumFontSize, HasMinimumFontSize, displayChanged, m_display->MinimumFontSize() > 0)
    BRIDGE_FORWARD(double, zoom, Zoom, displayChanged, m_display->Zoom())
    BRIDGE_FORWARD(qint32, theme, Theme, themeChanged, m_theme)
    BRIDGE_FORWARD(bool, isTheme0, IsTheme0, themeChanged, m_theme == 0)
    BRIDGE_FORWARD(bool, isTheme1, IsTheme1, themeChanged, m_theme == 1)
    BRIDGE_FORWARD(bool, isTheme2, IsTheme2, themeChanged, m_theme == 2)
    Q_PROPERTY(vitrine::Theme::Variant themeVariant READ ThemeVariant NOTIFY themeChanged)
    BRIDGE_FORWARD(qint32, language, Language, languageChanged, m_language)
    BRIDGE_FORWARD(bool, isLanguage0, IsLanguage0, languageChanged, m_language == 0)
    BRIDGE_FORWARD(bool, isLanguage1, IsLanguage1, languageChanged, m_language == 1)

    // Panel flags; isAnyPanelOpen also counts the splash, the update card and the question.
    BRIDGE_FORWARD(bool, isSplashVisible, IsSplashVisible, isSplashVisibleChanged, m_isSplashVisible)
    // Each panel's open flag with its open and close commands; the file transfer opens for one
    // direction or the other.
    BRIDGE_PANEL(ConnectionPanel, ConnectionPanelId)
    BRIDGE_PANEL(AiSettings, AiSettingsPanelId)
    BRIDGE_PANEL(SourceGenerator, SourceGeneratorPanelId)
    BRIDGE_PANEL(LibraryBackup, LibraryBackupPanelId)
    BRIDGE_PANEL(HostExport, HostExportPanelId)
    BRIDGE_PANEL(DataAccess, DataAccessPanelId)
    BRIDGE_PANEL(MemberAnalysis, MemberAnalysisPanelId)
    BRIDGE_PANEL(FileAnalysis, FileAnalysisPanelId)
    BRIDGE_PANEL(KeyBindingHelp, KeyBindingHelpPanelId)
    BRIDGE_PANEL_FLAG(FileTransfer, FileTransferPanelId)
    BRIDGE_PANEL_CLOSE(FileTransfer, FileTransferPanelId)
    BRIDGE_FORWARD_CONSTANT(vitrine::Command*, openFileTransferDownloadCommand, OpenFileTransferDownloadCommand,
        m_panels->OpenCommand(QString::fromLatin1(FileTransferPanelId), false))
    Q_PROPERTY(bool isAnyPanelOpen READ IsAnyPanelOpen NOTIFY isAnyPanelOpenChanged)
    // What the build offers: the library backup menu item and the data access group.
    Q_PROPERTY(bool isLibraryBackupAvailable READ IsLibraryBackupAvailable CONSTANT)
    Q_PROPERTY(bool isDataAccessAvailable READ IsDataAccessAvailable CONSTANT)

    BRIDGE_FORWARD(bool, canConnect, CanConnect, canConnectChanged, ProfileForm()->CanConnect())
    BRIDGE_FORWARD(QString, windowTitleText, WindowTitleText, windowTitleTextChanged, m_windowTitleText)
    // The footer's product line, translated where it is shown.
    BRIDGE_FORWARD_CONSTANT(platform::LocalizedMessage, productText, ProductText,
        PanelMessage(QString::fromLatin1(ProductLineKey), AboutViewModel::ShortVersionText()))
    // The product's web address (the settings' ProductWebAddress), empty without one; the
    // footer link and the product's Help items show only with it. The Help links in menu
    // order: the user guide, the IBM i documentation, the release notes, a problem report.
    BRIDGE_FORWARD_CONSTANT(QString, productLinkAddress, ProductLinkAddress, m_links.Home())
    BRIDGE_FORWARD_CONSTANT(bool, hasProductLinks, HasProductLinks, m_links.IsConfigured())
    BRIDGE_FORWARD_CONSTANT(QStringList, helpLinkAddresses, HelpLinkAddresses, m_links.HelpLinks())
    // What start-up found wrong with the settings or profile file; empty when nothing, or
    // once dismissed.
    BRIDGE_FORWARD(
        platform::LocalizedMessage, startupNotice, StartupNoticeMessage, startupNoticeChanged, m_startupNotice)
    BRIDGE_FORWARD(bool, hasStartupNotice, HasStartupNotice, startupNoticeChanged, !m_startupNotice.IsEmpty())
    BRIDGE_FORWARD_CONSTANT(QVariantList, keyBindingGroups, KeyBindingGroups, KeyBindingHelpViewModel::Groups())
    // The three key bars (KeyBarButton values).
    BRIDGE_FORWARD_CONSTANT(
        QVariantList, upperKeyBarButtons, UpperKeyBarButtonValues, KeyBarButtons::ToVariants(KeyBarButtons::Upper()))
    BRIDGE_FORWARD_CONSTANT(QVariantList, functionKeyBarButtons, FunctionKeyBarButtonValues,
        KeyBarButtons::ToVariants(KeyBarButtons::FunctionKeys()))
    BRIDGE_FORWARD_CONSTANT(
        QVariantList, lowerKeyBarButtons, LowerKeyBarButtonValues, KeyBarButtons::ToVariants(KeyBarButtons::Lower()))

    // Commands. Parameters: a SessionTab (closeSession: none means the selected tab), a
    // KeyBarButton, an integer (guide mode, theme, language) or a palette name. Connecting a
    // connected tab and closing one ask first (sessionEndConfirmation).
    BRIDGE_COMMAND(newSessionCommand, NewSessionCommand, NewSession())
    BRIDGE_ASYNC_COMMAND(closeSessionCommand, CloseSessionCommand,
        RequestCloseSessionAsync(parameter.isValid() ? TabOf(parameter) : m_selectedSession))
    BRIDGE_COMMAND(selectSessionCommand, SelectSessionCommand, SetSelectedSession(TabOf(parameter)))
    BRIDGE_COMMAND(closeSplashCommand, CloseSplashCommand, CloseSplash())
    BRIDGE_FORWARD_CONSTANT(vitrine::Command*, openFileTransferUploadCommand, OpenFileTransferUploadCommand,
        m_panels->OpenCommand(QString::fromLatin1(FileTransferPanelId), true))
    BRIDGE_ASYNC_COMMAND(executeKeyBarButtonCommand, ExecuteKeyBarButtonCommand,
        ExecuteKeyBarButtonAsync(KeyBarButton::FromVariant(parameter)))
    BRIDGE_COMMAND(setGuideModeCommand, SetGuideModeCommand, m_display->SetGuideMode(IntegerParameter(parameter)))
    BRIDGE_COMMAND(selectThemeCommand, SelectThemeCommand, SelectTheme(IntegerParameter(parameter)))
    BRIDGE_COMMAND(selectLanguageCommand, SelectLanguageCommand, SelectLanguage(IntegerParameter(parameter)))
    BRIDGE_COMMAND(selectPaletteCommand, SelectPaletteCommand,
        m_display->SelectPalette(TerminalPalette::Find(parameter.toString())))
    BRIDGE_COMMAND(toggleUpperKeyBarCommand, ToggleUpperKeyBarCommand, ToggleUpperKeyBar())
    BRIDGE_COMMAND(toggleLowerKeyBarsCommand, ToggleLowerKeyBarsCommand, ToggleLowerKeyBars())
    BRIDGE_COMMAND(toggleAlarmCommand, ToggleAlarmCommand, SetTerminalFlagForAllSessions())
    BRIDGE_COMMAND(toggleMinimumFontSizeCommand, ToggleMinimumFontSizeCommand, ToggleMinimumFontSize())
    BRIDGE_COMMAND(zoomInCommand, ZoomInCommand, SetZoom(Zoom() + ZoomStep))
    BRIDGE_COMMAND(zoomOutCommand, ZoomOutCommand, SetZoom(Zoom() - ZoomStep))
    BRIDGE_COMMAND(resetZoomCommand, ResetZoomCommand, SetZoom(1.0))
    BRIDGE_ASYNC_COMMAND(connectCommand, ConnectCommand, RequestConnectAsync())
    BRIDGE_ASYNC_COMMAND(disconnectCommand, DisconnectCommand, DisconnectAsync())
    BRIDGE_COMMAND(dismissStartupNoticeCommand, DismissStartupNoticeCommand, DismissStartupNotice())

public:
    static constexpr std::chrono::milliseconds DefaultSplashDuration{3000};
    static constexpr double ZoomStep = 0.25;
    static constexpr const char* SessionTitleKey = "SessionTabTitle";  // {0}: the tab's number
    static constexpr const char* ProductLineKey = "Shell.ProductLine"; // {0}: the short version
    static constexpr const char* FormIncompleteKey = ConnectionPanelViewModel::FormIncompleteKey;
    static constexpr const char* SettingsSaveFailedKey = "SettingsSaveFailed";

    // Every argument may be absent, and start-up passes none: a settings service and a
    // profile store on the default files, DefaultSplashDuration, an update check on the
    // settings service. A given update check becomes the root's child.
    explicit MainViewModel(std::shared_ptr<SettingsService> settings = nullptr,
        std::shared_ptr<keel::ProfileStore> profiles = nullptr,
        std::optional<std::chrono::milliseconds> splashDuration = std::nullopt,
        UpdateCheckViewModel* updateCheck = nullptr, QObject* parent = nullptr);
    ~MainViewModel() override;

    const std::shared_ptr<SettingsService>& SettingsServiceUsed() const { return m_settings; }
    const keel::AppSettings& Settings() const { return m_settings->Current(); }
    const std::shared_ptr<keel::ProfileStore>& Profiles() const { return m_profiles; }

    // Tabs.
    TypedListModel<SessionTab>* Sessions() const { return m_sessions; }
    SessionTab* SelectedSession() const { return m_selectedSession; }
    // Selects a tab of the list; null or a tab of another list does nothing.
    void SetSelectedSession(SessionTab* tab);
    // A new tab with its terminal and its panels, titled after the number of open tabs plus
    // one and set up with the display preferences; the caller adds and selects it.
    SessionTab* CreateSessionTab();
    // Appends a new tab, selects it and opens the connection panel.
    void NewSession();
    // Removes the tab, keeps one tab selected (a new one when it was the last), then disposes
    // it. Null or a tab not in the list does nothing.
    QCoro::Task<void> CloseSessionAsync(SessionTab* tab);
    // CloseSessionAsync, after asking when the tab is connected (the close command's way).
    QCoro::Task<void> RequestCloseSessionAsync(SessionTab* tab);

    ConnectionPanelViewModel* ConnectionPanel() const
    {
        return WindowPart<ConnectionPanelViewModel>(ConnectionPanelId);
    }
    template <typename T>
    T* Current(T* (SessionTab::*part)() const) const
    {
        return m_selectedSession ? (m_selectedSession->*part)() : nullptr;
    }

    // Display preferences: the terminal's (TerminalDisplayPreferences), the theme, the language.
    TerminalDisplayPreferences* Display() const { return m_display; }
    const TerminalPalette& Palette() const { return m_display->Palette(); }
    void SelectPalette(const TerminalPalette* palette) { m_display->SelectPalette(palette); }
    void SetGuideMode(qint32 mode) { m_display->SetGuideMode(mode); }
    void ToggleUpperKeyBar() { m_display->ToggleUpperKeyBar(); }
    void ToggleLowerKeyBars() { m_display->ToggleLowerKeyBars(); }
    void ToggleMinimumFontSize() { m_display->ToggleMinimumFontSize(); }
    void SetTerminalFlagForAllSessions() { m_display->ToggleAlarm(CurrentTerminal()); }
    void SetZoom(double zoom) { m_display->SetZoom(zoom); }
    vitrine::Theme::Variant ThemeVariant() const { return AppThemes::VariantOf(m_theme); }
    void SelectTheme(qint32 theme);
    // The current language again does nothing; another is applied, saved and remembered by
    // the selected profile.
    void SelectLanguage(qint32 language);
    // Applies the change to the shared settings record and saves it; a failed save is told
    // on the selected terminal's status line (the change holds for this run).
    void SaveSettings(const SettingsService::ChangeFunction& change);

    bool IsAnyPanelOpen() const
    {
        return m_isSplashVisible || m_panels->IsAnyOpen() || m_updateCheck->IsOpen() || m_confirmation->IsOpen();
    }
    // The opening rules are the panels' own (their descriptors); these ask the registry.
    void OpenFileTransfer(bool upload) { m_panels->Open(QString::fromLatin1(FileTransferPanelId), upload); }
    static bool IsLibraryBackupAvailable() { return IsLibraryBackupOffered(); }
    static bool IsDataAccessAvailable() { return IsDataAccessOffered(); }

    // The connection panel's connect (ConnectionPanelViewModel::ConnectAsync).
    QCoro::Task<void> ConnectAsync() { return ConnectionPanel()->ConnectAsync(); }
    // ConnectAsync, after asking when the selected tab is connected (the connect command's way).
    QCoro::Task<void> RequestConnectAsync();
    QCoro::Task<void> DisconnectAsync() { return CurrentTerminal()->DisconnectAsync(); }
    // The hosts of the connected tabs, in tab order.
    QStringList ConnectedHosts() const;
    // Whether the window may close now. A tab whose workspace document is changed is selected
    // and its workspace asks Save / Discard / Cancel in its window (unsavedDocumentShown opens
    // it), one tab at a time; then, with connected tabs, the user is asked to end them. False
    // while a question is asked; each agreement emits windowCloseConfirmed.
    Q_INVOKABLE bool confirmWindowClose();

    const ProductLinks& Links() const { return m_links; }
    QString StartupNotice() const { return MessageText(m_startupNotice); }
    void DismissStartupNotice();

    static const QList<KeyBarButton>& UpperKeyBarButtons() { return KeyBarButtons::Upper(); }
    static const QList<KeyBarButton>& FunctionKeyBarButtons() { return KeyBarButtons::FunctionKeys(); }
    static const QList<KeyBarButton>& LowerKeyBarButtons() { return KeyBarButtons::Lower(); }
    // Presses the button on the selected tab (KeyBarButtons::PressAsync); nothing for none.
    QCoro::Task<void> ExecuteKeyBarButtonAsync(std::optional<KeyBarButton> button);

    // The splash: false and nothing shown for a duration of zero or less; else shown and
    // hidden again once the duration has passed.
    bool ShowSplash(std::chrono::milliseconds duration);
    void CloseSplash() { SetSplashVisible(false); }

    // Disposes every tab, one after the other (the list stays as it is), then stops the
    // window's panels.
    QCoro::Task<void> DisposeAsync();

Q_SIGNALS:
    void selectedSessionChanged();
    void canCloseSessionChanged();
    void isSessionTabStripVisibleChanged();
    void displayChanged();
    void themeChanged();
    void languageChanged();
    void isSplashVisibleChanged();
    void openPanelsChanged();
    void isAnyPanelOpenChanged();
    void canConnectChanged();
    void windowTitleTextChanged();
    void startupNoticeChanged();
    // The user answered a question of closing the window: it may be asked to close again.
    void windowCloseConfirmed();
    // The panel's window (of the selected tab) should show: it asks before the window closes.
    void unsavedDocumentShown(const QString& panel);

private:
    void RegisterShellEntries();
    QList<TerminalSessionViewModel*> Terminals() const;
    void UpdateAnyPanelOpen();
    void UpdateWindowTitle();
    void UpdateCanCloseSession();
    void SetSplashVisible(bool visible);
    void ApplyTheme(qint32 theme);
    void ApplyLanguage(qint32 language);
    // Tells the user on the selected terminal's status line.
    void ShowStatus(const platform::LocalizedMessage& message) { CurrentTerminal()->ShowStatus(message); }
    template <typename T>
    T* WindowPart(const char* id) const
    {
        return m_panels->WindowPart<T>(QString::fromLatin1(id));
    }
    SessionTab* TabOf(const QVariant& parameter) const
    {
        return qobject_cast<SessionTab*>(parameter.value<QObject*>());
    }

    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<keel::ProfileStore> m_profiles;
    platform::CancellationSource m_lifetime;
    TypedListModel<SessionTab>* m_sessions;
    SessionTab* m_selectedSession = nullptr;
    PanelRegistry* m_panels = nullptr;
    TerminalDisplayPreferences* m_display = nullptr;
    UpdateCheckViewModel* m_updateCheck = nullptr;
    SessionEndConfirmation* m_confirmation = nullptr;
    ProductLinks m_links;
    platform::LocalizedMessage m_startupNotice;
    QString m_windowTitleText;
    QTimer m_splashTimer;
    qint32 m_theme = 0;
    qint32 m_language = 0;
    bool m_shownCanCloseSession = false;
    bool m_isSplashVisible = false;
    bool m_shownAnyPanelOpen = true;
};

} // namespace vitrine
