/*
 * Works out, before a source analysis is sent, how large it is, how much output to expect, whether
 * the configured token limit suffices and what it may cost. Prepare gathers the figures from the
 * request and the normalized settings into one PreparedAnalysisRequest, whose text methods then
 * turn them into sentences for a given locale. Prices come from a fixed table looked up by model
 * id. The command-line tool flag cuts across all of this: with it set, limits and cost do not
 * apply and the texts say so instead.
 */
#include "loupe/analysis/source_analysis_preparation.h"

#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/known_models.h"

#include "platform/text.h"

namespace loupe {

using platform::Decimal;

ModelPrice::ModelPrice(Decimal input, Decimal output)
    : m_input(input)
    , m_output(output)
{
}

const QString& ModelPriceTable::ExtraPricedModelId()
{
    static const QString id = QStringLiteral("claude-haiku-4-5");
    return id;
}

// Matches the whole id, ignoring case and surrounding blanks, so an id with an extra suffix finds
// no price. The price argument is written only on a match. Two rows take their id from a position
// in KnownModels::All(), so reordering that list would attach these prices to other models.
bool ModelPriceTable::TryGet(const QString& modelId, ModelPrice& price)
{
    if (modelId.isNull())
        return false;
    // The vendor's list prices per million tokens; check them with the model ids before a
    // release.
    static const QList<QPair<QString, ModelPrice>> prices = {
        {KnownModels::All()[1].Id(), ModelPrice(5, 25)},
        {KnownModels::All()[0].Id(), ModelPrice(3, 15)},
        {ExtraPricedModelId(), ModelPrice(1, 5)},
    };
    const QString id = modelId.trimmed();
    for (const auto& [known, knownPrice] : prices) {
        if (platform::EqualsOrdinalIgnoreCase(known, id)) {
            price = knownPrice;
            return true;
        }
    }
    return false;
}

PreparedAnalysisRequest::PreparedAnalysisRequest(qint64 inputTokens, bool inputTokensCounted,
    qint32 estimatedOutputTokens, qint32 recommendedMaxTokens, qint32 configuredMaxTokens, QString model,
    qint32 lineCount, bool usesCommandLineTool)
    : m_inputTokens(inputTokens)
    , m_inputTokensCounted(inputTokensCounted)
    , m_estimatedOutputTokens(estimatedOutputTokens)
    , m_recommendedMaxTokens(recommendedMaxTokens)
    , m_configuredMaxTokens(configuredMaxTokens)
    , m_model(std::move(model))
    , m_lineCount(lineCount)
    , m_usesCommandLineTool(usesCommandLineTool)
{
}

bool PreparedAnalysisRequest::MaxTokensSufficient() const
{
    // A limit equal to the recommendation is enough.
    return m_usesCommandLineTool || m_configuredMaxTokens >= m_recommendedMaxTokens;
}

std::optional<Decimal> PreparedAnalysisRequest::EstimatedCost() const
{
    ModelPrice price(0, 0);
    if (m_usesCommandLineTool || !ModelPriceTable::TryGet(m_model, price))
        return std::nullopt;
    // Prices are per million tokens, hence the division. With 70000 tokens in and 6000 out at 3
    // and 15, the sum is 210000 + 90000 = 300000, which gives 0.3.
    return (Decimal(std::int64_t(m_inputTokens)) * price.Input()
               + Decimal(std::int64_t(m_estimatedOutputTokens)) * price.Output())
        / Decimal(std::int64_t(1000000));
}

QString PreparedAnalysisRequest::SizeText(const QLocale& locale) const
{
    return locale.toString(m_lineCount) + QStringLiteral(" lines in ") + locale.toString(m_inputTokens)
        + QStringLiteral(" tokens of input (")
        + (m_inputTokensCounted ? QStringLiteral("as counted by service)") : QStringLiteral("an estimate)"));
}

QString PreparedAnalysisRequest::DetailsText(const QLocale& locale) const
{
    const QString expected = QStringLiteral("Expected output ") + locale.toString(m_estimatedOutputTokens);
    // Must return before the limits are printed, since Prepare stores both as 0 for the tool.
    if (m_usesCommandLineTool) {
        return expected + QStringLiteral(" tokens; the model is ") + m_model + QStringLiteral(" (via the CLI)")
            + QStringLiteral(". The tool applies its own limits to the answer's length.");
    }
    return expected + QStringLiteral(" tokens; the recommended limit: ") + locale.toString(m_recommendedMaxTokens)
        + QStringLiteral(".") + QStringLiteral(" Limit set in the settings: ") + locale.toString(m_configuredMaxTokens)
        + QStringLiteral(" for ") + m_model + QStringLiteral(".");
}

QString PreparedAnalysisRequest::MaxTokensText(const QLocale& locale) const
{
    // Tested first because MaxTokensSufficient is also true for the tool and would select the
    // sentence about the settings.
    if (m_usesCommandLineTool)
        return QStringLiteral("The command-line tool sets its own output limit; no token limit applies.");
    if (MaxTokensSufficient())
        return QStringLiteral("The token limit of the settings is large enough.");
    return QStringLiteral("The token limit of the settings looks short: ") + locale.toString(m_recommendedMaxTokens)
        + QStringLiteral(" tokens are best") + QStringLiteral("; set the limit to this value.");
}

QString PreparedAnalysisRequest::CostText(const QLocale& locale) const
{
    if (m_usesCommandLineTool)
        return QStringLiteral("The command-line tool bills through your own account; no price is shown.");
    // The tool case has already returned, so an empty cost here means that the model has no price.
    const std::optional<Decimal> cost = EstimatedCost();
    if (!cost) {
        return QStringLiteral("No price known for the model ") + m_model
            + QStringLiteral("; so the cost cannot be estimated here.");
    }
    // Three decimals, as a tenth of a cent tells requests apart; the scale is padded so that
    // 0.5 shows as 0.500.
    const Decimal shown = cost->Round(3, platform::MidpointRounding::AwayFromZero) + Decimal::FromParts(0, 3, false);
    // A cost of 0.0005 shows as 0.001, and anything smaller as 0.000.
    return QStringLiteral("Estimated cost ") + shown.ToString(locale, true) + QStringLiteral(" USD at the prices ")
        + QStringLiteral("of this build") + QStringLiteral(".");
}

PreparedAnalysisRequest SourceAnalysisPreparation::Prepare(
    const SourceAnalysisRequest& request, const AiSettings& settings, std::optional<qint64> countedInputTokens)
{
    const AiSettings s = settings.Normalized();
    const qint32 lines = request.TotalLineCount();
    qint64 inputTokens = 0;
    bool counted = false;
    // The presence of a count decides, not its value: a count of 0 is still taken as counted. The
    // prompt is built only when there is none.
    if (countedInputTokens) {
        inputTokens = *countedInputTokens;
        counted = true;
    } else {
        // length / 3.5, truncated: 2 x length / 7 in integers gives the same whole number.
        inputTokens = qint64(AnalysisPromptBuilder::Build(request).size()) * 2 / 7;
    }
    // Allows 16 tokens per line plus a base of 2000, so 250 lines give 6000. The product is formed
    // in 64 bits and capped before the narrowing cast, which would otherwise overflow from about
    // 134 million lines.
    const qint32 estimatedOutput
        = qint32(std::min<qint64>(16 * qint64(lines) + 2000, std::numeric_limits<qint32>::max()));
    const bool tool = s.UsesCommandLineTool();
    return PreparedAnalysisRequest(inputTokens, counted, estimatedOutput,
        tool ? 0 : AnalysisPromptBuilder::RecommendedMaxTokens(lines), tool ? 0 : s.MaxTokens(), s.EffectiveModel(),
        lines, tool);
}

} // namespace loupe
