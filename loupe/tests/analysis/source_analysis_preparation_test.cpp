// The estimates shown before a request is sent: tokens, limits and the price, exact in decimal.

#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/known_models.h"
#include "loupe/analysis/source_analysis_preparation.h"

#include <gtest/gtest.h>

using namespace loupe;
using platform::Decimal;

namespace {

// Fixed locales keep the expected digit grouping and decimal marks independent of the machine that
// runs the tests.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale Spanish(QLocale::Spanish, QLocale::Spain);

// The number of source lines is what the output estimates below vary; the instructions change only
// the length of the prompt.
SourceAnalysisRequest Request(int lines, QString instructions = QStringLiteral("Review"))
{
    QStringList source;
    for (int i = 0; i < lines; ++i)
        source << QStringLiteral("     C                   EVAL      X = %1").arg(i);
    return SourceAnalysisRequest(QualifiedObjectName::ForMember(QStringLiteral("ORDENT"), {}),
        QualifiedObjectName(QStringLiteral("QTEMP"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDENT"), {}),
        std::move(instructions), {}, source);
}

// A request whose prompt has exactly the given length.
SourceAnalysisRequest RequestWithPromptOf(qsizetype length)
{
    // Measures the prompt with one-letter instructions, then pads them by the difference. This
    // works because each further letter lengthens the prompt by exactly one, and the length asked
    // for must not be below that base. The caller checks the resulting length before relying on
    // it.
    const qsizetype base = AnalysisPromptBuilder::Build(Request(3, QStringLiteral("R"))).size();
    return Request(3, QStringLiteral("R") + QString(length - base, u'x'));
}

// The provider is set explicitly because default settings select the command-line tool, which has
// neither token limits nor a cost.
const AiSettings Api = AiSettings().WithProvider(AiProvider::AnthropicApi);

} // namespace

TEST(SourceAnalysisPreparation, EstimatesInputFromThePromptUnlessCounted)
{
    // Both lengths give 2000 tokens: 7000 / 3.5 is exactly 2000, and 7001 / 3.5 is just above it,
    // so the estimate does not round up.
    for (qsizetype length : {7000, 7001}) {
        const SourceAnalysisRequest request = RequestWithPromptOf(length);
        ASSERT_EQ(AnalysisPromptBuilder::Build(request).size(), length);
        const PreparedAnalysisRequest prepared = SourceAnalysisPreparation::Prepare(request, Api);
        EXPECT_EQ(prepared.InputTokens(), 2000) << length;
        EXPECT_FALSE(prepared.InputTokensCounted());
    }
    // A count passed in replaces the estimate, whatever the length of the prompt, and the size
    // text then names the service as its source.
    const PreparedAnalysisRequest counted = SourceAnalysisPreparation::Prepare(Request(3), Api, qint64(12345));
    EXPECT_EQ(counted.InputTokens(), 12345);
    EXPECT_TRUE(counted.InputTokensCounted());
    EXPECT_EQ(counted.SizeText(English), QStringLiteral("3 lines in 12,345 tokens of input (as counted by service)"));
}

TEST(SourceAnalysisPreparation, OutputLimitsByProvider)
{
    // For 100 lines the configured and the recommended limit are both 16000, which shows that an
    // equal limit is sufficient.
    const PreparedAnalysisRequest hundred = SourceAnalysisPreparation::Prepare(Request(100), Api);
    EXPECT_EQ(hundred.EstimatedOutputTokens(), 3600);
    EXPECT_EQ(hundred.RecommendedMaxTokens(), 16000);
    EXPECT_EQ(hundred.ConfiguredMaxTokens(), 16000);
    EXPECT_TRUE(hundred.MaxTokensSufficient());
    EXPECT_EQ(hundred.Model(), KnownModels::Default().Id());

    // The settings are the same as above, so the limit is still 16000 and now falls short of
    // 17000.
    const PreparedAnalysisRequest twoHundred = SourceAnalysisPreparation::Prepare(Request(200), Api);
    EXPECT_EQ(twoHundred.RecommendedMaxTokens(), 17000);
    EXPECT_FALSE(twoHundred.MaxTokensSufficient());
    // The locale changes only the number, 17.000 with a stop; the wording stays the same.
    EXPECT_EQ(twoHundred.MaxTokensText(Spanish),
        QStringLiteral("The token limit of the settings looks short: 17.000 tokens are best; set the limit to this "
                       "value."));
    // The settings are normalised first: 100 000 is clamped to 64 000.
    EXPECT_EQ(SourceAnalysisPreparation::Prepare(Request(200), Api.WithMaxTokens(100000)).ConfiguredMaxTokens(), 64000);

    // With the tool, 0 stands for no limit at all, so the limit counts as sufficient although
    // nothing is configured. The model also comes from a different setting, the tool's own.
    const PreparedAnalysisRequest tool = SourceAnalysisPreparation::Prepare(Request(200), AiSettings());
    EXPECT_TRUE(tool.UsesCommandLineTool());
    EXPECT_EQ(tool.RecommendedMaxTokens(), 0);
    EXPECT_EQ(tool.ConfiguredMaxTokens(), 0);
    EXPECT_TRUE(tool.MaxTokensSufficient());
    EXPECT_FALSE(tool.EstimatedCost().has_value());
    EXPECT_EQ(tool.Model(), AiSettings().Normalized().ToolModel());
}

TEST(SourceAnalysisPreparation, CostIsExactDecimalShownInTheCulture)
{
    // Built directly, so the cost depends on these figures alone. At 3 and 15 USD per million
    // tokens, 10000 of input cost 0.03 and 3600 of output cost 0.054, together 0.084. The
    // estimated output is priced, not the limit of 16000.
    const PreparedAnalysisRequest prepared(10000, true, 3600, 16000, 16000, KnownModels::Default().Id(), 100, false);
    ASSERT_TRUE(prepared.EstimatedCost().has_value());
    EXPECT_EQ(*prepared.EstimatedCost(), Decimal::Parse(QStringLiteral("0.084")));
    EXPECT_EQ(prepared.EstimatedCost()->ToString(), QStringLiteral("0.084"));
    EXPECT_EQ(prepared.CostText(English), QStringLiteral("Estimated cost 0.084 USD at the prices of this build."));
    EXPECT_EQ(prepared.CostText(Spanish), QStringLiteral("Estimated cost 0,084 USD at the prices of this build."));
    EXPECT_EQ(prepared.DetailsText(English),
        QStringLiteral("Expected output 3,600 tokens; the recommended limit: "
                       "16,000. Limit set in the settings: 16,000 for "
                       "claude-sonnet-4."));

    // Large requests group their digits; the second known model has the highest prices.
    const PreparedAnalysisRequest large(2500000, true, 64000, 64000, 64000, KnownModels::All()[1].Id(), 4000, false);
    // At 5 and 25 USD per million, 2500000 tokens of input cost 12.5 and 64000 of output cost 1.6.
    // The text pads the sum to three decimals, hence 14.100.
    EXPECT_EQ(*large.EstimatedCost(), Decimal::Parse(QStringLiteral("14.1")));
    EXPECT_EQ(large.CostText(English), QStringLiteral("Estimated cost 14.100 USD at the prices of this build."));

    // A model without a price gives an empty cost, not a cost of zero, and the text names the
    // model.
    const PreparedAnalysisRequest unknown(10, false, 2016, 16000, 16000, QStringLiteral("some-model"), 1, false);
    EXPECT_FALSE(unknown.EstimatedCost().has_value());
    EXPECT_EQ(unknown.CostText(English),
        QStringLiteral("No price known for the model some-model; so the cost cannot be estimated here."));
}

TEST(ModelPriceTable, FindsPricedModelsInAnyCase)
{
    // TryGet reports success through its result and writes the price to its second argument. The
    // same variable is used throughout, so each success is asserted first; otherwise a price left
    // from an earlier call could be compared.
    ModelPrice price(0, 0);
    ASSERT_TRUE(ModelPriceTable::TryGet(QStringLiteral("  CLAUDE-Sonnet-4 "), price));
    EXPECT_EQ(price, ModelPrice(3, 15));
    ASSERT_TRUE(ModelPriceTable::TryGet(KnownModels::All()[1].Id(), price));
    EXPECT_EQ(price, ModelPrice(5, 25));
    ASSERT_TRUE(ModelPriceTable::TryGet(ModelPriceTable::ExtraPricedModelId(), price));
    EXPECT_EQ(price, ModelPrice(1, 5));
    // Being a known model does not imply having a price: the third one is listed without any.
    EXPECT_FALSE(ModelPriceTable::TryGet(KnownModels::All()[2].Id(), price));
    EXPECT_FALSE(ModelPriceTable::TryGet(QString(), price));
    EXPECT_EQ(ModelPriceTable::ExtraPricedModelId().size(), 16);
}
