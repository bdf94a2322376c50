/*
 * Holds the AI settings form as list indexes and raw texts, and turns them into a settings record
 * and back. ApplySettings fills the fields from a record and BuildSettings makes a record from the
 * fields; saving, testing and the verification state all start from BuildSettings. Secrets stay
 * out of that record and go to the secret store by a path of their own. A connection test stores
 * the form together with the check record, and the form counts as verified while its fingerprint
 * matches that record.
 */
#include "vitrine/ai_settings/ai_settings_view_model.h"

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/protected_secret_store.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/toolkit/localization_service.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

namespace vitrine {
namespace {

using loupe::AiSettings;

// Converts the Latin-1 constants of the secret names to the QString that the store takes as a
// name.
QString SecretName(const char* name)
{
    return QString::fromLatin1(name);
}

// What the form shows of an optional text.
QString OrEmpty(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral(""));
}

// Counterpart of OrEmpty for the way back: an empty field means no value, so clearing a field and
// saving hands the store an absent value, not an empty text.
std::optional<QString> OrAbsent(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The typed secrets over a store: reads see the form's fields, writes stay here.
class TypedSecretStore : public loupe::ISecretStore {
public:
    TypedSecretStore(std::shared_ptr<loupe::ISecretStore> stored, QHash<QString, QString> typed)
        : m_stored(std::move(stored))
        , m_typed(std::move(typed))
    {
    }
    std::optional<QString> Get(const QString& name) const override
    {
        // A name found among the typed values is answered from there even when its text is empty.
        // If the user has cleared the key field, a test sees no key, although the store below may
        // still hold one. Names that were not typed fall through to the store.
        if (const auto it = m_typed.constFind(name); it != m_typed.cend())
            return OrAbsent(it.value());
        return m_stored->Get(name);
    }
    void Set(const QString& name, const std::optional<QString>& value) override
    {
        if (name.isEmpty())
            throw platform::ArgumentError(QStringLiteral("A secret needs a name (parameter 'name')."));
        // An absent value is kept as an empty text, which Get turns back into absent. The entry
        // has to stay in the hash, because without it Get would fall through to the stored secret.
        m_typed.insert(name, value.value_or(QString()));
    }

private:
    std::shared_ptr<loupe::ISecretStore> m_stored;
    QHash<QString, QString> m_typed;
};

// Opens the default store and hands its notice out through the parameter, so that the constructor
// can show it once the form is filled.
std::shared_ptr<loupe::ISecretStore> DefaultSecretStore(platform::LocalizedMessage& notice)
{
    loupe::OpenedSecretStore opened = loupe::OpenSecretStore();
    notice = opened.notice;
    return std::move(opened.store);
}

// Returns the position of the first option that matches, or the fallback when none does. Callers
// pass a valid index as the fallback to get a default choice, or -1 to find out that nothing
// matched.
template <typename Option, typename Pred>
int IndexOf(const QList<Option>& options, Pred matches, int fallback)
{
    for (int i = 0; i < options.size(); ++i) {
        if (matches(options[i]))
            return i;
    }
    return fallback;
}

} // namespace

AiSettingsViewModel::AiSettingsViewModel(std::shared_ptr<loupe::AiSettingsStore> store,
    std::shared_ptr<loupe::ISecretStore> secrets, std::shared_ptr<IAiConnectionChecks> checks, QObject* parent)
    : AiServiceSettings(parent)
    , m_store(store ? std::move(store) : std::make_shared<loupe::AiSettingsStore>())
    , m_checks(checks ? std::move(checks) : std::make_shared<AiConnectionChecks>())
{
    // Stays empty when the caller supplies a secret store, so a notice about secrets can come only
    // from opening the default one.
    platform::LocalizedMessage secretsNotice;
    m_secrets = secrets ? std::move(secrets) : DefaultSecretStore(secretsNotice);
    ApplySettings(m_store->Load());
    // ApplySettings does not touch the secrets, so they are read here. They go straight into the
    // fields without signals, as nothing can be connected to this object while it is being
    // constructed.
    m_apiKey = m_secrets->Get(SecretName(loupe::SecretNames::ApiKeyEntry)).value_or(QStringLiteral(""));
    m_authToken = m_secrets->Get(SecretName(loupe::SecretNames::AuthTokenEntry)).value_or(QStringLiteral(""));
    m_proxyPassword = m_secrets->Get(SecretName(loupe::SecretNames::ProxyPasswordEntry)).value_or(QStringLiteral(""));
    // What went wrong with the files is the first thing the form says.
    if (!m_store->LoadNotice().IsEmpty())
        ShowStatus(m_store->LoadNotice());
    else if (!secretsNotice.IsEmpty())
        ShowStatus(secretsNotice);

    // The texts are computed when they are read, so announcing them again is enough to have them
    // fetched in the new language. The verification text is announced too, since its wording is
    // translated as well.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        Q_EMIT textsChanged();
        Q_EMIT verificationChanged();
    });
}

