#pragma once
// The root view model: the data context of the main view and the owner of what the user
// works with. It holds the session tabs and the selected one, the application-level panels
// (the connection form, the update check), the flags that show each tool panel over the
// terminal, the terminal's display preferences, the colour theme and the interface language.
// At construction it loads the settings and profiles, applies the saved preferences, opens
// the first tab, shows the splash and starts the start-up update check. Every preference
// change is written through at once, through the application's shared settings service.
//
//   TabBar { Repeater { model: vm.sessions; delegate: TabItem { required property var item
//                       text: item.displayName; onClicked: vm.selectSessionCommand.execute(item) } } }
//   TerminalControl { emulator: vm.currentTerminal.terminal; paletteName: vm.paletteName
//                     guideMode: vm.guideMode; zoom: vm.zoom; minimumFontSize: vm.minimumFontSize }
//   Item { visible: vm.isConnectionPanelOpen }     Menu item: onTriggered: vm.zoomInCommand.execute()
//
// Where the pieces live: main_view_model.cpp (construction, tabs, connect, splash, the
// preferences), main_view_model_panels.cpp (the panel flags and their opening rules, the key
// bar), main_view_model_commands.cpp (the command objects).
//
// The panels of later versions (file analysis and every per-tab panel but the
// terminal) have no view model yet: their properties are null and their open commands leave
// their flags alone.

