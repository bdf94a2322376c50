/*
 * Turns an agent conversation into one Messages API call and the reply's text back into a
 * decision. CompleteAsync takes the turns from ConvertMessages, creates a client from the factory
 * for that call, and hands the joined text to the JSON parser. Failures of the call leave as
 * AgentRunException, except a cancel the caller asked for. The model id is resolved on demand, so
 * the request and the response name the same model.
 */
#include "pilot/runtime/anthropic_model_client.h"

#include "pilot/runtime/agent_model_json.h"
#include "pilot/runtime/agent_run_exception.h"

#include "loupe/ai/ai_error_classifier.h"
#include "platform/errors.h"

namespace pilot {

AnthropicModelClient::AnthropicModelClient(
    std::shared_ptr<const loupe::IAnthropicClientFactory> clients, const loupe::AiSettings& settings, QString modelId)
    : m_clients(std::move(clients))
    , m_settings(settings.Normalized())
    , m_modelId(modelId.isNull() ? QStringLiteral("") : std::move(modelId))
{
    // Checks the member because the parameter has already been moved from.
    platform::ThrowIfNull(m_clients, "clients");
}

QString AnthropicModelClient::ModelId() const
{
    return m_modelId.isEmpty() ? m_settings.Model() : m_modelId;
}

// User text is gathered until a model turn closes it. Goal Q, model turn J and observation R give
// user "Q", assistant "J", then one user turn with the observation header, R and the closing
// instruction.
QList<loupe::MessageTurn> AnthropicModelClient::ConvertMessages(const QList<ConversationMessage>& messages)
{
    QList<loupe::MessageTurn> turns;
    QString user;
    const auto flush = [&turns, &user] {
        // Skipping empty text avoids an empty user turn when a model turn comes first or follows
        // another.
        if (!user.isEmpty())
            turns.append(loupe::MessageTurn{loupe::MessageTurn::Role::User, user});
        user.clear();
    };
    for (const ConversationMessage& message : messages) {
        switch (message.Role()) {
        case ConversationRole::Goal:
            user += message.Text() + u'\n';
            break;
        case ConversationRole::ModelTurn:
            flush();
            turns.append(loupe::MessageTurn{loupe::MessageTurn::Role::Assistant, message.Text()});
            break;
        case ConversationRole::Observation:
            user += QString::fromLatin1(ModelPromptTexts::ObservationHeader) + u'\n' + message.Text() + u'\n';
            break;
        default:
            user += QString::fromLatin1(ModelPromptTexts::RejectionHeader) + u'\n' + message.Text() + u'\n';
            break;
        }
    }
    // Added before the last flush, so the list ends with a user turn even for an empty
    // conversation.
    user += u'\n' + QString::fromLatin1(ModelPromptTexts::ClosingInstruction) + u'\n';
    flush();
    return turns;
}

QCoro::Task<ModelResponse> AnthropicModelClient::CompleteAsync(ModelRequest request, platform::CancellationToken token)
{
    loupe::MessageRequest message;
    message.Model = ModelId();
    message.MaxTokens = m_settings.MaxTokens();
    message.System = request.SystemPrompt();
    message.Turns = ConvertMessages(request.Messages());
    loupe::MessageResponse response;
    try {
        const std::shared_ptr<loupe::MessagesClient> client = m_clients->Create(m_settings);
        response = co_await client->CreateAsync(std::move(message), token);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The caller's cancel stays a cancel; the client's own time-out is a failed call.
        if (platform::IsOperationCanceled(failure) && token.IsCancellationRequested())
            throw;
        // A cancellation without a cancel on the token also lands here. The classified message is
        // for the user, the original text becomes the detail, and the error itself stays attached.
        const std::shared_ptr<const platform::Error> error = platform::CaptureError(failure);
        throw AgentRunException(loupe::AiErrorClassifier::ToMessage(failure), error->Message(), error);
    }
    // Text blocks are joined without a separator and other block types are skipped. Parsing
    // happens outside the try, so a parse failure is not classified as a failed call.
    QString reply;
    for (const loupe::MessageContentBlock& block : response.Content) {
        if (block.Type == QLatin1String("text"))
            reply += block.Text;
    }
    co_return ModelResponse(AgentModelJson::ParseDecision(reply, QStringLiteral("")),
        TokenUsage{response.InputTokens, response.OutputTokens}, ModelId());
}

} // namespace pilot
