// The chat's own rules, over a real agent folder and run history: what an answer shows of its
// run (give-ups, compact results, token counts by provider, cells), the history bound handed
// to the next question, blank questions, saved questions and ratings without a run, and the
// data source's sign-in rules over the real data access view model.

#include "vitrine/agents/agent_chat_view_model.h"

#include "ledger/data_connection.h"
#include "ledger/data_feature_switches.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/settings/memory_secret_store.h"
#include "vitrine/toolkit/localization_service.h"

#include "keel/settings/profile_store.h"
#include "vitrine/data_access/data_access_view_model.h"

#include <QTemporaryDir>

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

namespace vitrine {
namespace {

using pilot::AgentDecision;
using pilot::AgentDecisionKind;
using pilot::AgentRunResult;
using pilot::ConversationMessage;
using pilot::ConversationRole;
using pilot::QueryColumn;
using pilot::QueryResultTable;

// Expected strings are looked up by key at run time instead of being written out, so the checks
// hold in whatever language is active, as long as the view model resolves the same key.
QString Text(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

// The using-declaration makes SetHost callable from the tests, so a session can be given a host
// name without opening a terminal connection.
class Session : public TerminalSessionViewModel {
public:
    using TerminalSessionViewModel::SetHost;
};

// Every cell in a row holds that row's index, and every column is an INTEGER named C0, C1 and so
// on. With zero rows the header is still complete, so the result is an empty table and not a
// missing one.
QueryResultTable Table(int rows, int columns)
{
    QList<QueryColumn> header;
    for (int c = 0; c < columns; ++c)
        header.append(QueryColumn(QStringLiteral("C%1").arg(c), QStringLiteral("INTEGER"), true));
    QList<ledger::DataRow> data;
    for (int r = 0; r < rows; ++r)
        data.append(ledger::DataRow(columns, QVariant(r)));
    return QueryResultTable(header, data, false, std::chrono::milliseconds(3));
}

// Never connects: what the sign-in branches and plain rules need.
class ClosedSource : public IAgentDataSource {
public:
    QCoro::Task<std::shared_ptr<pilot::IAgentQueryExecutor>> ConnectAsync(platform::CancellationToken) override
    {
        ++connects;
        // The third text is a hint kept apart from the message. The chat's error line is later
        // expected to show "closed" and "sign in" joined by its separator.
        throw ledger::DataAccessException(QStringLiteral("closed"), QString(), 0, QStringLiteral("sign in"));
        // This statement is never reached, but it makes the function a coroutine. Without it the
        // throw would leave the call itself instead of being stored in the task and rethrown where
        // the task is awaited.
        co_return std::shared_ptr<pilot::IAgentQueryExecutor>();
    }
    // Counts connect attempts, so a test can prove that a blank question never got as far as the
    // database.
    int connects = 0;
};

// Connects at once, to an executor that is never asked.
class OpenSource : public IAgentDataSource {
public:
    class Executor : public pilot::IAgentQueryExecutor {
    public:
        QCoro::Task<QueryResultTable> ExecuteAsync(QString, qint32, platform::CancellationToken) override
        {
            co_return Table(0, 1);
        }
    };
    QCoro::Task<std::shared_ptr<pilot::IAgentQueryExecutor>> ConnectAsync(platform::CancellationToken) override
    {
        std::shared_ptr<pilot::IAgentQueryExecutor> executor = std::make_shared<Executor>();
        co_return executor;
    }
};

class NoModels : public pilot::IModelClientFactory {
public:
    std::shared_ptr<pilot::IModelClient> Create(const pilot::AgentDefinition&, const loupe::AiSettings&) override
    {
        // A null client lets a run fail after the connection has succeeded, which is a different
        // path from the one ClosedSource takes.
        return nullptr;
    }
};

// By default the agent names no provider of its own, so the settings given to the chat decide.
// Passing another value makes the agent override them.
pilot::AgentDefinition Agent(pilot::AgentModelProvider provider = pilot::AgentModelProvider::GlobalSetting)
{
    // The table has two columns, of which NOTE is built with its last flags false. The chip test
    // later expects a column count of 1 for this table, so adding a column or changing those flags
    // changes that expectation.
    const pilot::AgentTable table(QStringLiteral("SALES"), QStringLiteral("ORDERS"), pilot::AgentTableKind::Ordinary,
        QString(), QString(), 3,
        QList<pilot::AgentColumn>{pilot::AgentColumn(QStringLiteral("ID")),
            pilot::AgentColumn(QStringLiteral("NOTE"), QStringLiteral("A"), 10, 0, false, false)});
    return pilot::AgentDefinition(QStringLiteral("a1"), QStringLiteral("Sales"), QString(), QStringLiteral("SQL"), 2,
        QString(), pilot::ZeroDateTime(), pilot::ZeroDateTime(), QStringLiteral("*"), pilot::AgentStatus::Ready, 7,
        QString(), QList<pilot::AgentTable>{table})
        .WithSuggestedQuestions(QList<QString>{QStringLiteral("Orders today?")})
        .WithRunSettings(pilot::AgentRunSettings(provider));
}

// The token counts 1500 and 90 are fixed here and repeated in the expected note of the answer
// test, so the two places must change together.
AgentRunResult Result(AgentDecision decision, std::optional<QueryResultTable> table = std::nullopt,
    QList<ConversationMessage> messages = {})
{
    return AgentRunResult(std::move(decision), std::move(table), QStringLiteral("SELECT 1"), 2,
        pilot::TokenUsage{1500, 90}, QStringLiteral("m"), std::chrono::milliseconds(2500), {},
        platform::LocalizedMessage(), std::move(messages));
}

// The suggestion "ignored" is there on purpose: a final answer must not offer suggestions even
// when its decision carries some, and the answer cases check exactly that.
AgentDecision Answer(const char* text)
{
    return AgentDecision(AgentDecisionKind::FinalAnswer, QString(), QString(), QString::fromUtf8(text),
        QString::fromUtf8(text), QString(), std::nullopt, QString(), QString(),
        QList<QString>{QStringLiteral("ignored")});
}

class AgentChat : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The localization service is one shared instance, so a language set elsewhere in the
        // process would carry over into these tests unless it is set again here.
        LocalizationService::Instance()->SetLanguage(0);
        m_store = std::make_shared<pilot::AgentFileStore>(m_dir.filePath(QStringLiteral("Agents")));
        m_history = std::make_shared<pilot::AgentHistoryStore>(m_dir.filePath(QStringLiteral("History")));
    }

