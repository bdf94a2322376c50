// The two model clients against their peers: the loopback Messages API host and the fake AI
// command-line tool; and the factory's choice of client and model.

#include "pilot/runtime/agent_model_json.h"
#include "pilot/runtime/agent_run_exception.h"
#include "pilot/runtime/anthropic_model_client.h"
#include "pilot/runtime/command_line_model_client.h"
#include "pilot/runtime/model_client_factory.h"
#include "runtime_fixtures.h"

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/ai_error_classifier.h"
#include "loupe/ai/known_models.h"
#include "loupe/ai/messages_api_errors.h"
#include "loupe/ai/secret_store.h"
#include "platform/json.h"
#include "testing/aihost/ai_host.h"
#include "testing/aitool/fake_tool.h"
#include "testsupport/tasks.h"
#include "testsupport/test_pki.h"

#include <QHash>
#include <QJsonArray>
#include <QSslCertificate>

#include <gtest/gtest.h>

namespace {

using namespace pilot;

class MemorySecrets : public loupe::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) const override
    {
        // A missing entry gives nullopt, which keeps it distinct from an entry that holds an empty
        // string.
        return m_values.contains(name) ? std::optional(m_values.value(name)) : std::nullopt;
    }
    // Setting nullopt deletes the entry.
    void Set(const QString& name, const std::optional<QString>& value) override
    {
        if (value)
            m_values.insert(name, *value);
        else
            m_values.remove(name);
    }

private:
    QHash<QString, QString> m_values;
};

// A well-formed reply shared by the tests of both clients; the command-line test wraps it in a
// code fence.
const QString Decision
    = QStringLiteral("{\"action\":\"RUN_SQL\",\"sql\":\"SELECT COUNT(*) FROM LIB.EMP\",\"purpose\":\"count\"}");

// Goal, model turn, observation, model turn, rejection.
QList<ConversationMessage> FiveMessages()
{
    // Model turns sit between the other roles, so the list alternates once goal, observation and
    // rejection are all sent as the user.
    return {ConversationMessage(ConversationRole::Goal, QStringLiteral("How many employees?")),
        ConversationMessage(ConversationRole::ModelTurn, QStringLiteral("{\"action\":\"RUN_SQL\"}")),
        ConversationMessage(ConversationRole::Observation, QStringLiteral("Rows: 1")),
        ConversationMessage(ConversationRole::ModelTurn, QStringLiteral("{\"action\":\"RUN_SQL\",\"sql\":\"x\"}")),
        ConversationMessage(ConversationRole::Rejection, QStringLiteral("AgentQuery.Star"))};
}

class AnthropicModelClientTest : public ::testing::Test {
protected:
    // One authority and one certificate serve the whole suite. The host is made anew in SetUp, so
    // no test sees the queued replies or requests of another.
    static void SetUpTestSuite()
    {
        s_pki = new testsupport::TestPki(QStringLiteral("agent model test authority"));
        s_certificate
            = new testsupport::PemCertificate(s_pki->Issue({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}));
    }
    static void TearDownTestSuite()
    {
        delete s_certificate;
        delete s_pki;
    }
    void SetUp() override
    {
        m_host = std::make_unique<aihost::AiHost>(*s_certificate);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // listening host.
        ASSERT_TRUE(m_host->Listen());
        // The entry has to bear the name the credential provider looks up, since this store knows
        // nothing but what was set.
        m_secrets->Set(QString::fromLatin1(loupe::SecretNames::ApiKeyEntry), QStringLiteral("sk-test"));
    }

