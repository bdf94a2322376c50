#pragma once
// What the member and the file analysis panels do alike, written once so that the two cannot
// drift: the exact count of a request's input tokens, and the rule for raising the output
// limit to the recommended one. Each panel passes its own message prefix
// ("MemberAnalysis", "FileAnalysis") and keeps the outcome.

#include "loupe/ai/ai_settings.h"
#include "loupe/ai/analysis_backend.h"
#include "loupe/ai/analysis_request.h"
#include "platform/localized_message.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT AnalysisCore {
public:
    struct CountOutcome {
        // The service's count; none when it gave none or failed.
        std::optional<qint64> count;
        // PREFIX.Counted (the count), PREFIX.NoCount, or the classified failure.
        platform::LocalizedMessage status;
    };

    // Asks the service for the exact count. A failure becomes the classified error in the
    // status: it is the user's to read, never thrown to the command (and the crash log).
    static QCoro::Task<CountOutcome> CountInputTokensAsync(std::shared_ptr<loupe::IAnalysisBackend> backend,
        loupe::AiSettings settings, loupe::SourceAnalysisRequest request, QString messagePrefix);

    // Whether a recommended output limit can be applied: the command-line tool has no limit of
    // ours and recommends 0, which is never written into the settings.
    static bool CanApplyRecommendedMaxTokens(qint32 recommended) { return recommended > 0; }
};

} // namespace vitrine