    std::unique_ptr<AgentChatViewModel> Make(
        pilot::AgentDefinition definition = Agent(), loupe::AiSettings settings = loupe::AiSettings())
    {
        // The definition is saved before the chat is built, so the store already holds the agent
        // when a question is added to it. Every agent here has the id "a1", and the saving test
        // reads back the first stored definition.
        m_store->Save(definition);
        AgentChatServices services;
        services.dataSource = m_source;
        services.modelClients = std::make_shared<NoModels>();
        services.aiSettings = settings;
        services.fileStore = m_store;
        services.historyStore = m_history;
        auto chat = std::make_unique<AgentChatViewModel>(definition, &m_session, services);
        chat->Initialize();
        return chat;
    }

    // Members are destroyed in reverse order, so the temporary folder, declared first, goes last,
    // after the stores that work inside it. The session also outlives the chats, which tests hold
    // as locals and which were given only its address.
    QTemporaryDir m_dir;
    Session m_session;
    std::shared_ptr<ClosedSource> m_source = std::make_shared<ClosedSource>();
    std::shared_ptr<pilot::AgentFileStore> m_store;
    std::shared_ptr<pilot::AgentHistoryStore> m_history;
};

} // namespace

TEST(AgentMessage, AnAnswerShowsWhatItsRunGave)
{
    struct Case {
        const char* name;
        AgentRunResult result;
        bool usesCommandLine;
        QString text;
        bool giveUp;
        bool hasSuggestions;
        bool hasTable;
        bool hasTableRows;
        QString note;
    };
    // Built from the same two numbers that Result puts into each run, 1500 and 90.
    const QString tokens
        = ViewModelBase::FormatText(QString::fromLatin1(AgentMessageViewModel::TokensKey), qint64(1500), qint64(90));
    // A give-up has no answer text. What the message shows is the reason, "No such data.", and
    // unlike a final answer it does offer its suggestions.
    const AgentDecision giveUp(AgentDecisionKind::GiveUp, QString(), QString(), QString(), QString(), QString(),
        std::nullopt, QString(), QStringLiteral("No such data."), QList<QString>{QStringLiteral("Ask by month")});
    // The second and third cases mark the edge of a compact result: one row of four columns has a
    // table but no table rows, while one row of five columns is shown as rows. In the fourth case
    // the answer is only spaces, so a fixed text replaces it, and the command line note replaces
    // the token counts although the result still carries 1500 and 90.
    const QList<Case> cases{
        {"answer with rows", Result(Answer("Five."), Table(3, 2)), false, QStringLiteral("Five."), false, false, true,
            true, tokens},
        {"compact result", Result(Answer("One."), Table(1, 4)), false, QStringLiteral("One."), false, false, true,
            false, tokens},
        {"one row, five columns", Result(Answer("One."), Table(1, 5)), false, QStringLiteral("One."), false, false,
            true, true, tokens},
        {"no table, the tool", Result(Answer("  ")), true, Text(AgentMessageViewModel::NoAnswerTextKey), false, false,
            false, false, Text(AgentMessageViewModel::NoTokensKey)},
        {"give up", Result(giveUp), false, QStringLiteral("No such data."), true, true, false, false, tokens},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CreateAnswer returns a plain pointer, and the unique_ptr takes ownership so that each
        // case frees its own message. A new answer starts as working and becomes completed only
        // when a run result is applied.
        std::unique_ptr<AgentMessageViewModel> answer(AgentMessageViewModel::CreateAnswer(QStringLiteral("Q"), {}));
        EXPECT_TRUE(answer->IsWorking());
        answer->ApplyRunResult(c.result, c.usesCommandLine);
        EXPECT_TRUE(answer->IsCompleted());
        EXPECT_EQ(answer->Text(), c.text);
        EXPECT_EQ(answer->IsGiveUp(), c.giveUp);
        EXPECT_EQ(answer->HasSuggestions(), c.hasSuggestions);
        EXPECT_EQ(answer->HasResultTable(), c.hasTable);
        EXPECT_EQ(answer->HasTableRows(), c.hasTableRows);
        // The row count goes with the rows, not with the table: a compact result has a table but
        // leaves this text empty.
        EXPECT_EQ(answer->RowCountText().isEmpty(), !c.hasTableRows);
        EXPECT_EQ(answer->NoteText(), c.note);
        // This holds for the compact case too: Rows still has its one entry there, even though
        // HasTableRows is false.
        if (c.hasTable) {
            EXPECT_EQ(answer->Rows().size(), c.result.ResultTable()->RowCount()) << "every row is shown";
        }
    }
}

