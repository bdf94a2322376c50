#pragma once
// The Messages API check of the AI settings window: one short message (16 output tokens) with
// the configured access, its outcome, and the record the window keeps in AiSettings::LastCheck
// with the fingerprint of the settings and credential it proved.

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/anthropic_client_factory.h"
#include "loupe/ai/connection_check_record.h"
#include "loupe/ai/connection_check_result.h"
#include "loupe/loupe_export.h"
#include "platform/cancellation.h"

#include <QCoroTask>

#include <memory>
#include <utility>

namespace loupe {

class LOUPE_EXPORT AiConnectionService {
public:
    static constexpr qint64 CheckMaxTokens = 16;
    // The check's whole prompt.
    static constexpr const char* CheckPrompt = "Reply with: ready";
    // {0}: input tokens, {1}: output tokens.
    static constexpr const char* SucceededKey = "Ai.ConnectionSucceeded";

    // Null collaborators are ArgumentNullErrors.
    AiConnectionService(
        std::shared_ptr<IAnthropicClientFactory> clients, std::shared_ptr<AiCredentialProvider> credentials);

    // Service, network, credential and settings problems are an unsuccessful result whose
    // record keeps the message's key; only the caller's cancellation fails the task.
    QCoro::Task<std::pair<ConnectionCheckResult, ConnectionCheckRecord>> CheckConnectionAsync(
        AiSettings settings, platform::CancellationToken token) const;

private:
    std::shared_ptr<IAnthropicClientFactory> m_clients;
    std::shared_ptr<AiCredentialProvider> m_credentials;
};

} // namespace loupe
