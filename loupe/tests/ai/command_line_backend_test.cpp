// The command-line backend and its check against the fake AI command-line tool: what reaches
// the tool, what comes back, and the check's probes.

#include "loupe/ai/analysis_backend_selector.h"
#include "loupe/ai/analysis_prompt_builder.h"
#include "loupe/ai/anthropic_analysis_backend.h"
#include "loupe/ai/command_line_analysis_backend.h"
#include "loupe/ai/command_line_backend_exception.h"
#include "loupe/ai/command_line_backend_factory.h"
#include "loupe/ai/message_exception.h"
#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_masking.h"

#include "ai_test_support.h"
#include "testing/aitool/fake_tool.h"
#include "testsupport/tasks.h"
#include "testsupport/unusable_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace loupe;
using aitool::FakeTool;

namespace {

class CommandLineBackendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_tool.Ok()); }

    AiSettings Settings() const
    {
        return AiSettings().WithProvider(AiProvider::CommandLineTool).WithToolPath(m_tool.Path()).WithToolOption({});
    }

    AnalysisAnswer Analyze(const AiSettings& settings, AnalysisProgress progress = {}) const
    {
        CommandLineAnalysisBackend backend;
        return testsupport::Run(backend.AnalyzeAsync(settings, aitest::ValidRequest(), std::move(progress), {}));
    }

    CommandLineBackendException AnalysisFailure(const AiSettings& settings) const
    {
        try {
            Analyze(settings);
        } catch (const CommandLineBackendException& failure) {
            return failure;
        }
        return CommandLineBackendException(QStringLiteral("no failure"));
    }

    ConnectionCheckResult Check(const AiSettings& settings) const
    {
        return testsupport::Run(CommandLineBackendFactory().CheckAsync(settings, {}));
    }

    static QStringList Arguments(const QJsonObject& run)
    {
        QStringList arguments;
        for (const QJsonValue& value : run.value("argv").toArray())
            arguments.append(value.toString());
        return arguments;
    }

    FakeTool m_tool;
};

// Answers every run as told, and keeps the requests.
class ScriptedRunner : public IProcessRunner {
public:
    explicit ScriptedRunner(QList<ProcessRunResult> results)
        : m_results(std::move(results))
    {
    }
    QCoro::Task<ProcessRunResult> RunAsync(ProcessRunRequest request, platform::CancellationToken) override
    {
        requests.append(request);
        co_return m_results.takeFirst();
    }
    QList<ProcessRunRequest> requests;

private:
    QList<ProcessRunResult> m_results;
};

class FixedLocator : public ICommandLineToolLocator {
public:
    std::optional<QString> Find(const AiSettings&) const override { return QStringLiteral("/opt/tool/claude"); }
    QString DescribeSearch() const override { return {}; }
};

} // namespace

TEST_F(CommandLineBackendTest, ArgumentsArriveVerbatimAndThePromptOnlyOnStandardInput)
{
    // Blanks, quotes and shell syntax stay one argument each, and nothing runs them.
    const QString model = QStringLiteral("my \"model\" $(touch x) `touch y`");
    for (const QString& option : {QString(), QStringLiteral("high")}) {
        const AiSettings settings = Settings().WithToolModel(model).WithToolOption(option);
        const AnalysisAnswer answer = Analyze(settings);
        const QJsonObject run = m_tool.Runs().back();
        const QStringList arguments = Arguments(run);

        EXPECT_EQ(arguments, CommandLineAnalysisBackend::BuildArguments(settings));
        ASSERT_EQ(arguments.size(), option.isEmpty() ? 10 : 12);
        EXPECT_EQ(arguments[5], model);
        EXPECT_EQ(arguments.mid(6, 4),
            (QStringList{QStringLiteral("--tools"), QString(), QStringLiteral("--strict-mcp-config"),
                QStringLiteral("--no-session-persistence")}));
        if (!option.isEmpty()) {
            EXPECT_EQ(arguments.mid(10), (QStringList{QStringLiteral("--effort"), option}));
        }
        EXPECT_TRUE(run.value("cwdEntries").toArray().isEmpty());
        EXPECT_FALSE(QFile::exists(QStringLiteral("x")) || QFile::exists(QStringLiteral("y")));

        const QString prompt = AnalysisPromptBuilder::Build(aitest::ValidRequest());
        EXPECT_EQ(run.value("stdinSha256").toString(),
            QString::fromLatin1(QCryptographicHash::hash(prompt.toUtf8(), QCryptographicHash::Sha256).toHex()));
        for (const QString& argument : arguments)
            EXPECT_FALSE(argument.contains(QStringLiteral("RETURN"))) << argument.toStdString();

        EXPECT_EQ(answer.Summary(), QStringLiteral("Fine."));
        EXPECT_EQ(answer.InputTokens(), 1200);
        EXPECT_EQ(answer.OutputTokens(), 340);
        EXPECT_EQ(answer.Model(), model + QStringLiteral(" (Claude Code)"));
    }
}

