/*
 * Implements the settings record and the keyed fingerprint that ties a connection check to it. One
 * table, Fields(), drives equality, hashing and the text form, while Normalized() brings stored
 * values into their usable ranges. A fingerprint is made by normalising the settings, joining the
 * parts that matter for the chosen provider and running HMAC-SHA256 over them with the key in
 * force. That key comes from a test override, the current secret key ring or a random key of this
 * process, in that order.
 */
#include "loupe/ai/ai_settings.h"

#include "loupe/ai/ai_settings_json_context.h"
#include "loupe/ai/known_models.h"

#include "keel/settings/record_fields.h"
#include "platform/errors.h"
#include "platform/text.h"

#include "loupe/ai/secret_vault.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>

namespace loupe {
namespace {

qint32 Clamp(qint32 value, qint32 low, qint32 high)
{
    return std::clamp(value, low, high);
}

bool IsBlank(const QString& text)
{
    return platform::IsNullOrWhiteSpace(text);
}

// The fallback is returned as it is, without trimming, so callers pass one that is already normal.
QString TrimmedOr(const QString& text, const QString& fallback)
{
    return IsBlank(text) ? fallback : text.trimmed();
}

// The two fixed texts of the auth-token switch in the canonical API text.
constexpr const char* AuthTokenPart = "token";
// This text and the one above enter the fingerprint, so changing either makes stored fingerprints
// of the API settings stop matching.
constexpr const char* ApiKeyPart = "x-key";
// The hash text of an absent or empty value.
constexpr const char* EmptyHashText = "-";

// A value without a member enters as its number, so a provider of 7 gives "7" and unknown values
// stay distinct from each other.
template <typename Enum>
QString PartOf(Enum value)
{
    const QString name = MemberName(value);
    return name.isNull() ? QString::number(static_cast<qint32>(value)) : name;
}

} // namespace

// clang-format off
QString MemberName(AiProvider value)
{
    switch (value) {
    case AiProvider::CommandLineTool: return QStringLiteral("CommandLineTool");
    case AiProvider::AnthropicApi:    return QStringLiteral("AnthropicApi");
    }
    // Null rather than empty matters: PartOf tests isNull() to decide whether to use the number.
    return {};
}

QString MemberName(ApiVariant value)
{
    switch (value) {
    case ApiVariant::Standard: return QStringLiteral("Standard");
    case ApiVariant::Variant1: return QStringLiteral("Variant1");
    case ApiVariant::Variant2: return QStringLiteral("Variant2");
    case ApiVariant::Variant3: return QStringLiteral("Variant3");
    case ApiVariant::Variant4: return QStringLiteral("Variant4");
    }
    return {};
}

QString MemberName(ApiKeySource value)
{
    switch (value) {
    case ApiKeySource::SecretStore:         return QStringLiteral("SecretStore");
    case ApiKeySource::EnvironmentVariable: return QStringLiteral("EnvironmentVariable");
    }
    return {};
}

QString MemberName(ProxyMode value)
{
    switch (value) {
    case ProxyMode::SystemDefault: return QStringLiteral("SystemDefault");
    case ProxyMode::Explicit:      return QStringLiteral("Explicit");
    case ProxyMode::NoProxy:       return QStringLiteral("NoProxy");
    }
    return {};
}
// clang-format on

const QStringList& AiSettings::ToolOptionValues()
{
    // DefaultToolOption() takes index 1, here "medium", so inserting or reordering entries before
    // it changes the default.
    static const QStringList values{
        QStringLiteral("low"),
        QStringLiteral("medium"),
        QStringLiteral("high"),
        QStringLiteral("xhigh"),
        QStringLiteral("max"),
    };
    return values;
}

QString AiSettings::DefaultModel()
{
    return KnownModels::Default().Id();
}

AiSettings::AiSettings()
    : m_toolModel(QString::fromLatin1(DefaultToolModel))
    , m_toolOption(DefaultToolOption())
    , m_baseAddress(QString::fromLatin1(DefaultBaseAddress))
    , m_model(DefaultModel())
{
}

std::chrono::seconds AiSettings::ApiTimeout() const
{
    // Clamps the raw field, so the result is usable without normalising first: 5 gives 30 seconds
    // and 4000 gives 1800. Normalized() repeats these bounds, and the two must stay in step.
    return std::chrono::seconds(Clamp(m_apiTimeoutSeconds, 30, 1800));
}

std::chrono::seconds AiSettings::ToolTimeout() const
{
    return std::chrono::seconds(Clamp(m_toolTimeoutSeconds, 30, 3600));
}

QString AiSettings::EffectiveModel() const
{
    // Normalising first means a blank model is already replaced: a blank tool model yields
    // "sonnet".
    const AiSettings normal = Normalized();
    return normal.UsesCommandLineTool() ? normal.m_toolModel : normal.m_model;
}

std::optional<QString> AiSettings::TrimToNull(const std::optional<QString>& text)
{
    if (!text || IsBlank(*text))
        return std::nullopt;
    return text->trimmed();
}

AiSettings AiSettings::Normalized() const
{
    // Starting from a full copy lets fields not named below, such as the provider, the proxy mode
    // and the last check, pass through unchanged.
    AiSettings copy = Clone();
    copy.m_baseAddress = TrimmedOr(m_baseAddress, QString::fromLatin1(DefaultBaseAddress));
    copy.m_apiTimeoutSeconds = Clamp(m_apiTimeoutSeconds, 30, 1800);
    copy.m_maxRetries = Clamp(m_maxRetries, 0, 5);
    // A port of 0 becomes 1, and 70000 becomes 65535.
    copy.m_proxyPort = Clamp(m_proxyPort, 1, 65535);
    copy.m_model = TrimmedOr(m_model, DefaultModel());
    copy.m_maxTokens = Clamp(m_maxTokens, 1024, 64000);
    copy.m_reservedLimit = Clamp(m_reservedLimit, 50, 20000);
    copy.m_extraHeaderValue = TrimToNull(m_extraHeaderValue);
    copy.m_proxyHost = TrimToNull(m_proxyHost);
    copy.m_proxyUser = TrimToNull(m_proxyUser);
    copy.m_reservedFlag = true;
    copy.m_toolPath = TrimToNull(m_toolPath);
    copy.m_toolModel = TrimmedOr(m_toolModel, QString::fromLatin1(DefaultToolModel));
    // An empty option stays empty: it leaves the tool's switch out.
    copy.m_toolOption = m_toolOption.isNull() ? QStringLiteral("") : m_toolOption.trimmed().toLower();
    copy.m_toolTimeoutSeconds = Clamp(m_toolTimeoutSeconds, 30, 3600);
    return copy;
}

platform::LocalizedMessage AiSettings::ValidateBaseAddress() const
{
    using platform::LocalizedMessage;
    if (m_provider == AiProvider::CommandLineTool)
        return LocalizedMessage::Empty();
    if (m_apiVariant != ApiVariant::Standard)
        return LocalizedMessage::Create(QString::fromLatin1(ApiVariantUnsupportedKey));
    // Strict mode makes malformed text invalid instead of letting QUrl repair it, so a typing
    // error is reported.
    const QUrl address(m_baseAddress, QUrl::StrictMode);
    const QString scheme = address.scheme();
    const bool isWeb = platform::EqualsOrdinalIgnoreCase(scheme, QStringLiteral("https"))
        || platform::EqualsOrdinalIgnoreCase(scheme, QStringLiteral("http"));
    // The host is required only for web schemes. An absolute address with another scheme passes
    // here and gets the more fitting not-https message below, while a text without a scheme is
    // relative and is reported as invalid.
    if (!address.isValid() || address.isRelative() || (isWeb && address.host().isEmpty()))
        return LocalizedMessage::Create(QString::fromLatin1(BaseAddressInvalidKey));
    if (!platform::EqualsOrdinalIgnoreCase(scheme, QStringLiteral("https")))
        return LocalizedMessage::Create(QString::fromLatin1(BaseAddressNotHttpsKey));
    // Only the explicit mode uses the host, so a blank one is no problem in the other modes.
    if (m_proxyMode == ProxyMode::Explicit && IsBlank(m_proxyHost.value_or(QString())))
        return LocalizedMessage::Create(QString::fromLatin1(ProxyHostMissingKey));
    return LocalizedMessage::Empty();
}

const std::vector<keel::detail::RecordField<AiSettings>>& AiSettings::Fields()
{
    using keel::detail::Field;
    using keel::detail::RecordField;
    // Built once on first use and shared by all records, since the entries hold accessors and not
    // values.
    static const std::vector<RecordField<AiSettings>> fields = [] {
        RecordField<AiSettings> extraHeader = Field<&AiSettings::m_extraHeaderValue>("ExtraHeaderValue");
        // The header may carry a credential: the text form shows only whether it is set.
        extraHeader.text
            = [](const AiSettings& r) { return r.m_extraHeaderValue ? QStringLiteral("(redacted)") : QString(); };
        RecordField<AiSettings> lastCheck{
            QStringLiteral("LastCheck"),
            "lastCheck",
            [](const AiSettings& r, platform::Json& o, const std::string& n) {
                // An absent check writes no member at all instead of a null.
                if (r.m_lastCheck)
                    o[n] = detail::WriteCheckRecord(*r.m_lastCheck);
            },
            [](AiSettings& r, const platform::Json& o, const std::string& n) {
                const auto it = o.find(n);
                // A missing member and an explicit null both clear the check, even if the record
                // held one before.
                r.m_lastCheck
                    = it == o.end() || it->is_null() ? std::nullopt : std::optional(detail::ReadCheckRecord(*it, n));
            },
            [](const AiSettings& a, const AiSettings& b) { return a.m_lastCheck == b.m_lastCheck; },
            [](const AiSettings& r, size_t seed) {
                // The 1 or 0 mixed in first separates a present check from an absent one.
                return r.m_lastCheck ? qHash(*r.m_lastCheck, ::qHash(1, seed)) : ::qHash(0, seed);
            },
            [](const AiSettings& r) { return r.m_lastCheck ? r.m_lastCheck->ToString() : QString(); },
        };
        // A stored member left out of this list would be ignored by equality, hashing and the text
        // form without any error.
        return std::vector<RecordField<AiSettings>>{
            Field<&AiSettings::m_provider>("Provider"),
            Field<&AiSettings::m_toolPath>("ToolPath"),
            Field<&AiSettings::m_toolModel>("ToolModel"),
            Field<&AiSettings::m_toolOption>("ToolOption"),
            Field<&AiSettings::m_toolTimeoutSeconds>("ToolTimeoutSeconds"),
            Field<&AiSettings::m_apiVariant>("ApiVariant"),
            Field<&AiSettings::m_apiKeySource>("ApiKeySource"),
            Field<&AiSettings::m_useAuthToken>("UseAuthToken"),
            extraHeader,
            Field<&AiSettings::m_baseAddress>("BaseAddress"),
            Field<&AiSettings::m_apiTimeoutSeconds>("ApiTimeoutSeconds"),
            Field<&AiSettings::m_maxRetries>("MaxRetries"),
            Field<&AiSettings::m_clientOptionFlag>("ClientOptionFlag"),
            Field<&AiSettings::m_proxyMode>("ProxyMode"),
            Field<&AiSettings::m_proxyHost>("ProxyHost"),
            Field<&AiSettings::m_proxyPort>("ProxyPort"),
            Field<&AiSettings::m_proxyUser>("ProxyUser"),
            Field<&AiSettings::m_sdkEnvironmentFlag>("SdkEnvironmentFlag"),
            Field<&AiSettings::m_model>("Model"),
            Field<&AiSettings::m_maxTokens>("MaxTokens"),
            Field<&AiSettings::m_streaming>("Streaming"),
            Field<&AiSettings::m_reservedFlag>("ReservedFlag"),
            Field<&AiSettings::m_reservedLimit>("ReservedLimit"),
            lastCheck,
        };
    }();
    return fields;
}

// Compares stored values, not effective ones: API time-outs of 5 and 30 seconds differ here
// although ApiTimeout() gives 30 for both.
bool AiSettings::operator==(const AiSettings& other) const
{
    return keel::detail::EqualRecords(Fields(), *this, other);
}

QString AiSettings::ToString() const
{
    QString text = keel::detail::RecordText(Fields(), "AiSettings", *this);
    // Removes the closing brace of the record text so that the four computed properties can follow
    // inside it; the format below puts the brace back.
    text.chop(2); // " }"
    // The arg() call with several arguments fills the places in one pass, so a "%1" inside a model
    // name is not replaced.
    text += QStringLiteral(", ApiTimeout = %1, ToolTimeout = %2, UsesCommandLineTool = %3, EffectiveModel = %4 }")
                .arg(detail::FormatTimeSpan(ApiTimeout()), detail::FormatTimeSpan(ToolTimeout()),
                    UsesCommandLineTool() ? QStringLiteral("true") : QStringLiteral("false"), EffectiveModel());
    return text;
}

// Uses the same table as operator==, which keeps equal records at equal hashes. Being noexcept, it
// ends the process if anything below it throws.
size_t qHash(const AiSettings& settings, size_t seed) noexcept
{
    return keel::detail::HashRecord(AiSettings::Fields(), settings, seed);
}

// --- Fingerprint ----------------------------------------------------------------------------

QString AiSettingsFingerprint::HashText(const std::optional<QString>& text)
{
    // A digest is 64 hexadecimal digits, so the short marker cannot be mistaken for one. Absent
    // and empty count as the same here, unlike in operator==.
    if (!text || text->isEmpty())
        return QString::fromLatin1(EmptyHashText);
    return QString::fromLatin1(QCryptographicHash::hash(text->toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString AiSettingsFingerprint::CanonicalText(const AiSettings& settings, const std::optional<QString>& credential)
{
    // Normalising first keeps differences that have no effect, such as blanks around the address,
    // from changing the fingerprint.
    const AiSettings s = settings.Normalized();
    QStringList parts{PartOf(s.Provider())};
    if (s.UsesCommandLineTool()) {
        // The credential is left out for the tool, so changing a stored key does not alter the
        // tool's fingerprint.
        parts << s.ToolPath().value_or(QStringLiteral("")) << s.ToolModel();
    } else {
        // The order is fixed and an absent header still takes its own empty line, so later parts
        // keep their positions. With the key source and token switch at their defaults and no
        // credential, the last three parts are "SecretStore", "x-key" and "-".
        parts << PartOf(s.ApiVariant()) << s.BaseAddress() << s.ExtraHeaderValue().value_or(QStringLiteral(""))
              << s.Model() << PartOf(s.ApiKeySource())
              << QString::fromLatin1(s.UseAuthToken() ? AuthTokenPart : ApiKeyPart) << HashText(credential);
    }
    return parts.join(QLatin1Char('\n'));
}

namespace {

// Tells the fingerprint key apart from every other use of the secret store's key.
const QByteArray FingerprintPurpose("Bridge settings fingerprint 1");

std::optional<QByteArray> g_keyForTests;

} // namespace

QByteArray AiSettingsFingerprint::Key()
{
    if (g_keyForTests)
        return *g_keyForTests;
    // The local shared_ptr keeps the ring alive while the raw pointer to its key is in use below.
    const std::shared_ptr<const SecretKeyRing> keys = SecretVault::Current();
    if (keys && keys->SealingKind()) {
        // The sealing key is the HMAC key and the purpose text the message, so the store's key
        // itself is never returned. If the ring has no key for that kind, control falls through to
        // the process key.
        if (const QByteArray* sealing = keys->Key(quint8(*keys->SealingKind())))
            return QMessageAuthenticationCode::hash(FingerprintPurpose, *sealing, QCryptographicHash::Sha256);
    }
    // Initialised once, even with concurrent first calls. Fingerprints made with this key match
    // only within this process: after a restart the same settings give another one.
    static const QByteArray processKey = [] {
        QByteArray key(32, Qt::Uninitialized);
        QRandomGenerator::system()->generate(key.begin(), key.end());
        return key;
    }();
    return processKey;
}

AiSettingsFingerprint::ScopedKey::ScopedKey(QByteArray key)
    : m_previous(g_keyForTests)
{
    // The initialiser list has already saved the earlier override, so the order of saving and
    // replacing must stay.
    g_keyForTests = std::move(key);
}

AiSettingsFingerprint::ScopedKey::~ScopedKey()
{
    // Restores what was in force before, which lets scopes nest as long as they end in reverse
    // order.
    g_keyForTests = m_previous;
}

bool AiSettingsFingerprint::IsKeyed(const QString& fingerprint)
{
    // Looks at the prefix alone; neither the length nor the digits after it are checked.
    return fingerprint.startsWith(QLatin1String(KeyedPrefix));
}

QString AiSettingsFingerprint::Compute(const AiSettings& settings, const std::optional<QString>& credential)
{
    // The key is fetched on each call, so a change of sealing key changes the result for the same
    // settings. The text returned is the prefix and 64 digits, 67 characters in all.
    const QByteArray mac = QMessageAuthenticationCode::hash(
        CanonicalText(settings, credential).toUtf8(), Key(), QCryptographicHash::Sha256);
    return QLatin1String(KeyedPrefix) + QString::fromLatin1(mac.toHex());
}

} // namespace loupe
