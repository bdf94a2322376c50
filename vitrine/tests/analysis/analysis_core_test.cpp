// The rules the member and the file analysis panels share, once for both panels: an exact
// count that fails says the classified error (it is not thrown to the command), and a
// recommended output limit of 0 is never applied.

#include "loupe/ai/ai_error_classifier.h"
#include "platform/errors.h"
#include "vitrine/analysis/analysis_core.h"

#include <gtest/gtest.h>
#include <testsupport/tasks.h>

#include <coroutine>

namespace vitrine {
namespace {

// The service's side of a count, as the test wants it.
class CountingBackend : public loupe::IAnalysisBackend {
public:
    enum class Outcome { Count, NoCount, Failure };
    explicit CountingBackend(Outcome outcome)
        : m_outcome(outcome)
    {
    }
    QCoro::Task<loupe::AnalysisAnswer> AnalyzeAsync(
        loupe::AiSettings, loupe::SourceAnalysisRequest, loupe::AnalysisProgress, platform::CancellationToken) override
    {
        co_await std::suspend_never();
        throw platform::InvalidOperationError(QStringLiteral("not asked here"));
    }
    QCoro::Task<std::optional<qint64>> CountInputTokensAsync(
        loupe::AiSettings, loupe::SourceAnalysisRequest, platform::CancellationToken) override
    {
        if (m_outcome == Outcome::Failure)
            throw platform::TimeoutError(QStringLiteral("the count took too long"));
        co_return m_outcome == Outcome::Count ? std::optional<qint64>(4321) : std::nullopt;
    }

private:
    Outcome m_outcome;
};

loupe::SourceAnalysisRequest Request()
{
    return loupe::SourceAnalysisRequest(loupe::QualifiedObjectName(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"),
                                            QStringLiteral("HELLO"), QStringLiteral("RPGLE")),
        loupe::QualifiedObjectName(), QStringLiteral("Find faults"), QString(), {QStringLiteral("     C   RETURN")});
}

TEST(AnalysisCore, BothPanelsSayTheCountOrTheClassifiedFailure)
{
    const QString classified
        = loupe::AiErrorClassifier::ToMessage(platform::TimeoutError(QStringLiteral("the count took too long"))).Key();
    ASSERT_FALSE(classified.isEmpty());
    struct Case {
        const char* panel;
        CountingBackend::Outcome outcome;
        std::optional<qint64> count;
        QString key;
    };
    for (const char* panel : {"MemberAnalysis", "FileAnalysis"}) {
        const QString prefix = QString::fromLatin1(panel);
        for (const Case& c : {Case{panel, CountingBackend::Outcome::Count, 4321, prefix + QStringLiteral(".Counted")},
                 Case{panel, CountingBackend::Outcome::NoCount, std::nullopt, prefix + QStringLiteral(".NoCount")},
                 Case{panel, CountingBackend::Outcome::Failure, std::nullopt, classified}}) {
            SCOPED_TRACE(c.key.toStdString());
            AnalysisCore::CountOutcome outcome;
            ASSERT_NO_THROW(outcome = testsupport::Run(AnalysisCore::CountInputTokensAsync(
                                std::make_shared<CountingBackend>(c.outcome), loupe::AiSettings(), Request(), prefix)));
            EXPECT_EQ(outcome.count, c.count);
            EXPECT_EQ(outcome.status.Key(), c.key);
        }
    }
}

TEST(AnalysisCore, ARecommendedLimitOfZeroIsNeverApplied)
{
    EXPECT_FALSE(AnalysisCore::CanApplyRecommendedMaxTokens(0)) << "the command-line tool recommends 0";
    EXPECT_FALSE(AnalysisCore::CanApplyRecommendedMaxTokens(-1));
    EXPECT_TRUE(AnalysisCore::CanApplyRecommendedMaxTokens(1));
    EXPECT_TRUE(AnalysisCore::CanApplyRecommendedMaxTokens(32000));
}

} // namespace
} // namespace vitrine
