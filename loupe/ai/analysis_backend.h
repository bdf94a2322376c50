#pragma once
// The interface of the two AI backends: the Messages API (anthropic_analysis_backend.h) and the
// external command-line tool (command_line_analysis_backend.h). The analysis panels get one from
// AnalysisBackendSelector before every analysis or count, and turn any failure into a message
// with AiErrorClassifier.

#include "loupe/ai/ai_settings.h"
#include "loupe/ai/analysis_answer.h"
#include "loupe/ai/analysis_request.h"
#include "loupe/loupe_export.h"
#include "platform/cancellation.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace loupe {

// Told the number of answer characters received so far; may be called on the backend's thread.
using AnalysisProgress = std::function<void(qint32)>;

class LOUPE_EXPORT IAnalysisBackend {
public:
    virtual ~IAnalysisBackend() = default;
    // Validates the request, sends it and parses the answer. Request, settings and answer
    // problems are MessageExceptions; service and transport failures pass on as they are.
    virtual QCoro::Task<AnalysisAnswer> AnalyzeAsync(AiSettings settings, SourceAnalysisRequest request,
        AnalysisProgress progress, platform::CancellationToken token)
        = 0;
    // The request's input tokens, or none when the backend cannot count (or counting failed).
    // Only the caller's cancellation fails the task.
    virtual QCoro::Task<std::optional<qint64>> CountInputTokensAsync(
        AiSettings settings, SourceAnalysisRequest request, platform::CancellationToken token)
        = 0;
};

} // namespace loupe
