#pragma once
// How the system reaches an AI service, as one immutable value: which backend answers (the
// command-line tool or the Messages API), the tool's options, the API client's address,
// credential source, limits and proxy, and the last connection check. Consumers work on
// Normalized() copies; owners change the record by copy (With...) and save it whole through
// AiSettingsStore. Credentials are never part of it: they live in the secret store.

#include "loupe/ai/connection_check_record.h"
#include "loupe/loupe_export.h"

#include "platform/localized_message.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <vector>

namespace keel::detail {
template <typename Record>
struct RecordField;
}

namespace loupe {

// Values without a member are kept; readers interpret them as each comment says.
enum class AiProvider : qint32 {
    CommandLineTool = 0, // every other value means the API
    AnthropicApi = 1,
};

enum class ApiVariant : qint32 {
    Standard = 0, // the only variant validation accepts
    Variant1 = 1,
    Variant2 = 2,
    Variant3 = 3,
    Variant4 = 4,
};

enum class ApiKeySource : qint32 {
    SecretStore = 0, // every value other than 1 acts as this
    EnvironmentVariable = 1,
};

enum class ProxyMode : qint32 {
    SystemDefault = 0,
    Explicit = 1,
    NoProxy = 2, // every value other than 0 and 1 acts as this
};

// Member names as they enter fingerprints; a value without a member gives a null text.
QString MemberName(AiProvider value);
QString MemberName(ApiVariant value);
QString MemberName(ApiKeySource value);
QString MemberName(ProxyMode value);

class LOUPE_EXPORT AiSettings {
public:
    static constexpr const char* DefaultBaseAddress = "https://api.anthropic.com";
    static constexpr const char* DefaultToolModel = "sonnet";
    static constexpr int DefaultToolTimeoutSeconds = 300;
    static constexpr int DefaultApiTimeoutSeconds = 600;
    static constexpr int DefaultMaxRetries = 2;
    static constexpr int DefaultProxyPort = 8080;
    static constexpr int DefaultMaxTokens = 16000;
    static constexpr int DefaultReservedLimit = 2000;

    static constexpr const char* ApiVariantUnsupportedKey = "AiSettings.ApiVariantUnsupported";
    static constexpr const char* BaseAddressInvalidKey = "AiSettings.BaseAddressInvalid";
    static constexpr const char* BaseAddressNotHttpsKey = "AiSettings.BaseAddressNotHttps";
    static constexpr const char* ProxyHostMissingKey = "AiSettings.ProxyHostMissing";

    // The values the tool's optional switch accepts, in offered order; the second is the
    // default tool option. Stored settings hold these texts: they never change.
    static const QStringList& ToolOptionValues();
    static QString DefaultToolOption() { return ToolOptionValues().at(1); }
    // The first known model.
    static QString DefaultModel();

    // Every property at its default (already normal).
    AiSettings();

    AiProvider Provider() const { return m_provider; }
    const std::optional<QString>& ToolPath() const { return m_toolPath; }
    const QString& ToolModel() const { return m_toolModel; }
    const QString& ToolOption() const { return m_toolOption; }
    qint32 ToolTimeoutSeconds() const { return m_toolTimeoutSeconds; }
    loupe::ApiVariant ApiVariant() const { return m_apiVariant; }
    loupe::ApiKeySource ApiKeySource() const { return m_apiKeySource; }
    bool UseAuthToken() const { return m_useAuthToken; }
    // The value of the one extra request header; shown redacted in ToString.
    const std::optional<QString>& ExtraHeaderValue() const { return m_extraHeaderValue; }
    const QString& BaseAddress() const { return m_baseAddress; }
    qint32 ApiTimeoutSeconds() const { return m_apiTimeoutSeconds; }
    qint32 MaxRetries() const { return m_maxRetries; }
    // Kept for the API client's options; nothing here depends on it.
    bool ClientOptionFlag() const { return m_clientOptionFlag; }
    loupe::ProxyMode ProxyMode() const { return m_proxyMode; }
    const std::optional<QString>& ProxyHost() const { return m_proxyHost; }
    qint32 ProxyPort() const { return m_proxyPort; }
    // When present, the proxy password comes from the secret store.
    const std::optional<QString>& ProxyUser() const { return m_proxyUser; }
    // Kept and edited; the process environment is never changed for it.
    bool SdkEnvironmentFlag() const { return m_sdkEnvironmentFlag; }
    const QString& Model() const { return m_model; }
    qint32 MaxTokens() const { return m_maxTokens; }
    bool Streaming() const { return m_streaming; }
    bool ReservedFlag() const { return m_reservedFlag; }
    qint32 ReservedLimit() const { return m_reservedLimit; }
    const std::optional<ConnectionCheckRecord>& LastCheck() const { return m_lastCheck; }

