#pragma once
// Resolves the credential the API client sends (the stored auth token, the key in the
// environment variable, or the stored API key, by the settings) and the proxy password, and
// tells whether the settings can be used. Reads the secret store; never writes it.

#include "loupe/ai/ai_settings.h"
#include "loupe/ai/secret_store.h"
#include "loupe/loupe_export.h"

#include "platform/localized_message.h"

#include <memory>
#include <optional>

namespace loupe {

class LOUPE_EXPORT AiCredentialProvider {
public:
    static constexpr const char* ApiKeyVariable = "ANTHROPIC_API_KEY";
    static constexpr const char* AuthTokenMissingKey = "Ai.AuthTokenMissing";
    // {0}: the variable's name.
    static constexpr const char* ApiKeyVariableMissingKey = "Ai.ApiKeyVariableMissing";
    static constexpr const char* ApiKeyMissingKey = "Ai.ApiKeyMissing";

    // A null store is an ArgumentNullError.
    explicit AiCredentialProvider(std::shared_ptr<ISecretStore> secrets);

    // Trimmed; none when absent or blank.
    std::optional<QString> GetCredential(const AiSettings& settings) const;
    std::optional<QString> GetProxyPassword() const;
    // The API-key variable exists and is not blank.
    static bool IsApiKeyVariableSet();
    // The fingerprint of the settings with the current credential.
    QString Fingerprint(const AiSettings& settings) const;
    // The address problem first, then a missing credential of the chosen source; else empty.
    platform::LocalizedMessage Validate(const AiSettings& settings) const;

    // Absent, empty or blank gives none; anything else trimmed.
    static std::optional<QString> Clean(const std::optional<QString>& value);

private:
    std::shared_ptr<ISecretStore> m_secrets;
};

} // namespace loupe
