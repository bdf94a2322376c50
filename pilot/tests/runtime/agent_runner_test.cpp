// The run loop: its four endings with their errors, token sums and progress, over a scripted
// model and a recording executor; and one run end to end through the Messages API host and
// the payroll tables in SQLite.

#include "pilot/runtime/agent_model_json.h"
#include "pilot/runtime/agent_query_exception.h"
#include "pilot/runtime/agent_query_policy.h"
#include "pilot/runtime/agent_run_exception.h"
#include "pilot/runtime/agent_runner.h"
#include "pilot/runtime/anthropic_model_client.h"
#include "runtime_fixtures.h"
#include "sqlite_source.h"

#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/secret_store.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "testing/aihost/ai_host.h"
#include "testsupport/test_pki.h"

#include <QQueue>
#include <QSslCertificate>

#include <gtest/gtest.h>

namespace {

using namespace pilot;

// Runs AgentRunner over queued decisions and a fake executor, then reads the outcome from four
// places: the returned result, the messages the model was sent, the statements that reached the
// executor and the progress events. A test queues its replies first and runs afterwards, and the
// fixture's records keep growing across runs within one test. The last test swaps the fakes for a
// loopback HTTPS host and an SQLite database, so the prompt, the query and the masking are checked
// together.
AgentDecision Statement(const char* statement, const char* purpose = "look")
{
    return AgentDecision(AgentDecisionKind::RunStatement, QString::fromLatin1(statement), QString::fromLatin1(purpose));
}

// Puts the same text into the answer and the display answer. An empty statement means that the
// answer brings no closing query.
AgentDecision Final(const char* answer, const char* statement = "")
{
    return AgentDecision(AgentDecisionKind::FinalAnswer, QString(), QString(), QString::fromLatin1(answer),
        QString::fromLatin1(answer), QString::fromLatin1(statement));
}

// Answers from a queue: each entry a decision with its usage and model name.
class ScriptedModel : public IModelClient {
public:
    QString Describe() const override { return QStringLiteral("scripted"); }
    QCoro::Task<ModelResponse> CompleteAsync(ModelRequest request, platform::CancellationToken) override
    {
        // Recorded before the reply is chosen, so the size of this list is the number of model
        // calls.
        requests.append(request.Messages());
        // With nothing queued the model repeats a star statement, which the policy refuses, at a
        // cost of one token each way. A run without scripted replies therefore goes on until the
        // runner's own call limit stops it.
        if (replies.isEmpty())
            co_return ModelResponse(Statement("SELECT * FROM LIB.EMP"), TokenUsage{1, 1}, QString());
        co_return replies.dequeue();
    }
    QQueue<ModelResponse> replies;
    QList<QList<ConversationMessage>> requests;
};

// Returns the same single cell, 12, for whatever statement it gets. That value is what lets an
// answer of 12 pass the number check while 37 does not.
class RecordingExecutor : public IAgentQueryExecutor {
public:
    QCoro::Task<QueryResultTable> ExecuteAsync(QString statement, qint32 rowLimit, platform::CancellationToken) override
    {
        // Statement and limit are noted before the failure check, so a statement that throws is on
        // record too.
        statements.append(statement);
        limits.append(rowLimit);
        if (statement.contains(QStringLiteral("FAIL")))
            throw AgentQueryException(QStringLiteral("SQL0204"), QStringLiteral("gone"));
        co_return QueryResultTable(
            {QueryColumn(QStringLiteral("N"), QStringLiteral("INTEGER"), true)}, {{QVariant(qint64(12))}}, false, {});
    }
    QStringList statements;
    QList<qint32> limits;
};

class AgentRunnerTest : public ::testing::Test {
protected:
    // Makes a new runner for each call but hands it the fixture's model and executor, so leftover
    // replies and earlier progress events carry over into the next call in the same test. The
    // agent is passed on by pointer; a temporary argument lives until the calling expression ends,
    // which covers the whole run.
    AgentRunResult Go(const AgentDefinition& agent, const QString& question = QStringLiteral("How many?"))
    {
        // A fixed date keeps the run independent of the day on which the test is executed.
        AgentRunner runner(m_model, m_executor, [] { return QDate(2026, 12, 27); });
        return testsupport::Run(runner.RunAsync(&agent, question, {},
            [this](const AgentProgress& event) { m_progress.append(event); }, false, QString(), {}));
    }
    // Queues one reply. The defaults give it a small usage and no model name, for tests that look
    // at neither.
    void Say(AgentDecision decision, TokenUsage usage = {10, 2}, QString model = QString())
    {
        m_model->replies.enqueue(ModelResponse(std::move(decision), usage, std::move(model)));
    }

