/*
 * Picks the model client for an agent from its effective settings, falling back on the general
 * settings where the agent leaves the choice open. Create decides between API and command line
 * first. The model tier is then mapped separately for each: SelectModel yields a model id,
 * ToolSettings a tool alias.
 */
#include "pilot/runtime/model_client_factory.h"

#include "pilot/runtime/anthropic_model_client.h"
#include "pilot/runtime/command_line_model_client.h"

#include "loupe/ai/known_models.h"
#include "platform/errors.h"

namespace pilot {

ModelClientFactory::ModelClientFactory(std::shared_ptr<const loupe::IAnthropicClientFactory> clients,
    std::shared_ptr<loupe::ICommandLineToolLocator> locator, std::shared_ptr<loupe::IProcessRunner> runner)
    : m_clients(std::move(clients))
    , m_locator(std::move(locator))
    , m_runner(std::move(runner))
{
    // Only the API factory is required; a null locator or runner is passed on and replaced by the
    // command-line client's defaults.
    platform::ThrowIfNull(m_clients, "clients");
}

std::shared_ptr<IModelClient> ModelClientFactory::Create(
    const AgentDefinition& definition, const loupe::AiSettings& settings)
{
    bool api = false;
    switch (definition.EffectiveSettings().Provider()) {
    case AgentModelProvider::AnthropicApi:
        api = true;
        break;
    case AgentModelProvider::CommandLine:
        api = false;
        break;
    // The agent names no provider, so the general settings decide: any provider but the
    // command-line tool means the API.
    default:
        api = settings.Provider() != loupe::AiProvider::CommandLineTool;
        break;
    }
    if (api)
        return std::make_shared<AnthropicModelClient>(m_clients, settings, SelectModel(definition, settings));
    return std::make_shared<CommandLineModelClient>(ToolSettings(definition, settings), m_locator, m_runner);
}

// Tiers are read from the order of the known models: with ids a, b, c, Small gives a and Large
// gives c. Reordering that list changes which model an agent gets.
QString ModelClientFactory::SelectModel(const AgentDefinition& definition, const loupe::AiSettings& settings)
{
    // The custom entry names no model of its own.
    QStringList ids;
    for (const loupe::KnownModel& model : loupe::KnownModels::All()) {
        if (model.Id() != loupe::KnownModels::CustomModelId())
            ids.append(model.Id());
    }
    // first() and last() need a non-empty list.
    if (ids.isEmpty())
        return settings.Model();
    switch (definition.EffectiveSettings().ModelTier()) {
    case AgentModelTier::Small:
        return ids.first();
    case AgentModelTier::Large:
        return ids.last();
    default:
        return settings.Model();
    }
}

// The standard tier sets its own alias as well, so the tool model in the given settings is
// replaced for every tier, unlike SelectModel, which keeps the configured model.
loupe::AiSettings ModelClientFactory::ToolSettings(const AgentDefinition& definition, const loupe::AiSettings& settings)
{
    const char* alias = StandardToolModel;
    switch (definition.EffectiveSettings().ModelTier()) {
    case AgentModelTier::Small:
        alias = SmallToolModel;
        break;
    case AgentModelTier::Large:
        alias = LargeToolModel;
        break;
    default:
        break;
    }
    return settings.Clone().WithToolModel(QString::fromLatin1(alias));
}

} // namespace pilot
