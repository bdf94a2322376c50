// The data agents as a user drives them through the running application, offscreen: the main
// view over a real root, its session connected to the TN5250 test host through the connection
// form, the data access panel signed in to a SQLite database through a saved profile and
// unixODBC (the host's catalogue and one library's files attached, as the IBM i stand-in), Tools
// > Agents through the menu, an agent built over a table of the catalogue page by page in the
// editor, and a question asked with Enter, which aihost answers with a statement, then the final
// answer. The chat shows the answer, the rows SQLite gave, the steps and aihost's token counts;
// the history holds the run, Helpful rewrites its rating, the question comes back as a
// suggestion, the workbook exported through the picker reads back in openpyxl with the cells
// shown. Signed in to another host instead, nothing reaches aihost or SQLite; not signed in,
// the question waits in the chat's sign-in form, through a wrong password, until it connects.

#include "main_view_fixture.h"
#include "shared_hosts.h"
#include "sqlite_stand_in.h"

#include "keel/settings/profile_store.h"
#include "keel/tests/ftp/document_tools.h"
#include "ledger/data_access_exception.h"
#include "ledger/data_feature_switches.h"
#include "ledger/odbc/odbc_connector.h"
#include "loupe/ai/ai_credential_provider.h"
#include "loupe/ai/ai_settings_store.h"
#include "pilot/agents/agent_file_store.h"
#include "pilot/history/agent_history_store.h"
#include "testing/aihost/ai_host.h"
#include "testing/ibmi/host_catalogue.h"
#include "vitrine/agents/agent_chat_view_model.h"
#include "vitrine/agents/agent_editor_view_model.h"
#include "vitrine/agents/agent_message_view_model.h"
#include "vitrine/agents/agent_panel_view_model.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/toolkit/localization_service.h"

#include <QDir>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <testsupport/leak_pause.h>
#include <testsupport/sqlite_catalogue.h>
#include <testsupport/sqlite_database.h>
#include <testsupport/sqlite_dialect.h>
#include <testsupport/test_pki.h>

#include <algorithm>
#include <functional>
#include <optional>

using mainviewtest::MainViewTest;
using vitrine::AgentChatViewModel;
using vitrine::AgentMessageViewModel;
using vitrine::AgentPanelViewModel;
using namespace overlaytest;
using namespace agentstest;