    // Reads the host's address, so it can be called only once SetUp has made the host listen. With
    // retries off, a failed call takes one queued reply and leaves the next for the following
    // call.
    loupe::AiSettings Settings() const
    {
        return loupe::AiSettings()
            .WithProvider(loupe::AiProvider::AnthropicApi)
            .WithBaseAddress(m_host->BaseAddress())
            .WithMaxRetries(0)
            .WithProxyMode(loupe::ProxyMode::NoProxy)
            .WithStreaming(false);
    }
    std::shared_ptr<loupe::AnthropicClientFactory> Factory() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The client then accepts certificates from the test authority alone, which is the one
        // that signed the host's.
        tls.setCaCertificates(QSslCertificate::fromData(s_pki->AuthorityPem(), QSsl::Pem));
        return std::make_shared<loupe::AnthropicClientFactory>(
            std::make_shared<loupe::AiCredentialProvider>(m_secrets), tls);
    }
    // Sends the conversation through a new client and waits for the result. One reply has to be in
    // the host's queue for each call; errors come out as exceptions.
    ModelResponse Complete(const QList<ConversationMessage>& messages, QString model = QStringLiteral("model-x"))
    {
        AnthropicModelClient client(Factory(), Settings(), std::move(model));
        return testsupport::Run(client.CompleteAsync(ModelRequest(QStringLiteral("You are a test."), messages), {}));
    }

    static inline testsupport::TestPki* s_pki = nullptr;
    static inline testsupport::PemCertificate* s_certificate = nullptr;
    std::unique_ptr<aihost::AiHost> m_host;
    std::shared_ptr<MemorySecrets> m_secrets = std::make_shared<MemorySecrets>();
};

TEST_F(AnthropicModelClientTest, TheHostReceivesTheSystemTextAndFiveAlternatingMessages)
{
    m_host->Enqueue(aihost::Reply::Answer(Decision));
    const ModelResponse response = Complete(FiveMessages());
    EXPECT_EQ(response.Decision().Statement(), QStringLiteral("SELECT COUNT(*) FROM LIB.EMP"));
    // The usage the host puts into an answer unless told otherwise.
    EXPECT_EQ(response.Usage(), (TokenUsage{1200, 340}));
    EXPECT_EQ(response.ModelName(), QStringLiteral("model-x"));

    ASSERT_EQ(m_host->Requests().size(), 1);
    const platform::Json body = platform::ParseJson(m_host->Requests()[0].body);
    // The system text has a field of its own and takes no place among the messages, so five go in
    // and five arrive.
    EXPECT_EQ(body["system"], "You are a test.");
    EXPECT_EQ(body["model"], "model-x");
    const platform::Json& messages = body["messages"];
    ASSERT_EQ(messages.size(), 5u);
    // The API knows two speakers here: model turns become the assistant, and everything the
    // program says becomes the user.
    const char* roles[] = {"user", "assistant", "user", "assistant", "user"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(messages[i]["role"], roles[i]) << i;
    // The goal is sent as it is, with a newline at the end. Observation and rejection get a header
    // line that tells the model what it is reading, and the rejection, last in the list, is
    // followed by the closing instruction.
    EXPECT_EQ(messages[0]["content"], "How many employees?\n");
    EXPECT_EQ(messages[2]["content"], std::string(ModelPromptTexts::ObservationHeader) + "\nRows: 1\n");
    EXPECT_EQ(messages[4]["content"],
        std::string(ModelPromptTexts::RejectionHeader) + "\nAgentQuery.Star\n\n" + ModelPromptTexts::ClosingInstruction
            + "\n");
}

TEST_F(AnthropicModelClientTest, ABodyWithoutUsageCountsNothingAndAFailedCallIsClassified)
{
    aihost::Reply reply = aihost::Reply::Answer(Decision);
    // A reply that omits the usage is still a valid answer and counts as zero tokens.
    reply.withoutUsage = true;
    m_host->Enqueue(reply);
    EXPECT_EQ(Complete(FiveMessages()).Usage(), (TokenUsage{0, 0}));

    m_host->Enqueue(aihost::Reply::Status(401, "authentication_error", "invalid x-api-key"));
    try {
        Complete(FiveMessages());
        ADD_FAILURE() << "a 401 passed";
    } catch (const AgentRunException& error) {
        // Checked first because the next line dereferences it. The original error is kept as the
        // inner one, and the message shown is what the classifier makes of it.
        ASSERT_TRUE(error.Inner());
        EXPECT_EQ(error.Error(), loupe::AiErrorClassifier::ToMessage(*error.Inner()));
        EXPECT_FALSE(error.Error().IsEmpty());
    }
    // Prose without an object is the parser's failure.
    m_host->Enqueue(aihost::Reply::Answer(QStringLiteral("I would rather chat.")));
    try {
        Complete(FiveMessages());
        ADD_FAILURE();
    } catch (const AgentRunException& error) {
        EXPECT_EQ(error.Error().Key(), QString::fromLatin1(AgentModelJson::NoObjectKey));
    }
}

class CommandLineModelClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_tool.Ok()); }
    // Points the client at the fake tool by path, so nothing has to be installed or found by
    // search.
    loupe::AiSettings Settings() const
    {
        return loupe::AiSettings()
            .WithProvider(loupe::AiProvider::CommandLineTool)
            .WithToolPath(m_tool.Path())
            .WithToolOption({});
    }
    aitool::FakeTool m_tool;
};

