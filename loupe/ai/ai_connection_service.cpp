/*
 * Tests the AI settings by sending one small message and reports the outcome twice: as a result to
 * show and as a record with time, model and credential fingerprint. A failure becomes an
 * unsuccessful result, unless cancellation was requested.
 */
#include "loupe/ai/ai_connection_service.h"

#include "loupe/ai/ai_error_classifier.h"

#include <QDateTime>

namespace loupe {

AiConnectionService::AiConnectionService(
    std::shared_ptr<IAnthropicClientFactory> clients, std::shared_ptr<AiCredentialProvider> credentials)
    : m_clients(std::move(clients))
    , m_credentials(std::move(credentials))
{
    // Checks the members, since the parameters have already been moved from.
    platform::ThrowIfNull(m_clients, "clients");
    platform::ThrowIfNull(m_credentials, "credentials");
}

QCoro::Task<std::pair<ConnectionCheckResult, ConnectionCheckRecord>> AiConnectionService::CheckConnectionAsync(
    AiSettings settings, platform::CancellationToken token) const
{
    const AiSettings normal = settings.Normalized();
    const QString fingerprint = m_credentials->Fingerprint(normal);
    // The coroutine's own reference keeps the factory alive while it is suspended, even if the
    // service is destroyed.
    const std::shared_ptr<IAnthropicClientFactory> clients = m_clients;

    std::optional<ConnectionCheckResult> result;
    try {
        const std::shared_ptr<MessagesClient> client = clients->Create(normal);
        MessageRequest check{normal.Model(), CheckMaxTokens, QString::fromLatin1(CheckPrompt), std::nullopt, {}};
        const MessageResponse response = co_await client->CreateAsync(std::move(check), token);
        result = ConnectionCheckResult(true,
            platform::LocalizedMessage::Create(QString::fromLatin1(SucceededKey),
                {QVariant::fromValue(response.InputTokens), QVariant::fromValue(response.OutputTokens)}),
            response.InputTokens, response.OutputTokens);
    } catch (...) {
        // Asks the token, not the exception's type: once cancellation is requested, any error is
        // passed on and no record is made.
        if (token.IsCancellationRequested())
            throw;
        result = ConnectionCheckResult(false, AiErrorClassifier::ToMessage(std::current_exception()));
    }

    const QDateTime now = QDateTime::currentDateTime();
    const ConnectionCheckRecord record(result->Succeeded(), now.toOffsetFromUtc(now.offsetFromUtc()), fingerprint,
        result->Message().Key(), normal.Model());
    co_return std::pair{*result, record};
}

} // namespace loupe
