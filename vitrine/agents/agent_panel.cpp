#include "vitrine/agents/agent_panel.h"

#include "ledger/data_feature_switches.h"
#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/anthropic_client_factory.h"
#include "loupe/ai/protected_secret_store.h"
#include "pilot/runtime/model_client_factory.h"
#include "vitrine/agents/agent_panel_view_model.h"
#include "vitrine/toolkit/localization_service.h"

namespace vitrine {

PanelDescriptor AgentPanel(std::function<AgentChatVoiceServices()> speech)
{
    PanelDescriptor panel(QString::fromLatin1(AgentPanelId), PanelScope::SessionTab);
    panel.isOffered = [] { return ledger::DataFeatureSwitches::Current().DataAccess(); };
    // New for every tab: a credential typed in the AI settings reaches the next tab's agents,
    // and the settings are read again when the agents window's AI settings dialog closes.
    panel.create = [speech](PanelHost& host, TerminalSessionViewModel* terminal, QObject* parent) -> QObject* {
        AgentPanelServices services;
        if (speech)
            services.speech = speech();
        auto credentials = std::make_shared<loupe::AiCredentialProvider>(loupe::OpenSecretStore().store);
        services.credentials = credentials;
        services.modelClients = std::make_shared<pilot::ModelClientFactory>(
            std::make_shared<loupe::AnthropicClientFactory>(std::move(credentials)));
        services.aiSettings = loupe::AiSettingsStore().Load();
        services.dataAccess = DataConnectionAccessOf(host.DataAccess());
        return new AgentPanelViewModel(terminal, std::move(services), parent);
    };
    // Tools > Agents: the panel's own window, one per tab, brought forward when asked again and
    // closed before its tab goes; it shows the agent folder as it is when it opens.
    panel.window = PanelViewUrl(QStringLiteral("agents/AgentsWindow.qml"));
    panel.windowSingle = true;
    panel.windowShown = [](QObject* model) -> QCoro::Task<void> {
        static_cast<AgentPanelViewModel*>(model)->ReloadAgents();
        co_return;
    };
    panel.menuEntries = {PanelMenuEntry(
        QStringLiteral("menuAgents"), TrKey("MenuAgents"), QStringLiteral("IconAgents"), PanelMenu::Tools, 320)
                             .OpeningWindow()};
    return panel;
}

} // namespace vitrine
