#pragma once
// The update panel: runs the signed-manifest check once at start-up when the settings allow
// it and whenever the user asks, shows the outcome, offers the release's links and lets the
// user skip an offered version (never a required one). One instance for the application;
// the root view model starts CheckAtStartupAsync without awaiting it. Its two settings (the
// start-up switch and the skipped version) are changed through the application's shared
// settings service.

#include "keel/settings/app_settings.h"
#include "keel/settings/update_check_result.h"
#include "keel/settings/update_checker.h"
#include "keel/settings/version_number.h"
#include "platform/cancellation.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT UpdateCheckViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view model.")
    BRIDGE_PROPERTY(bool, isOpen, IsOpen, false)
    BRIDGE_READONLY_PROPERTY(bool, isChecking, IsChecking, false)
    // A message, translated where it is shown.
    BRIDGE_MESSAGE_PROPERTY(status, Status)
    Q_PROPERTY(QString currentVersionText READ CurrentVersionText CONSTANT)
    Q_PROPERTY(QString latestVersionText READ LatestVersionText NOTIFY lastResultChanged)
    Q_PROPERTY(bool hasResult READ HasResult NOTIFY lastResultChanged)
    Q_PROPERTY(bool isRequired READ IsRequired NOTIFY lastResultChanged)
    Q_PROPERTY(bool hasResultLink READ HasResultLink NOTIFY lastResultChanged)
    Q_PROPERTY(bool hasUpdate READ HasUpdate NOTIFY offerChanged)
    Q_PROPERTY(QString updateText READ UpdateText NOTIFY offerChanged)
    Q_PROPERTY(bool checkAtStartup READ CheckAtStartup WRITE SetCheckAtStartup NOTIFY checkAtStartupChanged)
    // The checker has a manifest address to ask; without one nothing is checked at start-up.
    Q_PROPERTY(bool hasSource READ HasSource CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* checkCommand READ CheckCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* openCommand READ OpenCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* closeCommand READ CloseCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* skipCommand READ SkipCommand CONSTANT)

public:
    static constexpr const char* CheckingKey = "UpdateChecking";
    static constexpr const char* OfferKey = "UpdateAvailable";
    static constexpr const char* SettingsSaveFailedKey = "SettingsSaveFailed";
    // Opened when the manifest names no download for this platform.
    static constexpr const char* FallbackDownloadAddress = "https://bridge-client.example/downloads/";
    // The version of a build that stamps none.
    static constexpr const char* FallbackVersionText = "1.0.0";

    // Without a settings service: one of its own on the default file. Without a checker: one
    // with the built-in manifest address and the key of the settings (the built-in key unless
    // the settings name another). Without a version: ReadProgramVersion().
    explicit UpdateCheckViewModel(std::shared_ptr<SettingsService> settings = nullptr,
        std::shared_ptr<keel::UpdateChecker> checker = nullptr,
        std::optional<keel::VersionNumber> programVersion = std::nullopt, QObject* parent = nullptr);
    ~UpdateCheckViewModel() override;

    const keel::VersionNumber& CurrentVersion() const { return m_currentVersion; }
    // major.minor.build; a missing component shows as 0.
    QString CurrentVersionText() const;
    const std::optional<keel::UpdateCheckResult>& LastResult() const { return m_lastResult; }
    bool HasResult() const { return m_lastResult.has_value(); }
    const keel::AppSettings& Settings() const { return m_settings->Current(); }

    // An update is offered: available or required, and (unless required) not the skipped version.
    bool HasUpdate() const;
    bool IsRequired() const;
    QString UpdateText() const;
    QString LatestVersionText() const;
    bool HasResultLink() const { return !GetResultLink().isEmpty(); }
    bool CheckAtStartup() const { return Settings().CheckForUpdatesAtStartup(); }
    bool HasSource() const { return m_checker->Options().IsConfigured(); }

    // Checks when the settings allow a check at start-up; shows only an offered update. Ends
    // quietly when the token fires.
    QCoro::Task<void> CheckAtStartupAsync(platform::CancellationToken token);
    // Opens the panel and checks, showing whatever the check says.
    QCoro::Task<void> CheckNowAsync();

    // The manifest's link for the user when it is an https address, else empty.
    QString GetResultLink() const;
    // The manifest's https download for this platform, else FallbackDownloadAddress.
    QString GetPlatformDownloadLink() const;
    // Stores the flag in the settings and saves them; a failed save is told in Status.
    void SetCheckAtStartup(bool flag);
    // Records the offered (not required) version as skipped and closes the panel.
    void SkipVersion();

    // The version the build stamped (build metadata after '+' dropped); 0.0.0 when it does
    // not parse.
    static keel::VersionNumber ReadProgramVersion();
    // The same from given texts: the informational version, else the numeric one, else
    // FallbackVersionText.
    static keel::VersionNumber ParseProgramVersion(const QString& informational, const QString& numeric);

    AsyncCommand* CheckCommand();
    Command* OpenCommand();
    Command* CloseCommand();
    Command* SkipCommand();

    Q_INVOKABLE QString getResultLink() const { return GetResultLink(); }
    Q_INVOKABLE QString getPlatformDownloadLink() const { return GetPlatformDownloadLink(); }

Q_SIGNALS:
    void lastResultChanged();
    void offerChanged();
    void checkAtStartupChanged();

private:
    void ShowStatus(const platform::LocalizedMessage& message) { SetStatus(message); }
    QCoro::Task<void> RunCheckAsync(bool manual, platform::CancellationToken token);
    void SetLastResult(const keel::UpdateCheckResult& result);
    // Changes the shared record; a failed save is told in Status.
    void ChangeSettings(const SettingsService::ChangeFunction& change);
    // The record changed, here or elsewhere: tells what follows from the two values it shows.
    void OnSettingsChanged();

    std::shared_ptr<SettingsService> m_settings;
    bool m_shownCheckAtStartup;
    QString m_shownSkippedVersion;
    std::shared_ptr<keel::UpdateChecker> m_checker;
    keel::VersionNumber m_currentVersion;
    std::optional<keel::UpdateCheckResult> m_lastResult;
    // Cancelled when the panel goes, so that no check outlives it.
    platform::CancellationSource m_lifetime;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    AsyncCommand* m_checkCommand = nullptr;
    Command* m_openCommand = nullptr;
    Command* m_closeCommand = nullptr;
    Command* m_skipCommand = nullptr;
};

} // namespace vitrine
