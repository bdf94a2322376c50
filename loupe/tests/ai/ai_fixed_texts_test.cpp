// The fixed texts of the answer model, the known models and the backends, kept at their lengths.

#include "loupe/ai/ai_answer_parser.h"
#include "loupe/ai/ai_connection_service.h"
#include "loupe/ai/analysis_answer.h"
#include "loupe/ai/anthropic_analysis_backend.h"
#include "loupe/ai/command_line_analysis_backend.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/ai/command_line_backend_factory.h"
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

TEST(AiFixedTexts, TheBackendsTextsHaveTheirLengths)
{
    const std::pair<QString, int> texts[] = {
        {QLatin1String(ToolArguments::PrintSwitch), 2},
        {ToolArguments::Instruction(), 126},
        {QLatin1String(ToolArguments::OutputFormatSwitch), 15},
        {QLatin1String(ToolArguments::OutputFormat), 4},
        {QLatin1String(ToolArguments::ModelSwitch), 7},
        {QLatin1String(ToolArguments::ToolsSwitch), 7},
        {QLatin1String(ToolArguments::IsolatedConfiguration), 19},
        {QLatin1String(ToolArguments::NoPersistence), 24},
        {QLatin1String(ToolArguments::OptionSwitch), 8},
        {QLatin1String(ToolArguments::ErrorMarker), 15},
        {QLatin1String(CommandLineAnalysisBackend::ModelLabelSuffix), 14},
        {QLatin1String(CommandLineBackendFactory::ProbePrompt), 17},
        {QLatin1String(CommandLineBackendException::InstallCommand), 40},
        {CommandLineToolLocator::CandidateNames().front(), 6},
        {QLatin1String(AiConnectionService::CheckPrompt), 17},
        {QLatin1String(AnthropicAnalysisBackend::CutOffMarker), 3},
        {QLatin1String(AnthropicClientFactory::ExtraHeaderName), 22},
        {ProcessRunner::RemovedEnvironmentVariables()[0], 17},
        {ProcessRunner::RemovedEnvironmentVariables()[1], 20},
        {QLatin1String(ToolOutputJson::IsError), 8},
        {QLatin1String(ToolOutputJson::Subtype), 7},
        {QLatin1String(ToolOutputJson::Result), 6},
        {QLatin1String(ToolOutputJson::Cost), 14},
        {QLatin1String(ToolOutputJson::Usage), 5},
        {QLatin1String(ToolOutputJson::InputTokens), 12},
        {QLatin1String(ToolOutputJson::OutputTokens), 13},
    };
    for (const auto& [text, length] : texts)
        EXPECT_EQ(text.size(), length) << text.toStdString();

    QList<qsizetype> limit;
    for (const QString& marker : CommandLineBackendException::LimitMarkers())
        limit.append(marker.size());
    EXPECT_EQ(limit, (QList<qsizetype>{11, 13, 10, 17, 3, 10}));
    QList<qsizetype> login;
    for (const QString& marker : CommandLineBackendException::LoginMarkers())
        login.append(marker.size());
    EXPECT_EQ(login, (QList<qsizetype>{6, 13, 13, 6, 15, 20, 12, 5, 7, 14}));
    QList<qsizetype> options;
    for (const QString& value : CommandLineAnalysisBackend::ToolOptionValues())
        options.append(value.size());
    EXPECT_EQ(options, (QList<qsizetype>{3, 6, 4, 5, 3}));
    // The cut-off marker is in the stop reason of a reply at its limit, and in no other.
    for (const char* reason : {"end_turn", "stop_sequence", "tool_use", "pause_turn", "refusal"})
        EXPECT_FALSE(AnthropicAnalysisBackend::IsCutOff(QString::fromLatin1(reason))) << reason;
    EXPECT_TRUE(AnthropicAnalysisBackend::IsCutOff(QStringLiteral("MAX_TOKENS")));
    EXPECT_FALSE(AnthropicAnalysisBackend::IsCutOff(std::nullopt));
}
