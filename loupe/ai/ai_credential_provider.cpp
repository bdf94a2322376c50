/*
 * Resolves one credential by the settings and hands it on trimmed, with blank treated as missing.
 * GetCredential makes the choice, and both Fingerprint and Validate go through it, so they agree
 * on which credential is in force. Nothing is cached here: each call asks the secret store or the
 * environment again.
 */
#include "loupe/ai/ai_credential_provider.h"

#include "platform/errors.h"

namespace loupe {

AiCredentialProvider::AiCredentialProvider(std::shared_ptr<ISecretStore> secrets)
    : m_secrets(std::move(secrets))
{
    platform::ThrowIfNull(m_secrets.get(), "secrets");
}

std::optional<QString> AiCredentialProvider::Clean(const std::optional<QString>& value)
{
    return AiSettings::TrimToNull(value);
}

std::optional<QString> AiCredentialProvider::GetCredential(const AiSettings& settings) const
{
    // The token switch outranks the key source: while it is on, the environment variable is not
    // read even if ApiKeySource names it.
    if (settings.UseAuthToken())
        return Clean(m_secrets->Get(QString::fromLatin1(SecretNames::AuthTokenEntry)));
    if (settings.ApiKeySource() == ApiKeySource::EnvironmentVariable)
        return Clean(qEnvironmentVariable(ApiKeyVariable));
    return Clean(m_secrets->Get(QString::fromLatin1(SecretNames::ApiKeyEntry)));
}

std::optional<QString> AiCredentialProvider::GetProxyPassword() const
{
    return Clean(m_secrets->Get(QString::fromLatin1(SecretNames::ProxyPasswordEntry)));
}

bool AiCredentialProvider::IsApiKeyVariableSet()
{
    return Clean(qEnvironmentVariable(ApiKeyVariable)).has_value();
}

QString AiCredentialProvider::Fingerprint(const AiSettings& settings) const
{
    return AiSettingsFingerprint::Compute(settings, GetCredential(settings));
}

platform::LocalizedMessage AiCredentialProvider::Validate(const AiSettings& settings) const
{
    using platform::LocalizedMessage;
    if (LocalizedMessage address = settings.ValidateBaseAddress(); !address.IsEmpty())
        return address;
    if (GetCredential(settings))
        return LocalizedMessage::Empty();
    // These tests follow the order of GetCredential, so the message names the source that came up
    // empty. Change both together.
    if (settings.UseAuthToken())
        return LocalizedMessage::Create(QString::fromLatin1(AuthTokenMissingKey));
    if (settings.ApiKeySource() == ApiKeySource::EnvironmentVariable)
        return LocalizedMessage::Create(
            QString::fromLatin1(ApiKeyVariableMissingKey), {QString::fromLatin1(ApiKeyVariable)});
    return LocalizedMessage::Create(QString::fromLatin1(ApiKeyMissingKey));
}

} // namespace loupe
