#pragma once
// Every preference that outlives a run, in one value record: display preferences of the main
// window, the update check, and the last-used values of the tool panels. Owners change it by
// copy: take a copy, set what they own (With...), keep the copy and save it whole. A record
// that has been handed out is never changed.

#include "keel/ftp/host_file_kind.h"
#include "keel/ftp/transfer_mode.h"
#include "keel/settings/settings_export.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace keel {

namespace detail {
template <typename Record>
struct RecordField;
}

// Values are the language indexes of the translator; every value other than 1 shows English.
enum class InterfaceLanguage : qint32 { English = 0, Spanish = 1 };

// How the member analysis panel delivers generated source.
enum class AnalysisMode : qint32 { Automatic = 0, Ftp = 1, TerminalSession = 2, SaveOnly = 3 };

// The guide drawn over the terminal screen.
enum class TerminalGuideMode : qint32 { None = 0, CrosshairRuler = 1 };

// The application colour theme.
enum class ThemeChoice : qint32 { Dark = 0, DarkNeutral = 1, Light = 2 };

// Fixed when the application is built: the Android build hides the upper key bar and keeps
// the terminal font at 13 or more.
#ifdef Q_OS_ANDROID
inline constexpr bool IsAndroidBuild = true;
#else
inline constexpr bool IsAndroidBuild = false;
#endif

// The name under which the settings store the default terminal palette (the green phosphor
// one); the terminal palettes must carry exactly this name.
inline constexpr const char* DefaultPaletteName = "Green P1";

class KEEL_SETTINGS_EXPORT AppSettings {
public:
    // Every property at its default.
    AppSettings();

    InterfaceLanguage Language() const { return m_language; }
    AnalysisMode MemberAnalysisMode() const { return m_memberAnalysisMode; }
    const QString& AnalysisLibrary() const { return m_analysisLibrary; }
    const QString& AnalysisSourceFile() const { return m_analysisSourceFile; }
    const QString& PaletteName() const { return m_paletteName; }
    ThemeChoice Theme() const { return m_theme; }
    bool CheckForUpdatesAtStartup() const { return m_checkForUpdatesAtStartup; }
    const QString& SkippedVersion() const { return m_skippedVersion; }
    TerminalGuideMode GuideMode() const { return m_guideMode; }
    double ReservedFactor() const { return m_reservedFactor; }
    bool ReservedFlag() const { return m_reservedFlag; }
    bool AlarmEnabled() const { return m_alarmEnabled; }
    bool UpperKeyBarVisible() const { return m_upperKeyBarVisible; }
    bool LowerKeyBarsVisible() const { return m_lowerKeyBarsVisible; }
    double MinimumFontSize() const { return m_minimumFontSize; }
    double Zoom() const { return m_zoom; }
    const QString& ReservedText() const { return m_reservedText; }
    HostFileKind TransferHostFileKind() const { return m_transferHostFileKind; }
    keel::TransferMode TransferMode() const { return m_transferMode; }
    const QString& TransferLibrary() const { return m_transferLibrary; }
    const QString& TransferFile() const { return m_transferFile; }
    const QString& TransferLocalFolder() const { return m_transferLocalFolder; }
    const QString& FileAnalysisFolder() const { return m_fileAnalysisFolder; }
    const QString& GeneratorLibrary() const { return m_generatorLibrary; }
    const QString& GeneratorName2() const { return m_generatorName2; }
    const QString& GeneratorName3() const { return m_generatorName3; }
    const QString& GeneratorName4() const { return m_generatorName4; }
    std::optional<bool> GeneratorCompanion() const { return m_generatorCompanion; }
    const QString& GeneratorName5() const { return m_generatorName5; }
    // Member name of the chosen generator's option (see loupe::GenerationOptionName), or null.
    const QString& GeneratorOptionName() const { return m_generatorOptionName; }
    const QString& BackupSaveFileLibrary() const { return m_backupSaveFileLibrary; }
    const QString& BackupFolder() const { return m_backupFolder; }
    const QString& WorkspaceSource() const { return m_workspaceSource; }
    // Most recent first, at most 10, joined with '|'.
    const QString& WorkspaceRecentDocuments() const { return m_workspaceRecentDocuments; }
    bool WorkspaceLeftPanelVisible() const { return m_workspaceLeftPanelVisible; }
    bool WorkspaceRightPanelVisible() const { return m_workspaceRightPanelVisible; }
    bool WorkspaceBottomPanelVisible() const { return m_workspaceBottomPanelVisible; }
    double WorkspaceLeftPanelWidth() const { return m_workspaceLeftPanelWidth; }
    double WorkspaceRightPanelWidth() const { return m_workspaceRightPanelWidth; }
    double WorkspaceBottomPanelHeight() const { return m_workspaceBottomPanelHeight; }
    bool WorkspaceBottomPanelDetached() const { return m_workspaceBottomPanelDetached; }
    bool BackupOptionFlag() const { return m_backupOptionFlag; }
    // Member names of SaveActiveMode and SaveCompression (keel/backup), or null.
    const QString& BackupSaveActiveMode() const { return m_backupSaveActiveMode; }
    const QString& BackupCompression() const { return m_backupCompression; }
    const QString& BackupTargetRelease() const { return m_backupTargetRelease; }
    bool BackupSaveFlag() const { return m_backupSaveFlag; }
    const QString& BackupMessageRecipient() const { return m_backupMessageRecipient; }
    // PEM text of the public key that update manifests must be signed with; null means the
    // key built into the application.
    const QString& UpdatePublicKeyPem() const { return m_updatePublicKeyPem; }
    // The absolute address of the signed update manifest; null means no update source, and
    // then no check runs at start-up.
    const QString& UpdateManifestAddress() const { return m_updateManifestAddress; }
    // The product's web address, under which the guide, the release notes and the problem
    // reports are found; null means none, and then those links are not offered.
    const QString& ProductWebAddress() const { return m_productWebAddress; }

