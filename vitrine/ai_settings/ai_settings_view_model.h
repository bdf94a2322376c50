#pragma once
// The AI settings form: which backend answers (the command-line tool or the Messages API),
// the tool's options, the API's address, credential, model, limits and proxy, and the state
// of the last connection test. It edits one loupe::AiSettings, loaded from and saved to the
// AI settings store, and three secrets (API key, auth token, proxy password) kept in the
// secret store only: never in the settings file, a log, a status or a text form. Numbers are
// edited as texts and parsed (invariant culture) when the record is built.
//
// The root view model keeps one for the AI settings panel; a separate window gets its own.
//
//   DropDown { model: vm.providerOptions.map(o => ({ value: o.value, name: Tr.t(o.nameKey) }))
//              textRole: "name"; currentIndex: vm.selectedProviderIndex
//              onActivated: index => vm.selectedProviderIndex = index }
//   TextBox  { text: vm.apiKey; onTextEdited: vm.apiKey = text; password: !vm.showSecretText }
//   Button   { onClicked: vm.testConnectionCommand.execute(); enabled: !vm.isBusy }
//
// The option lists hold translation keys (nameKey, descriptionKey), so views translate them
// and follow a language switch. UI thread only.

#include "loupe/ai/ai_settings.h"
#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/known_models.h"
#include "loupe/ai/secret_store.h"
#include "platform/cancellation.h"
#include "vitrine/ai_settings/ai_connection_checks.h"
#include "vitrine/toolkit/ai_service_settings.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

// The option records of the form's lists. Names and descriptions are translation keys.
struct AiProviderOption {
    loupe::AiProvider Value;
    QString NameKey;
    bool IsApi;
    bool operator==(const AiProviderOption&) const = default;
};
struct CliSwitchValueOption {
    QString Id;
    QString NameKey;
    QString DescriptionKey;
    bool operator==(const CliSwitchValueOption&) const = default;
};
struct ApiVariantOption {
    qint32 Value;
    QString NameKey;
    bool IsDefault;
    bool operator==(const ApiVariantOption&) const = default;
};
struct AiModelOption {
    QString Id;
    QString NameKey;
    QString DescriptionKey;
    bool operator==(const AiModelOption&) const = default;
};
struct ProxyModeOption {
    loupe::ProxyMode Value;
    QString NameKey;
    bool operator==(const ProxyModeOption&) const = default;
};

class VITRINE_EXPORT AiSettingsViewModel : public AiServiceSettings {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view model, or by the opener of the AI settings window.")

    // Lists of {value|id, nameKey, descriptionKey?, isApi?, isDefault?} and the selections by row.
    Q_PROPERTY(QVariantList providerOptions READ ProviderOptionValues CONSTANT)
    Q_PROPERTY(int selectedProviderIndex READ SelectedProviderIndex WRITE SetSelectedProviderIndex NOTIFY
            selectedProviderChanged)
    Q_PROPERTY(QVariantList cliSwitchValueOptions READ CliSwitchValueOptionValues CONSTANT)
    Q_PROPERTY(int selectedCliSwitchValueIndex READ SelectedCliSwitchValueIndex WRITE SetSelectedCliSwitchValueIndex
            NOTIFY selectedCliSwitchValueChanged)
    Q_PROPERTY(QVariantList apiVariantOptions READ ApiVariantOptionValues CONSTANT)
    Q_PROPERTY(int selectedApiVariantIndex READ SelectedApiVariantIndex WRITE SetSelectedApiVariantIndex NOTIFY
            selectedApiVariantChanged)
    Q_PROPERTY(QVariantList modelOptions READ ModelOptionValues CONSTANT)
    Q_PROPERTY(int selectedModelIndex READ SelectedModelIndex WRITE SetSelectedModelIndex NOTIFY selectedModelChanged)
    Q_PROPERTY(QVariantList proxyModeOptions READ ProxyModeOptionValues CONSTANT)
    Q_PROPERTY(int selectedProxyModeIndex READ SelectedProxyModeIndex WRITE SetSelectedProxyModeIndex NOTIFY
            selectedProxyModeChanged)