    // Computed, never stored in the record (the file shows them).
    std::chrono::seconds ApiTimeout() const;
    std::chrono::seconds ToolTimeout() const;
    bool UsesCommandLineTool() const { return m_provider == AiProvider::CommandLineTool; }
    // The tool model of the normalised copy for the tool, else its model.
    QString EffectiveModel() const;

    // clang-format off
    AiSettings WithProvider(AiProvider v) const { auto c = *this; c.m_provider = v; return c; }
    AiSettings WithToolPath(std::optional<QString> v) const { auto c = *this; c.m_toolPath = std::move(v); return c; }
    AiSettings WithToolModel(QString v) const { auto c = *this; c.m_toolModel = std::move(v); return c; }
    AiSettings WithToolOption(QString v) const { auto c = *this; c.m_toolOption = std::move(v); return c; }
    AiSettings WithToolTimeoutSeconds(qint32 v) const { auto c = *this; c.m_toolTimeoutSeconds = v; return c; }
    AiSettings WithApiVariant(loupe::ApiVariant v) const { auto c = *this; c.m_apiVariant = v; return c; }
    AiSettings WithApiKeySource(loupe::ApiKeySource v) const { auto c = *this; c.m_apiKeySource = v; return c; }
    AiSettings WithUseAuthToken(bool v) const { auto c = *this; c.m_useAuthToken = v; return c; }
    AiSettings WithExtraHeaderValue(std::optional<QString> v) const { auto c = *this; c.m_extraHeaderValue = std::move(v); return c; }
    AiSettings WithBaseAddress(QString v) const { auto c = *this; c.m_baseAddress = std::move(v); return c; }
    AiSettings WithApiTimeoutSeconds(qint32 v) const { auto c = *this; c.m_apiTimeoutSeconds = v; return c; }
    AiSettings WithMaxRetries(qint32 v) const { auto c = *this; c.m_maxRetries = v; return c; }
    AiSettings WithClientOptionFlag(bool v) const { auto c = *this; c.m_clientOptionFlag = v; return c; }
    AiSettings WithProxyMode(loupe::ProxyMode v) const { auto c = *this; c.m_proxyMode = v; return c; }
    AiSettings WithProxyHost(std::optional<QString> v) const { auto c = *this; c.m_proxyHost = std::move(v); return c; }
    AiSettings WithProxyPort(qint32 v) const { auto c = *this; c.m_proxyPort = v; return c; }
    AiSettings WithProxyUser(std::optional<QString> v) const { auto c = *this; c.m_proxyUser = std::move(v); return c; }
    AiSettings WithSdkEnvironmentFlag(bool v) const { auto c = *this; c.m_sdkEnvironmentFlag = v; return c; }
    AiSettings WithModel(QString v) const { auto c = *this; c.m_model = std::move(v); return c; }
    AiSettings WithMaxTokens(qint32 v) const { auto c = *this; c.m_maxTokens = v; return c; }
    AiSettings WithStreaming(bool v) const { auto c = *this; c.m_streaming = v; return c; }
    AiSettings WithReservedFlag(bool v) const { auto c = *this; c.m_reservedFlag = v; return c; }
    AiSettings WithReservedLimit(qint32 v) const { auto c = *this; c.m_reservedLimit = v; return c; }
    AiSettings WithLastCheck(std::optional<ConnectionCheckRecord> v) const { auto c = *this; c.m_lastCheck = std::move(v); return c; }
    // clang-format on