#include "keel/settings/app_settings.h"
#include "keel/settings/profile_store.h"
#include "platform/cancellation.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/file_analysis_view_model.h"
#include "vitrine/connection/profile_form_view_model.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/shell/product_links.h"
#include "vitrine/shell/session_end_confirmation.h"
#include "vitrine/shell/session_tab.h"
#include "vitrine/terminal/key_bar_button.h"
#include "vitrine/terminal/terminal_palette.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/theme.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/update/update_check_view_model.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT MainViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by start-up.")

    // The tabs (items: SessionTab), never empty, and the selected one.
    Q_PROPERTY(vitrine::ObjectListModel* sessions READ SessionsModel CONSTANT)
    Q_PROPERTY(vitrine::SessionTab* selectedSession READ SelectedSession WRITE SetSelectedSession NOTIFY
            selectedSessionChanged)
    // More than one tab is open: a tab may be closed, and the tab strip is shown.
    Q_PROPERTY(bool canCloseSession READ CanCloseSession NOTIFY canCloseSessionChanged)
    Q_PROPERTY(bool isSessionTabStripVisible READ IsSessionTabStripVisible NOTIFY isSessionTabStripVisibleChanged)

    // Application-level panels.
    Q_PROPERTY(vitrine::ProfileFormViewModel* profileForm READ ProfileForm CONSTANT)
    Q_PROPERTY(vitrine::UpdateCheckViewModel* updateCheck READ UpdateCheck CONSTANT)
    // The question before an action ends a connected session; a panel while open.
    Q_PROPERTY(vitrine::SessionEndConfirmation* sessionEndConfirmation READ Confirmation CONSTANT)
    Q_PROPERTY(vitrine::AiSettingsViewModel* aiSettings READ AiSettings CONSTANT)
    Q_PROPERTY(vitrine::DataAccessViewModel* dataAccess READ DataAccess CONSTANT)
    Q_PROPERTY(vitrine::FileAnalysisViewModel* fileAnalysis READ FileAnalysis CONSTANT)

    // Parts of the selected tab.
    Q_PROPERTY(vitrine::TerminalSessionViewModel* currentTerminal READ CurrentTerminal NOTIFY selectedSessionChanged)
    Q_PROPERTY(vitrine::MemberAnalysisViewModel* currentMemberAnalysis READ CurrentMemberAnalysis NOTIFY
            selectedSessionChanged)
    Q_PROPERTY(
        vitrine::FileTransferViewModel* currentFileTransfer READ CurrentFileTransfer NOTIFY selectedSessionChanged)
    Q_PROPERTY(vitrine::HostExportViewModel* currentHostExport READ CurrentHostExport NOTIFY selectedSessionChanged)
    Q_PROPERTY(QObject* currentSourceGenerator READ CurrentSourceGenerator NOTIFY selectedSessionChanged)
    Q_PROPERTY(QObject* currentLibraryBackup READ CurrentLibraryBackup NOTIFY selectedSessionChanged)
    Q_PROPERTY(QObject* currentWorkspace READ CurrentWorkspace NOTIFY selectedSessionChanged)
    Q_PROPERTY(QObject* currentAgentPanel READ CurrentAgentPanel NOTIFY selectedSessionChanged)

    // Display preferences.
    Q_PROPERTY(QString paletteName READ PaletteName NOTIFY paletteChanged)
    // The built-in palettes' names in menu order, the parameters of selectPaletteCommand.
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
    // The terminal font option's check mark: a minimum font size is set.
    Q_PROPERTY(bool hasMinimumFontSize READ HasMinimumFontSize NOTIFY minimumFontSizeChanged)
    Q_PROPERTY(double zoom READ Zoom NOTIFY zoomChanged)

    // Panel flags; isAnyPanelOpen also counts the update check's card.
    Q_PROPERTY(bool isSplashVisible READ IsSplashVisible NOTIFY isSplashVisibleChanged)
    Q_PROPERTY(bool isConnectionPanelOpen READ IsConnectionPanelOpen NOTIFY isConnectionPanelOpenChanged)
    Q_PROPERTY(bool isAiSettingsOpen READ IsAiSettingsOpen NOTIFY isAiSettingsOpenChanged)
    Q_PROPERTY(bool isSourceGeneratorOpen READ IsSourceGeneratorOpen NOTIFY isSourceGeneratorOpenChanged)
    Q_PROPERTY(bool isLibraryBackupOpen READ IsLibraryBackupOpen NOTIFY isLibraryBackupOpenChanged)
    Q_PROPERTY(bool isFileTransferOpen READ IsFileTransferOpen NOTIFY isFileTransferOpenChanged)
    Q_PROPERTY(bool isHostExportOpen READ IsHostExportOpen NOTIFY isHostExportOpenChanged)
    Q_PROPERTY(bool isDataAccessOpen READ IsDataAccessOpen NOTIFY isDataAccessOpenChanged)
    Q_PROPERTY(bool isMemberAnalysisOpen READ IsMemberAnalysisOpen NOTIFY isMemberAnalysisOpenChanged)
    Q_PROPERTY(bool isFileAnalysisOpen READ IsFileAnalysisOpen NOTIFY isFileAnalysisOpenChanged)
    Q_PROPERTY(bool isKeyBindingHelpOpen READ IsKeyBindingHelpOpen NOTIFY isKeyBindingHelpOpenChanged)
    Q_PROPERTY(bool isAnyPanelOpen READ IsAnyPanelOpen NOTIFY isAnyPanelOpenChanged)

    // What the build offers: the library backup menu item and the data access group.
    Q_PROPERTY(bool isLibraryBackupAvailable READ IsLibraryBackupAvailable CONSTANT)
    Q_PROPERTY(bool isDataAccessAvailable READ IsDataAccessAvailable CONSTANT)

    Q_PROPERTY(bool canConnect READ CanConnect NOTIFY canConnectChanged)
    Q_PROPERTY(QString windowTitleText READ WindowTitleText NOTIFY windowTitleTextChanged)
    Q_PROPERTY(QString productText READ ProductText CONSTANT)
    // The product's web address (the settings' ProductWebAddress), empty without one; the
    // footer link and the product's Help items show only with it.
    Q_PROPERTY(QString productLinkAddress READ ProductLinkAddress CONSTANT)
    Q_PROPERTY(bool hasProductLinks READ HasProductLinks CONSTANT)
    // The Help menu's links in menu order: the user guide (the footer's address), the IBM i
    // documentation, the release notes and a new problem report; the product's own are empty
    // without its web address.
    Q_PROPERTY(QStringList helpLinkAddresses READ HelpLinkAddresses CONSTANT)
    // What start-up found wrong with the settings or profile file, translated; empty when
    // nothing, or once dismissed.
    Q_PROPERTY(QString startupNotice READ StartupNotice NOTIFY startupNoticeChanged)
    Q_PROPERTY(bool hasStartupNotice READ HasStartupNotice NOTIFY startupNoticeChanged)
    // Rows of the key-binding help (KeyBindingGroup values).
    Q_PROPERTY(QVariantList keyBindingGroups READ KeyBindingGroups CONSTANT)
    // The three key bars (KeyBarButton values).
    Q_PROPERTY(QVariantList upperKeyBarButtons READ UpperKeyBarButtonValues CONSTANT)
    Q_PROPERTY(QVariantList functionKeyBarButtons READ FunctionKeyBarButtonValues CONSTANT)
    Q_PROPERTY(QVariantList lowerKeyBarButtons READ LowerKeyBarButtonValues CONSTANT)

    // Commands. Parameters: a SessionTab (closeSession: none means the selected tab), a
    // KeyBarButton, an integer (guide mode, theme, language) or a palette name. Connecting a
    // connected tab and closing one ask first (sessionEndConfirmation).
    Q_PROPERTY(vitrine::Command* newSessionCommand READ NewSessionCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* closeSessionCommand READ CloseSessionCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectSessionCommand READ SelectSessionCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeSplashCommand READ CloseSplashCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openConnectionPanelCommand READ OpenConnectionPanelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeConnectionPanelCommand READ CloseConnectionPanelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openAiSettingsCommand READ OpenAiSettingsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeAiSettingsCommand READ CloseAiSettingsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openSourceGeneratorCommand READ OpenSourceGeneratorCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeSourceGeneratorCommand READ CloseSourceGeneratorCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openLibraryBackupCommand READ OpenLibraryBackupCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeLibraryBackupCommand READ CloseLibraryBackupCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openFileTransferUploadCommand READ OpenFileTransferUploadCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openFileTransferDownloadCommand READ OpenFileTransferDownloadCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeFileTransferCommand READ CloseFileTransferCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openHostExportCommand READ OpenHostExportCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeHostExportCommand READ CloseHostExportCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openDataAccessCommand READ OpenDataAccessCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeDataAccessCommand READ CloseDataAccessCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openMemberAnalysisCommand READ OpenMemberAnalysisCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeMemberAnalysisCommand READ CloseMemberAnalysisCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openFileAnalysisCommand READ OpenFileAnalysisCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeFileAnalysisCommand READ CloseFileAnalysisCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openKeyBindingHelpCommand READ OpenKeyBindingHelpCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeKeyBindingHelpCommand READ CloseKeyBindingHelpCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* executeKeyBarButtonCommand READ ExecuteKeyBarButtonCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* setGuideModeCommand READ SetGuideModeCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectThemeCommand READ SelectThemeCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectLanguageCommand READ SelectLanguageCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectPaletteCommand READ SelectPaletteCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* toggleUpperKeyBarCommand READ ToggleUpperKeyBarCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* toggleLowerKeyBarsCommand READ ToggleLowerKeyBarsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* toggleAlarmCommand READ ToggleAlarmCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* toggleMinimumFontSizeCommand READ ToggleMinimumFontSizeCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* zoomInCommand READ ZoomInCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* zoomOutCommand READ ZoomOutCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* resetZoomCommand READ ResetZoomCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* connectCommand READ ConnectCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* disconnectCommand READ DisconnectCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* dismissStartupNoticeCommand READ DismissStartupNoticeCommand CONSTANT)

