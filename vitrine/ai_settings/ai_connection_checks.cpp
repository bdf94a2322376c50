/*
 * Builds the service or factory behind each of the two checks and awaits it, passing the caller's
 * cancellation token on.
 */
#include "vitrine/ai_settings/ai_connection_checks.h"

#include "loupe/ai/ai_connection_service.h"

namespace vitrine {

AiConnectionChecks::AiConnectionChecks(std::optional<QSslConfiguration> tls,
    std::shared_ptr<loupe::ICommandLineToolLocator> locator, std::shared_ptr<loupe::IProcessRunner> runner)
    : m_tls(std::move(tls))
    , m_tool(std::make_shared<loupe::CommandLineBackendFactory>(std::move(locator), std::move(runner)))
{
}

QCoro::Task<AiConnectionCheck> AiConnectionChecks::CheckConnectionAsync(
    loupe::AiSettings settings, std::shared_ptr<loupe::ISecretStore> secrets, platform::CancellationToken token)
{
    auto credentials = std::make_shared<loupe::AiCredentialProvider>(std::move(secrets));
    // The service is a local of the coroutine, so it stays alive in the coroutine's frame while
    // the request is awaited.
    const loupe::AiConnectionService service(
        std::make_shared<loupe::AnthropicClientFactory>(credentials, m_tls), credentials);
    const auto [result, record] = co_await service.CheckConnectionAsync(std::move(settings), token);
    co_return AiConnectionCheck{result, record};
}

QCoro::Task<loupe::ConnectionCheckResult> AiConnectionChecks::CheckCommandLineAsync(
    loupe::AiSettings settings, platform::CancellationToken token)
{
    // The local copy shares ownership of the factory, so a check still running keeps it alive even
    // when this object is destroyed meanwhile.
    const std::shared_ptr<loupe::CommandLineBackendFactory> tool = m_tool;
    co_return co_await tool->CheckAsync(std::move(settings), token);
}

} // namespace vitrine