AiSettingsViewModel::~AiSettingsViewModel()
{
    // Cancels a connection test that is still running. Its coroutine may resume after this object
    // is gone, which is why TestConnectionAsync checks its guarded pointer before touching a
    // member.
    m_lifetime.Cancel();
}

// --- Option lists ---------------------------------------------------------------------------

const QList<AiProviderOption>& AiSettingsViewModel::Providers()
{
    // The form keeps a position in this list, while the settings keep the enum value. The first
    // entry is also what ApplySettings falls back to when no entry matches the stored provider.
    static const QList<AiProviderOption> options{
        {loupe::AiProvider::CommandLineTool, TrKey("AiProviderCommandLine"), false},
        {loupe::AiProvider::AnthropicApi, TrKey("AiProviderApi"), true},
    };
    return options;
}

const QList<CliSwitchValueOption>& AiSettingsViewModel::CliSwitchValues()
{
    // The ids are paired with the texts by position, so the list must have at least five entries,
    // in the order of the texts below. ApplySettings falls back to index 1, the medium entry.
    const QStringList& ids = AiSettings::ToolOptionValues();
    static const QList<CliSwitchValueOption> options{
        {ids.at(0), TrKey("AiEffortLow"), TrKey("AiEffortLowDescription")},
        {ids.at(1), TrKey("AiEffortMedium"), TrKey("AiEffortMediumDescription")},
        {ids.at(2), TrKey("AiEffortHigh"), TrKey("AiEffortHighDescription")},
        {ids.at(3), TrKey("AiEffortExtraHigh"), TrKey("AiEffortExtraHighDescription")},
        {ids.at(4), TrKey("AiEffortMax"), TrKey("AiEffortMaxDescription")},
    };
    return options;
}

const QList<ApiVariantOption>& AiSettingsViewModel::ApiVariants()
{
    // BuildSettings casts the chosen number to loupe::ApiVariant and ApplySettings compares it
    // with the stored variant cast to a number, so these numbers must agree with that enum. Index
    // 0 is the fallback for a variant not listed here.
    static const QList<ApiVariantOption> options{
        {0, TrKey("AiApiVariantStandard"), true},
        {1, TrKey("AiApiVariant1"), false},
        {2, TrKey("AiApiVariant2"), false},
        {3, TrKey("AiApiVariant3"), false},
        {4, TrKey("AiApiVariant4"), false},
    };
    return options;
}

const QList<ProxyModeOption>& AiSettingsViewModel::ProxyModes()
{
    // The system default stands first because ApplySettings uses index 0 when the stored mode is
    // not in the list.
    static const QList<ProxyModeOption> options{
        {loupe::ProxyMode::SystemDefault, TrKey("AiProxySystemDefault")},
        {loupe::ProxyMode::Explicit, TrKey("AiProxyExplicit")},
        {loupe::ProxyMode::NoProxy, TrKey("AiProxyNone")},
    };
    return options;
}

QList<AiModelOption> AiSettingsViewModel::ModelOptions()
{
    // By position in the known models: the default, the larger one, the custom entry.
    static const QList<std::pair<QString, QString>> texts{
        {TrKey("AiModelDefault"), TrKey("AiModelDefaultDescription")},
        {TrKey("AiModelLarge"), TrKey("AiModelLargeDescription")},
        {TrKey("AiModelCustom"), TrKey("AiModelCustomDescription")},
    };
    // The list is rebuilt on each call from the known models. A model beyond the three texts would
    // still be listed, with empty name and description keys, because value() returns an empty pair
    // for an index out of range. The custom entry has to be the last one, since ApplySettings
    // selects it as the size minus one.
    QList<AiModelOption> options;
    const QList<loupe::KnownModel>& models = loupe::KnownModels::All();
    for (int i = 0; i < models.size(); ++i)
        options.append({models[i].Id(), texts.value(i).first, texts.value(i).second});
    return options;
}

