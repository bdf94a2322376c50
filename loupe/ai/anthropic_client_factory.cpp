/*
 * Translates AI settings into the options of a Messages API client. BuildOptions normalises the
 * settings, lets the credential provider check them, and only then reads the credential and fills
 * in address, limits, header, proxy and TLS. Create wraps those options in a new client. The
 * factory changes none of its members after construction.
 */
#include "loupe/ai/anthropic_client_factory.h"

#include "loupe/ai/message_exception.h"

namespace loupe {

AnthropicClientFactory::AnthropicClientFactory(
    std::shared_ptr<AiCredentialProvider> credentials, std::optional<QSslConfiguration> tls)
    : m_credentials(std::move(credentials))
    , m_tls(std::move(tls))
{
    platform::ThrowIfNull(m_credentials, "credentials");
}

QList<std::pair<QByteArray, QByteArray>> AnthropicClientFactory::ExtraHeaders(const AiSettings& settings)
{
    // A value that trims to nothing yields no header at all, rather than one with an empty value.
    const std::optional<QString> value = AiSettings::TrimToNull(settings.ExtraHeaderValue());
    if (!value)
        return {};
    return {{QByteArray(ExtraHeaderName), value->toUtf8()}};
}

MessagesClientOptions AnthropicClientFactory::BuildOptions(const AiSettings& given) const
{
    const AiSettings settings = given.Normalized();
    if (const platform::LocalizedMessage problem = m_credentials->Validate(settings); !problem.IsEmpty())
        throw MessageException(problem);
    const std::optional<QString> credential = m_credentials->GetCredential(settings);

    // The settings' environment switch is kept for the form; the process environment is
    // never changed for a client (other threads read it).
    MessagesClientOptions options;
    options.BaseAddress = settings.BaseAddress();
    options.MaxRetries = settings.MaxRetries();
    options.Timeout = settings.ApiTimeout();
    options.ClientOption = settings.ClientOptionFlag();
    // The credential goes into exactly one of the two fields; the other keeps its default.
    if (settings.UseAuthToken())
        options.AuthToken = credential;
    else
        options.ApiKey = credential;
    options.ExtraHeaders = ExtraHeaders(settings);
    switch (settings.ProxyMode()) {
    case ProxyMode::SystemDefault:
        options.ProxyMode = ApiProxyMode::System;
        break;
    case ProxyMode::Explicit:
        options.ProxyMode = ApiProxyMode::Explicit;
        options.ProxyHost = settings.ProxyHost().value_or(QString());
        options.ProxyPort = static_cast<quint16>(settings.ProxyPort());
        // The proxy password is asked for only when a proxy user is set; if none is stored, an
        // empty one is passed with the user.
        if (settings.ProxyUser()) {
            options.ProxyUser = settings.ProxyUser();
            options.ProxyPassword = m_credentials->GetProxyPassword().value_or(QString());
        }
        break;
    // Any mode other than the two above means no proxy.
    default:
        options.ProxyMode = ApiProxyMode::None;
        break;
    }
    options.Tls = m_tls;
    return options;
}

std::shared_ptr<MessagesClient> AnthropicClientFactory::Create(const AiSettings& settings) const
{
    return std::make_shared<MessagesClient>(BuildOptions(settings));
}

} // namespace loupe