TEST(AgentMessage, CellsReadAsTheTableShowsThem)
{
    EXPECT_EQ(AgentMessageViewModel::FormatCell(QVariant()), QString::fromUtf8(AgentMessageViewModel::NullCell));
    // Bytes are shown as Base64. The bits 00000001 00000010 split into the values 0, 16 and 8,
    // which give "AQI" and one padding sign. The literal must not contain a zero byte, because
    // this QByteArray constructor stops at the first one.
    EXPECT_EQ(AgentMessageViewModel::FormatCell(QVariant(QByteArray("\x01\x02"))), QStringLiteral("AQI="));
    // A double shows only the decimals it needs, in the default locale: 2.5 keeps one, and 3.0 on
    // the next line loses its fraction and reads like the integer 3.
    EXPECT_EQ(AgentMessageViewModel::FormatCell(QVariant(2.5)), QLocale().toString(2.5, 'f', 1));
    EXPECT_EQ(AgentMessageViewModel::FormatCell(QVariant(3.0)), QLocale().toString(3));
    EXPECT_EQ(AgentMessageViewModel::FormatCell(QVariant(QStringLiteral("Ann"))), QStringLiteral("Ann"));
    // A Decimal keeps its scale, so 1.50 retains the trailing zero that a double would lose. The
    // expected text is put together from locale parts because the decimal sign may be a comma.
    EXPECT_EQ(
        AgentMessageViewModel::FormatCell(QVariant::fromValue(*platform::Decimal::TryParse(QStringLiteral("1.50")))),
        QLocale().toString(1) + QLocale().decimalPoint() + QStringLiteral("50"));
}