QVariantList AiSettingsViewModel::ProviderOptionValues() const
{
    // QML gets plain maps whose keys are the names a delegate reads. They carry translation keys,
    // not finished texts, so the lists stay valid when the language changes. The enum is cast so
    // that it arrives as a number.
    QVariantList values;
    for (const AiProviderOption& o : Providers())
        values.append(QVariantMap{{QStringLiteral("value"), qint32(o.Value)}, {QStringLiteral("nameKey"), o.NameKey},
            {QStringLiteral("isApi"), o.IsApi}});
    return values;
}

QVariantList AiSettingsViewModel::CliSwitchValueOptionValues() const
{
    QVariantList values;
    for (const CliSwitchValueOption& o : CliSwitchValues())
        values.append(QVariantMap{{QStringLiteral("id"), o.Id}, {QStringLiteral("nameKey"), o.NameKey},
            {QStringLiteral("descriptionKey"), o.DescriptionKey}});
    return values;
}

QVariantList AiSettingsViewModel::ApiVariantOptionValues() const
{
    QVariantList values;
    for (const ApiVariantOption& o : ApiVariants())
        values.append(QVariantMap{{QStringLiteral("value"), o.Value}, {QStringLiteral("nameKey"), o.NameKey},
            {QStringLiteral("isDefault"), o.IsDefault}});
    return values;
}

QVariantList AiSettingsViewModel::ModelOptionValues() const
{
    QVariantList values;
    for (const AiModelOption& o : ModelOptions())
        values.append(QVariantMap{{QStringLiteral("id"), o.Id}, {QStringLiteral("nameKey"), o.NameKey},
            {QStringLiteral("descriptionKey"), o.DescriptionKey}});
    return values;
}

QVariantList AiSettingsViewModel::ProxyModeOptionValues() const
{
    QVariantList values;
    for (const ProxyModeOption& o : ProxyModes())
        values.append(QVariantMap{{QStringLiteral("value"), qint32(o.Value)}, {QStringLiteral("nameKey"), o.NameKey}});
    return values;
}

// --- Fields ---------------------------------------------------------------------------------

template <typename T, typename Signal>
void AiSettingsViewModel::SetFormField(T& field, const T& value, Signal signal)
{
    // An unchanged value ends here without a signal. This lets ApplySettings run all the setters
    // and announce only the fields that really differ.
    if (!SetField(field, value))
        return;
    Q_EMIT(this->*signal)();
    // Whatever enters the fingerprint may change the verification; the rest costs one hash.
    NotifyVerificationChanged();
}

void AiSettingsViewModel::SetSelectedProviderIndex(int index)
{
    // An index outside the list is ignored and the old choice stays, for example -1 from a list
    // with no selection. The provider does not go through SetFormField because its name and hint
    // texts change with it and need textsChanged as well.
    if (index < 0 || index >= Providers().size() || !SetField(m_provider, index))
        return;
    Q_EMIT selectedProviderChanged();
    Q_EMIT textsChanged();
    NotifyVerificationChanged();
}

void AiSettingsViewModel::SetSelectedCliSwitchValueIndex(int index)
{
    if (index >= 0 && index < CliSwitchValues().size())
        SetFormField(m_cliSwitchValue, index, &AiSettingsViewModel::selectedCliSwitchValueChanged);
}

void AiSettingsViewModel::SetSelectedApiVariantIndex(int index)
{
    if (index >= 0 && index < ApiVariants().size())
        SetFormField(m_apiVariant, index, &AiSettingsViewModel::selectedApiVariantChanged);
}

void AiSettingsViewModel::SetSelectedModelIndex(int index)
{
    // The bound comes from the current list of models, not from a fixed number, so it follows the
    // known models.
    if (index >= 0 && index < ModelOptions().size())
        SetFormField(m_model, index, &AiSettingsViewModel::selectedModelChanged);
}

void AiSettingsViewModel::SetSelectedProxyModeIndex(int index)
{
    if (index >= 0 && index < ProxyModes().size())
        SetFormField(m_proxyMode, index, &AiSettingsViewModel::selectedProxyModeChanged);
}

