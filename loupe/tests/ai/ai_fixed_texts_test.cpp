// The fixed texts of the answer model and the known models, kept at their lengths.

#include "loupe/ai/ai_answer_parser.h"
#include "loupe/ai/analysis_answer.h"
#include "loupe/ai/known_models.h"

#include <gtest/gtest.h>

using namespace loupe;

TEST(AiFixedTexts, HaveTheirLengths)
{
    const QList<KnownModel>& models = KnownModels::All();
    ASSERT_EQ(models.size(), 3);
    const std::pair<QString, int> texts[] = {
        {QLatin1String(AiAnswerJson::Summary), 7},
        {QLatin1String(AiAnswerJson::Findings), 9},
        {QLatin1String(AiAnswerJson::Recommendations), 16},
        {QLatin1String(AiAnswerJson::Severity), 9},
        {QLatin1String(AiAnswerJson::Member), 7},
        {QLatin1String(AiAnswerJson::Line), 5},
        {QLatin1String(AiAnswerJson::Title), 6},
        {QLatin1String(AiAnswerJson::Description), 8},
        {QLatin1String(AiAnswerJson::Rationale), 7},
        {QLatin1String(AiAnswerJson::Fix), 10},
        {AiAnswerParser::HighSeverityWords()[0], 7},
        {AiAnswerParser::HighSeverityWords()[1], 8},
        {AiAnswerParser::HighSeverityWords()[2], 5},
        {AiAnswerParser::MediumSeverityWords()[0], 5},
        {AiAnswerParser::MediumSeverityWords()[1], 5},
        {AiAnswerParser::MediumSeverityWords()[2], 4},
        {AnalysisFinding::SeverityLabel(AnalysisSeverity::High), 7},
        {AnalysisFinding::SeverityLabel(AnalysisSeverity::Medium), 5},
        {AnalysisFinding::SeverityLabel(AnalysisSeverity::Low), 4},
        {AnalysisAnswer::FindingsSummary(0), 14},
        {AnalysisAnswer::FindingsSummary(1), 11},
        {AnalysisAnswer::FindingsSummary(7).mid(1), 11},
        {models[0].Id(), 15},
        {models[0].Caption(), 15},
        {models[0].Description(), 14},
        {models[1].Id(), 13},
        {models[1].Caption(), 13},
        {models[1].Description(), 12},
        {models[2].Id(), 10},
        {models[2].Caption(), 14},
        {models[2].Description(), 18},
    };
    for (const auto& [text, length] : texts)
        EXPECT_EQ(text.size(), length) << text.toStdString();
    EXPECT_EQ(KnownModels::Default(), models[0]);
    // "Line #" and " at line " around the numbers.
    EXPECT_EQ(AnalysisFinding(AnalysisSeverity::Low, 1, {}, {}, {}, {}, {}).LocationText().size(), 6 + 1);
    EXPECT_EQ(AnalysisFinding(AnalysisSeverity::Low, 1, {}, {}, {}, {}, QStringLiteral("M")).LocationText().size(),
        1 + 9 + 1);
}