TEST(AgentChatHistory, EarlierExchangesGoOldestFirstButNeverTheLast)
{
    // Builds one question and one reply whose lengths add up to exactly the given size, also for
    // odd sizes: 11 becomes 5 and 6 characters.
    const auto exchange = [](int size) {
        return QList<ConversationMessage>{ConversationMessage(ConversationRole::Goal, QString(size / 2, u'q')),
            ConversationMessage(ConversationRole::ModelTurn, QString(size - size / 2, u'a'))};
    };
    // The limit is inclusive and whole exchanges are dropped from the oldest end. Sizes 10, 10, 10
    // add up to 30 and all stay; 10, 10, 11 make 31, so the first goes and 21 remain. With 50, 50,
    // 10 the last fits, but adding the 50 before it would give 60. In 10, 40 the last exchange
    // exceeds the limit by itself and is still kept.
    const struct {
        const char* name;
        QList<int> exchanges;
        qsizetype limit;
        int kept;
    } cases[]{
        {"under the limit", {10, 10, 10}, 30, 3},
        {"one over", {10, 10, 11}, 30, 2},
        {"only the last fits", {50, 50, 10}, 30, 1},
        {"the last alone is too long", {10, 40}, 30, 1},
        {"empty", {}, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ConversationMessage> conversation;
        for (int size : c.exchanges)
            conversation += exchange(size);
        const QList<ConversationMessage> bounded = AgentChatViewModel::BoundedHistory(conversation, c.limit);
        EXPECT_EQ(bounded.size(), 2 * c.kept);
        // What remains must be the unchanged tail of the conversation, so neither the order nor a
        // message's text may be altered to make it fit. Two messages per exchange explain the
        // factor.
        EXPECT_EQ(bounded, conversation.mid(conversation.size() - 2 * c.kept));
    }
    EXPECT_EQ(AgentChatViewModel::MaxHistoryCharacters, 60000);
}

TEST_F(AgentChat, BlankQuestionsAskNothingAndAnswerlessRatingsChangeNothing)
{
    auto chat = Make();
    chat->SetQuestion(QStringLiteral("   "));
    EXPECT_FALSE(chat->CanAsk());
    EXPECT_FALSE(chat->AskCommand()->CanExecute());
    // AskAsync is called directly, past the command's own check, to show that it refuses a blank
    // question itself: the typed spaces stay, no message is added and no connection is tried.
    testsupport::Run(chat->AskAsync());
    EXPECT_EQ(chat->Question(), QStringLiteral("   "));
    EXPECT_EQ(chat->Messages()->Count(), 0);
    EXPECT_EQ(m_source->connects, 0);

    // A failed question rates nothing and is not a conversation to continue.
    chat->SetQuestion(QStringLiteral("How many?"));
    testsupport::Run(chat->AskAsync());
    // Even a failed question leaves two messages, the question and an answer marked as failed. The
    // chat owns them; the pointer taken next is only borrowed.
    ASSERT_EQ(chat->Messages()->Count(), 2);
    AgentMessageViewModel* failed = chat->MessageList().last();
    EXPECT_TRUE(failed->IsFailed());
    EXPECT_EQ(failed->Text(), Text(AgentChatViewModel::DatabaseUnavailableKey));
    EXPECT_EQ(chat->ErrorMessage(),
        QStringLiteral("closed") + QString::fromUtf8(AgentChatViewModel::HintSeparator) + QStringLiteral("sign in"));
    EXPECT_FALSE(chat->HasAnswers());
    // The command receives its message as a QObject pointer inside a QVariant, so the cast to the
    // base type is needed for the value to be stored under that type.
    chat->RateHelpfulCommand()->Execute(QVariant::fromValue<QObject*>(failed));
    EXPECT_EQ(failed->Feedback(), 0);
    EXPECT_TRUE(m_history->LoadAll(QStringLiteral(""), 5).isEmpty());
}

TEST_F(AgentChat, WhatEscapesARunReachesTheCrashLogAndTheStatus)
{
    int reported = 0;
    // Setting a handler returns the one it replaces, which is kept here to be put back at the end.
    const auto previous
        = platform::SetUnhandledExceptionHandler([&](const QString&, std::exception_ptr) { ++reported; });
    // The model service gives no client: the run cannot even start.
    m_source.reset();
    // The connection succeeds here, so the failure comes from the run itself and the message reads
    // RunFailedKey, where a closed source would give DatabaseUnavailableKey.
    auto open = std::make_shared<OpenSource>();
    AgentChatServices services;
    services.dataSource = open;
    services.modelClients = std::make_shared<NoModels>();
    services.aiSettings = loupe::AiSettings();
    services.fileStore = m_store;
    services.historyStore = m_history;
    AgentChatViewModel chat(Agent(), &m_session, services);
    chat.Initialize();
    chat.SetQuestion(QStringLiteral("How many?"));
    testsupport::Run(chat.AskAsync());
    EXPECT_EQ(reported, 1);
    ASSERT_EQ(chat.Messages()->Count(), 2);
    EXPECT_TRUE(chat.MessageList().last()->IsFailed());
    EXPECT_EQ(chat.MessageList().last()->Text(), Text(AgentChatViewModel::RunFailedKey));
    EXPECT_EQ(chat.StatusMessage(), Text(AgentChatViewModel::RunFailedKey));
    EXPECT_FALSE(chat.ErrorMessage().isEmpty());
    EXPECT_FALSE(chat.IsBusy());
    // Asking clears the question box, so CanAsk is false because the question is blank and not
    // because the chat is still busy; the line above has already ruled that out.
    EXPECT_TRUE(chat.CanAsk() == false && chat.Question().isEmpty());
    // The lambda holds a reference to the local counter, so it must not stay installed once this
    // test has returned.
    platform::SetUnhandledExceptionHandler(previous);
}

TEST_F(AgentChat, SavingAQuestionStoresItOnceWhateverItsCase)
{
    auto chat = Make();
    ASSERT_EQ(chat->Suggestions().size(), 1);
    chat->SetQuestion(QStringLiteral("orders TODAY?"));
    // ClosedSource makes this run fail, which does not matter here: the answer message still knows
    // its question, and saving needs no result.
    testsupport::Run(chat->AskAsync());
    AgentMessageViewModel* answer = chat->MessageList().last();
    chat->SaveQuestionCommand()->Execute(QVariant::fromValue<QObject*>(answer));
    EXPECT_TRUE(answer->IsQuestionSaved());
    // Read back through the store, not from the view model. The differently cased question matches
    // the existing one, so the list keeps a single entry in its first spelling, while the message
    // is still marked as saved.
    EXPECT_EQ(m_store->LoadAll().Definitions().first().QuestionList(), QList<QString>{QStringLiteral("Orders today?")});

    chat->SetQuestion(QStringLiteral("Best customer?"));
    testsupport::Run(chat->AskAsync());
    chat->SaveQuestion(chat->MessageList().last());
    // The extra parentheses around the list keep the macro from taking the comma between its two
    // entries as an argument separator. A new question goes after those already stored.
    EXPECT_EQ(m_store->LoadAll().Definitions().first().QuestionList(),
        (QList<QString>{QStringLiteral("Orders today?"), QStringLiteral("Best customer?")}));
    EXPECT_EQ(chat->StatusMessage(), Text(AgentChatViewModel::QuestionSavedKey));
    ASSERT_EQ(chat->Suggestions().size(), 2);
    EXPECT_TRUE(chat->Suggestions().last().IsSaved());
}

TEST_F(AgentChat, TheAgentsProviderDecidesTheLabelAndTheTokenCounts)
{
    const loupe::AiSettings tool = loupe::AiSettings().WithProvider(loupe::AiProvider::CommandLineTool);
    const loupe::AiSettings api = loupe::AiSettings().WithProvider(loupe::AiProvider::AnthropicApi);
    // Each of these chats lives for one statement. The first two agents follow the settings; the
    // next two name their own provider, which wins over opposite settings in both directions.
    EXPECT_TRUE(Make(Agent(), tool)->UsesCommandLine());
    EXPECT_FALSE(Make(Agent(), api)->UsesCommandLine());
    EXPECT_FALSE(Make(Agent(pilot::AgentModelProvider::AnthropicApi), tool)->UsesCommandLine());
    EXPECT_TRUE(Make(Agent(pilot::AgentModelProvider::CommandLine), api)->UsesCommandLine());
    auto chat = Make(Agent(), tool);
    EXPECT_TRUE(chat->ProviderLabel().startsWith(Text(AgentChatViewModel::ProviderToolKey)));
    ASSERT_EQ(chat->TableChips().size(), 1);
    // The last argument is the expected column count: 1, although the agent's table is defined
    // with two columns.
    EXPECT_EQ(chat->TableChips().first().text,
        ViewModelBase::FormatText(
            QString::fromLatin1(AgentChatViewModel::TableChipKey), Agent().TableList().first().QualifiedName(), 1));
    EXPECT_EQ(chat->TableChips().first().colorIndex, 3);
    // A missing session is rejected in the constructor, before Initialize or any question.
    EXPECT_THROW(AgentChatViewModel(Agent(), nullptr, {}), platform::ArgumentNullError);
}

TEST(QuestionSuggestionDetail, TodayYesterdayOrTheDate)
{
    // The current time is passed in, so the results do not depend on the day the test runs.
    const QDateTime now(QDate(2026, 5, 10), QTime(18, 0));
    const auto detail = [&now](const QDateTime& time) {
        return QuestionSuggestion{QStringLiteral("q"), QuestionSuggestion::History, time}.DetailTextAt(now);
    };
    // A suggestion without a valid time gets no detail text at all.
    EXPECT_EQ(detail(QDateTime()), QString());
    EXPECT_EQ(detail(QDateTime(QDate(2026, 5, 10), QTime(9, 5))),
        ViewModelBase::FormatText(QString::fromLatin1(QuestionSuggestion::TodayKey), QStringLiteral("09:05")));
    // Yesterday is decided by calendar date, not by elapsed hours: 23:59 on the 9th is only 18
    // hours and 1 minute before now.
    EXPECT_EQ(detail(QDateTime(QDate(2026, 5, 9), QTime(23, 59))),
        ViewModelBase::FormatText(QString::fromLatin1(QuestionSuggestion::YesterdayKey), QStringLiteral("23:59")));
    EXPECT_EQ(detail(QDateTime(QDate(2026, 5, 1), QTime(7, 0))),
        QLocale().toString(QDateTime(QDate(2026, 5, 1), QTime(7, 0)), QStringLiteral("dd MMM HH:mm")));
}

// The data source over the data access view model: the host rule, the form's profiles, the
// credentials and the failures before any connect.
TEST(AgentDataSourceRules, OnlyTheSessionsHostIsOfferedAndSignInComesFirst)
{
    QTemporaryDir dir;
    const auto profile = [](const char* name, const char* host) {
        return keel::ConnectionProfile()
            .WithName(QString::fromLatin1(name))
            .WithHost(QString::fromLatin1(host))
            .WithUserName(QStringLiteral("CLERK"))
            .WithDatabaseKind(QStringLiteral("OdbcDsn"))
            .Normalize();
    };
    // The profile of the other host is saved first, so a source that simply took the first entry
    // would fail the checks below. The view model then reads the same file through a store of its
    // own.
    keel::ProfileStore(dir.filePath(QStringLiteral("p.json")))
        .SaveAll({profile("There", "other.example"), profile("Here", "db.example")});
    auto secrets = std::make_shared<MemorySecretStore>();
    DataAccessViewModel dataAccess(std::make_shared<keel::ProfileStore>(dir.filePath(QStringLiteral("p.json"))),
        secrets, std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::All()));
    dataAccess.Activate();
    Session session;
    // The case differs from the saved "db.example" on purpose: host names must match regardless of
    // case.
    session.SetHost(QStringLiteral("DB.example"));
    AgentDataSource source(DataConnectionAccessOf(&dataAccess), &session);

    EXPECT_TRUE(source.NeedsSignIn());
    EXPECT_EQ(source.ConnectionNames(), QStringList{QStringLiteral("Here")});
    EXPECT_EQ(source.FindConnectionForHost(QStringLiteral("db.EXAMPLE")), QStringLiteral("Here"));
    EXPECT_EQ(source.FindConnectionForHost(QStringLiteral("other.example")), QString());
    source.SelectConnection(QStringLiteral("There"));
    EXPECT_NE(dataAccess.SelectedProfileName(), QStringLiteral("There")) << "another host's profile is not selected";
    source.SelectConnection(QStringLiteral("Here"));
    EXPECT_EQ(dataAccess.SelectedProfileName(), QStringLiteral("Here"));

    // Before any sign-in, connecting asks for one even where the form could connect.
    dataAccess.SetPassword(QStringLiteral("typed"));
    // The failure line is reached only if connecting did not throw. Checking the message as well
    // tells the sign-in rule apart from other failures of the same exception type.
    try {
        testsupport::Run(source.ConnectAsync({}));
        ADD_FAILURE() << "connected without a sign-in";
    } catch (const ledger::DataAccessException& e) {
        EXPECT_EQ(e.Message(), ViewModelBase::Text(QString::fromLatin1(AgentDataSource::SignInRequiredKey)));
    }
    // An empty password keeps the one given before.
    source.SetCredentials(QStringLiteral("CLERK"), QString(), true);
    EXPECT_EQ(dataAccess.Password(), QStringLiteral("typed"));
    EXPECT_TRUE(source.HasStoredPassword());

    // A session not connected yet has no host: nothing is offered, and the failure says why.
    Session unconnected;
    AgentDataSource hostless(DataConnectionAccessOf(&dataAccess), &unconnected);
    EXPECT_TRUE(hostless.ConnectionNames().isEmpty());
    // No credentials were ever given to this source, yet the missing host is what it reports, so
    // that check comes before the one for a sign-in.
    try {
        testsupport::Run(hostless.ConnectAsync({}));
        ADD_FAILURE() << "connected without a host";
    } catch (const ledger::DataAccessException& e) {
        EXPECT_EQ(e.Message(), ViewModelBase::Text(QString::fromLatin1(AgentDataSource::NoHostKey)));
    }

    // Without data access nothing needs a sign-in and connecting fails at once.
    AgentDataSource none(nullptr, &session);
    EXPECT_FALSE(none.NeedsSignIn());
    EXPECT_TRUE(none.ConnectionNames().isEmpty());
    EXPECT_THROW(testsupport::Run(none.ConnectAsync({})), ledger::DataAccessException);
    // Disposal is run to its end while the session, the secrets and the folder still exist. The
    // sources, declared after the view model, are destroyed before it.
    testsupport::Run(dataAccess.DisposeAsync());
}

} // namespace vitrine