TEST_F(CommandLineBackendTest, ProgressIsReportedOnceAndTokensCannotBeCounted)
{
    QList<qint32> progress;
    Analyze(Settings(), [&progress](qint32 value) { progress.append(value); });
    EXPECT_EQ(progress, QList<qint32>{0});

    CommandLineAnalysisBackend backend;
    EXPECT_EQ(testsupport::Run(backend.CountInputTokensAsync(Settings(), aitest::ValidRequest(), {})), std::nullopt);
    EXPECT_EQ(m_tool.Runs().size(), 1);
}

TEST_F(CommandLineBackendTest, FailedRunsAreToldByTheToolsWords)
{
    struct Case {
        QJsonObject config;
        const char* key;
    };
    const Case cases[] = {
        {QJsonObject{{"mode", "plain-text"}, {"stderr", "API Error: 429 Too Many Requests"}},
            "CommandLine.ReportedFailureTwo"},
        {QJsonObject{{"mode", "error-flag"}, {"result", "Invalid API key \u00b7 Please run /login"}},
            "CommandLine.ReportedFailureOne"},
        {QJsonObject{{"mode", "answer-exit-1"}}, "CommandLine.ExitedWithCode"},
        {QJsonObject{{"mode", "empty"}}, "CommandLine.ExitedWithCode"},
        {QJsonObject{{"mode", "null"}}, "CommandLine.InvalidOutput"},
        {QJsonObject{{"mode", "blank-result"}}, "CommandLine.InvalidOutput"},
        {QJsonObject{{"mode", "ok"}, {"result", "no JSON here"}}, ""},
    };
    for (const Case& c : cases) {
        m_tool.Configure(c.config);
        if (*c.key == '\0') {
            try {
                Analyze(Settings());
                ADD_FAILURE() << "an answer without JSON";
            } catch (const MessageException& failure) {
                EXPECT_EQ(failure.Message().Key(), QStringLiteral("Ai.AnswerWithoutJson"));
            }
            continue;
        }
        EXPECT_EQ(AnalysisFailure(Settings()).Message().Key(), QLatin1String(c.key))
            << c.config.value("mode").toString().toStdString();
    }

    const CommandLineBackendException missing
        = AnalysisFailure(Settings().WithToolPath(m_tool.Folder() + QStringLiteral("/missing")));
    EXPECT_EQ(missing.Kind(), CommandLineFailureKind::ToolNotFound);
}