namespace {

const QString Question = QStringLiteral("Who lives outside Madrid");
const char* FirstStatement = "SELECT NAME, CITY FROM SHOPLIB.CUSTOMERS WHERE CITY <> 'Madrid'";
const char* FinalStatement = "SELECT NAME, CITY FROM SHOPLIB.CUSTOMERS WHERE CITY <> 'Madrid' ORDER BY NAME";

// The visible text items below the item, top to bottom and left to right.
QStringList ShownTexts(QQuickItem& item)
{
    QList<QQuickItem*> texts;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
        if (!at->isVisible())
            return;
        if (at->inherits("QQuickText"))
            texts.append(at);
        for (QQuickItem* child : at->childItems())
            collect(child);
    };
    collect(&item);
    std::stable_sort(texts.begin(), texts.end(), [](QQuickItem* a, QQuickItem* b) {
        const QPointF pa = a->mapToScene(QPointF(0, 0));
        const QPointF pb = b->mapToScene(QPointF(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QStringList shown;
    for (QQuickItem* text : texts)
        shown.append(TextOf(*text));
    return shown;
}

class AgentsWindowEndToEnd : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        ASSERT_FALSE(testsupport::SqliteOdbcDriver::DriverLibrary().isEmpty()) << "the SQLite ODBC driver is missing";
        ASSERT_TRUE(ledger::DataFeatureSwitches::Current().DataAccess()) << "a desktop build offers data access";
        vitrine::LocalizationService::Instance()->SetLanguage(0);

        testsupport::SqliteDatabase(Path("main.db")).Execute(QStringLiteral("CREATE TABLE placeholder (x INTEGER);"));
        testsupport::WriteCatalogueDatabase(Path("qsys2.db"), ibmi::HostCatalogue::Sample());
        testsupport::SqliteDatabase(Path("shoplib.db"))
            .Execute(QStringLiteral("CREATE TABLE CUSTOMERS (CUSNO INTEGER, NAME TEXT, CITY TEXT);"
                                    "INSERT INTO CUSTOMERS VALUES (1, 'Ann', 'Madrid'), (2, 'Max', 'Quito'),"
                                    " (3, 'Bob', 'Lima');"));
        auto guard = std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::Current());
        guard->RegisterConnector(ledger::DataProviderKind::OdbcDsn,
            std::make_shared<SqliteConnector>(m_journal,
                // The host's catalogue (QSYS2) and the library's files, then closed to changes.
                QStringList{testsupport::AttachCatalogueStatement(Path("qsys2.db")),
                    QStringLiteral("ATTACH DATABASE '%1' AS SHOPLIB").arg(Path("shoplib.db")),
                    QStringLiteral("PRAGMA query_only = 1")}));
        vitrine::AppServices::SetDataAccessGuard(guard);

        // The session's host first, so the data access panel offers it.
        const auto profile = [this](const char* name, const char* host) {
            return keel::ConnectionProfile()
                .WithName(QString::fromLatin1(name))
                .WithHost(QString::fromLatin1(host))
                .WithUserName(QStringLiteral("CLERK"))
                .WithDatabaseKind(QStringLiteral("OdbcDsn"))
                .WithDatabaseExtra(testsupport::SqliteOdbcDriver::ConnectionString(Path("main.db")))
                .Normalize();
        };
        keel::ProfileStore().SaveAll({profile("Here", "127.0.0.1"), profile("There", "other.example")});

        // The AI settings as the settings window stores them: the Messages API at aihost, its key
        // in the environment; the service's certificate signed by the test's authority.
        ASSERT_TRUE(m_ai.Listen());
        loupe::AiSettingsStore().Save(loupe::AiSettings()
                                          .WithProvider(loupe::AiProvider::AnthropicApi)
                                          .WithApiKeySource(loupe::ApiKeySource::EnvironmentVariable)
                                          .WithBaseAddress(m_ai.BaseAddress())
                                          .WithMaxRetries(0)
                                          .WithProxyMode(loupe::ProxyMode::NoProxy)
                                          .WithStreaming(false));
        m_previousKey = qgetenv(loupe::AiCredentialProvider::ApiKeyVariable);
        m_hadKey = qEnvironmentVariableIsSet(loupe::AiCredentialProvider::ApiKeyVariable);
        qputenv(loupe::AiCredentialProvider::ApiKeyVariable, "sk-test");
        QSslConfiguration tls = m_previousTls;
        tls.addCaCertificates(QSslCertificate::fromData(m_pki.AuthorityPem(), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(tls);

        ASSERT_NE(Open(true), nullptr);
        m_harness.Window().resize(1100, 800);
    }

    void TearDown() override
    {
        if (m_window)
            m_window->close();
        WindowHarness::RunDeferredDeletes();
        MainViewTest::TearDown();
        vitrine::AppServices::SetDataAccessGuard(m_previousGuard);
        QSslConfiguration::setDefaultConfiguration(m_previousTls);
        if (m_hadKey)
            qputenv(loupe::AiCredentialProvider::ApiKeyVariable, m_previousKey);
        else
            qunsetenv(loupe::AiCredentialProvider::ApiKeyVariable);
    }

    QString Path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    vitrine::DataAccessViewModel& DataAccess() { return *m_root->DataAccess(); }
    AgentPanelViewModel& Panel() { return *qobject_cast<AgentPanelViewModel*>(m_root->CurrentAgentPanel()); }

    // The session on the TN5250 host through the connection form.
    void ConnectSession()
    {
        FillForm(QStringLiteral("127.0.0.1"), QString::number(m_hosts.Terminal().Port()));
        Press(Item("connectionConnect"));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Session().IsConnected() && !Session().IsKeyboardLocked(); }))
            << Session().Status().toStdString();
    }

