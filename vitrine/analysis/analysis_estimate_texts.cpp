/*
 * Turns one prepared analysis request into four translated strings. The counts are first written
 * in the given locale and then handed as text to the translation keys. A request for the
 * command-line tool leaves early with fixed limit and cost texts; any other goes on to compare the
 * token limits and to price the request.
 */
#include "vitrine/analysis/analysis_estimate_texts.h"

#include "vitrine/toolkit/view_model_base.h"

namespace vitrine {

AnalysisEstimateTexts AnalysisEstimateTexts::Of(const loupe::PreparedAnalysisRequest& request, const QLocale& locale)
{
    AnalysisEstimateTexts texts;
    const QString lines = locale.toString(request.LineCount());
    const QString input = locale.toString(request.InputTokens());
    texts.size
        = ViewModelBase::FormatText(request.InputTokensCounted() ? QStringLiteral("AnalysisPanel.EstimateSizeCounted")
                                                                 : QStringLiteral("AnalysisPanel.EstimateSize"),
            lines, input);
    const QString output = locale.toString(request.EstimatedOutputTokens());
    if (request.UsesCommandLineTool()) {
        texts.details
            = ViewModelBase::FormatText(QStringLiteral("AnalysisPanel.EstimateDetailsTool"), output, request.Model());
        texts.limit = ViewModelBase::Text(QStringLiteral("AnalysisPanel.EstimateLimitTool"));
        texts.cost = ViewModelBase::Text(QStringLiteral("AnalysisPanel.EstimateCostTool"));
        return texts;
    }
    texts.details = ViewModelBase::FormatText(QStringLiteral("AnalysisPanel.EstimateDetails"), output,
        locale.toString(request.RecommendedMaxTokens()), locale.toString(request.ConfiguredMaxTokens()),
        request.Model());
    // The short text takes the configured limit first and the recommended one second, the reverse
    // of the details above, so the placeholders follow each key's own order.
    texts.limit = request.MaxTokensSufficient()
        ? ViewModelBase::FormatText(
            QStringLiteral("AnalysisPanel.EstimateLimitEnough"), locale.toString(request.ConfiguredMaxTokens()))
        : ViewModelBase::FormatText(QStringLiteral("AnalysisPanel.EstimateLimitShort"),
            locale.toString(request.ConfiguredMaxTokens()), locale.toString(request.RecommendedMaxTokens()));
    const std::optional<platform::Decimal> cost = request.EstimatedCost();
    if (!cost) {
        texts.cost = ViewModelBase::FormatText(QStringLiteral("AnalysisPanel.EstimateCostUnknown"), request.Model());
    } else {
        // Three decimals, padded, as a tenth of a cent tells requests apart.
        const platform::Decimal shown
            = cost->Round(3, platform::MidpointRounding::AwayFromZero) + platform::Decimal::FromParts(0, 3, false);
        // A cost of 0.0125 gives 0.013 here and 0.5 gives 0.500: adding a zero of scale 3 widens
        // the number without changing its value.
        texts.cost
            = ViewModelBase::FormatText(QStringLiteral("AnalysisPanel.EstimateCost"), shown.ToString(locale, true));
    }
    return texts;
}

} // namespace vitrine
