#pragma once
// A language model as an agent run sees it: one request (system prompt and conversation) in,
// one parsed decision and its token usage out. AnthropicModelClient calls the Messages API,
// CommandLineModelClient the AI command-line tool; ModelClientFactory picks one per question.

#include "pilot/agents/agent_definition.h"
#include "pilot/pilot_export.h"
#include "pilot/runtime/agent_decision.h"
#include "pilot/runtime/conversation_message.h"
#include "pilot/runtime/model_request.h"

#include "loupe/ai/ai_settings.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace pilot {

class PILOT_EXPORT ModelResponse {
public:
    ModelResponse(AgentDecision decision, TokenUsage usage, QString modelName)
        : m_decision(std::move(decision))
        , m_usage(usage)
        , m_modelName(std::move(modelName))
    {
    }
    const AgentDecision& Decision() const { return m_decision; }
    const TokenUsage& Usage() const { return m_usage; }
    // The model that served the call; empty when unknown.
    const QString& ModelName() const { return m_modelName; }

private:
    AgentDecision m_decision;
    TokenUsage m_usage;
    QString m_modelName;
};

class PILOT_EXPORT IModelClient {
public:
    virtual ~IModelClient() = default;
    // The model shown with a run.
    virtual QString Describe() const = 0;
    // Raises AgentRunException for failed calls and unusable replies; a cancel stays a cancel.
    virtual QCoro::Task<ModelResponse> CompleteAsync(ModelRequest request, platform::CancellationToken token) = 0;
};

class PILOT_EXPORT IModelClientFactory {
public:
    virtual ~IModelClientFactory() = default;
    virtual std::shared_ptr<IModelClient> Create(const AgentDefinition& definition, const loupe::AiSettings& settings)
        = 0;
};

// The texts both clients put around the conversation.
struct PILOT_EXPORT ModelPromptTexts {
    static constexpr const char* ObservationHeader = "Result of your statement:";
    static constexpr const char* RejectionHeader = "Your statement was not run:";
    static constexpr const char* ClosingInstruction = "Reply with one JSON object and nothing else.";
};

} // namespace pilot
