#pragma once
// Named secrets (API key, auth token, proxy password, database passwords), kept out of every
// settings file. Readers take an ISecretStore; ProtectedSecretStore is the one on disk.

#include "loupe/loupe_export.h"
#include <QString>

#include <optional>

namespace loupe {

class LOUPE_EXPORT ISecretStore {
public:
    virtual ~ISecretStore() = default;
    // The secret, or none when there is none (or it cannot be opened).
    virtual std::optional<QString> Get(const QString& name) const = 0;
    // Stores the value under the name; an absent or empty value removes the secret. An empty
    // name is an ArgumentError.
    virtual void Set(const QString& name, const std::optional<QString>& value) = 0;
    // Get gives a text that is not empty.
    bool Has(const QString& name) const
    {
        const std::optional<QString> value = Get(name);
        return value && !value->isEmpty();
    }
};

// The names in use. Stored files hold them: they never change.
namespace SecretNames {
inline constexpr const char* ApiKeyEntry = "anthropic.key";
inline constexpr const char* AuthTokenEntry = "anthropic.bearer";
inline constexpr const char* ProxyPasswordEntry = "anthropic.proxy.pass";
// Followed by the connection profile's name.
inline constexpr const char* DatabasePasswordPrefix = "sql.";
} // namespace SecretNames

} // namespace loupe