    AiSettings Clone() const { return *this; }
    // Texts trimmed (blank base address, model and tool model get their defaults; blank
    // optional texts become absent; the tool option lower case, empty allowed), numbers
    // clamped, ReservedFlag set. Never fails.
    AiSettings Normalized() const;
    // Empty when the settings can be used, else the first problem: for the API only, the
    // variant, the address (absolute, https) and an explicit proxy's host. Looks at the record
    // as it is.
    platform::LocalizedMessage ValidateBaseAddress() const;
    // Absent for an absent or blank text, else the text trimmed.
    static std::optional<QString> TrimToNull(const std::optional<QString>& text);

    // Over the 24 stored properties; texts ordinal, null unlike empty.
    bool operator==(const AiSettings& other) const;
    bool operator!=(const AiSettings& other) const { return !(*this == other); }
    // The type name and all 28 properties; the extra header value is redacted.
    QString ToString() const;

    // The stored properties in declared order, which is also the member order of the file.
    static const std::vector<keel::detail::RecordField<AiSettings>>& Fields();

private:
    AiProvider m_provider = AiProvider::CommandLineTool;
    std::optional<QString> m_toolPath;
    QString m_toolModel;
    QString m_toolOption;
    qint32 m_toolTimeoutSeconds = DefaultToolTimeoutSeconds;
    loupe::ApiVariant m_apiVariant = ApiVariant::Standard;
    loupe::ApiKeySource m_apiKeySource = ApiKeySource::SecretStore;
    bool m_useAuthToken = false;
    std::optional<QString> m_extraHeaderValue;
    QString m_baseAddress;
    qint32 m_apiTimeoutSeconds = DefaultApiTimeoutSeconds;
    qint32 m_maxRetries = DefaultMaxRetries;
    bool m_clientOptionFlag = true;
    loupe::ProxyMode m_proxyMode = ProxyMode::SystemDefault;
    std::optional<QString> m_proxyHost;
    qint32 m_proxyPort = DefaultProxyPort;
    std::optional<QString> m_proxyUser;
    bool m_sdkEnvironmentFlag = false;
    QString m_model;
    qint32 m_maxTokens = DefaultMaxTokens;
    bool m_streaming = true;
    bool m_reservedFlag = true;
    qint32 m_reservedLimit = DefaultReservedLimit;
    std::optional<ConnectionCheckRecord> m_lastCheck;
};

LOUPE_EXPORT size_t qHash(const AiSettings& settings, size_t seed = 0) noexcept;

// Identifies the part of the configuration that a connection check proves: HMAC-SHA256 of the
// provider's canonical parts joined by line feeds, after KeyedPrefix. The tool's fingerprint
// holds its path and model; the API's its variant, address, extra header, model, key source,
// auth-token switch and the hash of the credential (never the credential). Options, limits,
// time-outs and the proxy stay out, so changing them keeps a check valid.
//
// The fingerprint lies in the settings file, which others may read: a plain digest of a text
// that holds the credential's digest would let a guessed key be tested offline. So it is keyed
// by a key derived from the secret store's key, which only who can open the secrets has (and,
// without one, by a key made for this process alone). A fingerprint of the older, plain form
// reads as none.
class LOUPE_EXPORT AiSettingsFingerprint {
public:
    // Begins every fingerprint of the keyed form.
    static constexpr const char* KeyedPrefix = "k1:";

    static QString Compute(const AiSettings& settings, const std::optional<QString>& credential);
    // Whether the text is a fingerprint of the keyed form.
    static bool IsKeyed(const QString& fingerprint);
    // The key in force: derived from the process's secret keys (SecretVault::Current()) while
    // one seals, else random, made once per process.
    static QByteArray Key();
    // Puts a key in place while it lives (for tests; not thread-safe).
    class ScopedKey {
    public:
        explicit ScopedKey(QByteArray key);
        ~ScopedKey();
        ScopedKey(const ScopedKey&) = delete;
        ScopedKey& operator=(const ScopedKey&) = delete;

    private:
        std::optional<QByteArray> m_previous;
    };
    // Lower-case hexadecimal SHA-256 of the UTF-8 bytes; "-" for an absent or empty text.
    static QString HashText(const std::optional<QString>& text);
    // The joined parts before hashing (for tests and diagnostics; it holds no secret).
    static QString CanonicalText(const AiSettings& settings, const std::optional<QString>& credential);
};

} // namespace loupe
