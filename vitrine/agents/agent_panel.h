#pragma once
// The data agents of one session tab as they register with the shell: one agent panel per
// tab, made on the tab's terminal with services of its own (the AI credential through the
// protected secret store, the model clients over it, the AI settings as saved now) and the
// application's one data connection; only where the build offers SQL data access.

#include "vitrine/agents/agent_chat_voice.h"
#include "vitrine/toolkit/panel_descriptor.h"
#include "vitrine/vitrine_export.h"

namespace vitrine {

// The speech components the chats speak through, asked for each tab (the platform's, as the
// shell has them); none: typed questions only.
VITRINE_EXPORT PanelDescriptor AgentPanel(std::function<AgentChatVoiceServices()> speech = {});

} // namespace vitrine