    // Form fields.
    Q_PROPERTY(QString toolPath READ ToolPath WRITE SetToolPath NOTIFY toolPathChanged)
    Q_PROPERTY(QString toolModel READ ToolModel WRITE SetToolModel NOTIFY toolModelChanged)
    Q_PROPERTY(QString toolTimeoutText READ ToolTimeoutText WRITE SetToolTimeoutText NOTIFY toolTimeoutTextChanged)
    Q_PROPERTY(bool useApiKeyVariable READ UseApiKeyVariable WRITE SetUseApiKeyVariable NOTIFY useApiKeyVariableChanged)
    Q_PROPERTY(bool useAuthToken READ UseAuthToken WRITE SetUseAuthToken NOTIFY useAuthTokenChanged)
    Q_PROPERTY(QString apiKey READ ApiKey WRITE SetApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(QString authToken READ AuthToken WRITE SetAuthToken NOTIFY authTokenChanged)
    Q_PROPERTY(bool showSecretText READ ShowSecretText WRITE SetShowSecretText NOTIFY showSecretTextChanged)
    Q_PROPERTY(QString extraHeaderValue READ ExtraHeaderValue WRITE SetExtraHeaderValue NOTIFY extraHeaderValueChanged)
    Q_PROPERTY(QString baseAddress READ BaseAddress WRITE SetBaseAddress NOTIFY baseAddressChanged)
    Q_PROPERTY(QString apiTimeoutText READ ApiTimeoutText WRITE SetApiTimeoutText NOTIFY apiTimeoutTextChanged)
    Q_PROPERTY(QString maxRetriesText READ MaxRetriesText WRITE SetMaxRetriesText NOTIFY maxRetriesTextChanged)
    Q_PROPERTY(bool clientOptionFlag READ ClientOptionFlag WRITE SetClientOptionFlag NOTIFY clientOptionFlagChanged)
    Q_PROPERTY(QString proxyHost READ ProxyHost WRITE SetProxyHost NOTIFY proxyHostChanged)
    Q_PROPERTY(QString proxyPortText READ ProxyPortText WRITE SetProxyPortText NOTIFY proxyPortTextChanged)
    Q_PROPERTY(QString proxyUser READ ProxyUser WRITE SetProxyUser NOTIFY proxyUserChanged)
    Q_PROPERTY(QString proxyPassword READ ProxyPassword WRITE SetProxyPassword NOTIFY proxyPasswordChanged)
    Q_PROPERTY(
        bool sdkEnvironmentFlag READ SdkEnvironmentFlag WRITE SetSdkEnvironmentFlag NOTIFY sdkEnvironmentFlagChanged)
    Q_PROPERTY(QString customModel READ CustomModel WRITE SetCustomModel NOTIFY customModelChanged)
    Q_PROPERTY(QString maxTokensText READ MaxTokensText WRITE SetMaxTokensText NOTIFY maxTokensTextChanged)
    Q_PROPERTY(bool streaming READ Streaming WRITE SetStreaming NOTIFY streamingChanged)
    Q_PROPERTY(
        QString reservedLimitText READ ReservedLimitText WRITE SetReservedLimitText NOTIFY reservedLimitTextChanged)
    // A message, translated where it is shown; plain text set into it stays as it is.
    Q_PROPERTY(platform::LocalizedMessage status READ StatusMessage NOTIFY statusChanged)
    // Under the status of a failed test of the tool: the tool's own words (clipped, secrets
    // masked); empty otherwise.
    Q_PROPERTY(QString statusDetail READ StatusDetail NOTIFY statusChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)

    // Computed.
    Q_PROPERTY(bool usesCommandLineProvider READ UsesCommandLineProvider NOTIFY selectedProviderChanged)
    Q_PROPERTY(bool usesApiProvider READ UsesApiProvider NOTIFY selectedProviderChanged)
    Q_PROPERTY(QString providerName READ ProviderName NOTIFY textsChanged)
    Q_PROPERTY(QString providerHint READ ProviderHint NOTIFY textsChanged)
    Q_PROPERTY(QString toolInstallHint READ ToolInstallHint NOTIFY textsChanged)
    Q_PROPERTY(QString keyVariableHint READ KeyVariableHint NOTIFY textsChanged)
    Q_PROPERTY(QString credentialSourceText READ CredentialSourceText NOTIFY textsChanged)
    Q_PROPERTY(QString authTokenNote READ AuthTokenNote NOTIFY textsChanged)
    Q_PROPERTY(QString environmentSwitchNote READ EnvironmentSwitchNote NOTIFY textsChanged)
    Q_PROPERTY(QString serviceAddressText READ ServiceAddressText CONSTANT)
    Q_PROPERTY(QString keyPageAddress READ KeyPageAddress CONSTANT)
    Q_PROPERTY(bool isExplicitProxy READ IsExplicitProxy NOTIFY selectedProxyModeChanged)
    Q_PROPERTY(bool isCustomModel READ IsCustomModel NOTIFY selectedModelChanged)
    Q_PROPERTY(bool isConfigurationVerified READ IsConfigurationVerified NOTIFY verificationChanged)
    Q_PROPERTY(QString verificationStatusText READ VerificationStatusText NOTIFY verificationChanged)
    Q_PROPERTY(QString verificationRequiredNotice READ VerificationRequiredNotice NOTIFY textsChanged)
    Q_PROPERTY(QString verificationRequiredStatus READ VerificationRequiredStatus NOTIFY textsChanged)

    Q_PROPERTY(vitrine::AsyncCommand* testConnectionCommand READ TestConnectionCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* saveCommand READ SaveCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* resetCommand READ ResetCommand CONSTANT)

public:
    // Where the tool's installation hint points, the provider card's link and the page where
    // API keys are made.
    static constexpr const char* ToolInstallText = "npm install -g @anthropic-ai/claude-code";
    static constexpr const char* ServiceAddress = "https://docs.anthropic.com/";
    static constexpr const char* KeyPage = "https://console.anthropic.com/settings/keys";

    static constexpr const char* SavedKey = "AiSettingsSaved";
    static constexpr const char* DefaultsRestoredKey = "AiSettingsDefaultsRestored";
    static constexpr const char* TestingToolKey = "AiSettingsTestingTool";
    static constexpr const char* TestingApiKey = "AiSettingsTestingApi";
    // {0}: why.
    static constexpr const char* SaveFailedKey = "AiSettingsSaveFailed";
    static constexpr const char* NotTestedKey = "AiVerificationNotTested";
    // {0}: when, {1}: the model.
    static constexpr const char* VerifiedKey = "AiVerificationValid";
    static constexpr const char* OtherSettingsKey = "AiVerificationOtherSettings";
    static constexpr const char* FailedKey = "AiVerificationFailed";

    // Each may be null: a store on the default file, a ProtectedSecretStore on the default
    // file with the process's keys, AiConnectionChecks. Loads the settings and the secrets.
    explicit AiSettingsViewModel(std::shared_ptr<loupe::AiSettingsStore> store = nullptr,
        std::shared_ptr<loupe::ISecretStore> secrets = nullptr, std::shared_ptr<IAiConnectionChecks> checks = nullptr,
        QObject* parent = nullptr);
    ~AiSettingsViewModel() override;

    static const QList<AiProviderOption>& Providers();
    static const QList<CliSwitchValueOption>& CliSwitchValues();
    static const QList<ApiVariantOption>& ApiVariants();
    static const QList<ProxyModeOption>& ProxyModes();
    // One per known model, in the list's order; the last is the custom entry.
    static QList<AiModelOption> ModelOptions();

    QVariantList ProviderOptionValues() const;
    QVariantList CliSwitchValueOptionValues() const;
    QVariantList ApiVariantOptionValues() const;
    QVariantList ModelOptionValues() const;
    QVariantList ProxyModeOptionValues() const;

    const AiProviderOption& SelectedProvider() const { return Providers().at(m_provider); }
    int SelectedProviderIndex() const { return m_provider; }
    void SetSelectedProviderIndex(int index);
    const CliSwitchValueOption& SelectedCliSwitchValue() const { return CliSwitchValues().at(m_cliSwitchValue); }
    int SelectedCliSwitchValueIndex() const { return m_cliSwitchValue; }
    void SetSelectedCliSwitchValueIndex(int index);
    const ApiVariantOption& SelectedApiVariant() const { return ApiVariants().at(m_apiVariant); }
    int SelectedApiVariantIndex() const { return m_apiVariant; }
    void SetSelectedApiVariantIndex(int index);
    AiModelOption SelectedModel() const { return ModelOptions().at(m_model); }
    int SelectedModelIndex() const { return m_model; }
    void SetSelectedModelIndex(int index);
    const ProxyModeOption& SelectedProxyMode() const { return ProxyModes().at(m_proxyMode); }
    int SelectedProxyModeIndex() const { return m_proxyMode; }
    void SetSelectedProxyModeIndex(int index);

    const QString& ToolPath() const { return m_toolPath; }
    void SetToolPath(const QString& value);
    const QString& ToolModel() const { return m_toolModel; }
    void SetToolModel(const QString& value);
    const QString& ToolTimeoutText() const { return m_toolTimeoutText; }
    void SetToolTimeoutText(const QString& value);
    bool UseApiKeyVariable() const { return m_useApiKeyVariable; }
    void SetUseApiKeyVariable(bool value);
    bool UseAuthToken() const { return m_useAuthToken; }
    void SetUseAuthToken(bool value);
    const QString& ApiKey() const { return m_apiKey; }
    void SetApiKey(const QString& value);
    const QString& AuthToken() const { return m_authToken; }
    void SetAuthToken(const QString& value);
    bool ShowSecretText() const { return m_showSecretText; }
    void SetShowSecretText(bool value);
    const QString& ExtraHeaderValue() const { return m_extraHeaderValue; }
    void SetExtraHeaderValue(const QString& value);
    const QString& BaseAddress() const { return m_baseAddress; }
    void SetBaseAddress(const QString& value);
    const QString& ApiTimeoutText() const { return m_apiTimeoutText; }
    void SetApiTimeoutText(const QString& value);
    const QString& MaxRetriesText() const { return m_maxRetriesText; }
    void SetMaxRetriesText(const QString& value);
    bool ClientOptionFlag() const { return m_clientOptionFlag; }
    void SetClientOptionFlag(bool value);
    const QString& ProxyHost() const { return m_proxyHost; }
    void SetProxyHost(const QString& value);
    const QString& ProxyPortText() const { return m_proxyPortText; }
    void SetProxyPortText(const QString& value);
    const QString& ProxyUser() const { return m_proxyUser; }
    void SetProxyUser(const QString& value);
    const QString& ProxyPassword() const { return m_proxyPassword; }
    void SetProxyPassword(const QString& value);
    bool SdkEnvironmentFlag() const { return m_sdkEnvironmentFlag; }
    void SetSdkEnvironmentFlag(bool value);
    const QString& CustomModel() const { return m_customModel; }
    void SetCustomModel(const QString& value);
    const QString& MaxTokensText() const { return m_maxTokensText; }
    void SetMaxTokensText(const QString& value) override;
    bool Streaming() const { return m_streaming; }
    void SetStreaming(bool value);
    const QString& ReservedLimitText() const { return m_reservedLimitText; }
    void SetReservedLimitText(const QString& value);
    QString Status() const { return MessageText(m_status); }
    const platform::LocalizedMessage& StatusMessage() const { return m_status; }
    const QString& StatusDetail() const { return m_statusDetail; }
    // A new status has no detail of its own until one is given.
    void SetStatus(const platform::LocalizedMessage& message);
    void SetStatus(const QString& text) { SetStatus(PlainMessage(text)); }
    // Plain text stays as it is; a message's text follows a language switch.
    void ShowStatus(const platform::LocalizedMessage& message) override { SetStatus(message); }
    void SaveSettings() override;
    bool IsBusy() const { return m_isBusy; }

    bool UsesCommandLineProvider() const { return SelectedProvider().Value == loupe::AiProvider::CommandLineTool; }
    bool UsesApiProvider() const { return !UsesCommandLineProvider(); }
    QString ProviderName() const;
    QString ProviderHint() const;
    QString ToolInstallHint() const;
    QString KeyVariableHint() const;
    QString CredentialSourceText() const;
    QString AuthTokenNote() const;
    QString EnvironmentSwitchNote() const;
    static QString ServiceAddressText() { return QString::fromLatin1(ServiceAddress); }
    static QString KeyPageAddress() { return QString::fromLatin1(KeyPage); }
    bool IsExplicitProxy() const { return SelectedProxyMode().Value == loupe::ProxyMode::Explicit; }
    bool IsCustomModel() const { return SelectedModel().Id == loupe::KnownModels::CustomModelId(); }
    bool IsConfigurationVerified() const override;
    QString VerificationStatusText() const;
    QString VerificationRequiredNotice() const { return MessageText(VerificationRequiredNoticeMessage()); }
    QString VerificationRequiredStatus() const { return MessageText(VerificationRequiredStatusMessage()); }

    // The record the form was last filled from, saved or tested.
    const loupe::AiSettings& Settings() const { return m_settings; }
    // The normalised record of the form, with the current record's last check.
    loupe::AiSettings BuildSettings() const override;
    // Fills the form from the record (the secrets are not touched).
    void ApplySettings(const loupe::AiSettings& settings);
    QString ComputeConfigurationFingerprint() const;

    // Validates the form, then stores the secrets and the settings. False, with the reason in
    // the status, when it is not valid or cannot be written (then nothing more is written).
    Q_INVOKABLE bool save();
    bool Save() { return save(); }
    // The defaults into the form; nothing is saved and the secret fields keep their text.
    void Reset();
    // Validates, then runs the check of the selected provider over the typed secrets; stores
    // the secrets and the settings with the new check record afterwards.
    QCoro::Task<void> TestConnectionAsync();

    // Invariant integer (blanks and a sign allowed), else the fallback.
    static qint32 ParseNumberOrDefault(const QString& text, qint32 fallback);
    static QString FormatNumber(qint32 value);

    AsyncCommand* TestConnectionCommand();
    Command* SaveCommand();
    Command* ResetCommand();

Q_SIGNALS:
    void statusChanged();
    void selectedCliSwitchValueChanged();
    void selectedApiVariantChanged();
    void selectedModelChanged();
    void selectedProxyModeChanged();
    void toolPathChanged();
    void toolModelChanged();
    void toolTimeoutTextChanged();
    void useApiKeyVariableChanged();
    void useAuthTokenChanged();
    void apiKeyChanged();
    void authTokenChanged();
    void showSecretTextChanged();
    void extraHeaderValueChanged();
    void baseAddressChanged();
    void apiTimeoutTextChanged();
    void maxRetriesTextChanged();
    void clientOptionFlagChanged();
    void proxyHostChanged();
    void proxyPortTextChanged();
    void proxyUserChanged();
    void proxyPasswordChanged();
    void sdkEnvironmentFlagChanged();
    void customModelChanged();
    void streamingChanged();
    void reservedLimitTextChanged();
    void isBusyChanged();
    // The translated computed texts (provider, hints, notes), also after a language switch.
    void textsChanged();

private:
    // The typed secrets over the stored ones, for a check that has not stored them yet.
    std::shared_ptr<loupe::ISecretStore> TypedSecrets() const;
    // Writes the three secrets from their fields; an empty field removes its secret.
    void SaveSecrets();
    // Secrets, then the settings record; on a failure the status says why and false.
    bool Store(const loupe::AiSettings& settings);
    void SetIsBusy(bool value);
    void NotifyVerificationChanged();
    template <typename T, typename Signal>
    void SetFormField(T& field, const T& value, Signal signal);

    std::shared_ptr<loupe::AiSettingsStore> m_store;
    std::shared_ptr<loupe::ISecretStore> m_secrets;
    std::shared_ptr<IAiConnectionChecks> m_checks;
    platform::CancellationSource m_lifetime;
    loupe::AiSettings m_settings;

    int m_provider = 0;
    int m_cliSwitchValue = 1;
    int m_apiVariant = 0;
    int m_model = 0;
    int m_proxyMode = 0;
    QString m_toolPath = QStringLiteral("");
    QString m_toolModel;
    QString m_toolTimeoutText;
    bool m_useApiKeyVariable = false;
    bool m_useAuthToken = false;
    QString m_apiKey = QStringLiteral("");
    QString m_authToken = QStringLiteral("");
    bool m_showSecretText = false;
    QString m_extraHeaderValue = QStringLiteral("");
    QString m_baseAddress;
    QString m_apiTimeoutText;
    QString m_maxRetriesText;
    bool m_clientOptionFlag = true;
    QString m_proxyHost = QStringLiteral("");
    QString m_proxyPortText;
    QString m_proxyUser = QStringLiteral("");
    QString m_proxyPassword = QStringLiteral("");
    bool m_sdkEnvironmentFlag = false;
    QString m_customModel = QStringLiteral("");
    QString m_maxTokensText;
    bool m_streaming = true;
    QString m_reservedLimitText;
    platform::LocalizedMessage m_status;
    QString m_statusDetail;
    bool m_isBusy = false;

    AsyncCommand* m_testConnectionCommand = nullptr;
    Command* m_saveCommand = nullptr;
    Command* m_resetCommand = nullptr;
};

} // namespace vitrine