    std::shared_ptr<ScriptedModel> m_model = std::make_shared<ScriptedModel>();
    std::shared_ptr<RecordingExecutor> m_executor = std::make_shared<RecordingExecutor>();
    QList<AgentProgress> m_progress;
};

TEST_F(AgentRunnerTest, AFinalAnswerRunsItsStatementAndSumsEveryCall)
{
    // Three model calls follow, and all of them are paid for, the refused one included: 100 + 5 +
    // 7 = 112 and 20 + 1 + 3 = 24.
    Say(Statement("SELECT COUNT(*) FROM LIB.EMP", "count them"), {100, 20}, QStringLiteral("model-a"));
    Say(Statement("SELECT * FROM LIB.EMP"), {5, 1});
    Say(Final("There are 12.", "SELECT COUNT(*) FROM LIB.EMP"), {7, 3}, QString());
    const AgentRunResult result = Go(pilottest::PayrollAgent());
    EXPECT_TRUE(result.IsAnswered());
    EXPECT_TRUE(result.Error().IsEmpty()) << result.Error().ToString().toStdString();
    EXPECT_TRUE(result.UnverifiedValues().isEmpty());
    // Of the three calls one is a step. The star statement was refused before execution, and the
    // closing statement of the final answer is run without being counted.
    EXPECT_EQ(result.StepCount(), 1);
    EXPECT_EQ(result.Tokens(), (TokenUsage{112, 24}));
    EXPECT_EQ(result.ModelName(), QStringLiteral("model-a")) << "an empty name leaves the last one";
    // The runner appends the row cap itself; the scripted statement has none.
    EXPECT_EQ(result.FinalStatement(), QStringLiteral("SELECT COUNT(*) FROM LIB.EMP FETCH FIRST 10000 ROWS ONLY"));
    ASSERT_TRUE(result.ResultTable().has_value());
    // The first statement and the closing one. The refused star statement never reaches the
    // executor.
    EXPECT_EQ(m_executor->statements.size(), 2);

    // Goal, turn, observation, turn, rejection, turn.
    const QList<ConversationMessage>& messages = result.Messages();
    ASSERT_EQ(messages.size(), 6);
    EXPECT_EQ(messages[2].Role(), ConversationRole::Observation);
    EXPECT_EQ(messages[4].Role(), ConversationRole::Rejection);
    EXPECT_EQ(messages[4].Text(), QStringLiteral("The statement was refused: AgentQuery.Star"));
    // The model's turn goes into the history as JSON written from the decision, so a later request
    // shows the model its own reply in the form it is asked to use.
    EXPECT_EQ(
        messages[1].Text(), AgentModelJson::WriteDecision(Statement("SELECT COUNT(*) FROM LIB.EMP", "count them")));

    // The two numbers are the steps done and the step limit. StepStarted appears twice in a row
    // with 1 because the refused statement brought neither an acceptance nor a new step. Done
    // carries zeros.
    const QList<AgentProgress> expected{{AgentProgressKind::StepStarted, 0, 5, QString()},
        {AgentProgressKind::StatementAccepted, 1, 5, QStringLiteral("count them")},
        {AgentProgressKind::StepStarted, 1, 5, QString()}, {AgentProgressKind::StepStarted, 1, 5, QString()},
        {AgentProgressKind::Finishing, 1, 5, QString()}, {AgentProgressKind::Done, 0, 0, QString()}};
    EXPECT_EQ(m_progress, expected);
}

TEST_F(AgentRunnerTest, TheFourEndingsWithTheirErrors)
{
    {
        SCOPED_TRACE("give up");
        Say(AgentDecision(AgentDecisionKind::GiveUp, QString(), QString(), QString(), QString(), QString(),
            std::nullopt, QString(), QStringLiteral("no such data")));
        const AgentRunResult result = Go(pilottest::PayrollAgent());
        EXPECT_TRUE(result.GaveUp());
        // Giving up is an ordinary ending, so no error accompanies it.
        EXPECT_TRUE(result.Error().IsEmpty());
        EXPECT_FALSE(result.ResultTable().has_value());
    }
    {
        SCOPED_TRACE("step limit 0");
        // The blocks share one fixture, and a reply left over from an earlier block would be taken
        // as this one's first.
        m_model->replies.clear();
        Say(Statement("SELECT NAME FROM LIB.EMP"));
        // A limit of zero still allows one model call. Its statement meets the limit before it can
        // become a step, and it stays in the result as the last decision.
        const AgentRunResult result = Go(pilottest::PayrollAgent(AgentRunSettings().WithMaxSteps(0)));
        EXPECT_EQ(result.Error(),
            platform::LocalizedMessage::Create(QString::fromLatin1(AgentRunner::StepLimitKey), {qint32(0)}));
        EXPECT_EQ(result.Decision().Kind(), AgentDecisionKind::RunStatement);
        EXPECT_EQ(result.StepCount(), 0);
    }
    {
        SCOPED_TRACE("call limit");
        m_model->replies.clear();
        m_model->requests.clear();
        // The queue is empty, so each reply is the refused star statement. Refusals are not steps
        // and would never reach the limit of two, so a separate limit on calls ends the run, here
        // after four, with four times one token each way.
        const AgentRunResult result = Go(pilottest::PayrollAgent(AgentRunSettings().WithMaxSteps(2)));
        EXPECT_EQ(m_model->requests.size(), 4);
        EXPECT_EQ(result.Error().Key(), QString::fromLatin1(AgentRunner::NoAnswerKey));
        // The decision is of the final-answer kind but has no text, which is why the two flags
        // differ.
        EXPECT_TRUE(result.IsAnswered());
        EXPECT_FALSE(result.HasAnswer());
        EXPECT_EQ(result.Tokens(), (TokenUsage{4, 4}));
    }
    {
        SCOPED_TRACE("a final answer whose number nothing backs, and one whose statement is refused");
        // Neither the question nor a query result contains 37, so the number is reported as
        // unverified and named in the error.
        Say(Final("There are 37."));
        EXPECT_EQ(Go(pilottest::PayrollAgent()).Error(),
            platform::LocalizedMessage::Create(
                QString::fromLatin1(AgentRunner::UnverifiedValuesKey), {QStringLiteral("37")}));
        Say(Final("There are 37.", "SELECT * FROM LIB.EMP"));
        const AgentRunResult refused = Go(pilottest::PayrollAgent());
        // 37 is unbacked here too, but the refusal of the closing statement is the error that gets
        // reported.
        EXPECT_EQ(refused.Error().Key(), QString::fromLatin1(AgentQueryPolicy::StarKey));
        EXPECT_TRUE(refused.FinalStatement().isEmpty());
        // The same answer in private mode lists no unverified values.
        Say(Final("There are 37."));
        EXPECT_TRUE(Go(pilottest::PayrollAgent(AgentRunSettings().WithAnswerMode(AgentAnswerMode::Private)))
                        .UnverifiedValues()
                        .isEmpty());
    }
}

TEST_F(AgentRunnerTest, AFailedStatementIsAStepTheModelHearsOfAndLimitsAreHeldToTheirBounds)
{
    // The word sits inside a string literal, so the policy lets the statement through and the
    // failure comes from the executor.
    Say(Statement("SELECT NAME FROM LIB.EMP WHERE NAME = 'FAIL'"));
    Say(Final("none", ""));
    const AgentRunResult result
        = Go(pilottest::PayrollAgent(AgentRunSettings().WithMaxSteps(1000).WithMaxRows(5000000)));
    // A statement that fails while running uses up a step, unlike one the policy refuses.
    EXPECT_EQ(result.StepCount(), 1);
    EXPECT_EQ(result.Messages()[2].Role(), ConversationRole::Rejection);
    EXPECT_EQ(result.Messages()[2].Text(), QStringLiteral("Failure: SQL0204 / Database: gone"));
    // Settings beyond the bounds are lowered rather than rejected: 5000000 rows become 100000 and
    // 1000 steps become 20.
    EXPECT_EQ(m_executor->limits, QList<qint32>{100000});
    EXPECT_EQ(m_progress.first().StepLimit, 20);
}

TEST_F(AgentRunnerTest, AnInvalidAgentOrAModelFailureEndsTheRun)
{
    const AgentDefinition nameless = pilottest::PayrollAgent().WithName(QString());
    EXPECT_THROW(Go(nameless), AgentRunException);
    // The agent is checked before the first progress event goes out.
    EXPECT_TRUE(m_progress.isEmpty());

    class FailingModel : public IModelClient {
    public:
        QString Describe() const override { return {}; }
        // Has no co_return and so is a plain function: it throws at the call itself, not when the
        // task is awaited.
        QCoro::Task<ModelResponse> CompleteAsync(ModelRequest, platform::CancellationToken) override
        {
            throw AgentRunException(platform::LocalizedMessage::Create(QStringLiteral("AgentRun.NoObject")));
        }
    };
    AgentRunner runner(std::make_shared<FailingModel>(), m_executor);
    // Held in a variable because RunAsync takes a pointer, and the agent has to outlive the runs
    // below.
    const AgentDefinition agent = pilottest::PayrollAgent();
    EXPECT_THROW(testsupport::Run(runner.RunAsync(&agent, QStringLiteral("q"), {}, {}, false, QString(), {})),
        AgentRunException);
    EXPECT_THROW(AgentRunner(nullptr, m_executor), platform::ArgumentNullError);

    platform::CancellationSource cancel;
    // Cancelled before the run begins. The caller gets the cancellation error itself, not one
    // wrapped as a run failure.
    cancel.Cancel();
    AgentRunner cancelled(m_model, m_executor);
    EXPECT_THROW(
        testsupport::Run(cancelled.RunAsync(&agent, QStringLiteral("q"), {}, {}, false, QString(), cancel.Token())),
        platform::OperationCanceled);
}

// Hands out the same key whatever entry is asked for, and ignores writes.
class MemorySecrets : public loupe::ISecretStore {
public:
    std::optional<QString> Get(const QString&) const override { return QStringLiteral("sk-test"); }
    void Set(const QString&, const std::optional<QString>&) override { }
};

TEST(AgentRunnerEndToEnd, TheSecondRequestCarriesTheRowsWithTheMarkedColumnMasked)
{
    ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
    const testsupport::TestPki pki(QStringLiteral("agent run test authority"));
    // Issued for both the name and the address, so the host check passes whichever of them the
    // base address uses.
    const testsupport::PemCertificate certificate
        = pki.Issue({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")});
    aihost::AiHost host(certificate);
    ASSERT_TRUE(host.Listen());
    // The host answers in queue order: the query for the first request, the final answer for the
    // second.
    host.Enqueue(aihost::Reply::Answer(QStringLiteral(
        "{\"action\":\"RUN_SQL\",\"sql\":\"SELECT EMPNO, NAME, SSN FROM MAIN.EMP WHERE EMPNO <= 3 ORDER BY EMPNO\","
        "\"purpose\":\"the first three\"}")));
    host.Enqueue(aihost::Reply::Answer(QStringLiteral(
        "{\"action\":\"FINAL_ANSWER\",\"answer\":\"Name 1, Name 2 and Name 3.\",\"short_answer\":\"Three.\"}")));

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the system's authorities with the test's own, without which the handshake with the
    // loopback host would fail.
    tls.setCaCertificates(QSslCertificate::fromData(pki.AuthorityPem(), QSsl::Pem));
    const auto clients = std::make_shared<loupe::AnthropicClientFactory>(
        std::make_shared<loupe::AiCredentialProvider>(std::make_shared<MemorySecrets>()), tls);
    // Without retries each model call is one request and takes one queued reply. Without a proxy
    // the loopback address is reached directly.
    const loupe::AiSettings settings = loupe::AiSettings()
                                           .WithProvider(loupe::AiProvider::AnthropicApi)
                                           .WithBaseAddress(host.BaseAddress())
                                           .WithMaxRetries(0)
                                           .WithProxyMode(loupe::ProxyMode::NoProxy)
                                           .WithStreaming(false);

    pilottest::PayrollDatabase database;
    const auto source = database.ConnectWithFetch();
    AgentRunner runner(std::make_shared<AnthropicModelClient>(clients, settings, QStringLiteral("model-e2e")),
        std::make_shared<SqlQueryExecutor>(source));
    const AgentDefinition agent = pilottest::MainPayrollAgent();
    const AgentRunResult result = testsupport::Run(
        runner.RunAsync(&agent, QStringLiteral("Who are the first three?"), {}, {}, false, QString(), {}));
    EXPECT_TRUE(result.IsAnswered());
    EXPECT_EQ(result.StepCount(), 1);
    // Two calls at the host's standard usage of 1200 and 340.
    EXPECT_EQ(result.Tokens(), (TokenUsage{2400, 680}));
    EXPECT_EQ(source->queries,
        QStringList{QStringLiteral("SELECT EMPNO, NAME, SSN FROM MAIN.EMP WHERE EMPNO <= 3 ORDER BY EMPNO FETCH FIRST "
                                   "10000 ROWS ONLY")});

    ASSERT_EQ(host.Requests().size(), 2);
    const platform::Json second = platform::ParseJson(host.Requests()[1].body);
    // Index 0 is the question, 1 the model's query and 2 the rows sent back.
    const QString observation = QString::fromStdString(second["messages"][2]["content"].get<std::string>());
    EXPECT_TRUE(observation.contains(QStringLiteral("- EMPNO=\"2\" | NAME=\"Name 2\" | SSN=[hidden]")))
        << observation.toStdString();
    // Looks for a fragment, so a number masked in its first digits alone would still be caught.
    EXPECT_FALSE(observation.contains(QStringLiteral("45-6789")));
}

} // namespace