    // The data access panel from the Session menu, signed in to the profile with the password typed.
    void SignInToData(const char* profile)
    {
        Trigger("menuDataAccess");
        ASSERT_TRUE(Item("dataAccessPanel").isVisible());
        ASSERT_TRUE(DataAccess().SelectProfile(QString::fromLatin1(profile)));
        TypeInto(Item("dataAccessPassword"), DbPassword);
        ASSERT_TRUE(Item("dataAccessConnect").isEnabled());
        Press(Item("dataAccessConnect"));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return DataAccess().IsConnected() && !DataAccess().IsBusy(); }))
            << DataAccess().Status().toStdString();
    }

    // Opens an agent's chat from its card in the list.
    void OpenChat(const QString& id)
    {
        m_window->grabWindow();
        QQuickItem* card = WindowHarness::Find(*m_window, QStringLiteral("agentCard_") + id);
        ASSERT_NE(card, nullptr);
        Press(*FindBelow(*card, QStringLiteral("agentCardOpen")));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Chat() != nullptr; })) << Panel().StatusMessage().toStdString();
        m_window->grabWindow();
    }

    // Tools > Agents: the tab's window, shown at a size that holds the chat and its table.
    void OpenAgents()
    {
        Trigger("menuAgents");
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                auto* quick = qobject_cast<QQuickWindow*>(window);
                if (quick && quick->isVisible() && quick->objectName() == QLatin1String("agentsWindow"))
                    m_window = quick;
            }
            return m_window && m_window->property("opened").toBool();
        }));
        EXPECT_EQ(m_window->property("viewModel").value<QObject*>(), m_root->CurrentAgentPanel());
        m_window->showNormal();
        m_window->resize(1440, 900);
        ASSERT_TRUE(WindowHarness::Exposed(*m_window));
        m_window->grabWindow();
    }

    QQuickItem& In(const char* name)
    {
        QQuickItem* item = m_window ? WindowHarness::Find(*m_window, QString::fromLatin1(name)) : nullptr;
        if (item == nullptr) {
            ADD_FAILURE() << "no item " << name;
            static QQuickItem missing;
            return missing;
        }
        return *item;
    }

    // The first visible item below `under` (depth first) with the object name, or null.
    static QQuickItem* Shown(QQuickItem& under, const QString& name)
    {
        if (!under.isVisible())
            return nullptr;
        if (under.objectName() == name)
            return &under;
        for (QQuickItem* child : under.childItems()) {
            if (QQuickItem* found = Shown(*child, name))
                return found;
        }
        return nullptr;
    }

    // The message's delegate in the chat.
    QQuickItem* MessageView(AgentMessageViewModel* message)
    {
        std::function<QQuickItem*(QQuickItem*)> below = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == QLatin1String("agentMessage")
                && item->property("item").value<QObject*>() == message)
                return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = below(child))
                    return found;
            }
            return nullptr;
        };
        return below(m_window->contentItem());
    }

    // A control of the message's delegate, pressed where it is drawn once the list has settled.
    void PressIn(AgentMessageViewModel* message, const char* name)
    {
        QQuickItem* control = nullptr;
        for (int round = 0; round < 50 && control == nullptr; ++round) {
            m_window->grabWindow();
            QCoreApplication::processEvents();
            QQuickItem* view = MessageView(message);
            control = view ? Shown(*view, QString::fromLatin1(name)) : nullptr;
        }
        ASSERT_NE(control, nullptr) << name;
        QPointF last(-1, -1);
        for (int round = 0; round < 50 && control->mapToScene(QPointF(0, 0)) != last; ++round) {
            last = control->mapToScene(QPointF(0, 0));
            m_window->grabWindow();
            QCoreApplication::processEvents();
        }
        Press(*control);
    }

    // The question typed into the chat's box and asked with Enter.
    void AskWithEnter(const QString& question)
    {
        QQuickItem& box = In("agentQuestionBox");
        Press(box);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return box.hasActiveFocus(); }));
        for (const QChar c : question)
            QTest::keyClick(m_window, c.toLatin1());
        QTest::keyClick(m_window, Qt::Key_Return);
    }

    AgentChatViewModel* Chat() { return Panel().CurrentChat(); }

    // A stored agent over SHOPLIB.CUSTOMERS, ready to run on the session's host.
    static pilot::AgentDefinition CustomerAgent()
    {
        using namespace pilot;
        const AgentTable customers(QStringLiteral("SHOPLIB"), QStringLiteral("CUSTOMERS"), AgentTableKind::Ordinary,
            QString(), QStringLiteral("Customer master"), 1,
            QList<AgentColumn>{AgentColumn(QStringLiteral("CUSNO"), QStringLiteral("P"), 7, 0, true),
                AgentColumn(QStringLiteral("NAME"), QStringLiteral("A"), 30, 0),
                AgentColumn(QStringLiteral("CITY"), QStringLiteral("A"), 40, 0)});
        return AgentDefinition(QStringLiteral("cust"), QStringLiteral("Customers"), QString(), QStringLiteral("SQL"), 1,
            QStringLiteral("CLERK"), ZeroDateTime(), ZeroDateTime(), QStringLiteral("*"), AgentStatus::Ready, 7,
            QStringLiteral("127.0.0.1"), QList<AgentTable>{customers});
    }

    std::shared_ptr<ledger::DataAccessGuard> m_previousGuard = vitrine::AppServices::DataAccessGuard();
    QSslConfiguration m_previousTls = QSslConfiguration::defaultConfiguration();
    QByteArray m_previousKey;
    bool m_hadKey = false;
    QTemporaryDir m_folder;
    testsupport::SqliteOdbcDriver m_driver;
    sharedhosts::SharedHosts m_hosts;
    testsupport::TestPki m_pki{QStringLiteral("agents window test authority")};
    aihost::AiHost m_ai{m_pki.Issue({QStringLiteral("localhost"), QStringLiteral("127.0.0.1")})};
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    QPointer<QQuickWindow> m_window;
};

} // namespace

