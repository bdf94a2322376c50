#pragma once
// The agent's model over the Messages API: the system prompt as the system text, the
// conversation as alternating user and assistant turns (results and refusals after a model turn
// travel together as the next user turn), the closing instruction last. A failed call is
// classified once, here, into AgentRunException.

#include "pilot/pilot_export.h"
#include "pilot/runtime/model_client.h"

#include "loupe/ai/anthropic_client_factory.h"

namespace pilot {

class PILOT_EXPORT AnthropicModelClient : public IModelClient {
public:
    // A null factory is an ArgumentNullError. An empty model id means the settings' model.
    AnthropicModelClient(std::shared_ptr<const loupe::IAnthropicClientFactory> clients,
        const loupe::AiSettings& settings, QString modelId);

    QString Describe() const override { return ModelId(); }
    QCoro::Task<ModelResponse> CompleteAsync(ModelRequest request, platform::CancellationToken token) override;

    QString ModelId() const;
    static QList<loupe::MessageTurn> ConvertMessages(const QList<ConversationMessage>& messages);

private:
    std::shared_ptr<const loupe::IAnthropicClientFactory> m_clients;
    loupe::AiSettings m_settings;
    QString m_modelId;
};

} // namespace pilot