TEST_F(CommandLineBackendTest, TheCheckProbesTheVersionAndAnAnswerWithTheToolsOff)
{
    const ConnectionCheckResult passed = Check(Settings().WithToolModel(QStringLiteral("opus")));
    EXPECT_EQ(passed,
        ConnectionCheckResult(true,
            platform::LocalizedMessage::Create(QStringLiteral("CommandLine.CheckSucceededWithVersion"),
                {QStringLiteral("opus"), QStringLiteral("1.2.3 (fake)")})));
    ASSERT_EQ(m_tool.Runs().size(), 2);
    EXPECT_EQ(Arguments(m_tool.Runs()[0]), QStringList{QStringLiteral("--version")});
    const QStringList probe = Arguments(m_tool.Runs()[1]);
    EXPECT_EQ(probe, CommandLineBackendFactory::ProbeArguments(Settings().WithToolModel(QStringLiteral("opus"))));
    EXPECT_EQ(probe.mid(0, 6),
        (QStringList{QStringLiteral("-p"), QStringLiteral("Reply with: ready"), QStringLiteral("--output-format"),
            QStringLiteral("json"), QStringLiteral("--model"), QStringLiteral("opus")}));
    EXPECT_EQ(m_tool.Runs()[1].value("stdinBytes").toInt(), 0);

    m_tool.Configure(QJsonObject{{"version", ""}});
    EXPECT_EQ(Check(Settings()).Message(),
        platform::LocalizedMessage::Create(QStringLiteral("CommandLine.CheckSucceeded"), {QStringLiteral("sonnet")}));

    struct Case {
        QJsonObject config;
        const char* key;
    };
    const Case failing[] = {
        {QJsonObject{{"versionExit", 1}, {"version", "not logged in"}}, "CommandLine.ReportedFailureOne"},
        {QJsonObject{{"mode", "error-flag"}}, "CommandLine.ExitedWithCode"},
        {QJsonObject{{"mode", "empty"}}, "CommandLine.InvalidOutput"},
    };
    for (const Case& c : failing) {
        m_tool.Configure(c.config);
        const ConnectionCheckResult result = Check(Settings());
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(result.Message().Key(), QLatin1String(c.key));
    }
    const ConnectionCheckResult missing = Check(Settings().WithToolPath(m_tool.Folder() + QStringLiteral("/none")));
    EXPECT_EQ(missing.Message().Key(), QStringLiteral("CommandLine.ToolNotFound"));
}

// A failed check carries what the tool said, as a failed analysis does: its error output,
// secrets masked, clipped as every failure's detail is.
TEST_F(CommandLineBackendTest, AFailedCheckCarriesTheToolsWordsMaskedAndClipped)
{
    m_tool.Configure(QJsonObject{{"stdout", ""}, {"exit", 2},
        {"stderr", "Error: proxy refused the request (HTTP 502)\nAuthorization: Bearer abcdEFGH12345678xyz\n"}});
    const ConnectionCheckResult refused = Check(Settings());
    EXPECT_FALSE(refused.Succeeded());
    EXPECT_EQ(refused.Message(), platform::LocalizedMessage::Create(QStringLiteral("CommandLine.ExitedWithCode"), {2}));
    EXPECT_EQ(refused.Detail(),
        QStringLiteral("Error: proxy refused the request (HTTP 502)\nAuthorization: Bearer ********"));

    // A key right at the cut is masked before it, so nothing of it is left at the edge.
    const QString key = QStringLiteral("sk-ant-api03-") + QString(40, u'k');
    const QString words = QString(CommandLineBackendException::DetailLimit - 16, u'e') + QStringLiteral(" key ") + key;
    m_tool.Configure(QJsonObject{{"stdout", ""}, {"exit", 2}, {"stderr", words}});
    const QString detail = Check(Settings()).Detail();
    EXPECT_EQ(detail.size(), CommandLineBackendException::DetailLimit + 1);
    EXPECT_TRUE(detail.endsWith(QChar(CommandLineBackendException::Ellipsis)));
    EXPECT_FALSE(detail.contains(QStringLiteral("kkkk"))) << detail.right(40).toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral(" key sk-ant-*"))) << detail.right(40).toStdString();
}

TEST(SecretMasking, MasksTheValueOfWhatNamesASecretAndLeavesThePhrases)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Invalid API key \u00b7 Please run /login", "Invalid API key \u00b7 Please run /login"},
        {"using sk-ant-api03-AbC_dEf-123456 failed", "using sk-ant-******** failed"},
        {"Authorization: Bearer eyJhbGciOi.J9xx", "Authorization: Bearer ********"},
        {"x-api-key: sk-live-1234567890", "x-api-key: ********"},
        {"api_key=\"abcd1234\", retry", "api_key=\"********\", retry"},
        {"{\"access_token\": \"tok-998877\"}", "{\"access_token\": \"********\"}"},
        {"PASSWORD = hunter22; user = bob", "PASSWORD = ********; user = bob"},
        {"the token was rejected", "the token was rejected"},
        {"refused (token=abcd1234) twice", "refused (token=********) twice"},
        {"exit code 2", "exit code 2"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(SecretMasking::Apply(QString::fromUtf8(text)), QString::fromUtf8(masked)) << text;
}

