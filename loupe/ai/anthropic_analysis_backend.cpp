/*
 * Sends an analysis prompt through a Messages API client and turns the reply into an
 * AnalysisAnswer. AnalyzeAsync validates, normalises the settings, gets a client from the factory
 * and picks the streamed or the single call. Both calls fill the same ModelReply, so parsing and
 * token counts do not depend on the choice. CountInputTokensAsync builds the same prompt but
 * treats a failure as an unknown count.
 */
#include "loupe/ai/anthropic_analysis_backend.h"

#include "loupe/ai/ai_answer_parser.h"
#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/message_exception.h"

namespace loupe {

AnthropicAnalysisBackend::AnthropicAnalysisBackend(std::shared_ptr<IAnthropicClientFactory> clients)
    : m_clients(std::move(clients))
{
    platform::ThrowIfNull(m_clients, "clients");
}

QString AnthropicAnalysisBackend::JoinText(const QList<MessageContentBlock>& content)
{
    QString text;
    for (const MessageContentBlock& block : content) {
        // Blocks of other types are skipped. Trimming waits until all are joined, so white space
        // at a border between two blocks survives.
        if (block.Type == QLatin1String("text"))
            text += block.Text;
    }
    return text.trimmed();
}

bool AnthropicAnalysisBackend::IsCutOff(const std::optional<QString>& stopReason)
{
    // An absent stop reason reads as empty text and so as not cut off; "max_tokens" gives true,
    // "end_turn" false.
    return stopReason.value_or(QString()).contains(QLatin1String(CutOffMarker), Qt::CaseInsensitive);
}

QCoro::Task<ModelReply> AnthropicAnalysisBackend::CallSingleAsync(
    std::shared_ptr<MessagesClient> client, MessageRequest request, platform::CancellationToken token)
{
    const MessageResponse response = co_await client->CreateAsync(std::move(request), token);
    co_return ModelReply{
        JoinText(response.Content), IsCutOff(response.StopReason), response.InputTokens, response.OutputTokens};
}

QCoro::Task<ModelReply> AnthropicAnalysisBackend::CallStreamedAsync(std::shared_ptr<MessagesClient> client,
    MessageRequest request, AnalysisProgress progress, platform::CancellationToken token)
{
    // Reply and text are shared with the handler, which is moved into the client, so they stay
    // valid for as long as either side still holds them.
    auto reply = std::make_shared<ModelReply>();
    auto text = std::make_shared<QString>();
    MessageStreamHandler handler = [reply, text, progress](const MessageStreamEvent& event) {
        using Kind = MessageStreamEvent::Kind;
        if (event.EventKind == Kind::MessageStart)
            reply->InputTokens = event.InputTokens;
        if (event.EventKind == Kind::ContentBlockDelta) {
            if (event.Text)
                *text += *event.Text;
            // Reports the length so far, not the size of this delta: pieces of 5 and 7 characters
            // give 5, then 12. A delta without text repeats the last length.
            if (progress)
                progress(static_cast<qint32>(std::min<qsizetype>(text->size(), INT32_MAX)));
        }
        if (event.EventKind == Kind::MessageDelta) {
            // Assigned, not added up: if several such events arrive, the last one decides the
            // cut-off flag and the output count.
            reply->Truncated = IsCutOff(event.StopReason);
            reply->OutputTokens = event.OutputTokens;
        }
    };
    co_await client->StreamAsync(std::move(request), std::move(handler), token);
    // Trimmed only now, so the final text can be shorter than the last reported progress.
    reply->Text = text->trimmed();
    co_return *reply;
}

QCoro::Task<AnalysisAnswer> AnthropicAnalysisBackend::AnalyzeAsync(
    AiSettings settings, SourceAnalysisRequest request, AnalysisProgress progress, platform::CancellationToken token)
{
    if (const platform::LocalizedMessage problem = request.Validate(); !problem.IsEmpty())
        throw MessageException(problem);
    const AiSettings normal = settings.Normalized();
    const std::shared_ptr<MessagesClient> client = m_clients->Create(normal);
    MessageRequest message{normal.Model(), normal.MaxTokens(), AnalysisPromptBuilder::Build(request), std::nullopt, {}};
    ModelReply reply;
    if (normal.Streaming())
        reply = co_await CallStreamedAsync(client, std::move(message), std::move(progress), token);
    else
        reply = co_await CallSingleAsync(client, std::move(message), token);
    // The parser gets the same normalised token limit that the request was sent with.
    co_return AiAnswerParser::Parse(reply.Text, reply.Truncated, normal.MaxTokens())
        .WithModel(normal.Model())
        .WithInputTokens(reply.InputTokens)
        .WithOutputTokens(reply.OutputTokens);
}

QCoro::Task<std::optional<qint64>> AnthropicAnalysisBackend::CountInputTokensAsync(
    AiSettings settings, SourceAnalysisRequest request, platform::CancellationToken token)
{
    try {
        const AiSettings normal = settings.Normalized();
        const std::shared_ptr<MessagesClient> client = m_clients->Create(normal);
        QString model = normal.Model();
        QString prompt = AnalysisPromptBuilder::Build(request);
        // Awaited inside the try block, so a failure of the call itself also reaches the handler
        // below, as do those of the client's creation.
        co_return co_await client->CountTokensAsync(std::move(model), std::move(prompt), token);
    } catch (...) {
        // The token decides, not the exception's type: once cancellation is requested, whatever
        // was thrown goes on to the caller.
        if (token.IsCancellationRequested())
            throw;
    }
    co_return std::nullopt;
}

} // namespace loupe