// clang-format off
void AiSettingsViewModel::SetToolPath(const QString& v) { SetFormField(m_toolPath, v, &AiSettingsViewModel::toolPathChanged); }
void AiSettingsViewModel::SetToolModel(const QString& v) { SetFormField(m_toolModel, v, &AiSettingsViewModel::toolModelChanged); }
// The number fields keep the text just as it was typed, even when it is empty or half finished. It
// becomes a number only in BuildSettings, so typing is never corrected under the user's hands.
void AiSettingsViewModel::SetToolTimeoutText(const QString& v) { SetFormField(m_toolTimeoutText, v, &AiSettingsViewModel::toolTimeoutTextChanged); }
// Typing changes the field in memory only; the secret store gets the new text when SaveSecrets
// runs.
void AiSettingsViewModel::SetApiKey(const QString& v) { SetFormField(m_apiKey, v, &AiSettingsViewModel::apiKeyChanged); }
void AiSettingsViewModel::SetAuthToken(const QString& v) { SetFormField(m_authToken, v, &AiSettingsViewModel::authTokenChanged); }
void AiSettingsViewModel::SetExtraHeaderValue(const QString& v) { SetFormField(m_extraHeaderValue, v, &AiSettingsViewModel::extraHeaderValueChanged); }
void AiSettingsViewModel::SetBaseAddress(const QString& v) { SetFormField(m_baseAddress, v, &AiSettingsViewModel::baseAddressChanged); }
void AiSettingsViewModel::SetApiTimeoutText(const QString& v) { SetFormField(m_apiTimeoutText, v, &AiSettingsViewModel::apiTimeoutTextChanged); }
void AiSettingsViewModel::SetMaxRetriesText(const QString& v) { SetFormField(m_maxRetriesText, v, &AiSettingsViewModel::maxRetriesTextChanged); }
void AiSettingsViewModel::SetClientOptionFlag(bool v) { SetFormField(m_clientOptionFlag, v, &AiSettingsViewModel::clientOptionFlagChanged); }
void AiSettingsViewModel::SetProxyHost(const QString& v) { SetFormField(m_proxyHost, v, &AiSettingsViewModel::proxyHostChanged); }
void AiSettingsViewModel::SetProxyPortText(const QString& v) { SetFormField(m_proxyPortText, v, &AiSettingsViewModel::proxyPortTextChanged); }
void AiSettingsViewModel::SetProxyUser(const QString& v) { SetFormField(m_proxyUser, v, &AiSettingsViewModel::proxyUserChanged); }
void AiSettingsViewModel::SetProxyPassword(const QString& v) { SetFormField(m_proxyPassword, v, &AiSettingsViewModel::proxyPasswordChanged); }
void AiSettingsViewModel::SetSdkEnvironmentFlag(bool v) { SetFormField(m_sdkEnvironmentFlag, v, &AiSettingsViewModel::sdkEnvironmentFlagChanged); }
void AiSettingsViewModel::SetCustomModel(const QString& v) { SetFormField(m_customModel, v, &AiSettingsViewModel::customModelChanged); }
void AiSettingsViewModel::SetMaxTokensText(const QString& v) { SetFormField(m_maxTokensText, v, &AiSettingsViewModel::maxTokensTextChanged); }
void AiSettingsViewModel::SetStreaming(bool v) { SetFormField(m_streaming, v, &AiSettingsViewModel::streamingChanged); }
void AiSettingsViewModel::SetReservedLimitText(const QString& v) { SetFormField(m_reservedLimitText, v, &AiSettingsViewModel::reservedLimitTextChanged); }
// clang-format on

void AiSettingsViewModel::SetUseApiKeyVariable(bool value)
{
    // CredentialSourceText depends on this choice and on the auth token choice, so both setters
    // also announce the texts.
    if (!SetField(m_useApiKeyVariable, value))
        return;
    Q_EMIT useApiKeyVariableChanged();
    Q_EMIT textsChanged();
    NotifyVerificationChanged();
}

void AiSettingsViewModel::SetUseAuthToken(bool value)
{
    if (!SetField(m_useAuthToken, value))
        return;
    Q_EMIT useAuthTokenChanged();
    Q_EMIT textsChanged();
    NotifyVerificationChanged();
}

void AiSettingsViewModel::SetShowSecretText(bool value)
{
    // Only affects how the form is displayed. It is not part of BuildSettings, so the verification
    // is not announced.
    if (SetField(m_showSecretText, value))
        Q_EMIT showSecretTextChanged();
}