public:
    static constexpr std::chrono::milliseconds DefaultSplashDuration{3000};
    static constexpr double MinimumZoom = 1.0;
    static constexpr double MaximumZoom = 6.0;
    static constexpr double ZoomStep = 0.25;
    // The minimum font size the terminal font option switches on.
    static constexpr double LargeMinimumFontSize = 13.0;
    static constexpr const char* HostDocumentationLink = "https://www.ibm.com/docs/en/i";
    // Beside the settings file, the folder of the library backup logs.
    static constexpr const char* BackupLogFolder = "Logs";

    // {0}: the tab's number.
    static constexpr const char* SessionTitleKey = "SessionTabTitle";
    static constexpr const char* FormIncompleteKey = "ConnectFormIncomplete";
    static constexpr const char* MemberAnalysisNeedsConnectionKey = "MemberAnalysisNeedsConnection";
    static constexpr const char* SourceGeneratorNeedsCommandLineKey = "SourceGeneratorNeedsCommandLine";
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

    // Tabs.
    TypedListModel<SessionTab>* Sessions() const { return m_sessions; }
    ObjectListModel* SessionsModel() const { return m_sessions; }
    SessionTab* SelectedSession() const { return m_selectedSession; }
    // Selects a tab of the list; null or a tab of another list does nothing.
    void SetSelectedSession(SessionTab* tab);
    bool CanCloseSession() const { return m_sessions->Count() > 1; }
    bool IsSessionTabStripVisible() const { return CanCloseSession(); }
    // A new tab with its terminal, titled after the number of open tabs plus one and set up
    // with the display preferences; the caller adds and selects it.
    SessionTab* CreateSessionTab();
    // Appends a new tab, selects it and opens the connection panel.
    void NewSession();
    // Removes the tab, keeps one tab selected (a new one when it was the last), then disposes
    // it. Null or a tab not in the list does nothing.
    QCoro::Task<void> CloseSessionAsync(SessionTab* tab);
    // CloseSessionAsync, after asking when the tab is connected (the close command's way).
    QCoro::Task<void> RequestCloseSessionAsync(SessionTab* tab);

    ProfileFormViewModel* ProfileForm() const { return m_profileForm; }
    UpdateCheckViewModel* UpdateCheck() const { return m_updateCheck; }
    SessionEndConfirmation* Confirmation() const { return m_confirmation; }
    AiSettingsViewModel* AiSettings() const { return m_aiSettings; }
    DataAccessViewModel* DataAccess() const { return m_dataAccess; }
    FileAnalysisViewModel* FileAnalysis() const { return m_fileAnalysis; }

    TerminalSessionViewModel* CurrentTerminal() const;
    MemberAnalysisViewModel* CurrentMemberAnalysis() const;
    FileTransferViewModel* CurrentFileTransfer() const;
    HostExportViewModel* CurrentHostExport() const;
    QObject* CurrentSourceGenerator() const;
    QObject* CurrentLibraryBackup() const;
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

    // Panel flags. Setting one does not apply its opening rule; the open commands do.
    bool IsSplashVisible() const { return m_isSplashVisible; }
    bool IsConnectionPanelOpen() const { return m_isConnectionPanelOpen; }
    void SetIsConnectionPanelOpen(bool open);
    bool IsAiSettingsOpen() const { return m_isAiSettingsOpen; }
    void SetIsAiSettingsOpen(bool open);
    bool IsSourceGeneratorOpen() const { return m_isSourceGeneratorOpen; }
    void SetIsSourceGeneratorOpen(bool open);
    bool IsLibraryBackupOpen() const { return m_isLibraryBackupOpen; }
    void SetIsLibraryBackupOpen(bool open);
    bool IsFileTransferOpen() const { return m_isFileTransferOpen; }
    void SetIsFileTransferOpen(bool open);
    bool IsHostExportOpen() const { return m_isHostExportOpen; }
    void SetIsHostExportOpen(bool open);
    bool IsDataAccessOpen() const { return m_isDataAccessOpen; }
    void SetIsDataAccessOpen(bool open);
    bool IsMemberAnalysisOpen() const { return m_isMemberAnalysisOpen; }
    void SetIsMemberAnalysisOpen(bool open);
    bool IsFileAnalysisOpen() const { return m_isFileAnalysisOpen; }
    void SetIsFileAnalysisOpen(bool open);
    bool IsKeyBindingHelpOpen() const { return m_isKeyBindingHelpOpen; }
    void SetIsKeyBindingHelpOpen(bool open);
    bool IsAnyPanelOpen() const;

    // The opening rules of the guarded panels (main_view_model_panels.cpp).
    void OpenMemberAnalysis();
    void OpenFileAnalysis();
    void OpenSourceGenerator();
    void OpenLibraryBackup();
    void OpenFileTransfer(bool upload);
    void OpenHostExport();
    void OpenDataAccess();
    void OpenAiSettings();

    static bool IsLibraryBackupAvailable();
    static bool IsDataAccessAvailable();

    bool CanConnect() const { return m_profileForm->CanConnect(); }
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

    static QVariantList KeyBindingGroups();
    static const QList<KeyBarButton>& UpperKeyBarButtons() { return KeyBarButtons::Upper(); }
    static const QList<KeyBarButton>& FunctionKeyBarButtons() { return KeyBarButtons::FunctionKeys(); }
    static const QList<KeyBarButton>& LowerKeyBarButtons() { return KeyBarButtons::Lower(); }
    static QVariantList UpperKeyBarButtonValues();
    static QVariantList FunctionKeyBarButtonValues();
    static QVariantList LowerKeyBarButtonValues();
    // Presses the button on the selected tab: attention keys go to the host, editing keys
    // act on the screen (nothing without one). Nothing for no button.
    QCoro::Task<void> ExecuteKeyBarButtonAsync(std::optional<KeyBarButton> button);

    // The splash: false and nothing shown for a duration of zero or less; else shown and
    // hidden again once the duration has passed.
    bool ShowSplash(std::chrono::milliseconds duration);
    void CloseSplash();

    // Disposes every tab, one after the other; the list stays as it is.
    QCoro::Task<void> DisposeAsync();

    Command* NewSessionCommand();
    AsyncCommand* CloseSessionCommand();
    Command* SelectSessionCommand();
    Command* CloseSplashCommand();
    Command* OpenConnectionPanelCommand();
    Command* CloseConnectionPanelCommand();
    Command* OpenAiSettingsCommand();
    Command* CloseAiSettingsCommand();
    Command* OpenSourceGeneratorCommand();
    Command* CloseSourceGeneratorCommand();
    Command* OpenLibraryBackupCommand();
    Command* CloseLibraryBackupCommand();
    Command* OpenFileTransferUploadCommand();
    Command* OpenFileTransferDownloadCommand();
    Command* CloseFileTransferCommand();
    Command* OpenHostExportCommand();
    Command* CloseHostExportCommand();
    Command* OpenDataAccessCommand();
    Command* CloseDataAccessCommand();
    Command* OpenMemberAnalysisCommand();
    Command* CloseMemberAnalysisCommand();
    Command* OpenFileAnalysisCommand();
    Command* CloseFileAnalysisCommand();
    Command* OpenKeyBindingHelpCommand();
    Command* CloseKeyBindingHelpCommand();
    AsyncCommand* ExecuteKeyBarButtonCommand();
    Command* SetGuideModeCommand();
    Command* SelectThemeCommand();
    Command* SelectLanguageCommand();
    Command* SelectPaletteCommand();
    Command* ToggleUpperKeyBarCommand();
    Command* ToggleLowerKeyBarsCommand();
    Command* ToggleAlarmCommand();
    Command* ToggleMinimumFontSizeCommand();
    Command* ZoomInCommand();
    Command* ZoomOutCommand();
    Command* ResetZoomCommand();
    AsyncCommand* ConnectCommand();
    AsyncCommand* DisconnectCommand();
    Command* DismissStartupNoticeCommand();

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
    void isConnectionPanelOpenChanged();
    void isAiSettingsOpenChanged();
    void isSourceGeneratorOpenChanged();
    void isLibraryBackupOpenChanged();
    void isFileTransferOpenChanged();
    void isHostExportOpenChanged();
    void isDataAccessOpenChanged();
    void isMemberAnalysisOpenChanged();
    void isFileAnalysisOpenChanged();
    void isKeyBindingHelpOpenChanged();
    void isAnyPanelOpenChanged();
    void canConnectChanged();
    void windowTitleTextChanged();
    void startupNoticeChanged();
    // The user agreed to end the connected sessions by closing the window.
    void windowCloseConfirmed();

