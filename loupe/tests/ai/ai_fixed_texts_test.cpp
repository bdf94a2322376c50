// The fixed texts of the answer model, the known models and the backends, kept at their lengths
// and pinned word for word by golden files.

#include "loupe/ai/ai_answer_parser.h"
#include "loupe/ai/ai_connection_service.h"
#include "loupe/ai/analysis_answer.h"
#include "loupe/ai/anthropic_analysis_backend.h"
#include "loupe/ai/command_line_analysis_backend.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/ai/command_line_backend_factory.h"
#include "loupe/ai/known_models.h"

#include <testsupport/fixed_texts.h>

#include <gtest/gtest.h>

using namespace loupe;

TEST(AiFixedTexts, KeepTheirWordsAndLengths)
{
    const QList<KnownModel>& models = KnownModels::All();
    // The rows below index models[0] to models[2], so a shorter list has to end the test here
    // rather than be read past its end.
    ASSERT_EQ(models.size(), 3);
    // Each row pairs a text with its expected length. The counts 0, 1 and 7 reach the summary for
    // none, one and several findings; mid(1) cuts the digit off the last, so its 11 covers only
    // what follows the number. The severity words are taken by index, so their order is pinned as
    // well.
    const testsupport::FixedText texts[] = {
        FIXED_TEXT(QLatin1String(AiAnswerJson::Summary), 7),
        FIXED_TEXT(QLatin1String(AiAnswerJson::Findings), 9),
        FIXED_TEXT(QLatin1String(AiAnswerJson::Recommendations), 16),
        FIXED_TEXT(QLatin1String(AiAnswerJson::Severity), 9),
        FIXED_TEXT(QLatin1String(AiAnswerJson::Member), 7),
        FIXED_TEXT(QLatin1String(AiAnswerJson::Line), 5),
        FIXED_TEXT(QLatin1String(AiAnswerJson::Title), 6),
        FIXED_TEXT(QLatin1String(AiAnswerJson::Description), 8),
        FIXED_TEXT(QLatin1String(AiAnswerJson::Rationale), 7),
        FIXED_TEXT(QLatin1String(AiAnswerJson::Fix), 10),
        FIXED_TEXT(AiAnswerParser::HighSeverityWords()[0], 7),
        FIXED_TEXT(AiAnswerParser::HighSeverityWords()[1], 8),
        FIXED_TEXT(AiAnswerParser::HighSeverityWords()[2], 5),
        FIXED_TEXT(AiAnswerParser::MediumSeverityWords()[0], 5),
        FIXED_TEXT(AiAnswerParser::MediumSeverityWords()[1], 5),
        FIXED_TEXT(AiAnswerParser::MediumSeverityWords()[2], 4),
        FIXED_TEXT(AnalysisFinding::SeverityLabel(AnalysisSeverity::High), 7),
        FIXED_TEXT(AnalysisFinding::SeverityLabel(AnalysisSeverity::Medium), 5),
        FIXED_TEXT(AnalysisFinding::SeverityLabel(AnalysisSeverity::Low), 4),
        FIXED_TEXT(AnalysisAnswer::FindingsSummary(0), 14),
        FIXED_TEXT(AnalysisAnswer::FindingsSummary(1), 11),
        FIXED_TEXT(AnalysisAnswer::FindingsSummary(7).mid(1), 11),
        FIXED_TEXT(models[0].Id(), 15),
        FIXED_TEXT(models[0].Caption(), 15),
        FIXED_TEXT(models[0].Description(), 14),
        FIXED_TEXT(models[1].Id(), 13),
        FIXED_TEXT(models[1].Caption(), 13),
        FIXED_TEXT(models[1].Description(), 12),
        FIXED_TEXT(models[2].Id(), 10),
        FIXED_TEXT(models[2].Caption(), 14),
        FIXED_TEXT(models[2].Description(), 18),
    };
    testsupport::FixedTextTable table;
    table.AddAll(texts);
    // The golden file holds the words themselves, so a rewording that changes a length has to be
    // made both there and in the row above.
    EXPECT_TRUE(table.MatchesGoldenFile(QStringLiteral("golden/ai_fixed_texts.txt")));
    // The default must stay the first entry: reordering the list without moving the default fails
    // here.
    EXPECT_EQ(KnownModels::Default(), models[0]);
    // "Line #" and " at line " around the numbers.
    EXPECT_EQ(AnalysisFinding(AnalysisSeverity::Low, 1, {}, {}, {}, {}, {}).LocationText().size(), 6 + 1);
    // With a member, its name stands before the line: 1 for M, 9 for the words between and 1 for
    // the digit make 11, against 7 without it.
    EXPECT_EQ(AnalysisFinding(AnalysisSeverity::Low, 1, {}, {}, {}, {}, QStringLiteral("M")).LocationText().size(),
        1 + 9 + 1);
}