void AiSettingsViewModel::SetStatus(const platform::LocalizedMessage& message)
{
    // A detail belongs to the one status it came with, so each new status drops it. The signal is
    // needed even when the same message is set again: the message is then unchanged, but the
    // detail shown with it has gone.
    const bool detailGone = !m_statusDetail.isEmpty();
    m_statusDetail.clear();
    if (SetField(m_status, message) || detailGone)
        Q_EMIT statusChanged();
}

void AiSettingsViewModel::SetIsBusy(bool value)
{
    if (SetField(m_isBusy, value))
        Q_EMIT isBusyChanged();
}

void AiSettingsViewModel::NotifyVerificationChanged()
{
    Q_EMIT verificationChanged();
}

// --- Computed texts -------------------------------------------------------------------------

QString AiSettingsViewModel::ProviderName() const
{
    return Text(SelectedProvider().NameKey);
}

QString AiSettingsViewModel::ProviderHint() const
{
    return UsesCommandLineProvider() ? Text(QStringLiteral("AiProviderHintCommandLine"))
                                     : Text(QStringLiteral("AiProviderHintApi"));
}

QString AiSettingsViewModel::ToolInstallHint() const
{
    return FormatText(QStringLiteral("AiToolInstallHint"), QString::fromLatin1(ToolInstallText));
}

QString AiSettingsViewModel::KeyVariableHint() const
{
    const QString variable = QString::fromLatin1(loupe::AiCredentialProvider::ApiKeyVariable);
    // The hint names the variable and says whether it is set, without showing its value.
    return loupe::AiCredentialProvider::IsApiKeyVariableSet()
        ? FormatText(QStringLiteral("AiKeyVariableSet"), variable)
        : FormatText(QStringLiteral("AiKeyVariableNotSet"), variable);
}

QString AiSettingsViewModel::CredentialSourceText() const
{
    // The order of precedence is the auth token, then the environment variable, then the stored
    // key. ComputeConfigurationFingerprint picks the credential in the same order, and the two
    // must stay in step, or the form would name one source and verify another.
    if (m_useAuthToken)
        return Text(QStringLiteral("AiCredentialFromAuthToken"));
    if (m_useApiKeyVariable)
        return KeyVariableHint();
    return Text(QStringLiteral("AiCredentialFromSecretStore"));
}

QString AiSettingsViewModel::AuthTokenNote() const
{
    return Text(QStringLiteral("AiAuthTokenNote"));
}

QString AiSettingsViewModel::EnvironmentSwitchNote() const
{
    return Text(QStringLiteral("AiEnvironmentSwitchNote"));
}

void AiSettingsViewModel::SaveSettings()
{
    // Goes through the command, so the result of save() is not passed back; the caller sees the
    // outcome in the status.
    SaveCommand()->Execute();
}

AiServiceSettings* AiServiceSettingsOf(AiSettingsViewModel* aiSettings)
{
    // The conversion to the base class needs the full definition of the view model, which is known
    // here, so callers can do with a forward declaration. Null stays null.
    return aiSettings;
}

// --- The record -----------------------------------------------------------------------------

qint32 AiSettingsViewModel::ParseNumberOrDefault(const QString& text, qint32 fallback)
{
    bool ok = false;
    // Reads in the C locale, so the result does not depend on the user's language. " 30 " gives
    // 30; an empty text, "abc" or 3000000000, which does not fit into 32 bits, gives the fallback.
    // A negative number is returned as it is.
    const qint32 value = QLocale::c().toInt(text.trimmed(), &ok);
    return ok ? value : fallback;
}

QString AiSettingsViewModel::FormatNumber(qint32 value)
{
    // Uses the same locale as the parser and writes no group separators, so 1200 becomes "1200"
    // and reads back as 1200.
    return QLocale::c().toString(value);
}

