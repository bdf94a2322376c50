#pragma once
// The analysis backend over the Messages API: the prompt of the request as one user message,
// answered whole or streamed (by AiSettings::Streaming), parsed by AiAnswerParser; and the
// request's input tokens through the count endpoint. A new client per call, from the factory.

#include "loupe/ai/analysis_backend.h"
#include "loupe/ai/anthropic_client_factory.h"
#include "loupe/loupe_export.h"

#include <memory>

namespace loupe {

class LOUPE_EXPORT AnthropicAnalysisBackend : public IAnalysisBackend {
public:
    // The cut-off marker: part of the stop reason "max_tokens" and of no other.
    static constexpr const char* CutOffMarker = "max";

    // A null factory is an ArgumentNullError.
    explicit AnthropicAnalysisBackend(std::shared_ptr<IAnthropicClientFactory> clients);

    QCoro::Task<AnalysisAnswer> AnalyzeAsync(AiSettings settings, SourceAnalysisRequest request,
        AnalysisProgress progress, platform::CancellationToken token) override;
    // None on any failure but the caller's cancellation.
    QCoro::Task<std::optional<qint64>> CountInputTokensAsync(
        AiSettings settings, SourceAnalysisRequest request, platform::CancellationToken token) override;

    static QCoro::Task<ModelReply> CallSingleAsync(
        std::shared_ptr<MessagesClient> client, MessageRequest request, platform::CancellationToken token);
    // Progress gets the answer's length in characters after every content delta.
    static QCoro::Task<ModelReply> CallStreamedAsync(std::shared_ptr<MessagesClient> client, MessageRequest request,
        AnalysisProgress progress, platform::CancellationToken token);
    // The text blocks in order, joined without separator, trimmed.
    static QString JoinText(const QList<MessageContentBlock>& content);
    // The stop reason holds the cut-off marker, in any letter case.
    static bool IsCutOff(const std::optional<QString>& stopReason);

private:
    std::shared_ptr<IAnthropicClientFactory> m_clients;
};

} // namespace loupe
