#pragma once
// The root view model: the data context of the main view and the owner of what the user works
// with. It holds the session tabs and the selected one, the panel registry (the window's panels
// and the one list of open ones), the terminal's display preferences, the colour theme and the
// interface language. At construction it loads the settings and profiles, applies the saved
// preferences, opens the first tab, shows the splash and starts the start-up update check.
// Every preference change is written through at once, through the shared settings service.
//
// The panels' members (DataAccess, IsHostExportOpen, OpenMemberAnalysisCommand, CurrentHostExport
// and the rest) are thin forwards to the registry and the selected tab; what a panel does, and
// when it may open, is its feature's (its descriptor, shell/panel_catalog.cpp).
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
#include "vitrine/shell/panel_registry.h"
#include "vitrine/shell/product_links.h"
#include "vitrine/shell/session_end_confirmation.h"
#include "vitrine/shell/session_tab.h"
#include "vitrine/spool_export/host_export_panel.h"
#include "vitrine/terminal/key_bar_button.h"
#include "vitrine/terminal/terminal_palette.h"
#include "vitrine/terminal/terminal_panels.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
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

// A panel's open flag, its open and close commands, and a part: forwards to the registry.
#define BRIDGE_PANEL_FLAG(name, Name, id)                                                                              \
    Q_PROPERTY(bool name READ Name NOTIFY openPanelsChanged)                                                           \
public:                                                                                                                \
    bool Name() const                                                                                                  \
    {                                                                                                                  \
        return m_panels->IsOpen(QString::fromLatin1(id));                                                              \
    }                                                                                                                  \
                                                                                                                       \
private:
#define BRIDGE_PANEL_COMMAND(name, Name, ...)                                                                          \
    Q_PROPERTY(vitrine::Command* name READ Name CONSTANT)                                                              \
