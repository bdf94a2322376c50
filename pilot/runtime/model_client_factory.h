#pragma once
// Chooses the model client of an agent run from the agent's run settings and the application's
// AI settings, and the model of the agent's tier.

#include "pilot/pilot_export.h"
#include "pilot/runtime/model_client.h"

#include "loupe/ai/anthropic_client_factory.h"
#include "loupe/ai/command_line_tool_locator.h"
#include "loupe/ai/process_runner.h"

namespace pilot {

class PILOT_EXPORT ModelClientFactory : public IModelClientFactory {
public:
    // The tool's model aliases by tier: the user's own tool model is never used for agents.
    static constexpr const char* SmallToolModel = "haiku";
    static constexpr const char* StandardToolModel = "sonnet";
    static constexpr const char* LargeToolModel = "opus";

    // A null API client factory is an ArgumentNullError; the other two may be null.
    ModelClientFactory(std::shared_ptr<const loupe::IAnthropicClientFactory> clients,
        std::shared_ptr<loupe::ICommandLineToolLocator> locator = nullptr,
        std::shared_ptr<loupe::IProcessRunner> runner = nullptr);

    std::shared_ptr<IModelClient> Create(const AgentDefinition& definition, const loupe::AiSettings& settings) override;

    static QString SelectModel(const AgentDefinition& definition, const loupe::AiSettings& settings);
    static loupe::AiSettings ToolSettings(const AgentDefinition& definition, const loupe::AiSettings& settings);

private:
    std::shared_ptr<const loupe::IAnthropicClientFactory> m_clients;
    std::shared_ptr<loupe::ICommandLineToolLocator> m_locator;
    std::shared_ptr<loupe::IProcessRunner> m_runner;
};

} // namespace pilot