// Builds a normalized record from the current fields without changing the form. The API key, the
// auth token and the proxy password are left out on purpose, as they belong in the secret store.
// The last check is carried over from m_settings; without it a plain save would lose the record of
// the last test.
AiSettings AiSettingsViewModel::BuildSettings() const
{
    const AiModelOption model = SelectedModel();
    return AiSettings()
        .WithProvider(SelectedProvider().Value)
        .WithToolPath(m_toolPath)
        .WithToolModel(m_toolModel)
        .WithToolOption(SelectedCliSwitchValue().Id)
        .WithToolTimeoutSeconds(ParseNumberOrDefault(m_toolTimeoutText, AiSettings::DefaultToolTimeoutSeconds))
        .WithApiVariant(loupe::ApiVariant(SelectedApiVariant().Value))
        .WithApiKeySource(
            m_useApiKeyVariable ? loupe::ApiKeySource::EnvironmentVariable : loupe::ApiKeySource::SecretStore)
        .WithUseAuthToken(m_useAuthToken)
        .WithExtraHeaderValue(m_extraHeaderValue)
        .WithBaseAddress(m_baseAddress)
        .WithApiTimeoutSeconds(ParseNumberOrDefault(m_apiTimeoutText, AiSettings::DefaultApiTimeoutSeconds))
        .WithMaxRetries(ParseNumberOrDefault(m_maxRetriesText, AiSettings::DefaultMaxRetries))
        .WithClientOptionFlag(m_clientOptionFlag)
        .WithProxyMode(SelectedProxyMode().Value)
        .WithProxyHost(m_proxyHost)
        .WithProxyPort(ParseNumberOrDefault(m_proxyPortText, AiSettings::DefaultProxyPort))
        .WithProxyUser(m_proxyUser)
        .WithSdkEnvironmentFlag(m_sdkEnvironmentFlag)
        .WithModel(IsCustomModel() ? m_customModel : model.Id)
        .WithMaxTokens(ParseNumberOrDefault(m_maxTokensText, AiSettings::DefaultMaxTokens))
        .WithStreaming(m_streaming)
        .WithReservedLimit(ParseNumberOrDefault(m_reservedLimitText, AiSettings::DefaultReservedLimit))
        .WithLastCheck(m_settings.LastCheck())
        .Normalized();
}

void AiSettingsViewModel::ApplySettings(const AiSettings& settings)
{
    // Comes first because BuildSettings takes the last check from m_settings, and a listener to
    // one of the signals below may already ask for the verification state.
    m_settings = settings;
    SetSelectedProviderIndex(IndexOf(
        Providers(), [&](const AiProviderOption& o) { return o.Value == settings.Provider(); }, 0));
    SetToolPath(OrEmpty(settings.ToolPath()));
    SetToolModel(settings.ToolModel());
    SetToolTimeoutText(FormatNumber(settings.ToolTimeoutSeconds()));
    SetSelectedCliSwitchValueIndex(IndexOf(
        CliSwitchValues(), [&](const CliSwitchValueOption& o) { return o.Id == settings.ToolOption(); }, 1));
    SetSelectedApiVariantIndex(IndexOf(
        ApiVariants(), [&](const ApiVariantOption& o) { return o.Value == qint32(settings.ApiVariant()); }, 0));
    SetUseApiKeyVariable(settings.ApiKeySource() == loupe::ApiKeySource::EnvironmentVariable);
    SetUseAuthToken(settings.UseAuthToken());
    SetExtraHeaderValue(OrEmpty(settings.ExtraHeaderValue()));
    SetBaseAddress(settings.BaseAddress());
    SetApiTimeoutText(FormatNumber(settings.ApiTimeoutSeconds()));
    SetMaxRetriesText(FormatNumber(settings.MaxRetries()));
    SetClientOptionFlag(settings.ClientOptionFlag());
    SetSelectedProxyModeIndex(IndexOf(
        ProxyModes(), [&](const ProxyModeOption& o) { return o.Value == settings.ProxyMode(); }, 0));
    SetProxyHost(OrEmpty(settings.ProxyHost()));
    SetProxyUser(OrEmpty(settings.ProxyUser()));
    SetProxyPortText(FormatNumber(settings.ProxyPort()));
    SetSdkEnvironmentFlag(settings.SdkEnvironmentFlag());
    const QList<AiModelOption> models = ModelOptions();
    // Here -1 means that the stored model is not a known one. With three entries, an unknown id
    // selects index 2, the custom entry, and appears in the custom field. The custom entry's own
    // id is sent the same way, so that the text field is filled along with it.
    const int known = IndexOf(
        models, [&](const AiModelOption& o) { return o.Id == settings.Model(); }, -1);
    if (known >= 0 && models[known].Id != loupe::KnownModels::CustomModelId()) {
        SetSelectedModelIndex(known);
        SetCustomModel(QStringLiteral(""));
    } else {
        SetSelectedModelIndex(int(models.size()) - 1);
        SetCustomModel(settings.Model());
    }
    SetMaxTokensText(FormatNumber(settings.MaxTokens()));
    SetStreaming(settings.Streaming());
    SetReservedLimitText(FormatNumber(settings.ReservedLimit()));
    // The new record may differ from the old one in its last check alone. No field would then have
    // signalled, yet the verification text would have changed.
    NotifyVerificationChanged();
}