TEST_F(AgentsWindowEndToEnd, AnAgentBuiltInTheEditorAnswersInTheChatWithRowsTokensHistoryAndWorkbook)
{
    ConnectSession();
    SignInToData("Here");
    OpenAgents();
    ASSERT_TRUE(In("agentListView").isVisible());
    EXPECT_EQ(Panel().TotalCount(), 0);

    // The editor, page by page through its own controls.
    Press(In("agentsNew"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Panel().IsEditorMode(); }));
    m_window->grabWindow();
    auto* editor = qobject_cast<vitrine::AgentEditorViewModel*>(Panel().CurrentEditor());
    ASSERT_NE(editor, nullptr);
    TypeInto(In("agentEditorName"), QStringLiteral("Customers"));
    Press(In("agentEditorNext"));
    ASSERT_EQ(editor->Step(), 2);
    m_window->grabWindow();
    // The open data connection reaches the session's host: no sign-in, the catalogue over SQL.
    EXPECT_FALSE(editor->NeedsSignIn());
    TypeInto(In("agentEditorLibrary"), QStringLiteral("shoplib"));
    ASSERT_TRUE(In("agentEditorLoadCatalog").isEnabled()) << editor->CatalogHint().toStdString();
    Press(In("agentEditorLoadCatalog"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !editor->IsBusy() && editor->CatalogEntries()->Count() > 0; }))
        << editor->StatusMessage().toStdString();
    EXPECT_EQ(m_hosts.Ftp().AcceptedCount(), 0) << "nothing went over FTP";
    QQuickItem* customers = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        m_window->grabWindow();
        std::function<QQuickItem*(QQuickItem*)> below = [&](QQuickItem* item) -> QQuickItem* {
            if (item->isVisible() && item->property("checkable").isValid()
                && TextOf(*item) == QLatin1String("CUSTOMERS"))
                return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = below(child))
                    return found;
            }
            return nullptr;
        };
        customers = below(&In("agentEditorCatalog"));
        return customers != nullptr;
    }));
    Press(*customers);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return editor->Tables()->Count() == 1; }));
    for (int step = 3; step <= 7; ++step) {
        Press(In("agentEditorNext"));
        ASSERT_EQ(editor->Step(), step);
    }
    EXPECT_TRUE(editor->ValidationText().isEmpty()) << editor->ValidationText().toStdString();
    // At the last page the button saves.
    Press(In("agentEditorNext"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Panel().IsListMode(); })) << Panel().StatusMessage().toStdString();
    ASSERT_EQ(Panel().AllItems().size(), 1);
    vitrine::AgentListItem* built = Panel().AllItems().first();
    EXPECT_FALSE(built->IsIncomplete());
    const pilot::AgentDefinition definition = built->Definition();
    ASSERT_EQ(definition.TableList().size(), 1);
    EXPECT_EQ(definition.TableList().first().QualifiedName(), QStringLiteral("SHOPLIB/CUSTOMERS"));
    EXPECT_EQ(definition.HostName(), QStringLiteral("127.0.0.1"));

    // The chat; the question asked with Enter.
    ASSERT_NO_FATAL_FAILURE(OpenChat(definition.Id()));
    ASSERT_TRUE(In("agentChatView").isVisible());
    EXPECT_FALSE(In("agentChatSignIn").isVisible()) << "the open connection serves";

    QList<aihost::Reply> replies{
        aihost::Reply::Answer(QStringLiteral("{\"action\":\"RUN_SQL\",\"sql\":\"%1\",\"purpose\":\"away\"}")
                                  .arg(QString::fromLatin1(FirstStatement))),
        aihost::Reply::Answer(
            QStringLiteral("{\"action\":\"FINAL_ANSWER\",\"answer\":\"Bob and Max.\",\"short_answer\":\"Bob and "
                           "Max.\",\"explanation\":\"Two live elsewhere.\",\"final_sql\":\"%1\"}")
                .arg(QString::fromLatin1(FinalStatement)))};
    replies[0].inputTokens = 1500;
    replies[0].outputTokens = 210;
    replies[1].inputTokens = 1710;
    replies[1].outputTokens = 95;
    for (const aihost::Reply& reply : replies)
        m_ai.Enqueue(reply);
    const int statementsBefore = int(m_journal->statements.size());
    AskWithEnter(Question);
    AgentChatViewModel& chat = *Chat();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return chat.MessageList().size() == 2 && !chat.IsBusy(); }));
    AgentMessageViewModel* answer = chat.MessageList().last();
    ASSERT_TRUE(answer->IsCompleted()) << answer->Text().toStdString() << chat.ErrorMessage().toStdString();
    EXPECT_EQ(m_ai.CountRequests("/v1/messages"), 2);
    EXPECT_EQ(TextOf(In("agentQuestionBox")), QString());
    // Both statements reached SQLite, the final one as the answer's.
    const QStringList asked = m_journal->statements.mid(statementsBefore);
    ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(asked[0].startsWith(QString::fromLatin1(FirstStatement))) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].startsWith(QString::fromLatin1(FinalStatement))) << asked[1].toStdString();

    // What the chat's view shows of it.
    m_window->grabWindow();
    QQuickItem* view = MessageView(answer);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TextOf(*Shown(*view, QStringLiteral("agentAnswerText"))), QStringLiteral("Bob and Max."));
    const QStringList header = ShownTexts(*Shown(*view, QStringLiteral("agentResultHeader")));
    EXPECT_EQ(header, (QStringList{QStringLiteral("NAME"), QStringLiteral("CITY")}));
    QList<QStringList> rows;
    QQuickItem* rowList = Shown(*view, QStringLiteral("agentResultRows"));
    ASSERT_NE(rowList, nullptr);
    const QStringList cells = ShownTexts(*rowList);
    for (qsizetype at = 0; at + 1 < cells.size(); at += 2)
        rows.append(cells.mid(at, 2));
    EXPECT_EQ(rows,
        (QList<QStringList>{
            {QStringLiteral("Bob"), QStringLiteral("Lima")}, {QStringLiteral("Max"), QStringLiteral("Quito")}}));
    // One statement on the way to the final one; the tokens are the sums of aihost's replies.
    const QString stats = TextOf(*Shown(*view, QStringLiteral("agentAnswerStats")));
    EXPECT_EQ(stats, answer->StatsText());
    EXPECT_TRUE(stats.startsWith(QStringLiteral("Queries: 1 "))) << stats.toStdString();
    EXPECT_TRUE(stats.endsWith(QStringLiteral(" rows: 2"))) << stats.toStdString();
    qint64 input = 0;
    qint64 output = 0;
    for (const aihost::Reply& reply : replies) {
        input += reply.inputTokens;
        output += reply.outputTokens;
    }
    EXPECT_EQ(TextOf(*Shown(*view, QStringLiteral("agentAnswerNote"))),
        vitrine::ViewModelBase::FormatText(QString::fromLatin1(AgentMessageViewModel::TokensKey), input, output));

    // The history file holds the run.
    pilot::AgentHistoryStore history(QDir(pilot::AgentFileStore().Folder())
                                         .filePath(QString::fromLatin1(pilot::AgentHistoryStore::HistoryFolderName)));
    QList<pilot::StoredAgentRun> runs = history.LoadAll(definition.Id(), 10);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().Question(), Question);
    EXPECT_EQ(runs.first().Answer(), QStringLiteral("Bob and Max."));
    EXPECT_EQ(runs.first().InputTokens(), input);
    EXPECT_EQ(runs.first().OutputTokens(), output);
    EXPECT_EQ(runs.first().Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(runs.first().Rating(), pilot::RunRating::None);

    // Helpful, pressed on the answer, is written into the stored run.
    PressIn(answer, "agentAnswerHelpful");
    EXPECT_TRUE(answer->IsHelpful());
    EXPECT_EQ(history.LoadAll(definition.Id(), 10).first().Rating(), pilot::RunRating::Helpful);

    // The workbook through the window's picker holds the cells shown.
    const testsupport::ForeignLeaksPause dialog;
    PressIn(answer, "agentAnswerExport");
    QObject* picker = m_window->findChild<QObject*>(QStringLiteral("agentAnswerPicker"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return picker->property("visible").toBool(); }));
    EXPECT_TRUE(picker->property("selectedFile").toUrl().toLocalFile().endsWith(QStringLiteral(".xlsx")));
    const QString workbook = Path("answer.xlsx");
    picker->setProperty("selectedFile", QUrl::fromLocalFile(workbook));
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "accepted"));
    QMetaObject::invokeMethod(picker, "close");
    ASSERT_TRUE(QFileInfo::exists(workbook)) << chat.StatusMessage().toStdString();
    ASSERT_TRUE(doctools::HasOpenpyxl()) << "python3-openpyxl is installed by scripts/setup";
    const doctools::ToolRun read = doctools::RunOpenpyxl(workbook, R"py(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in sheet.iter_rows(values_only=True):
    print("|".join(str(v) for v in row))
)py");
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    // Its headers name the columns as the agent describes them (the catalogue's text here).
    QStringList headers;
    for (const QString& name : header) {
        QString described = name;
        for (const pilot::AgentColumn& column : definition.TableList().first().ColumnList()) {
            if (column.Name() == name && !column.Description().trimmed().isEmpty())
                described = column.Description();
        }
        headers.append(described);
    }
    EXPECT_EQ(headers.first(), QStringLiteral("Customer name"));
    QStringList shown{headers.join(u'|')};
    for (const QStringList& row : rows)
        shown.append(row.join(u'|'));
    EXPECT_EQ(read.output.split(u'\n', Qt::SkipEmptyParts), shown);

    // Back in the list and in the chat again, the question is offered as a suggestion.
    Press(In("agentChatBack"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Panel().IsListMode(); }));
    m_window->grabWindow();
    QQuickItem* card = WindowHarness::Find(*m_window, QStringLiteral("agentCard_") + definition.Id());
    ASSERT_NE(card, nullptr);
    Press(*FindBelow(*card, QStringLiteral("agentCardOpen")));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Chat() != nullptr && Panel().IsChatMode(); }));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        m_window->grabWindow();
        QQuickItem* suggestions = Shown(*m_window->contentItem(), QStringLiteral("agentChatSuggestions"));
        return suggestions && ShownTexts(*suggestions).contains(Question);
    }));
}

