#pragma once
// Builds the Messages API client for the AI settings: their address, retries, time-out, the
// credential of the chosen source, the extra header and the proxy. The connection check, the
// Anthropic backend and the agents' model client each build a new client per call.

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/ai_settings.h"
#include "loupe/ai/messages_client.h"
#include "loupe/loupe_export.h"

#include <QSslConfiguration>

#include <memory>
#include <optional>

namespace loupe {

class LOUPE_EXPORT IAnthropicClientFactory {
public:
    virtual ~IAnthropicClientFactory() = default;
    // A MessageException when the settings cannot be used (address, credential).
    virtual std::shared_ptr<MessagesClient> Create(const AiSettings& settings) const = 0;
};

class LOUPE_EXPORT AnthropicClientFactory : public IAnthropicClientFactory {
public:
    // The header that carries AiSettings::ExtraHeaderValue.
    static constexpr const char* ExtraHeaderName = "x-bridge-client-header";

    // A null provider is an ArgumentNullError. `tls`, when given, is the TLS configuration of
    // every request (tests trust their own authority with it); peers are verified either way.
    explicit AnthropicClientFactory(
        std::shared_ptr<AiCredentialProvider> credentials, std::optional<QSslConfiguration> tls = std::nullopt);

    std::shared_ptr<MessagesClient> Create(const AiSettings& settings) const override;
    // The options of the client for the settings, after the same checks.
    MessagesClientOptions BuildOptions(const AiSettings& settings) const;

    // One header for a present extra header value, else none.
    static QList<std::pair<QByteArray, QByteArray>> ExtraHeaders(const AiSettings& settings);

private:
    std::shared_ptr<AiCredentialProvider> m_credentials;
    std::optional<QSslConfiguration> m_tls;
};

} // namespace loupe