private:
    using FlagSignal = void (MainViewModel::*)();
    void SetPanelFlag(bool& flag, bool value, FlagSignal signal);
    void UpdateAnyPanelOpen();
    void UpdateWindowTitle();
    void UpdateCanCloseSession();
    void OnTabConnectionChanged();
    void OnSelectedProfileChanged();
    void SetIsSplashVisible(bool visible);
    void HideSplashLater(std::chrono::milliseconds duration);
    // Applies a loaded or chosen value without saving it.
    void ApplyPalette(const TerminalPalette& palette);
    void ApplyGuideMode(qint32 mode);
    void ApplyTheme(qint32 theme);
    void ApplyLanguage(qint32 language);
    void ApplyUpperKeyBarVisible(bool visible);
    void ApplyLowerKeyBarVisible(bool visible);
    void ApplyMinimumFontSize(double size);
    void ApplyZoom(double zoom);
    // Tells the user on the selected terminal's status line.
    void ShowStatus(const platform::LocalizedMessage& message);
    SessionTab* TabOf(const QVariant& parameter) const;
    // The AI-backed panels' rule: an unverified configuration opens the AI settings instead,
    // with the reason on the status lines. True when it did.
    bool RedirectToAiSettingsUnlessVerified();

    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<keel::ProfileStore> m_profiles;
    platform::CancellationSource m_lifetime;
    TypedListModel<SessionTab>* m_sessions;
    SessionTab* m_selectedSession = nullptr;
    ProfileFormViewModel* m_profileForm = nullptr;
    UpdateCheckViewModel* m_updateCheck = nullptr;
    SessionEndConfirmation* m_confirmation = nullptr;
    ProductLinks m_links;
    bool m_windowCloseConfirmed = false;
    AiSettingsViewModel* m_aiSettings = nullptr;
    FileAnalysisViewModel* m_fileAnalysis = nullptr;
    DataAccessViewModel* m_dataAccess = nullptr;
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
    bool m_isConnectionPanelOpen = true;
    bool m_isAiSettingsOpen = false;
    bool m_isSourceGeneratorOpen = false;
    bool m_isLibraryBackupOpen = false;
    bool m_isFileTransferOpen = false;
    bool m_isHostExportOpen = false;
    bool m_isDataAccessOpen = false;
    bool m_isMemberAnalysisOpen = false;
    bool m_isFileAnalysisOpen = false;
    bool m_isKeyBindingHelpOpen = false;
    bool m_shownAnyPanelOpen = true;

    Command* m_newSessionCommand = nullptr;
    AsyncCommand* m_closeSessionCommand = nullptr;
    Command* m_selectSessionCommand = nullptr;
    Command* m_closeSplashCommand = nullptr;
    Command* m_openConnectionPanelCommand = nullptr;
    Command* m_closeConnectionPanelCommand = nullptr;
    Command* m_openAiSettingsCommand = nullptr;
    Command* m_closeAiSettingsCommand = nullptr;
    Command* m_openSourceGeneratorCommand = nullptr;
    Command* m_closeSourceGeneratorCommand = nullptr;
    Command* m_openLibraryBackupCommand = nullptr;
    Command* m_closeLibraryBackupCommand = nullptr;
    Command* m_openFileTransferUploadCommand = nullptr;
    Command* m_openFileTransferDownloadCommand = nullptr;
    Command* m_closeFileTransferCommand = nullptr;
    Command* m_openHostExportCommand = nullptr;
    Command* m_closeHostExportCommand = nullptr;
    Command* m_openDataAccessCommand = nullptr;
    Command* m_closeDataAccessCommand = nullptr;
    Command* m_openMemberAnalysisCommand = nullptr;
    Command* m_closeMemberAnalysisCommand = nullptr;
    Command* m_openFileAnalysisCommand = nullptr;
    Command* m_closeFileAnalysisCommand = nullptr;
    Command* m_openKeyBindingHelpCommand = nullptr;
    Command* m_closeKeyBindingHelpCommand = nullptr;
    AsyncCommand* m_executeKeyBarButtonCommand = nullptr;
    Command* m_setGuideModeCommand = nullptr;
    Command* m_selectThemeCommand = nullptr;
    Command* m_selectLanguageCommand = nullptr;
    Command* m_selectPaletteCommand = nullptr;
    Command* m_toggleUpperKeyBarCommand = nullptr;
    Command* m_toggleLowerKeyBarsCommand = nullptr;
    Command* m_toggleAlarmCommand = nullptr;
    Command* m_toggleMinimumFontSizeCommand = nullptr;
    Command* m_zoomInCommand = nullptr;
    Command* m_zoomOutCommand = nullptr;
    Command* m_resetZoomCommand = nullptr;
    AsyncCommand* m_connectCommand = nullptr;
    AsyncCommand* m_disconnectCommand = nullptr;
    Command* m_dismissStartupNoticeCommand = nullptr;
};

} // namespace vitrine