    // clang-format off
    AppSettings WithLanguage(InterfaceLanguage v) const { auto c = *this; c.m_language = v; return c; }
    AppSettings WithMemberAnalysisMode(AnalysisMode v) const { auto c = *this; c.m_memberAnalysisMode = v; return c; }
    AppSettings WithAnalysisLibrary(QString v) const { auto c = *this; c.m_analysisLibrary = std::move(v); return c; }
    AppSettings WithAnalysisSourceFile(QString v) const { auto c = *this; c.m_analysisSourceFile = std::move(v); return c; }
    AppSettings WithPaletteName(QString v) const { auto c = *this; c.m_paletteName = std::move(v); return c; }
    AppSettings WithTheme(ThemeChoice v) const { auto c = *this; c.m_theme = v; return c; }
    AppSettings WithCheckForUpdatesAtStartup(bool v) const { auto c = *this; c.m_checkForUpdatesAtStartup = v; return c; }
    AppSettings WithSkippedVersion(QString v) const { auto c = *this; c.m_skippedVersion = std::move(v); return c; }
    AppSettings WithGuideMode(TerminalGuideMode v) const { auto c = *this; c.m_guideMode = v; return c; }
    AppSettings WithReservedFactor(double v) const { auto c = *this; c.m_reservedFactor = v; return c; }
    AppSettings WithReservedFlag(bool v) const { auto c = *this; c.m_reservedFlag = v; return c; }
    AppSettings WithAlarmEnabled(bool v) const { auto c = *this; c.m_alarmEnabled = v; return c; }
    AppSettings WithUpperKeyBarVisible(bool v) const { auto c = *this; c.m_upperKeyBarVisible = v; return c; }
    AppSettings WithLowerKeyBarsVisible(bool v) const { auto c = *this; c.m_lowerKeyBarsVisible = v; return c; }
    AppSettings WithMinimumFontSize(double v) const { auto c = *this; c.m_minimumFontSize = v; return c; }
    AppSettings WithZoom(double v) const { auto c = *this; c.m_zoom = v; return c; }
    AppSettings WithReservedText(QString v) const { auto c = *this; c.m_reservedText = std::move(v); return c; }
    AppSettings WithTransferHostFileKind(HostFileKind v) const { auto c = *this; c.m_transferHostFileKind = v; return c; }
    AppSettings WithTransferMode(keel::TransferMode v) const { auto c = *this; c.m_transferMode = v; return c; }
    AppSettings WithTransferLibrary(QString v) const { auto c = *this; c.m_transferLibrary = std::move(v); return c; }
    AppSettings WithTransferFile(QString v) const { auto c = *this; c.m_transferFile = std::move(v); return c; }
    AppSettings WithTransferLocalFolder(QString v) const { auto c = *this; c.m_transferLocalFolder = std::move(v); return c; }
    AppSettings WithFileAnalysisFolder(QString v) const { auto c = *this; c.m_fileAnalysisFolder = std::move(v); return c; }
    AppSettings WithGeneratorLibrary(QString v) const { auto c = *this; c.m_generatorLibrary = std::move(v); return c; }
    AppSettings WithGeneratorName2(QString v) const { auto c = *this; c.m_generatorName2 = std::move(v); return c; }
    AppSettings WithGeneratorName3(QString v) const { auto c = *this; c.m_generatorName3 = std::move(v); return c; }
    AppSettings WithGeneratorName4(QString v) const { auto c = *this; c.m_generatorName4 = std::move(v); return c; }
    AppSettings WithGeneratorCompanion(std::optional<bool> v) const { auto c = *this; c.m_generatorCompanion = v; return c; }
    AppSettings WithGeneratorName5(QString v) const { auto c = *this; c.m_generatorName5 = std::move(v); return c; }
    AppSettings WithGeneratorOptionName(QString v) const { auto c = *this; c.m_generatorOptionName = std::move(v); return c; }
    AppSettings WithBackupSaveFileLibrary(QString v) const { auto c = *this; c.m_backupSaveFileLibrary = std::move(v); return c; }
    AppSettings WithBackupFolder(QString v) const { auto c = *this; c.m_backupFolder = std::move(v); return c; }
    AppSettings WithWorkspaceSource(QString v) const { auto c = *this; c.m_workspaceSource = std::move(v); return c; }
    AppSettings WithWorkspaceRecentDocuments(QString v) const { auto c = *this; c.m_workspaceRecentDocuments = std::move(v); return c; }
    AppSettings WithWorkspaceLeftPanelVisible(bool v) const { auto c = *this; c.m_workspaceLeftPanelVisible = v; return c; }
    AppSettings WithWorkspaceRightPanelVisible(bool v) const { auto c = *this; c.m_workspaceRightPanelVisible = v; return c; }
    AppSettings WithWorkspaceBottomPanelVisible(bool v) const { auto c = *this; c.m_workspaceBottomPanelVisible = v; return c; }
    AppSettings WithWorkspaceLeftPanelWidth(double v) const { auto c = *this; c.m_workspaceLeftPanelWidth = v; return c; }
    AppSettings WithWorkspaceRightPanelWidth(double v) const { auto c = *this; c.m_workspaceRightPanelWidth = v; return c; }
    AppSettings WithWorkspaceBottomPanelHeight(double v) const { auto c = *this; c.m_workspaceBottomPanelHeight = v; return c; }
    AppSettings WithWorkspaceBottomPanelDetached(bool v) const { auto c = *this; c.m_workspaceBottomPanelDetached = v; return c; }
    AppSettings WithBackupOptionFlag(bool v) const { auto c = *this; c.m_backupOptionFlag = v; return c; }
    AppSettings WithBackupSaveActiveMode(QString v) const { auto c = *this; c.m_backupSaveActiveMode = std::move(v); return c; }
    AppSettings WithBackupCompression(QString v) const { auto c = *this; c.m_backupCompression = std::move(v); return c; }
    AppSettings WithBackupTargetRelease(QString v) const { auto c = *this; c.m_backupTargetRelease = std::move(v); return c; }
    AppSettings WithBackupSaveFlag(bool v) const { auto c = *this; c.m_backupSaveFlag = v; return c; }
    AppSettings WithBackupMessageRecipient(QString v) const { auto c = *this; c.m_backupMessageRecipient = std::move(v); return c; }
    AppSettings WithUpdatePublicKeyPem(QString v) const { auto c = *this; c.m_updatePublicKeyPem = std::move(v); return c; }
    AppSettings WithUpdateManifestAddress(QString v) const { auto c = *this; c.m_updateManifestAddress = std::move(v); return c; }
    AppSettings WithProductWebAddress(QString v) const { auto c = *this; c.m_productWebAddress = std::move(v); return c; }
    // clang-format on