public:                                                                                                                \
    ::vitrine::Command* Name()                                                                                         \
    {                                                                                                                  \
        return m_panels->__VA_ARGS__;                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
private:
#define BRIDGE_PANEL_PART(Type, name, Name, id)                                                                        \
    Q_PROPERTY(Type* name READ Name CONSTANT)                                                                          \
public:                                                                                                                \
    Type* Name() const                                                                                                 \
    {                                                                                                                  \
        return m_panels->WindowPart<Type>(QString::fromLatin1(id));                                                    \
    }                                                                                                                  \
                                                                                                                       \
private:

namespace vitrine {

class VITRINE_EXPORT MainViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by start-up.")

    // The tabs (items: SessionTab), never empty, and the selected one; with more than one a
    // tab may be closed and the tab strip shows.
    Q_PROPERTY(vitrine::ObjectListModel* sessions READ SessionsModel CONSTANT)
    Q_PROPERTY(vitrine::SessionTab* selectedSession READ SelectedSession WRITE SetSelectedSession NOTIFY
            selectedSessionChanged)
    Q_PROPERTY(bool canCloseSession READ CanCloseSession NOTIFY canCloseSessionChanged)
    Q_PROPERTY(bool isSessionTabStripVisible READ CanCloseSession NOTIFY isSessionTabStripVisibleChanged)
    Q_PROPERTY(vitrine::PanelRegistry* panels READ Panels CONSTANT)
    Q_PROPERTY(vitrine::UpdateCheckViewModel* updateCheck READ UpdateCheck CONSTANT)
    // The question before an action ends a connected session; a panel while open.
    Q_PROPERTY(vitrine::SessionEndConfirmation* sessionEndConfirmation READ Confirmation CONSTANT)
    BRIDGE_PANEL_PART(vitrine::AiSettingsViewModel, aiSettings, AiSettings, AiSettingsPanelId)
    BRIDGE_PANEL_PART(vitrine::DataAccessViewModel, dataAccess, DataAccess, DataAccessPanelId)
    BRIDGE_PANEL_PART(vitrine::FileAnalysisViewModel, fileAnalysis, FileAnalysis, FileAnalysisPanelId)
    Q_PROPERTY(vitrine::ProfileFormViewModel* profileForm READ ProfileForm CONSTANT)

    // Parts of the selected tab.
    Q_PROPERTY(vitrine::TerminalSessionViewModel* currentTerminal READ CurrentTerminal NOTIFY selectedSessionChanged)
    Q_PROPERTY(vitrine::MemberAnalysisViewModel* currentMemberAnalysis READ CurrentMemberAnalysis NOTIFY
            selectedSessionChanged)
    Q_PROPERTY(
        vitrine::FileTransferViewModel* currentFileTransfer READ CurrentFileTransfer NOTIFY selectedSessionChanged)
    Q_PROPERTY(vitrine::HostExportViewModel* currentHostExport READ CurrentHostExport NOTIFY selectedSessionChanged)
    Q_PROPERTY(QObject* currentSourceGenerator READ CurrentSourceGenerator NOTIFY selectedSessionChanged)
    Q_PROPERTY(
        vitrine::LibraryBackupViewModel* currentLibraryBackup READ CurrentLibraryBackup NOTIFY selectedSessionChanged)
    Q_PROPERTY(QObject* currentWorkspace READ CurrentWorkspace NOTIFY selectedSessionChanged)
    Q_PROPERTY(QObject* currentAgentPanel READ CurrentAgentPanel NOTIFY selectedSessionChanged)

    // Display preferences; paletteNames are the built-in palettes in menu order.
    Q_PROPERTY(QString paletteName READ PaletteName NOTIFY paletteChanged)
    Q_PROPERTY(QStringList paletteNames READ PaletteNames CONSTANT)
    Q_PROPERTY(qint32 guideMode READ GuideMode NOTIFY guideModeChanged)
    Q_PROPERTY(bool isGuideModeOff READ IsGuideModeOff NOTIFY guideModeChanged)
    Q_PROPERTY(bool isGuideModeRuler READ IsGuideModeRuler NOTIFY guideModeChanged)
    Q_PROPERTY(qint32 theme READ Theme NOTIFY themeChanged)
    Q_PROPERTY(bool isTheme0 READ IsTheme0 NOTIFY themeChanged)
    Q_PROPERTY(bool isTheme1 READ IsTheme1 NOTIFY themeChanged)
    Q_PROPERTY(bool isTheme2 READ IsTheme2 NOTIFY themeChanged)
    Q_PROPERTY(vitrine::Theme::Variant themeVariant READ ThemeVariant NOTIFY themeChanged)
    Q_PROPERTY(qint32 language READ Language NOTIFY languageChanged)
    Q_PROPERTY(bool isLanguage0 READ IsLanguage0 NOTIFY languageChanged)
    Q_PROPERTY(bool isLanguage1 READ IsLanguage1 NOTIFY languageChanged)
    Q_PROPERTY(bool isUpperKeyBarVisible READ IsUpperKeyBarVisible NOTIFY isUpperKeyBarVisibleChanged)
    Q_PROPERTY(bool isLowerKeyBarVisible READ IsLowerKeyBarVisible NOTIFY isLowerKeyBarVisibleChanged)
    Q_PROPERTY(double minimumFontSize READ MinimumFontSize NOTIFY minimumFontSizeChanged)
    Q_PROPERTY(bool hasMinimumFontSize READ HasMinimumFontSize NOTIFY minimumFontSizeChanged)
    Q_PROPERTY(double zoom READ Zoom NOTIFY zoomChanged)

    // Panel flags; isAnyPanelOpen also counts the splash, the update card and the question.
    Q_PROPERTY(bool isSplashVisible READ IsSplashVisible NOTIFY isSplashVisibleChanged)
    BRIDGE_PANEL_FLAG(isConnectionPanelOpen, IsConnectionPanelOpen, ConnectionPanelId)
    BRIDGE_PANEL_FLAG(isAiSettingsOpen, IsAiSettingsOpen, AiSettingsPanelId)
    BRIDGE_PANEL_FLAG(isSourceGeneratorOpen, IsSourceGeneratorOpen, SourceGeneratorPanelId)
    BRIDGE_PANEL_FLAG(isLibraryBackupOpen, IsLibraryBackupOpen, LibraryBackupPanelId)
    BRIDGE_PANEL_FLAG(isFileTransferOpen, IsFileTransferOpen, FileTransferPanelId)
    BRIDGE_PANEL_FLAG(isHostExportOpen, IsHostExportOpen, HostExportPanelId)
    BRIDGE_PANEL_FLAG(isDataAccessOpen, IsDataAccessOpen, DataAccessPanelId)
    BRIDGE_PANEL_FLAG(isMemberAnalysisOpen, IsMemberAnalysisOpen, MemberAnalysisPanelId)
    BRIDGE_PANEL_FLAG(isFileAnalysisOpen, IsFileAnalysisOpen, FileAnalysisPanelId)
    BRIDGE_PANEL_FLAG(isKeyBindingHelpOpen, IsKeyBindingHelpOpen, KeyBindingHelpPanelId)
    Q_PROPERTY(bool isAnyPanelOpen READ IsAnyPanelOpen NOTIFY isAnyPanelOpenChanged)
    // What the build offers: the library backup menu item and the data access group.
    Q_PROPERTY(bool isLibraryBackupAvailable READ IsLibraryBackupAvailable CONSTANT)
    Q_PROPERTY(bool isDataAccessAvailable READ IsDataAccessAvailable CONSTANT)

    Q_PROPERTY(bool canConnect READ CanConnect NOTIFY canConnectChanged)
    Q_PROPERTY(QString windowTitleText READ WindowTitleText NOTIFY windowTitleTextChanged)
    Q_PROPERTY(QString productText READ ProductText CONSTANT)
    // The product's web address (the settings' ProductWebAddress), empty without one; the
    // footer link and the product's Help items show only with it. The Help links in menu
    // order: the user guide, the IBM i documentation, the release notes, a problem report.
    Q_PROPERTY(QString productLinkAddress READ ProductLinkAddress CONSTANT)
    Q_PROPERTY(bool hasProductLinks READ HasProductLinks CONSTANT)
    Q_PROPERTY(QStringList helpLinkAddresses READ HelpLinkAddresses CONSTANT)
    // What start-up found wrong with the settings or profile file; empty when nothing, or
    // once dismissed.
    Q_PROPERTY(QString startupNotice READ StartupNotice NOTIFY startupNoticeChanged)
    Q_PROPERTY(bool hasStartupNotice READ HasStartupNotice NOTIFY startupNoticeChanged)
    Q_PROPERTY(QVariantList keyBindingGroups READ KeyBindingGroups CONSTANT)
    // The three key bars (KeyBarButton values).
    Q_PROPERTY(QVariantList upperKeyBarButtons READ UpperKeyBarButtonValues CONSTANT)
    Q_PROPERTY(QVariantList functionKeyBarButtons READ FunctionKeyBarButtonValues CONSTANT)
    Q_PROPERTY(QVariantList lowerKeyBarButtons READ LowerKeyBarButtonValues CONSTANT)

    // Commands. Parameters: a SessionTab (closeSession: none means the selected tab), a
    // KeyBarButton, an integer (guide mode, theme, language) or a palette name. Connecting a
    // connected tab and closing one ask first (sessionEndConfirmation).
    BRIDGE_COMMAND(newSessionCommand, NewSessionCommand, NewSession())
    BRIDGE_ASYNC_COMMAND(closeSessionCommand, CloseSessionCommand,
        RequestCloseSessionAsync(parameter.isValid() ? TabOf(parameter) : m_selectedSession))
    BRIDGE_COMMAND(selectSessionCommand, SelectSessionCommand, SetSelectedSession(TabOf(parameter)))
    BRIDGE_COMMAND(closeSplashCommand, CloseSplashCommand, CloseSplash())
    BRIDGE_PANEL_COMMAND(openConnectionPanelCommand, OpenConnectionPanelCommand, OpenCommand(ConnectionPanelId))
    BRIDGE_PANEL_COMMAND(closeConnectionPanelCommand, CloseConnectionPanelCommand, CloseCommand(ConnectionPanelId))
    BRIDGE_PANEL_COMMAND(openAiSettingsCommand, OpenAiSettingsCommand, OpenCommand(AiSettingsPanelId))
    BRIDGE_PANEL_COMMAND(closeAiSettingsCommand, CloseAiSettingsCommand, CloseCommand(AiSettingsPanelId))
    BRIDGE_PANEL_COMMAND(openSourceGeneratorCommand, OpenSourceGeneratorCommand, OpenCommand(SourceGeneratorPanelId))
    BRIDGE_PANEL_COMMAND(closeSourceGeneratorCommand, CloseSourceGeneratorCommand, CloseCommand(SourceGeneratorPanelId))
    BRIDGE_PANEL_COMMAND(openLibraryBackupCommand, OpenLibraryBackupCommand, OpenCommand(LibraryBackupPanelId))
    BRIDGE_PANEL_COMMAND(closeLibraryBackupCommand, CloseLibraryBackupCommand, CloseCommand(LibraryBackupPanelId))
    BRIDGE_PANEL_COMMAND(
        openFileTransferUploadCommand, OpenFileTransferUploadCommand, OpenCommand(FileTransferPanelId, true))
    BRIDGE_PANEL_COMMAND(
        openFileTransferDownloadCommand, OpenFileTransferDownloadCommand, OpenCommand(FileTransferPanelId, false))
    BRIDGE_PANEL_COMMAND(closeFileTransferCommand, CloseFileTransferCommand, CloseCommand(FileTransferPanelId))
    BRIDGE_PANEL_COMMAND(openHostExportCommand, OpenHostExportCommand, OpenCommand(HostExportPanelId))
    BRIDGE_PANEL_COMMAND(closeHostExportCommand, CloseHostExportCommand, CloseCommand(HostExportPanelId))
    BRIDGE_PANEL_COMMAND(openDataAccessCommand, OpenDataAccessCommand, OpenCommand(DataAccessPanelId))
    BRIDGE_PANEL_COMMAND(closeDataAccessCommand, CloseDataAccessCommand, CloseCommand(DataAccessPanelId))
    BRIDGE_PANEL_COMMAND(openMemberAnalysisCommand, OpenMemberAnalysisCommand, OpenCommand(MemberAnalysisPanelId))
    BRIDGE_PANEL_COMMAND(closeMemberAnalysisCommand, CloseMemberAnalysisCommand, CloseCommand(MemberAnalysisPanelId))
    BRIDGE_PANEL_COMMAND(openFileAnalysisCommand, OpenFileAnalysisCommand, OpenCommand(FileAnalysisPanelId))
    BRIDGE_PANEL_COMMAND(closeFileAnalysisCommand, CloseFileAnalysisCommand, CloseCommand(FileAnalysisPanelId))
    BRIDGE_PANEL_COMMAND(openKeyBindingHelpCommand, OpenKeyBindingHelpCommand, OpenCommand(KeyBindingHelpPanelId))
    BRIDGE_PANEL_COMMAND(closeKeyBindingHelpCommand, CloseKeyBindingHelpCommand, CloseCommand(KeyBindingHelpPanelId))
    BRIDGE_ASYNC_COMMAND(
        executeKeyBarButtonCommand, ExecuteKeyBarButtonCommand, ExecuteKeyBarButtonAsync(ButtonOf(parameter)))
    BRIDGE_COMMAND(setGuideModeCommand, SetGuideModeCommand, SetGuideMode(IntegerOf(parameter)))
    BRIDGE_COMMAND(selectThemeCommand, SelectThemeCommand, SelectTheme(IntegerOf(parameter)))
    BRIDGE_COMMAND(selectLanguageCommand, SelectLanguageCommand, SelectLanguage(IntegerOf(parameter)))
    BRIDGE_COMMAND(
        selectPaletteCommand, SelectPaletteCommand, SelectPalette(TerminalPalette::Find(parameter.toString())))
    BRIDGE_COMMAND(toggleUpperKeyBarCommand, ToggleUpperKeyBarCommand, ToggleUpperKeyBar())
    BRIDGE_COMMAND(toggleLowerKeyBarsCommand, ToggleLowerKeyBarsCommand, ToggleLowerKeyBars())
    BRIDGE_COMMAND(toggleAlarmCommand, ToggleAlarmCommand, SetTerminalFlagForAllSessions())
    BRIDGE_COMMAND(toggleMinimumFontSizeCommand, ToggleMinimumFontSizeCommand, ToggleMinimumFontSize())
    BRIDGE_COMMAND(zoomInCommand, ZoomInCommand, SetZoom(m_zoom + ZoomStep))
    BRIDGE_COMMAND(zoomOutCommand, ZoomOutCommand, SetZoom(m_zoom - ZoomStep))
    BRIDGE_COMMAND(resetZoomCommand, ResetZoomCommand, SetZoom(1.0))
    BRIDGE_ASYNC_COMMAND(connectCommand, ConnectCommand, RequestConnectAsync())
    BRIDGE_ASYNC_COMMAND(disconnectCommand, DisconnectCommand, DisconnectAsync())
    BRIDGE_COMMAND(dismissStartupNoticeCommand, DismissStartupNoticeCommand, DismissStartupNotice())

public:
    static constexpr std::chrono::milliseconds DefaultSplashDuration{3000};
    static constexpr double MinimumZoom = 1.0;
    static constexpr double MaximumZoom = 6.0;
    static constexpr double ZoomStep = 0.25;
    // The minimum font size the terminal font option switches on.
    static constexpr double LargeMinimumFontSize = 13.0;
    static constexpr const char* HostDocumentationLink = "https://www.ibm.com/docs/en/i";
    // The source generator of a later version: no feature registers it yet.
    static constexpr const char* SourceGeneratorPanelId = "sourceGenerator";

    // {0}: the tab's number.
    static constexpr const char* SessionTitleKey = "SessionTabTitle";
    static constexpr const char* FormIncompleteKey = "ConnectFormIncomplete";
    static constexpr const char* SettingsSaveFailedKey = "SettingsSaveFailed";
    static constexpr const char* ProfileSaveFailedKey = "ProfileFileChangeFailed";
    // The questions before ending connected sessions; {0}: the host (the hosts, joined).
    static constexpr const char* ConfirmTitleKey = "ConfirmEndSessionTitle";
    static constexpr const char* ConfirmConnectKey = "ConfirmConnectOverSession";
    static constexpr const char* ConfirmConnectAcceptKey = "ConfirmConnectAccept";
    static constexpr const char* ConfirmCloseTabKey = "ConfirmCloseSession";
    static constexpr const char* ConfirmCloseTabAcceptKey = "ConfirmCloseSessionAccept";
    static constexpr const char* ConfirmCloseWindowKey = "ConfirmCloseWindow";
    static constexpr const char* ConfirmCloseWindowManyKey = "ConfirmCloseWindowMany"; // {0}: count, {1}: hosts
    static constexpr const char* ConfirmCloseWindowAcceptKey = "ConfirmCloseWindowAccept";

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
    PanelRegistry* Panels() const { return m_panels; }

    // Tabs.
    TypedListModel<SessionTab>* Sessions() const { return m_sessions; }
    ObjectListModel* SessionsModel() const { return m_sessions; }
    SessionTab* SelectedSession() const { return m_selectedSession; }
    // Selects a tab of the list; null or a tab of another list does nothing.
    void SetSelectedSession(SessionTab* tab);
    bool CanCloseSession() const { return m_sessions->Count() > 1; }
    bool IsSessionTabStripVisible() const { return CanCloseSession(); }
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

    ConnectionPanelViewModel* ConnectionPanel() const;
    ProfileFormViewModel* ProfileForm() const { return ConnectionPanel()->ProfileForm(); }
    UpdateCheckViewModel* UpdateCheck() const { return m_updateCheck; }
    SessionEndConfirmation* Confirmation() const { return m_confirmation; }

    TerminalSessionViewModel* CurrentTerminal() const;
    MemberAnalysisViewModel* CurrentMemberAnalysis() const;
    FileTransferViewModel* CurrentFileTransfer() const;
    HostExportViewModel* CurrentHostExport() const;
    QObject* CurrentSourceGenerator() const;
    LibraryBackupViewModel* CurrentLibraryBackup() const;
    QObject* CurrentWorkspace() const;
    QObject* CurrentAgentPanel() const;

    // Display preferences; each change is applied to every tab where it concerns the
    // terminal, then written through.
    const TerminalPalette& Palette() const { return *m_palette; }
    QString PaletteName() const { return m_palette->Name(); }
    static QStringList PaletteNames();
    // A null palette is an ArgumentNullError.
    void SelectPalette(const TerminalPalette* palette);
    qint32 GuideMode() const { return m_guideMode; }
    bool IsGuideModeOff() const { return m_guideMode == 0; }
    bool IsGuideModeRuler() const { return m_guideMode == 1; }
    void SetGuideMode(qint32 mode);
    qint32 Theme() const { return m_theme; }
    bool IsTheme0() const { return m_theme == 0; }
    bool IsTheme1() const { return m_theme == 1; }
    bool IsTheme2() const { return m_theme == 2; }
    vitrine::Theme::Variant ThemeVariant() const;
    void SelectTheme(qint32 theme);
    qint32 Language() const { return m_language; }
    bool IsLanguage0() const { return m_language == 0; }
    bool IsLanguage1() const { return m_language == 1; }
    // The current language again does nothing; another is applied, saved and remembered by
    // the selected profile.
    void SelectLanguage(qint32 language);
    bool IsUpperKeyBarVisible() const { return m_isUpperKeyBarVisible; }
    bool IsLowerKeyBarVisible() const { return m_isLowerKeyBarVisible; }
    void ToggleUpperKeyBar();
    void ToggleLowerKeyBars();
    // The alarm: the opposite of the selected terminal's flag, on every tab's terminal.
    void SetTerminalFlagForAllSessions();
    double MinimumFontSize() const { return m_minimumFontSize; }
    bool HasMinimumFontSize() const { return m_minimumFontSize > 0; }
    void ToggleMinimumFontSize();
    double Zoom() const { return m_zoom; }
    // Clamped to [MinimumZoom, MaximumZoom].
    void SetZoom(double zoom);
    // Applies the change to the shared settings record and saves it; a failed save is told
    // on the selected terminal's status line (the change holds for this run).
    void SaveSettings(const SettingsService::ChangeFunction& change);

    bool IsSplashVisible() const { return m_isSplashVisible; }
    bool IsAnyPanelOpen() const;
    // The opening rules are the panels' own (their descriptors); these ask the registry.
    void OpenMemberAnalysis() { m_panels->Open(QString::fromLatin1(MemberAnalysisPanelId)); }
    void OpenFileAnalysis() { m_panels->Open(QString::fromLatin1(FileAnalysisPanelId)); }
    void OpenHostExport() { m_panels->Open(QString::fromLatin1(HostExportPanelId)); }
    void OpenDataAccess() { m_panels->Open(QString::fromLatin1(DataAccessPanelId)); }
    static bool IsLibraryBackupAvailable() { return IsLibraryBackupOffered(); }
    static bool IsDataAccessAvailable() { return IsDataAccessOffered(); }

    bool CanConnect() const { return ProfileForm()->CanConnect(); }
    // Saves the form as a profile and connects the selected tab with it; an incomplete form
    // is told on the status line instead. Closes the connection panel once connected.
    QCoro::Task<void> ConnectAsync();
    // ConnectAsync, after asking when the selected tab is connected (the connect command's way).
    QCoro::Task<void> RequestConnectAsync();
    QCoro::Task<void> DisconnectAsync();
    // The hosts of the connected tabs, in tab order.
    QStringList ConnectedHosts() const;
    // Whether the window may close now: true without a connected tab or once the user has
    // agreed; else false, and the question is asked; agreeing emits windowCloseConfirmed.
    Q_INVOKABLE bool confirmWindowClose();

    QString WindowTitleText() const { return m_windowTitleText; }
    static QString ProductText();
    const ProductLinks& Links() const { return m_links; }
    QString ProductLinkAddress() const { return m_links.Home(); }
    bool HasProductLinks() const { return m_links.IsConfigured(); }
    QStringList HelpLinkAddresses() const;
    QString StartupNotice() const;
    bool HasStartupNotice() const { return !StartupNotice().isEmpty(); }
    void DismissStartupNotice();

    static QVariantList KeyBindingGroups() { return KeyBindingHelpViewModel::Groups(); }
    static const QList<KeyBarButton>& UpperKeyBarButtons() { return KeyBarButtons::Upper(); }
    static const QList<KeyBarButton>& FunctionKeyBarButtons() { return KeyBarButtons::FunctionKeys(); }
    static const QList<KeyBarButton>& LowerKeyBarButtons() { return KeyBarButtons::Lower(); }
    static QVariantList UpperKeyBarButtonValues() { return KeyBarButtons::ToVariants(UpperKeyBarButtons()); }
    static QVariantList FunctionKeyBarButtonValues() { return KeyBarButtons::ToVariants(FunctionKeyBarButtons()); }
    static QVariantList LowerKeyBarButtonValues() { return KeyBarButtons::ToVariants(LowerKeyBarButtons()); }
    // Presses the button on the selected tab (KeyBarButtons::PressAsync); nothing for none.
    QCoro::Task<void> ExecuteKeyBarButtonAsync(std::optional<KeyBarButton> button);

    // The splash: false and nothing shown for a duration of zero or less; else shown and
    // hidden again once the duration has passed.
    bool ShowSplash(std::chrono::milliseconds duration);
    void CloseSplash();

    // Disposes every tab, one after the other (the list stays as it is), then stops the
    // window's panels.
    QCoro::Task<void> DisposeAsync();

Q_SIGNALS:
    void selectedSessionChanged();
    void canCloseSessionChanged();
    void isSessionTabStripVisibleChanged();
    void paletteChanged();
    void guideModeChanged();
    void themeChanged();
    void languageChanged();
    void isUpperKeyBarVisibleChanged();
    void isLowerKeyBarVisibleChanged();
    void minimumFontSizeChanged();
    void zoomChanged();
    void isSplashVisibleChanged();
    void openPanelsChanged();
    void isAnyPanelOpenChanged();
    void canConnectChanged();
    void windowTitleTextChanged();
    void startupNoticeChanged();
    // The user agreed to end the connected sessions by closing the window.
    void windowCloseConfirmed();

private:
    void RegisterShellEntries();
    void UpdateAnyPanelOpen();
    void UpdateWindowTitle();
    void UpdateCanCloseSession();
    void OnTabConnectionChanged();
    void OnSelectedProfileChanged();
    void ApplyPalette(const TerminalPalette& palette);
    void ApplyGuideMode(qint32 mode);
    void ApplyTheme(qint32 theme);
    void ApplyLanguage(qint32 language);
    void ApplyFlag(bool& flag, bool value, void (MainViewModel::*signal)());
    void ApplyMinimumFontSize(double size);
    void ApplyZoom(double zoom);
    // Tells the user on the selected terminal's status line.
    void ShowStatus(const platform::LocalizedMessage& message);
    SessionTab* TabOf(const QVariant& parameter) const;
    static qint32 IntegerOf(const QVariant& parameter);
    static std::optional<KeyBarButton> ButtonOf(const QVariant& parameter);

    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<keel::ProfileStore> m_profiles;
    platform::CancellationSource m_lifetime;
    TypedListModel<SessionTab>* m_sessions;
    SessionTab* m_selectedSession = nullptr;
    PanelRegistry* m_panels = nullptr;
    UpdateCheckViewModel* m_updateCheck = nullptr;
    SessionEndConfirmation* m_confirmation = nullptr;
    ProductLinks m_links;
    bool m_windowCloseConfirmed = false;
    platform::LocalizedMessage m_settingsNotice;
    platform::LocalizedMessage m_profilesNotice;
    bool m_shownCanCloseSession = false;
    QString m_windowTitleText;
    QTimer* m_splashTimer = nullptr;

    const TerminalPalette* m_palette;
    qint32 m_guideMode = 0;
    qint32 m_theme = 0;
    qint32 m_language = 0;
    bool m_isUpperKeyBarVisible = true;
    bool m_isLowerKeyBarVisible = false;
    double m_minimumFontSize = 0;
    double m_zoom = 1.0;
    bool m_isSplashVisible = false;
    bool m_shownAnyPanelOpen = true;
};

} // namespace vitrine
