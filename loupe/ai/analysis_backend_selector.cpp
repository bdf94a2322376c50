#include "loupe/ai/analysis_backend_selector.h"

#include "loupe/ai/anthropic_analysis_backend.h"
#include "loupe/ai/command_line_analysis_backend.h"
#include "loupe/ai/protected_secret_store.h"

namespace loupe {

namespace {

std::shared_ptr<IAnalysisBackend> DefaultAnthropicBackend()
{
    // A secrets file that cannot be used leaves the API without a key, never the start without
    // its panels: the analysis then says the key is missing, and the AI settings say why.
    auto credentials = std::make_shared<AiCredentialProvider>(OpenSecretStore().store);
    return std::make_shared<AnthropicAnalysisBackend>(std::make_shared<AnthropicClientFactory>(std::move(credentials)));
}

} // namespace

AnalysisBackendSelector::AnalysisBackendSelector(
    std::shared_ptr<IAnalysisBackend> anthropic, std::shared_ptr<IAnalysisBackend> commandLine)
    : m_anthropic(anthropic ? std::move(anthropic) : DefaultAnthropicBackend())
    , m_commandLine(commandLine ? std::move(commandLine) : std::make_shared<CommandLineAnalysisBackend>())
{
}

std::shared_ptr<IAnalysisBackend> AnalysisBackendSelector::Select(const AiSettings& settings) const
{
    return settings.Provider() == AiProvider::CommandLineTool ? m_commandLine : m_anthropic;
}

} // namespace loupe