    // A copy of every property (texts are shared).
    AppSettings Clone() const { return *this; }
    // A copy with the three clamped floats in range and a blank palette name replaced by the
    // default; nothing else is checked (owners check their values on use).
    AppSettings Normalize() const;

    // Over every property in declared order; texts ordinal with null unlike empty.
    bool operator==(const AppSettings& other) const;
    bool operator!=(const AppSettings& other) const { return !(*this == other); }
    // Every property as name and value, in declared order; for diagnostics.
    QString ToString() const;

    // The properties in declared order, which is also the member order of the settings file.
    static const std::vector<detail::RecordField<AppSettings>>& Fields();

private:
    InterfaceLanguage m_language = InterfaceLanguage::English;
    AnalysisMode m_memberAnalysisMode = AnalysisMode::Automatic;
    QString m_analysisLibrary;
    QString m_analysisSourceFile;
    QString m_paletteName;
    ThemeChoice m_theme = ThemeChoice::Dark;
    bool m_checkForUpdatesAtStartup = true;
    QString m_skippedVersion;
    TerminalGuideMode m_guideMode = TerminalGuideMode::None;
    double m_reservedFactor = 1.0;
    bool m_reservedFlag = true;
    bool m_alarmEnabled = true;
    bool m_upperKeyBarVisible = !IsAndroidBuild;
    bool m_lowerKeyBarsVisible = false;
    double m_minimumFontSize = IsAndroidBuild ? 13.0 : 0.0;
    double m_zoom = 1.0;
    QString m_reservedText;
    HostFileKind m_transferHostFileKind = HostFileKind::Member;
    keel::TransferMode m_transferMode = keel::TransferMode::Text;
    QString m_transferLibrary;
    QString m_transferFile;
    QString m_transferLocalFolder;
    QString m_fileAnalysisFolder;
    QString m_generatorLibrary;
    QString m_generatorName2;
    QString m_generatorName3;
    QString m_generatorName4;
    std::optional<bool> m_generatorCompanion;
    QString m_generatorName5;
    QString m_generatorOptionName;
    QString m_backupSaveFileLibrary;
    QString m_backupFolder;
    QString m_workspaceSource;
    QString m_workspaceRecentDocuments;
    bool m_workspaceLeftPanelVisible = true;
    bool m_workspaceRightPanelVisible = true;
    bool m_workspaceBottomPanelVisible = true;
    double m_workspaceLeftPanelWidth = 272;
    double m_workspaceRightPanelWidth = 300;
    double m_workspaceBottomPanelHeight = 220;
    bool m_workspaceBottomPanelDetached = false;
    bool m_backupOptionFlag = true;
    QString m_backupSaveActiveMode;
    QString m_backupCompression;
    QString m_backupTargetRelease;
    bool m_backupSaveFlag = false;
    QString m_backupMessageRecipient;
    QString m_updatePublicKeyPem;
    QString m_updateManifestAddress;
    QString m_productWebAddress;
};

KEEL_SETTINGS_EXPORT size_t qHash(const AppSettings& settings, size_t seed = 0) noexcept;

} // namespace keel