QString AiSettingsViewModel::ComputeConfigurationFingerprint() const
{
    // The fingerprint covers the form as it stands now, not what was last saved, together with the
    // credential in use. Switching to another key therefore ends the verification even when all
    // the other settings stay the same.
    const AiSettings settings = BuildSettings();
    std::optional<QString> credential;
    if (m_useAuthToken)
        credential = m_authToken;
    else if (m_useApiKeyVariable)
        credential = loupe::AiCredentialProvider(m_secrets).GetCredential(settings);
    else
        credential = m_apiKey;
    return loupe::AiSettingsFingerprint::Compute(settings, loupe::AiCredentialProvider::Clean(credential));
}

bool AiSettingsViewModel::IsConfigurationVerified() const
{
    // Worked out on each call and not remembered. An edit makes the form unverified, and undoing
    // that edit makes it verified again without a new test.
    return m_settings.LastCheck() && m_settings.LastCheck()->IsValidFor(ComputeConfigurationFingerprint());
}

QString AiSettingsViewModel::VerificationStatusText() const
{
    const std::optional<loupe::ConnectionCheckRecord>& check = m_settings.LastCheck();
    // A record without a check time is treated like no record at all, so no meaningless date is
    // shown.
    if (!check || check->IsCheckedAtZero())
        return Text(QString::fromLatin1(NotTestedKey));
    const QString when = QLocale().toString(check->CheckedAt().toLocalTime(), QLocale::ShortFormat);
    // A failed check is reported as failed even if the form has been edited since. Only for a
    // successful one does the fingerprint decide between verified and tested with other settings.
    const char* key = !check->Succeeded() ? FailedKey : IsConfigurationVerified() ? VerifiedKey : OtherSettingsKey;
    return FormatText(QString::fromLatin1(key), when, check->Model());
}

// --- Save, reset, test ----------------------------------------------------------------------

std::shared_ptr<loupe::ISecretStore> AiSettingsViewModel::TypedSecrets() const
{
    // Copies the three fields as they are now, so later typing does not reach a test that already
    // uses this store. Writes to it do not reach m_secrets.
    return std::make_shared<TypedSecretStore>(m_secrets,
        QHash<QString, QString>{{SecretName(loupe::SecretNames::ApiKeyEntry), m_apiKey},
            {SecretName(loupe::SecretNames::AuthTokenEntry), m_authToken},
            {SecretName(loupe::SecretNames::ProxyPasswordEntry), m_proxyPassword}});
}

void AiSettingsViewModel::SaveSecrets()
{
    // All three are written on each save, including the credentials the current choice does not
    // use, so switching the source later finds them still there.
    m_secrets->Set(SecretName(loupe::SecretNames::ApiKeyEntry), OrAbsent(m_apiKey));
    m_secrets->Set(SecretName(loupe::SecretNames::AuthTokenEntry), OrAbsent(m_authToken));
    m_secrets->Set(SecretName(loupe::SecretNames::ProxyPasswordEntry), OrAbsent(m_proxyPassword));
}

bool AiSettingsViewModel::Store(const AiSettings& settings)
{
    try {
        // Both writes share one try block, so a failure in either is reported the same way and
        // returns false. Exceptions other than platform::Error pass through to the caller.
        SaveSecrets();
        m_store->Save(settings);
    } catch (const platform::Error& e) {
        // The message names the file and the reason; it never holds a secret.
        ShowStatus(PanelMessage(QString::fromLatin1(SaveFailedKey), DescribeResult(e)));
        return false;
    }
    // Reached only after both writes have succeeded. After a failure m_settings keeps the previous
    // record, and with it the previous last check.
    m_settings = settings;
    return true;
}

bool AiSettingsViewModel::save()
{
    const AiSettings settings = BuildSettings();
    // The address is checked before anything is written, so a rejected one leaves both stores and
    // m_settings as they were.
    if (const platform::LocalizedMessage problem = settings.ValidateBaseAddress(); !problem.IsEmpty()) {
        ShowStatus(problem);
        return false;
    }
    const bool stored = Store(settings);
    if (stored)
        ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(SavedKey)));
    NotifyVerificationChanged();
    return stored;
}

