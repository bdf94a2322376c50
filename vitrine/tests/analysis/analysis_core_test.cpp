// The rules the member and the file analysis panels share, once for both panels: an exact
// count that fails says the classified error (it is not thrown to the command), and a
// recommended output limit of 0 (the command-line tool's) is never applied, by the rule or by
// either panel's command.

#include "keel/settings/settings_store.h"
#include "loupe/ai/ai_error_classifier.h"
#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_vault.h"
#include "platform/errors.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/analysis_core.h"
#include "vitrine/analysis/file_analysis_view_model.h"
#include "vitrine/analysis/member_analysis_view_model.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <testsupport/tasks.h>

#include <coroutine>

namespace vitrine {
namespace {

// The service's side of a count, as the test wants it.
class CountingBackend : public loupe::IAnalysisBackend {
public:
    // Count answers 4321, NoCount answers without a number, and Failure throws a timeout.
    enum class Outcome { Count, NoCount, Failure };
    explicit CountingBackend(Outcome outcome)
        : m_outcome(outcome)
    {
    }
    // The co_await never suspends; it is there to make the function a coroutine. The exception is
    // then stored in the task and reaches whoever awaits it, instead of leaving the call itself.
    QCoro::Task<loupe::AnalysisAnswer> AnalyzeAsync(
        loupe::AiSettings, loupe::SourceAnalysisRequest, loupe::AnalysisProgress, platform::CancellationToken) override
    {
        co_await std::suspend_never();
        throw platform::InvalidOperationError(QStringLiteral("not asked here"));
    }
    // The co_return already makes this a coroutine, so the timeout also travels inside the task,
    // as a failing service call would.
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

// The smallest useful request, with one source line. The backend above ignores it, so its content
// does not affect the outcome.
loupe::SourceAnalysisRequest Request()
{
    return loupe::SourceAnalysisRequest(loupe::QualifiedObjectName(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"),
                                            QStringLiteral("HELLO"), QStringLiteral("RPGLE")),
        loupe::QualifiedObjectName(), QStringLiteral("Find faults"), QString(), {QStringLiteral("     C   RETURN")});
}

// Runs two panels by three outcomes, six cases. The prefix chooses the message: "MemberAnalysis"
// with a number must give "MemberAnalysis.Counted", while a failure gives the same classified key
// for both panels.
TEST(AnalysisCore, BothPanelsSayTheCountOrTheClassifiedFailure)
{
    // The expected key is made by passing an equal exception through the classifier, so the test
    // follows its rules instead of copying a key.
    const QString classified
        = loupe::AiErrorClassifier::ToMessage(platform::TimeoutError(QStringLiteral("the count took too long"))).Key();
    // An empty key would also match a status that was never set, so the failure case would prove
    // nothing.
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
            // Declared outside the macro, which puts its statement in a block of its own; the
            // checks after it still need the result.
            AnalysisCore::CountOutcome outcome;
            ASSERT_NO_THROW(outcome = testsupport::Run(AnalysisCore::CountInputTokensAsync(
                                std::make_shared<CountingBackend>(c.outcome), loupe::AiSettings(), Request(), prefix)));
            // Compares the optionals themselves, so a missing count must really be missing and a 0
            // would not pass for it.
            EXPECT_EQ(outcome.count, c.count);
            EXPECT_EQ(outcome.status.Key(), c.key);
        }
    }
}

// The border lies between 0 and 1: zero and negative values are refused, and the smallest positive
// one is accepted.
TEST(AnalysisCore, ARecommendedLimitOfZeroIsNeverApplied)
{
    EXPECT_FALSE(AnalysisCore::CanApplyRecommendedMaxTokens(0)) << "the command-line tool recommends 0";
    EXPECT_FALSE(AnalysisCore::CanApplyRecommendedMaxTokens(-1));
    EXPECT_TRUE(AnalysisCore::CanApplyRecommendedMaxTokens(1));
    EXPECT_TRUE(AnalysisCore::CanApplyRecommendedMaxTokens(32000));
}

// Repeats the rule on the two real panels, to show that each command obeys it and leaves both the
// form and the status alone.
TEST(AnalysisCore, NeitherPanelAppliesTheToolsRecommendedLimitOfZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    loupe::SecretVault::Options options;
    options.folder = dir.path();
    options.usePlatformKeyStore = false;
    auto keys = testsupport::Run(loupe::SecretVault::OpenAsync(options));
    AiSettingsViewModel form(std::make_shared<loupe::AiSettingsStore>(dir.filePath(QStringLiteral("ai.json"))),
        std::make_shared<loupe::ProtectedSecretStore>(dir.filePath(QStringLiteral("secrets.json")), keys));
    // Finds the provider by its value, so reordering the list does not break the test. If it were
    // not in the list, the assertion after the loop is there to stop the test.
    for (int i = 0; i < AiSettingsViewModel::Providers().size(); ++i) {
        if (AiSettingsViewModel::Providers().at(i).Value == loupe::AiProvider::CommandLineTool)
            form.SetSelectedProviderIndex(i);
    }
    ASSERT_TRUE(form.UsesCommandLineProvider());
    // A number unlike 0, so that any overwriting by the recommended limit would show.
    form.SetMaxTokensText(QStringLiteral("1234"));
    // Declared before the member panel, which is given its address, so it is destroyed after that
    // panel.
    TerminalSessionViewModel session;
    const auto settings = std::make_shared<SettingsService>(
        std::make_shared<keel::SettingsStore>(dir.filePath(QStringLiteral("settings.json"))));
    const QString out = dir.filePath(QStringLiteral("out"));
    MemberAnalysisViewModel member(&session, &form, nullptr, out, settings);
    FileAnalysisViewModel file(&form, nullptr, out, settings);
    // The casts give both entries the same pointer type, which a braced list in a range loop needs
    // in order to be deduced.
    for (AnalysisPanelViewModel* panel :
        {static_cast<AnalysisPanelViewModel*>(&member), static_cast<AnalysisPanelViewModel*>(&file)}) {
        SCOPED_TRACE(panel->metaObject()->className());
        // Checks the starting point: with any other recommendation the command would be allowed to
        // change the form.
        ASSERT_EQ(panel->PreparedRequest().RecommendedMaxTokens(), 0);
        // Kept from before the command, so that even a message saying the limit was applied would
        // be noticed.
        const platform::LocalizedMessage before = panel->StatusMessage();
        // Run directly and not through a button, so a disabled button can't be the reason that
        // nothing changes.
        panel->ApplyRecommendedMaxTokensCommand()->Execute();
        EXPECT_EQ(form.MaxTokensText(), QStringLiteral("1234"));
        EXPECT_EQ(panel->StatusMessage(), before) << panel->Status().toStdString();
    }
}

} // namespace
} // namespace vitrine