TEST_F(AgentsWindowEndToEnd, SignedInToAnotherHostTheChatAsksForTheSignInAndNothingLeaves)
{
    pilot::AgentFileStore().Save(CustomerAgent());
    ConnectSession();
    SignInToData("There");
    const int statementsBefore = int(m_journal->statements.size());
    const int connectsBefore = m_journal->connects;
    OpenAgents();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Panel().TotalCount() == 1; }));
    ASSERT_NO_FATAL_FAILURE(OpenChat(QStringLiteral("cust")));

    // The form offers only the session's host.
    ASSERT_TRUE(In("agentChatSignIn").isVisible());
    EXPECT_EQ(In("agentChatConnection").property("model").toStringList(), QStringList{QStringLiteral("Here")});
    m_ai.Enqueue(aihost::Reply::Answer(QStringLiteral("{\"action\":\"FINAL_ANSWER\",\"answer\":\"No.\"}")));
    AskWithEnter(Question);
    AgentChatViewModel& chat = *Chat();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return chat.MessageList().size() == 2 && !chat.IsBusy(); }));
    EXPECT_TRUE(chat.MessageList().last()->IsFailed());
    EXPECT_EQ(chat.PendingQuestion(), Question);
    m_window->grabWindow();
    EXPECT_TRUE(In("agentChatSignIn").isVisible());
    EXPECT_EQ(m_ai.Requests().size(), 0) << "the AI service hears nothing";
    EXPECT_EQ(m_journal->statements.size(), statementsBefore) << "SQLite runs no statement";
    EXPECT_EQ(m_journal->connects, connectsBefore);
    EXPECT_EQ(DataAccess().Connection()->Profile(), QStringLiteral("There")) << "nothing replaced it unasked";
}