// Puts the defaults into the form without writing them, so the stored settings remain until the
// next save or test. The secret fields keep their text, since ApplySettings does not set them.
void AiSettingsViewModel::Reset()
{
    ApplySettings(AiSettings());
    ShowStatus(platform::LocalizedMessage::Create(QString::fromLatin1(DefaultsRestoredKey)));
}

QCoro::Task<void> AiSettingsViewModel::TestConnectionAsync()
{
    // Becomes null when the view model is destroyed during the await, at a time when `this` can no
    // longer be asked.
    QPointer<AiSettingsViewModel> self(this);
    const AiSettings settings = BuildSettings();
    // The settings and the typed secrets are copied before the request starts, so it works with
    // one consistent state whatever is typed meanwhile, and needs no member of this object.
    const std::shared_ptr<loupe::ISecretStore> typed = TypedSecrets();
    if (UsesApiProvider()) {
        // Nothing is written when the form cannot be used.
        if (const platform::LocalizedMessage problem = loupe::AiCredentialProvider(typed).Validate(settings);
            !problem.IsEmpty()) {
            ShowStatus(problem);
            co_return;
        }
    }
    SetIsBusy(true);
    ShowStatus(platform::LocalizedMessage::Create(
        QString::fromLatin1(UsesCommandLineProvider() ? TestingToolKey : TestingApiKey)));
    // The token and the checks are held locally for the same reason: the awaited call must not
    // depend on a view model that may be gone.
    const platform::CancellationToken token = m_lifetime.Token();
    const std::shared_ptr<IAiConnectionChecks> checks = m_checks;
    std::exception_ptr failure;
    std::optional<AiConnectionCheck> outcome;
    try {
        if (settings.UsesCommandLineTool()) {
            const loupe::ConnectionCheckResult result = co_await checks->CheckCommandLineAsync(settings, token);
            // The tool's check returns no record, so one is made here. The time gets a fixed
            // offset from UTC: 14:00 at two hours ahead is kept as 14:00+02:00, the same instant
            // whatever time zone applies later.
            const QDateTime now = QDateTime::currentDateTime();
            outcome = AiConnectionCheck{result,
                loupe::ConnectionCheckRecord(result.Succeeded(), now.toOffsetFromUtc(now.offsetFromUtc()),
                    loupe::AiSettingsFingerprint::Compute(settings, std::nullopt), result.Message().Key(),
                    settings.ToolModel())};
        } else {
            outcome = co_await checks->CheckConnectionAsync(settings, typed, token);
        }
    } catch (...) {
        // The exception is kept instead of handled at once, so that success and failure both pass
        // the check on self before a member is used.
        failure = std::current_exception();
    }
    // A cancellation from the destructor ends here as well, with no status shown and nothing
    // stored.
    if (!self)
        co_return;
    if (outcome) {
        // A test also stores what was entered, with its outcome.
        if (Store(settings.WithLastCheck(outcome->record))) {
            // The message has to come before the detail, because SetStatus clears the detail. If
            // storing failed, this is skipped and the message from Store stays visible.
            ShowStatus(outcome->result.Message());
            if (SetField(m_statusDetail, outcome->result.Detail()))
                Q_EMIT statusChanged();
        }
    } else if (failure) {
        SetStatus(PlainMessage(DescribeResult(failure)));
    }
    // Reached after a success, a failed check, a failed write and an exception alike, so the form
    // does not stay busy while it exists.
    SetIsBusy(false);
    // If the form was edited during the test, its fingerprint no longer matches the new record,
    // and the text then says that other settings were tested.
    NotifyVerificationChanged();
}

AsyncCommand* AiSettingsViewModel::TestConnectionCommand()
{
    // The lambda is not a coroutine itself; it just returns the task of the member function. Its
    // capture therefore need not outlive the call.
    return EnsureAsyncCommand(m_testConnectionCommand, [this](QVariant) { return TestConnectionAsync(); });
}

Command* AiSettingsViewModel::SaveCommand()
{
    // The bool from save() is dropped here, as the status already tells the user about success or
    // failure.
    return EnsureCommand(m_saveCommand, [this](const QVariant&) { save(); });
}

Command* AiSettingsViewModel::ResetCommand()
{
    return EnsureCommand(m_resetCommand, [this](const QVariant&) { Reset(); });
}

} // namespace vitrine
