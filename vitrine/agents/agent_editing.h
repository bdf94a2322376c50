#pragma once
// The editor of one agent as the agent panel meets it: what the panel's title shows while it
// edits, the name its saved message gives, and the definition it saves. The editor's view
// model implements it; the panel's services make one (AgentPanelServices::editors), so the
// panel never names the editor's class.

#include "pilot/agents/agent_definition.h"
#include "vitrine/vitrine_export.h"

#include <QString>

#include <functional>

namespace vitrine {

class AgentPanelViewModel;
class ViewModelBase;

class VITRINE_EXPORT IAgentEditing {
public:
    virtual ~IAgentEditing() = default;
    virtual QString EditorTitle() const = 0;
    virtual QString EditorNameText() const = 0;
    virtual pilot::AgentDefinition BuildDefinition() const = 0;
};

// Makes and loads the editor of the definition, owned by the panel; it must implement
// IAgentEditing. The panel hands itself over for its session, data connection and clock.
using AgentEditorFactory
    = std::function<ViewModelBase*(const pilot::AgentDefinition& definition, AgentPanelViewModel& panel)>;

} // namespace vitrine