TEST(CommandLineBackendCheck, ProbesWaitAMinuteAndThreeMinutes)
{
    const ProcessRunResult ok(0, QStringLiteral("1.0"), QString());
    const ProcessRunResult late(-1, QString(), QString(), true);
    const std::pair<QList<ProcessRunResult>, const char*> cases[] = {
        {{late}, "1.0"},
        {{ok, late}, "3.0"},
    };
    for (const auto& [results, minutes] : cases) {
        auto runner = std::make_shared<ScriptedRunner>(results);
        const ConnectionCheckResult result = testsupport::Run(
            CommandLineBackendFactory(std::make_shared<FixedLocator>(), runner).CheckAsync(AiSettings(), {}));
        EXPECT_EQ(result.Message(),
            platform::LocalizedMessage::Create(QStringLiteral("CommandLine.TimedOut"), {QString::fromLatin1(minutes)}));
        EXPECT_EQ(runner->requests.front().Timeout(), std::chrono::seconds(60));
        EXPECT_EQ(runner->requests.front().StandardInput(), std::nullopt);
        if (runner->requests.size() > 1) {
            EXPECT_EQ(runner->requests[1].Timeout(), std::chrono::minutes(3));
            EXPECT_EQ(runner->requests[1].StandardInput(), QString());
        }
    }
}

TEST(AnalysisBackendSelector, TheToolAnswersProviderZeroAndTheApiEveryOther)
{
    const auto api = std::make_shared<AnthropicAnalysisBackend>(std::make_shared<AnthropicClientFactory>(
        std::make_shared<AiCredentialProvider>(std::make_shared<aitest::MemorySecrets>())));
    const auto tool = std::make_shared<CommandLineAnalysisBackend>();
    const AnalysisBackendSelector selector(api, tool);
    EXPECT_EQ(selector.Select(AiSettings().WithProvider(AiProvider::CommandLineTool)), tool);
    EXPECT_EQ(selector.Select(AiSettings().WithProvider(AiProvider::AnthropicApi)), api);
    EXPECT_EQ(selector.Select(AiSettings().WithProvider(static_cast<AiProvider>(7))), api);
    EXPECT_EQ(selector.Select(AiSettings()), selector.Select(AiSettings()));

    // The defaults are the two real backends.
    const AnalysisBackendSelector defaults;
    EXPECT_NE(std::dynamic_pointer_cast<CommandLineAnalysisBackend>(defaults.Select(AiSettings())), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<AnthropicAnalysisBackend>(
                  defaults.Select(AiSettings().WithProvider(AiProvider::AnthropicApi))),
        nullptr);
}

// A secrets file that cannot be used leaves the default chain without a key, never without
// its backends: an analysis through it then says the key is missing.
TEST(AnalysisBackendSelector, TheDefaultChainStandsOnASecretsFileThatCannotBeUsed)
{
    const QString path = ProtectedSecretStore::DefaultPath();
    const AiSettings settings = AiSettings().WithProvider(AiProvider::AnthropicApi);
    for (const auto& c : testsupport::UnusableFileCases) {
        if (!testsupport::Applies(c.kind))
            continue;
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QDir(path).removeRecursively();
        ASSERT_TRUE(testsupport::MakeUnusableFile(path, c.kind));
        const AnalysisBackendSelector defaults;
        std::optional<platform::LocalizedMessage> refused;
        try {
            testsupport::Run(defaults.Select(settings)->AnalyzeAsync(settings, aitest::ValidRequest(), {}, {}));
        } catch (const MessageException& e) {
            refused = e.UserMessage();
        }
        EXPECT_EQ(refused,
            std::optional(
                platform::LocalizedMessage::Create(QString::fromLatin1(AiCredentialProvider::ApiKeyMissingKey))));
        EXPECT_EQ(OpenSecretStore().notice.Key(), QString::fromLatin1(ProtectedSecretStore::FileDamagedKey));
    }
    QFile::remove(path);
    QDir(path).removeRecursively();
}