TEST_F(AgentsWindowEndToEnd, AQuestionAskedBeforeTheSignInIsAskedOnceTheFormHasConnected)
{
    pilot::AgentFileStore().Save(CustomerAgent());
    ConnectSession();
    OpenAgents();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Panel().TotalCount() == 1; }));
    ASSERT_NO_FATAL_FAILURE(OpenChat(QStringLiteral("cust")));
    AgentChatViewModel& chat = *Chat();
    ASSERT_TRUE(In("agentChatSignIn").isVisible());

    // Asked first: it waits in the form, nothing went out.
    AskWithEnter(Question);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return chat.MessageList().size() == 2 && !chat.IsBusy(); }));
    EXPECT_EQ(chat.PendingQuestion(), Question);
    EXPECT_EQ(m_journal->connects, 0);

    // A wrong password: the form and the question stay, the box is empty again.
    TypeInto(In("agentChatPassword"), QStringLiteral("wrong"));
    Press(In("agentChatConnect"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_journal->connects == 1 && !chat.IsBusy(); }));
    m_window->grabWindow();
    EXPECT_TRUE(In("agentChatSignIn").isVisible());
    EXPECT_EQ(TextOf(In("agentChatPassword")), QString());
    EXPECT_EQ(chat.PendingQuestion(), Question);
    EXPECT_FALSE(In("agentChatConnect").isEnabled()) << "no password to connect with";
    EXPECT_EQ(m_ai.Requests().size(), 0);

    // The right one, with Enter in the box: signed in, the question is asked and answered.
    m_ai.Enqueue(aihost::Reply::Answer(
        QStringLiteral("{\"action\":\"FINAL_ANSWER\",\"answer\":\"Bob and Max.\",\"short_answer\":\"Bob and Max.\","
                       "\"final_sql\":\"%1\"}")
            .arg(QString::fromLatin1(FinalStatement))));
    TypeInto(In("agentChatPassword"), DbPassword);
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return chat.MessageList().size() == 4 && !chat.IsBusy(); }))
        << chat.StatusMessage().toStdString();
    AgentMessageViewModel* answer = chat.MessageList().last();
    EXPECT_TRUE(answer->IsCompleted()) << answer->Text().toStdString() << chat.ErrorMessage().toStdString();
    EXPECT_EQ(answer->QuestionText(), Question);
    EXPECT_TRUE(chat.PendingQuestion().isEmpty());
    m_window->grabWindow();
    EXPECT_FALSE(In("agentChatSignIn").isVisible());
    EXPECT_EQ(m_ai.CountRequests("/v1/messages"), 1);
    // The shared connection is the agent's now; the data access panel shows it, with no password kept.
    EXPECT_TRUE(DataAccess().IsConnected());
    EXPECT_EQ(DataAccess().Connection()->Profile(), QStringLiteral("Here"));
    EXPECT_TRUE(DataAccess().Password().isEmpty());
}