TEST_F(CommandLineModelClientTest, ProseTwiceIsTheNoObjectErrorAndTheSecondPromptHoldsTheFirstReply)
{
    // One entry for each start of the tool: the first run prints the first text, the retry the
    // second.
    m_tool.Configure(
        QJsonObject{{"results", QJsonArray{QStringLiteral("First I think."), QStringLiteral("Still thinking.")}}});
    // Null for both collaborators leaves the client to its own means of finding and starting the
    // tool, so these tests launch a real process.
    CommandLineModelClient client(Settings(), nullptr, nullptr);
    const QList<ConversationMessage> messages{ConversationMessage(ConversationRole::Goal, QStringLiteral("How many?"))};
    try {
        testsupport::Run(client.CompleteAsync(ModelRequest(QStringLiteral("System."), messages), {}));
        ADD_FAILURE() << "prose passed";
    } catch (const AgentRunException& error) {
        EXPECT_EQ(error.Error().Key(), QString::fromLatin1(AgentModelJson::NoObjectKey));
    }
    const QList<QJsonObject> runs = m_tool.Runs();
    // An unusable reply is retried once; the second failure goes to the caller.
    ASSERT_EQ(runs.size(), 2);
    const QString first = runs[0].value("stdin").toString();
    const QString second = runs[1].value("stdin").toString();
    EXPECT_TRUE(first.startsWith(QStringLiteral("System.\n")));
    EXPECT_TRUE(first.contains(QStringLiteral("How many?")));
    // The retry keeps the first prompt word for word and adds the rejected reply and the reason
    // after it, so the model can see what it has to correct.
    EXPECT_TRUE(second.startsWith(first));
    EXPECT_TRUE(second.contains(QStringLiteral("First I think.")));
    EXPECT_TRUE(second.contains(QString::fromLatin1(AgentModelJson::NoObjectKey)));
    // The conversation travels on standard input only.
    for (const QJsonObject& run : runs) {
        for (const QJsonValue& argument : run.value("argv").toArray())
            EXPECT_FALSE(argument.toString().contains(QStringLiteral("How many?")));
    }
}

TEST_F(CommandLineModelClientTest, AnObjectInAFenceIsTheDecisionAndTwoObjectsAreRetried)
{
    // Two objects leave it open which one is meant, even when they are equal, so the reply is
    // refused like prose. The second reply has text and a fence around a single object, and that
    // is accepted.
    m_tool.Configure(QJsonObject{{"results",
        QJsonArray{QStringLiteral("{\"action\":\"GIVE_UP\"} {\"action\":\"GIVE_UP\"}"),
            QStringLiteral("Here:\n```json\n") + Decision + QStringLiteral("\n```")}}});
    CommandLineModelClient client(Settings(), nullptr, nullptr);
    const ModelResponse response = testsupport::Run(client.CompleteAsync(ModelRequest(QStringLiteral("S"), {}), {}));
    EXPECT_EQ(response.Decision().Kind(), AgentDecisionKind::RunStatement);
    EXPECT_EQ(response.Usage(), (TokenUsage{1200, 340}));
    EXPECT_EQ(m_tool.Runs().size(), 2);
}

// Stands for a machine without the tool. The search description is what the user would see in the
// error.
class NoTool : public loupe::ICommandLineToolLocator {
public:
    std::optional<QString> Find(const loupe::AiSettings&) const override { return std::nullopt; }
    QString DescribeSearch() const override { return QStringLiteral("searched /nowhere"); }
};