TEST(AiFixedTexts, TheBackendsTextsKeepTheirWordsAndLengths)
{
    // Texts such as the tool's switches and the fields of its output are shared with another
    // program, so an altered letter would break the exchange and not just the wording.
    const testsupport::FixedText texts[] = {
        FIXED_TEXT(QLatin1String(ToolArguments::PrintSwitch), 2),
        FIXED_TEXT(ToolArguments::Instruction(), 126),
        FIXED_TEXT(QLatin1String(ToolArguments::OutputFormatSwitch), 15),
        FIXED_TEXT(QLatin1String(ToolArguments::OutputFormat), 4),
        FIXED_TEXT(QLatin1String(ToolArguments::ModelSwitch), 7),
        FIXED_TEXT(QLatin1String(ToolArguments::ToolsSwitch), 7),
        FIXED_TEXT(QLatin1String(ToolArguments::IsolatedConfiguration), 19),
        FIXED_TEXT(QLatin1String(ToolArguments::NoPersistence), 24),
        FIXED_TEXT(QLatin1String(ToolArguments::OptionSwitch), 8),
        FIXED_TEXT(QLatin1String(ToolArguments::ErrorMarker), 15),
        FIXED_TEXT(QLatin1String(CommandLineAnalysisBackend::ModelLabelSuffix), 14),
        FIXED_TEXT(QLatin1String(CommandLineBackendFactory::ProbePrompt), 17),
        FIXED_TEXT(QLatin1String(CommandLineBackendException::InstallCommand), 40),
        FIXED_TEXT(CommandLineToolLocator::CandidateNames().front(), 6),
        FIXED_TEXT(QLatin1String(AiConnectionService::CheckPrompt), 17),
        FIXED_TEXT(QLatin1String(AnthropicAnalysisBackend::CutOffMarker), 3),
        FIXED_TEXT(QLatin1String(AnthropicClientFactory::ExtraHeaderName), 22),
        FIXED_TEXT(ProcessRunner::RemovedEnvironmentVariables()[0], 17),
        FIXED_TEXT(ProcessRunner::RemovedEnvironmentVariables()[1], 20),
        FIXED_TEXT(QLatin1String(ToolOutputJson::IsError), 8),
        FIXED_TEXT(QLatin1String(ToolOutputJson::Subtype), 7),
        FIXED_TEXT(QLatin1String(ToolOutputJson::Result), 6),
        FIXED_TEXT(QLatin1String(ToolOutputJson::Cost), 14),
        FIXED_TEXT(QLatin1String(ToolOutputJson::Usage), 5),
        FIXED_TEXT(QLatin1String(ToolOutputJson::InputTokens), 12),
        FIXED_TEXT(QLatin1String(ToolOutputJson::OutputTokens), 13),
    };
    testsupport::FixedTextTable table;
    table.AddAll(texts);

    // Adds a whole list under names such as LimitMarkers[0]. lengths.value(i) gives 0 past the
    // end, where an index would be out of range, so a list that has grown is still walked to its
    // end.
    const auto list = [&](const char* name, const QStringList& markers, const QList<qsizetype>& lengths) {
        // The sizes are compared apart, because the loop runs over the markers alone and would not
        // notice a length left over.
        EXPECT_EQ(markers.size(), lengths.size()) << name;
        for (qsizetype i = 0; i < markers.size(); ++i)
            table.Add(QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i), markers[i], lengths.value(i));
    };
    // The lengths are matched by position, so an entry put in the middle needs its length at the
    // same place.
    list("LimitMarkers", CommandLineBackendException::LimitMarkers(), {11, 13, 10, 17, 3, 10});
    list("LoginMarkers", CommandLineBackendException::LoginMarkers(), {6, 13, 13, 6, 15, 20, 12, 5, 7, 14});
    list("ToolOptionValues", CommandLineAnalysisBackend::ToolOptionValues(), {3, 6, 4, 5, 3});
    // Compared only after the lists are added, since the same table and golden file cover them
    // too.
    EXPECT_TRUE(table.MatchesGoldenFile(QStringLiteral("golden/ai_backend_texts.txt")));
    // The cut-off marker is in the stop reason of a reply at its limit, and in no other.
    for (const char* reason : {"end_turn", "stop_sequence", "tool_use", "pause_turn", "refusal"})
        EXPECT_FALSE(AnthropicAnalysisBackend::IsCutOff(QString::fromLatin1(reason))) << reason;
    // The capitals require the match to accept a reason in upper case.
    EXPECT_TRUE(AnthropicAnalysisBackend::IsCutOff(QStringLiteral("MAX_TOKENS")));
    // A reply that gives no stop reason does not count as cut off.
    EXPECT_FALSE(AnthropicAnalysisBackend::IsCutOff(std::nullopt));
}
