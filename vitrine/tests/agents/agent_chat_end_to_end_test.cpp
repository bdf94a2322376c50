// The agent chat against its real peers: the agent panel of a session, the application's data
// access over a SQLite database through unixODBC, and the Messages API stand-in answering with
// a statement, then the final answer. The answer with its rows, steps and token counts; the
// run in the history, its rating, its question offered again; its workbook read back by
// openpyxl. Then the sign-in: a question without one opens the form and is asked once signed
// in, a failed sign-in keeps the form and the question, a connection to another host is never
// used, a host without a profile connects nothing, and the question's Cancel ends a connect.

#include "keel/settings/profile_store.h"
#include "keel/tests/ftp/document_tools.h"
#include "ledger/data_access_exception.h"
#include "ledger/data_connection.h"
#include "ledger/data_feature_switches.h"
#include "ledger/odbc/odbc_connector.h"
#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/anthropic_client_factory.h"
#include "loupe/ai/secret_store.h"
#include "pilot/runtime/model_client_factory.h"
#include "platform/decimal.h"
#include "platform/errors.h"
#include "scoped_crash_log.h"
#include "sqlite_stand_in.h"
#include "testing/aihost/ai_host.h"
#include "vitrine/agents/agent_panel_view_model.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/settings/memory_secret_store.h"
#include "vitrine/toolkit/localization_service.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <optional>

#include <testsupport/sqlite_database.h>
#include <testsupport/sqlite_dialect.h>
#include <testsupport/tasks.h>
#include <testsupport/test_pki.h>

#include <gtest/gtest.h>

namespace {

using namespace agentstest;
using vitrine::AgentChatViewModel;
using vitrine::AgentMessageViewModel;
using vitrine::AgentPanelViewModel;

// The session as a connected one shows it.
class Session : public vitrine::TerminalSessionViewModel {
public:
    using vitrine::TerminalSessionViewModel::SetHost;
    using vitrine::TerminalSessionViewModel::SetUser;
};

// The one agent in the store. Its table and columns mirror the EMP table that SetUp creates, its
// host text equals the session's, and its single example question is the first suggestion a chat
// offers.
pilot::AgentDefinition StaffAgent()
{
    using namespace pilot;
    const AgentTable emp(QStringLiteral("MAIN"), QStringLiteral("EMP"), AgentTableKind::Ordinary, QStringLiteral(""),
        QStringLiteral("Employees"), 1,
        QList<AgentColumn>{AgentColumn(QStringLiteral("EMPNO"), QStringLiteral("P"), 10, 0, true),
            AgentColumn(QStringLiteral("NAME"), QStringLiteral("A"), 20, 0, false, true, QStringLiteral("Name")),
            AgentColumn(QStringLiteral("SALARY"), QStringLiteral("P"), 9, 2)});
    return AgentDefinition(QStringLiteral("staff"), QStringLiteral("Staff"), QStringLiteral("Who works here"),
        QStringLiteral("SQL"), 1, QStringLiteral("CLERK"), ZeroDateTime(), ZeroDateTime(), QStringLiteral("*"),
        AgentStatus::Ready, 7, QStringLiteral("DB.EXAMPLE"), QList<AgentTable>{emp}, std::nullopt, std::nullopt,
        std::nullopt, QList<AgentExample>{AgentExample(QStringLiteral("How many people work here?"))}, std::nullopt,
        AgentRunSettings(AgentModelProvider::AnthropicApi));
}

const QString Question = QStringLiteral("Who earns more than 1000?");
// Both statements select Ann and Max; they differ only in the ORDER BY, which lets a test tell the
// final statement from the one run on the way and fixes the order of the rows.
const char* FirstStatement = "SELECT NAME, SALARY FROM MAIN.EMP WHERE SALARY > 1000";
const char* FinalStatement = "SELECT NAME, SALARY FROM MAIN.EMP WHERE SALARY > 1000 ORDER BY NAME";

// Joins the parts each test needs: a SQLite file, profiles pointing at it, the data access view
// model, a session, the agent store and a scripted AI host. The journal is shared with the
// connector: tests read connects and statements from it, and set its enforcement and stall to
// shape how a connection behaves. The panel is left out of SetUp, so a test can arrange the
// connection before a chat sees it.
class AgentChatEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
        ASSERT_TRUE(ledger::DataFeatureSwitches::Current().DataAccess());
        vitrine::LocalizationService::Instance()->SetLanguage(0);
        // Salaries lie on both sides of the 1000 in the question, so a correct answer has two rows
        // and leaves Bob out. Ann's 1200.5 makes the export prove that fractions survive.
        testsupport::SqliteDatabase(Path("staff.db"))
            .Execute(QStringLiteral("CREATE TABLE EMP (EMPNO INTEGER, NAME TEXT, SALARY NUMERIC);"
                                    "INSERT INTO EMP VALUES (1, 'Ann', 1200.5), (2, 'Bob', 900), (3, 'Max', 1500);"));
        // Registered for the kind that the profiles below name, so that a sign-in through any of
        // them goes through this connector and shows up in the journal.
        m_guard->RegisterConnector(ledger::DataProviderKind::OdbcDsn, std::make_shared<SqliteConnector>(m_journal));
        // The profiles differ only in name and host and open the same database file, so when a
        // test sees one refused, the host is what made the difference.
        const auto profile = [this](const char* name, const char* host) {
            return keel::ConnectionProfile()
                .WithName(QString::fromLatin1(name))
                .WithHost(QString::fromLatin1(host))
                .WithUserName(QStringLiteral("CLERK"))
                .WithDatabaseKind(QStringLiteral("OdbcDsn"))
                .WithDatabaseExtra(testsupport::SqliteOdbcDriver::ConnectionString(Path("staff.db")))
                .Normalize();
        };
        // One profile for a foreign host and two for the session's, spelled in different case. The
        // session says DB.EXAMPLE, so the last two are offered only if hosts are compared without
        // regard to case. The file is written before the data access view model is given a store
        // on it.
        keel::ProfileStore(Path("profiles.json"))
            .SaveAll({profile("There", "other.example"), profile("Here", "db.example"),
                profile("Second here", "Db.Example")});
        m_dataAccess = std::make_unique<vitrine::DataAccessViewModel>(
            std::make_shared<keel::ProfileStore>(Path("profiles.json")), m_secrets, m_guard);
        m_dataAccess->Activate();
        m_session.SetHost(QStringLiteral("DB.EXAMPLE"));
        m_session.SetUser(QStringLiteral("CLERK"));