// Counts the call and then throws, so a start would show both in the counter and as an exception
// of another type than the test catches.
class CountingRunner : public loupe::IProcessRunner {
public:
    QCoro::Task<loupe::ProcessRunResult> RunAsync(loupe::ProcessRunRequest, platform::CancellationToken) override
    {
        ++runs;
        throw platform::InvalidOperationError(QStringLiteral("no process may start"));
    }
    int runs = 0;
};

TEST(CommandLineModelClientMissingTool, FailsBeforeAnyProcessStarts)
{
    const auto runner = std::make_shared<CountingRunner>();
    CommandLineModelClient client(loupe::AiSettings(), std::make_shared<NoTool>(), runner);
    try {
        testsupport::Run(client.CompleteAsync(ModelRequest(QStringLiteral("S"), {}), {}));
        ADD_FAILURE();
    } catch (const AgentRunException& error) {
        EXPECT_EQ(error.Error().Key(), QString::fromLatin1(CommandLineModelClient::ToolNotFoundKey));
        // The places searched travel in the field that otherwise quotes the model's reply.
        EXPECT_EQ(error.ReplyExcerpt(), QStringLiteral("searched /nowhere"));
    }
    EXPECT_EQ(runner->runs, 0);
}

// The factory tests build clients and send nothing, so a null client is enough.
class NoClients : public loupe::IAnthropicClientFactory {
public:
    std::shared_ptr<loupe::MessagesClient> Create(const loupe::AiSettings&) const override { return nullptr; }
};

TEST(ModelClientFactoryTest, ChoosesTheClientByProviderAndTheModelByTier)
{
    using loupe::AiProvider;
    ModelClientFactory factory(std::make_shared<NoClients>());
    // The agent's own choice wins over the global setting, and GlobalSetting defers to it. The
    // last two rows set the two against each other to show which one counts.
    const struct {
        AgentModelProvider agent;
        AiProvider global;
        bool api;
    } cases[] = {
        {AgentModelProvider::GlobalSetting, AiProvider::AnthropicApi, true},
        {AgentModelProvider::GlobalSetting, AiProvider::CommandLineTool, false},
        {AgentModelProvider::AnthropicApi, AiProvider::CommandLineTool, true},
        {AgentModelProvider::CommandLine, AiProvider::AnthropicApi, false},
    };
    for (const auto& row : cases) {
        const auto client = factory.Create(pilottest::PayrollAgent(AgentRunSettings().WithProvider(row.agent)),
            loupe::AiSettings().WithProvider(row.global));
        // Both casts are checked, so a null client or one of some third type fails as well.
        EXPECT_EQ(dynamic_cast<AnthropicModelClient*>(client.get()) != nullptr, row.api) << int(row.agent);
        EXPECT_EQ(dynamic_cast<CommandLineModelClient*>(client.get()) != nullptr, !row.api) << int(row.agent);
    }
    const loupe::AiSettings settings = loupe::AiSettings().WithModel(QStringLiteral("my-model"));
    // Asks for the model of one tier with the settings held fixed, so the results differ by tier
    // alone.
    const auto tier = [&settings](AgentModelTier t) {
        return ModelClientFactory::SelectModel(pilottest::PayrollAgent(AgentRunSettings().WithModelTier(t)), settings);
    };
    const QList<loupe::KnownModel>& known = loupe::KnownModels::All();
    EXPECT_EQ(tier(AgentModelTier::Small), known.first().Id());
    // The large tier is the last but one in the list of known models, so with five entries it
    // would be index 3. Reordering or extending that list changes what the tiers select.
    EXPECT_EQ(tier(AgentModelTier::Large), known[known.size() - 2].Id());
    EXPECT_EQ(tier(AgentModelTier::Standard), QStringLiteral("my-model"));
    // For the command-line tool the large tier replaces a model named in the settings: mine gives
    // way to the constant.
    EXPECT_EQ(ModelClientFactory::ToolSettings(
                  pilottest::PayrollAgent(AgentRunSettings().WithModelTier(AgentModelTier::Large)),
                  settings.WithToolModel(QStringLiteral("mine")))
                  .ToolModel(),
        QString::fromLatin1(ModelClientFactory::LargeToolModel));
    // A missing client factory is refused at construction, before any agent is looked at.
    EXPECT_THROW(ModelClientFactory(nullptr), platform::ArgumentNullError);
}

} // namespace
