/*
 * Wraps one backend request for a token count so that the caller gets a value and a status
 * together, whichever way the request ends.
 */
#include "vitrine/analysis/analysis_core.h"

#include "loupe/ai/ai_error_classifier.h"
#include "platform/cancellation.h"
#include "vitrine/toolkit/messages.h"

#include <QLocale>

namespace vitrine {

QCoro::Task<AnalysisCore::CountOutcome> AnalysisCore::CountInputTokensAsync(
    std::shared_ptr<loupe::IAnalysisBackend> backend, loupe::AiSettings settings, loupe::SourceAnalysisRequest request,
    QString messagePrefix)
{
    // Backend and arguments are taken by value, so the coroutine frame owns them across the
    // suspension.
    CountOutcome outcome;
    try {
        outcome.count = co_await backend->CountInputTokensAsync(
            std::move(settings), std::move(request), platform::CancellationToken::None());
        // Tests presence, not value: a count of 0 still reports as counted.
        outcome.status = outcome.count
            ? PanelMessage(messagePrefix + QStringLiteral(".Counted"), QLocale().toString(*outcome.count))
            : PanelMessage(messagePrefix + QStringLiteral(".NoCount"));
    } catch (const std::exception& failure) {
        // Keeps the pair consistent, as an exception may come after the count was assigned.
        outcome.count.reset();
        outcome.status = loupe::AiErrorClassifier::ToMessage(failure);
    }
    co_return outcome;
}

} // namespace vitrine