        ASSERT_TRUE(m_ai.Listen());
        m_store = std::make_shared<pilot::AgentFileStore>(Path("Agents"));
        m_store->Save(StaffAgent());
    }
    void TearDown() override
    {
        // The panel was built on a raw pointer to the data access view model, so it has to go
        // first.
        m_panel.reset();
        // Disposal is asynchronous; it is run to its end here, while the guard, the journal and
        // the folder still exist.
        testsupport::Run(m_dataAccess->DisposeAsync());
    }

    QString Path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    // Builds a new panel on each call and replaces the previous one, which ends any chat reference
    // a test still holds. OpenChat calls it only when there is no panel yet.
    AgentPanelViewModel& Panel()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The AI host's certificate comes from the test authority, which no system list contains.
        // This replaces the list of authorities for these clients, so that the TLS handshake
        // succeeds with that certificate.
        tls.setCaCertificates(QSslCertificate::fromData(m_pki.AuthorityPem(), QSsl::Pem));
        auto aiSecrets = std::make_shared<vitrine::MemorySecretStore>();
        aiSecrets->Set(QString::fromLatin1(loupe::SecretNames::ApiKeyEntry), QStringLiteral("sk-test"));
        auto credentials = std::make_shared<loupe::AiCredentialProvider>(aiSecrets);
        vitrine::AgentPanelServices services;
        services.fileStore = m_store;
        services.credentials = credentials;
        services.modelClients = std::make_shared<pilot::ModelClientFactory>(
            std::make_shared<loupe::AnthropicClientFactory>(credentials, tls));
        // Without retries or streaming, each step of the model is one request with one whole
        // reply, which is what lets the tests compare exact request counts. The proxy is off
        // because the AI host runs on this machine.
        services.aiSettings = loupe::AiSettings()
                                  .WithProvider(loupe::AiProvider::AnthropicApi)
                                  .WithBaseAddress(m_ai.BaseAddress())
                                  .WithMaxRetries(0)
                                  .WithProxyMode(loupe::ProxyMode::NoProxy)
                                  .WithStreaming(false);
        services.voiceSettingsStore
            = std::make_shared<pilot::VoiceSettingsStore>(m_folder.filePath(QStringLiteral("voice.json")));
        services.dataAccess = vitrine::DataConnectionAccessOf(m_dataAccess.get());
        m_panel = std::make_unique<AgentPanelViewModel>(&m_session, std::move(services));
        // Reads the agent that SetUp saved; OpenChat expects to find it in the list.
        m_panel->ReloadAgents();
        return *m_panel;
    }

    // Keeps an existing panel, so a second call in one test opens another chat over the same
    // agent, history and connection. The reference belongs to the panel; take a new one after
    // going back to the list.
    AgentChatViewModel& OpenChat()
    {
        AgentPanelViewModel& panel = m_panel ? *m_panel : Panel();
        EXPECT_EQ(panel.AllItems().size(), 1);
        panel.OpenChat(panel.AllItems().first());
        EXPECT_NE(panel.CurrentChat(), nullptr) << panel.StatusMessage().toStdString();
        return *panel.CurrentChat();
    }

    // The data access panel signed in to a profile, as its user does.
    void ConnectDataAccess(const char* profile)
    {
        ASSERT_TRUE(m_dataAccess->SelectProfile(QString::fromLatin1(profile)));
        m_dataAccess->SetPassword(DbPassword);
        testsupport::Run(m_dataAccess->ConnectAsync());
        ASSERT_TRUE(m_dataAccess->IsConnected()) << m_dataAccess->Status().toStdString();
    }

    // Queues the two replies of one complete run: a statement to run, then the final answer with
    // its own statement. The host hands them out in this order, one per request. Their token
    // counts differ so that the sums can be recognised: 1200 + 800 = 2000 in and 340 + 65 = 405
    // out.
    void ScriptTheAnswer()
    {
        aihost::Reply statement = aihost::Reply::Answer(
            QStringLiteral("{\"action\":\"RUN_SQL\",\"sql\":\"%1\",\"purpose\":\"the well paid\"}")
                .arg(QString::fromLatin1(FirstStatement)));
        statement.inputTokens = 1200;
        statement.outputTokens = 340;
        aihost::Reply final = aihost::Reply::Answer(
            QStringLiteral("{\"action\":\"FINAL_ANSWER\",\"answer\":\"Ann and Max.\",\"short_answer\":\"Ann and Max.\","
                           "\"explanation\":\"Two people earn more.\",\"final_sql\":\"%1\"}")
                .arg(QString::fromLatin1(FinalStatement)));
        final.inputTokens = 800;
        final.outputTokens = 65;
        m_ai.Enqueue(statement);
        m_ai.Enqueue(final);
    }

    // Runs the events until the condition holds, for five seconds at most.
    static bool WaitUntil(const std::function<bool()>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        // Each round handles events for at most 10 ms before the condition is looked at again, so
        // the coroutines under test go on while the test waits.
        while (!condition() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked once more, so a condition met in the very last round still counts; after a timeout
        // this is false and the caller's assertion reports it.
        return condition();
    }

    // Returns once the whole run has ended, failed runs included, so a test can read the messages
    // straight away. To act while a run is still going, use the command's Execute and WaitUntil
    // instead.
    static void Ask(AgentChatViewModel& chat, const QString& question)
    {
        chat.SetQuestion(question);
        testsupport::Run(chat.AskAsync());
    }

    // A question adds two messages, itself and then its answer, so after Ask the last one is the
    // answer. Null while the chat is empty.
    static AgentMessageViewModel* LastAnswer(const AgentChatViewModel& chat)
    {
        const QList<AgentMessageViewModel*> messages = chat.MessageList();
        return messages.isEmpty() ? nullptr : messages.last();
    }

    // Opens a new store on the folder at each call, so a test sees what was written to disk and
    // not what the chat holds in memory. The limit of 10 is above the number of runs a test makes.
    QList<pilot::StoredAgentRun> History() const
    {
        return pilot::AgentHistoryStore(m_folder.filePath(QStringLiteral("Agents/")
                                            + QString::fromLatin1(pilot::AgentHistoryStore::HistoryFolderName)))
            .LoadAll(QStringLiteral("staff"), 10);
    }

    // The order of these members matters. They are built from the top and destroyed from the
    // bottom, so the folder outlives everything that keeps files in it.
    QTemporaryDir m_folder;
    testsupport::SqliteOdbcDriver m_driver;
    testsupport::ScopedCrashLog m_crashLog;
    testsupport::TestPki m_pki{QStringLiteral("agent chat test authority")};
    // Uses m_pki in its initialiser and so must stay declared below it.
    aihost::AiHost m_ai{m_pki.Issue({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")})};
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    std::shared_ptr<vitrine::MemorySecretStore> m_secrets = std::make_shared<vitrine::MemorySecretStore>();
    std::shared_ptr<ledger::DataAccessGuard> m_guard = std::make_shared<ledger::DataAccessGuard>(
        ledger::DataFeatureSwitches(true, false, true, false, false, false));
    std::unique_ptr<vitrine::DataAccessViewModel> m_dataAccess;
    // Declared above the panel, which keeps working with a pointer to it.
    Session m_session;
    std::shared_ptr<pilot::AgentFileStore> m_store;
    std::unique_ptr<AgentPanelViewModel> m_panel;
};

} // namespace

// One chat is followed from the first answer to a second chat, and each part builds on those
// before it: the request count of 3 and the three suggestions near the end include everything
// asked earlier. A question added in between changes both.
TEST_F(AgentChatEndToEnd, TheAnswerWithItsRowsStepsAndTokensIsStoredRatedOfferedAgainAndExported)
{
    // Signed in before the panel exists, so the chat finds an open connection to its host and has
    // no reason to show the form.
    ConnectDataAccess("Here");
    ScriptTheAnswer();
    AgentChatViewModel& chat = OpenChat();
    EXPECT_FALSE(chat.ShowConnectForm()) << "the open connection reaches the session's host";
    // The leading blanks are there to be removed: the history is compared with the bare question
    // further down.
    Ask(chat, QStringLiteral("  ") + Question);

    ASSERT_EQ(chat.MessageList().size(), 2);
    EXPECT_TRUE(chat.MessageList().first()->IsQuestion());
    AgentMessageViewModel* answer = LastAnswer(chat);
    ASSERT_TRUE(answer->IsCompleted()) << answer->Text().toStdString() << chat.ErrorMessage().toStdString();
    EXPECT_EQ(answer->Text(), QStringLiteral("Ann and Max."));
    EXPECT_EQ(answer->Explanation(), QStringLiteral("Two people earn more."));
    // Only the beginning is compared, since the statement shown may go on after the model's text.
    // The stored query is later compared with this whole text.
    EXPECT_TRUE(answer->StatementText().startsWith(QString::fromLatin1(FinalStatement)))
        << answer->StatementText().toStdString();
    ASSERT_EQ(answer->Columns().size(), 2);
    EXPECT_EQ(answer->Columns()[0].name, QStringLiteral("NAME"));
    ASSERT_EQ(answer->Rows().size(), 2);
    // Ann before Max follows from the ORDER BY of the final statement.
    EXPECT_EQ(answer->Rows()[0].cells.first(), QStringLiteral("Ann"));
    EXPECT_TRUE(answer->Rows()[0].isFirst);
    EXPECT_EQ(answer->Rows()[1].cells.first(), QStringLiteral("Max"));
    EXPECT_TRUE(answer->HasTableRows());
    // One statement run on the way, and the two replies' tokens added up.
    const QString stats
        = vitrine::ViewModelBase::FormatText(QString::fromLatin1(AgentMessageViewModel::StatsKey), 1, "\x01", 2);
    // The middle argument is a marker character that the text itself does not contain. The
    // expected text is cut there, and only the parts before and after it are compared, which
    // leaves out the one value the test cannot know.
    EXPECT_TRUE(answer->StatsText().startsWith(stats.section(u'\x01', 0, 0))) << answer->StatsText().toStdString();
    EXPECT_TRUE(answer->StatsText().endsWith(stats.section(u'\x01', 1))) << answer->StatsText().toStdString();
    // The sums of both replies: 1200 + 800 and 340 + 65.
    EXPECT_EQ(answer->NoteText(),
        vitrine::ViewModelBase::FormatText(
            QString::fromLatin1(AgentMessageViewModel::TokensKey), qint64(2000), qint64(405)));
    EXPECT_EQ(m_ai.CountRequests("/v1/messages"), 2);
    // Two statements reach the database, the one on the way and the final one, though the history
    // below lists a single query, the final one.
    EXPECT_EQ(m_journal->statements.size(), 2);
    EXPECT_TRUE(chat.HasAnswers());
    EXPECT_FALSE(chat.IsBusy());
    EXPECT_TRUE(answer->ProgressText().isEmpty());

    // The history holds the run as it was asked.
    QList<pilot::StoredAgentRun> runs = History();
    ASSERT_EQ(runs.size(), 1);
    const pilot::StoredAgentRun& run = runs.first();
    // The message's run id names its stored run; the ratings below must arrive in that run.
    EXPECT_EQ(run.Id(), answer->RunId());
    EXPECT_EQ(run.Question(), Question);
    EXPECT_EQ(run.Answer(), QStringLiteral("Ann and Max."));
    // Spelled as the session spells it, not in the lower case of the profile.
    EXPECT_EQ(run.Host(), QStringLiteral("DB.EXAMPLE"));
    EXPECT_EQ(run.User(), QStringLiteral("CLERK"));
    EXPECT_EQ(run.InputTokens(), 2000);
    EXPECT_EQ(run.OutputTokens(), 405);
    ASSERT_TRUE(run.Queries().has_value());
    ASSERT_EQ(run.Queries()->size(), 1);
    EXPECT_EQ(run.Queries()->first().RowCount(), 2);
    EXPECT_EQ(run.Queries()->first().Sql(), answer->StatementText());

    // Helpful is written into the stored run; the same rating again clears it.
    chat.RateHelpfulCommand()->Execute(QVariant::fromValue<QObject*>(answer));
    EXPECT_TRUE(answer->IsHelpful());
    EXPECT_EQ(History().first().Rating(), pilot::RunRating::Helpful);
    // The opposite rating replaces the first directly; it need not be cleared before.
    chat.RateUnhelpfulCommand()->Execute(QVariant::fromValue<QObject*>(answer));
    EXPECT_EQ(History().first().Rating(), pilot::RunRating::Unhelpful);
    chat.RateUnhelpfulCommand()->Execute(QVariant::fromValue<QObject*>(answer));
    EXPECT_EQ(answer->Feedback(), 0);
    EXPECT_EQ(History().first().Rating(), pilot::RunRating::None);
    // The rating was cleared just above, so if the question were taken for an answer, Helpful
    // would show up here.
    chat.RateHelpfulCommand()->Execute(QVariant::fromValue<QObject*>(chat.MessageList().first()));
    EXPECT_EQ(History().first().Rating(), pilot::RunRating::None) << "a question has no run to rate";

    // The workbook holds the cells the chat shows.
    const QString workbook = Path("answer.xlsx");
    ASSERT_TRUE(chat.ExportAnswer(answer, workbook)) << chat.StatusMessage().toStdString();
    // A question has no table to write, so the export reports false.
    EXPECT_FALSE(chat.ExportAnswer(chat.MessageList().first(), Path("question.xlsx")));
    if (doctools::HasOpenpyxl()) {
        // The script prints one line per row with the cells joined by a bar. Numbers go through
        // %g, so 1200.5 stays 1200.5 and 1500.0 becomes 1500.
        const doctools::ToolRun read = doctools::RunOpenpyxl(workbook, R"py(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in sheet.iter_rows(values_only=True):
    print("|".join(("%g" % v) if isinstance(v, (int, float)) else str(v) for v in row))
)py");
        ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
        QStringList expected{QStringLiteral("Name|SALARY")};
        for (const ledger::DataRow& row : answer->ResultTable()->Rows()) {
            // The column may arrive as a decimal or as a floating-point number. The second branch
            // uses format g with 6 digits, the same as %g in the script, so both sides write a
            // number alike.
            const QString salary = row[1].metaType() == QMetaType::fromType<platform::Decimal>()
                ? row[1].value<platform::Decimal>().ToString()
                : QString::number(row[1].toDouble(), 'g', 6);
            expected.append(row[0].toString() + u'|' + salary);
        }
        // Pins one row to a literal value; otherwise the chat's table and the workbook could agree
        // on the same wrong number. value(1) gives an empty string when the row is absent, so the
        // check fails without reading out of range.
        EXPECT_EQ(expected.value(1), QStringLiteral("Ann|1200.5"));
        EXPECT_EQ(read.output.split(u'\n', Qt::SkipEmptyParts), expected);
    } else {
        // A missing tool is a failure and not a skip, so the workbook check cannot drop out
        // unnoticed.
        ADD_FAILURE() << "python3-openpyxl is installed by scripts/setup";
    }

    // A follow-up continues the conversation: the model reads the first exchange again.
    m_ai.Enqueue(aihost::Reply::Answer(
        QStringLiteral("{\"action\":\"FINAL_ANSWER\",\"answer\":\"Bob.\",\"short_answer\":\"Bob.\"}")));
    // The queued reply is a final answer without a statement, so this question costs one request:
    // 2 + 1 = 3.
    Ask(chat, QStringLiteral("And who earns less?"));
    EXPECT_TRUE(LastAnswer(chat)->IsCompleted()) << chat.ErrorMessage().toStdString();
    ASSERT_EQ(m_ai.CountRequests("/v1/messages"), 3);
    // The last request must carry both questions, the earlier one as part of the conversation.
    const QByteArray followUp = m_ai.Requests().last().body;
    EXPECT_TRUE(followUp.contains(Question.toUtf8()));
    EXPECT_TRUE(followUp.contains("And who earns less?"));

    // A chat opened later offers the questions again, after the agent's example, newest first.
    m_panel->BackToList();
    AgentChatViewModel& later = OpenChat();
    // One example of the agent and the two questions just asked.
    ASSERT_EQ(later.Suggestions().size(), 3);
    EXPECT_EQ(later.Suggestions()[0].source, vitrine::QuestionSuggestion::Example);
    EXPECT_EQ(later.Suggestions()[1].text, QStringLiteral("And who earns less?"));
    EXPECT_EQ(later.Suggestions()[2].text, Question);
    EXPECT_TRUE(later.Suggestions()[2].IsHistory());
}

// Takes one question through every state of the sign-in: no password, a wrong one, the right one,
// and a connection closed afterwards. The journal counts attempts to connect, failed ones too, and
// the AI host's count shows that nothing is sent until the database is open.
TEST_F(AgentChatEndToEnd, AQuestionWithoutSignInWaitsInTheFormAndAFailedSignInKeepsItWithoutThePassword)
{
    // Queued at the start although the first attempts fail. Those send no request, so both replies
    // are still waiting when the sign-in succeeds.
    ScriptTheAnswer();
    AgentChatViewModel& chat = OpenChat();
    // Only the profiles of the session's host are offered.
    ASSERT_TRUE(chat.ShowConnectForm());
    // The foreign profile is missing, and the first match is the one selected.
    EXPECT_EQ(chat.ConnectionNames(), (QStringList{QStringLiteral("Here"), QStringLiteral("Second here")}));
    EXPECT_EQ(chat.SelectedConnection(), QStringLiteral("Here"));
    EXPECT_EQ(chat.ConnectionUser(), QStringLiteral("CLERK"));

    // Asked before signing in: the form waits with the question, nothing went out.
    Ask(chat, Question);
    AgentMessageViewModel* first = LastAnswer(chat);
    EXPECT_TRUE(first->IsFailed());
    EXPECT_EQ(
        first->Text(), vitrine::ViewModelBase::Text(QString::fromLatin1(AgentChatViewModel::DatabaseUnavailableKey)));
    EXPECT_EQ(chat.PendingQuestion(), Question);
    EXPECT_TRUE(chat.ShowConnectForm());
    // Without a password no connect is even tried.
    EXPECT_EQ(m_journal->connects, 0);

    // A wrong password: the form and the question stay, the typed password is gone.
    chat.SetConnectionPassword(QStringLiteral("wrong"));
    ASSERT_TRUE(chat.CanConnect());
    testsupport::Run(chat.ConnectCommand()->ExecuteAsync());
    EXPECT_EQ(m_journal->connects, 1);
    EXPECT_TRUE(chat.ShowConnectForm());
    EXPECT_EQ(chat.PendingQuestion(), Question);
    EXPECT_TRUE(chat.ConnectionPassword().isEmpty());
    EXPECT_FALSE(chat.HasStoredPassword());
    EXPECT_FALSE(chat.ConnectCommand()->CanExecute()) << "no password to connect with";
    EXPECT_EQ(chat.StatusMessage(),
        vitrine::ViewModelBase::Text(QString::fromLatin1(AgentChatViewModel::CouldNotConnectKey)));
    // The status holds the general text, while the error message carries the diagnostic of the
    // failed sign-in.
    EXPECT_TRUE(chat.ErrorMessage().contains(QStringLiteral("SQL30082"))) << chat.ErrorMessage().toStdString();
    EXPECT_EQ(m_ai.Requests().size(), 0);

    // The right one: signed in, the question is asked and answered.
    chat.SetConnectionPassword(DbPassword);
    // Not remembered, so that the check for a stored password below has to find none.
    chat.SetRememberPassword(false);
    // The command does more than connect: it also asks the waiting question, and Run returns when
    // that answer is complete.
    testsupport::Run(chat.ConnectCommand()->ExecuteAsync());
    EXPECT_FALSE(chat.ShowConnectForm());
    EXPECT_TRUE(chat.PendingQuestion().isEmpty());
    // The failed question and its answer stay in the list, and asking again adds a second pair: 2
    // + 2 = 4.
    ASSERT_EQ(chat.MessageList().size(), 4);
    EXPECT_TRUE(LastAnswer(chat)->IsCompleted()) << chat.ErrorMessage().toStdString();
    EXPECT_EQ(LastAnswer(chat)->QuestionText(), Question);
    EXPECT_EQ(m_ai.CountRequests("/v1/messages"), 2);
    // The shared connection is the agent's now, and the data access panel says so.
    EXPECT_TRUE(m_dataAccess->IsConnected());
    // The chat signed in through the connection it shares with the data access panel, so the
    // profile chosen in the form is visible there.
    EXPECT_EQ(m_dataAccess->Connection()->Profile(), QStringLiteral("Here"));
    EXPECT_TRUE(m_dataAccess->Status().contains(QStringLiteral("db.example"))) << m_dataAccess->Status().toStdString();
    // No password is kept after the sign-in.
    EXPECT_TRUE(m_dataAccess->Password().isEmpty());
    EXPECT_FALSE(m_panel->DataSource()->HasStoredPassword());

    // Closed again, the next question asks for the sign-in once more.
    testsupport::Run(m_dataAccess->DisconnectAsync());
    // No password was kept, so the chat cannot reconnect by itself and returns to the form. The
    // request count stays at 2.
    Ask(chat, Question);
    EXPECT_TRUE(LastAnswer(chat)->IsFailed());
    EXPECT_TRUE(chat.ShowConnectForm());
    EXPECT_EQ(m_ai.CountRequests("/v1/messages"), 2);
}

TEST_F(AgentChatEndToEnd, AConnectionToAnotherHostIsNeverUsed)
{
    ConnectDataAccess("There");
    // Both counts are taken after the sign-in, so that the comparisons below show only what the
    // chat itself causes.
    const int statementsBefore = int(m_journal->statements.size());
    const int connectsBefore = m_journal->connects;
    AgentChatViewModel& chat = OpenChat();
    EXPECT_TRUE(chat.ShowConnectForm());
    EXPECT_FALSE(chat.ConnectionNames().contains(QStringLiteral("There")));
    Ask(chat, Question);
    EXPECT_TRUE(LastAnswer(chat)->IsFailed());
    EXPECT_EQ(m_ai.Requests().size(), 0) << "the AI service hears nothing of another host's data";
    EXPECT_EQ(m_journal->statements.size(), statementsBefore) << "SQLite runs no statement";
    EXPECT_EQ(m_journal->connects, connectsBefore);
    EXPECT_EQ(m_dataAccess->Connection()->Profile(), QStringLiteral("There")) << "nothing replaced it unasked";

    // A session on a host without a profile: the chat says so and offers no form.
    m_panel->BackToList();
    // Changed before the next chat opens, so that chat looks for profiles of a host that none of
    // the three names.
    m_session.SetHost(QStringLiteral("nowhere.example"));
    AgentChatViewModel& elsewhere = OpenChat();
    // With no profile to choose, a form would have nothing to offer; the status names the host
    // instead, and asking a question does not bring the form up either.
    EXPECT_FALSE(elsewhere.ShowConnectForm());
    EXPECT_EQ(elsewhere.StatusMessage(),
        vitrine::ViewModelBase::FormatText(
            QString::fromLatin1(vitrine::AgentDataSource::NoConnectionKey), QStringLiteral("nowhere.example")));
    Ask(elsewhere, Question);
    EXPECT_TRUE(LastAnswer(elsewhere)->IsFailed());
    EXPECT_FALSE(elsewhere.ShowConnectForm());
    EXPECT_EQ(m_ai.Requests().size(), 0);
    EXPECT_EQ(m_journal->connects, connectsBefore);
}

TEST_F(AgentChatEndToEnd, AConnectionOnlyARollbackKeepsFromChangingIsRefused)
{
    // Set before the sign-in, so the connection the chat finds is one that is kept from changing
    // data by a rollback alone.
    m_journal->enforcement = ledger::ReadOnlyEnforcement::Rollback;
    ConnectDataAccess("Here");
    AgentChatViewModel& chat = OpenChat();
    Ask(chat, Question);
    // Host and sign-in are right here, so the refusal comes from the kind of read-only protection.
    // It comes before the model is asked: neither the AI host nor the database sees anything of
    // the question.
    EXPECT_TRUE(LastAnswer(chat)->IsFailed());
    EXPECT_TRUE(chat.ErrorMessage().contains(QString::fromLatin1(pilot::SqlQueryExecutor::ReadOnlyRequiredText)))
        << chat.ErrorMessage().toStdString();
    EXPECT_FALSE(chat.ShowConnectForm()) << "signing in again would open the same connection";
    EXPECT_EQ(m_ai.Requests().size(), 0);
    EXPECT_TRUE(m_journal->statements.isEmpty());
}

TEST_F(AgentChatEndToEnd, CancelAndClosingTheFormEndAConnectStillRunning)
{
    AgentChatViewModel& chat = OpenChat();
    chat.SetConnectionPassword(DbPassword);
    // Makes each connect wait, the second one below included, so both can be ended from outside.
    m_journal->stall = true;

    // The form's sign-in, then closing the form.
    ASSERT_TRUE(chat.ConnectCommand()->Execute());
    // Wait for the connector to be reached. Closing the form earlier would find no connect to end,
    // and the test would prove nothing.
    ASSERT_TRUE(WaitUntil([this] { return m_journal->connects == 1; })) << chat.StatusMessage().toStdString();
    EXPECT_TRUE(m_dataAccess->Connection()->IsConnecting());
    chat.CloseConnectFormCommand()->Execute();
    // The cancelled connect unwinds through the event loop, so its end has to be waited for before
    // the state is checked.
    ASSERT_TRUE(WaitUntil([&chat] { return !chat.IsBusy(); }));
    EXPECT_FALSE(m_dataAccess->Connection()->IsConnecting());
    EXPECT_FALSE(m_dataAccess->IsConnected());
    EXPECT_FALSE(chat.ShowConnectForm());

    // The typed password served that one attempt.
    EXPECT_TRUE(m_dataAccess->Password().isEmpty());

    // A question whose connect waits (signed in before, the password remembered), then its Cancel.
    m_dataAccess->SetPassword(DbPassword);
    chat.SetQuestion(Question);
    ASSERT_TRUE(chat.AskCommand()->Execute());
    // The count runs on from the form's attempt: 1 + 1 = 2.
    ASSERT_TRUE(WaitUntil([this] { return m_journal->connects == 2; })) << chat.ErrorMessage().toStdString();
    chat.CancelCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&chat] { return !chat.IsBusy(); }));
    EXPECT_FALSE(m_dataAccess->Connection()->IsConnecting());
    // The answer reads as cancelled, not as a failed sign-in, and the question has not reached the
    // AI host.
    EXPECT_EQ(
        LastAnswer(chat)->Text(), vitrine::ViewModelBase::Text(QString::fromLatin1(AgentChatViewModel::CancelledKey)));
    EXPECT_EQ(m_ai.Requests().size(), 0);
}
