// The pictures of docs/screenshots/: each scene of the main window, in the dark and the light
// theme, in English and in Spanish, switched live as a user switches them. Each picture is
// kept under test-artifacts/screenshots/ as SCENE-THEME-LANGUAGE.png, and no text of it may
// be cut short: every visible text fits its room or wraps.

#include "main_view_fixture.h"

#include "keel/tests/terminal/telnet_test_support.h"
#include "loupe/tests/analysis/fixture_files.h"
#include "shared_hosts.h"
#include "testing/aitool/fake_tool.h"
#include "testing/ftphost/ftp_host_server.h"
#include "testing/host5250/wide_screens.h"
#include "vitrine/agents/agent_chat_view_model.h"
#include "vitrine/agents/agent_panel_view_model.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/analysis/file_analysis_view_model.h"
#include "vitrine/analysis/member_analysis_view_model.h"
#include "vitrine/backup/library_backup_view_model.h"
#include "vitrine/connection/profile_form_view_model.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/shell/desktop_windows.h"
#include "vitrine/spool_export/host_export_view_model.h"

#include <testsupport/refused_port.h>
#include <testsupport/voice_fakes.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <functional>

using namespace overlaytest;
using mainviewtest::MainViewTest;
using telnettest::LoopbackHost;

namespace {

// Visible texts below the item that are cut short: elided, or wider than their room with
// nothing to wrap or cut them.
void CollectClipped(QQuickItem& item, QStringList& clipped)
{
    // An invisible or fully transparent item ends the walk for its whole subtree. Opacity
    // multiplies down the tree, so a child of a transparent item is not drawn either, although its
    // own opacity still reads 1.
    if (!item.isVisible() || item.opacity() == 0)
        return;
    // Properties are read by name, so the walk needs no private Qt Quick header. An item without
    // this property gives an invalid QVariant, which keeps it out of the check below.
    const QVariant truncated = item.property("truncated");
    const QString text = item.property("text").toString();
    if (truncated.isValid() && !text.isEmpty() && item.inherits("QQuickText")) {
        const bool elided = truncated.toBool();
        const bool overflows = item.property("wrapMode").toInt() == 0 && item.property("elide").toInt() == 0
            && item.implicitWidth() > item.width() + 1 && item.width() > 0;
        // The object name and at most 60 characters of the text go into the failure message,
        // enough to find the item in the QML. A text without an object name is listed with its
        // words alone.
        if (elided || overflows)
            clipped << QStringLiteral("%1 \"%2\"").arg(item.objectName(), text.left(60));
    }
    // A text that was reported still has its children visited, and all results gather in the
    // caller's one list, so a single run names every text found in the scene.
    for (QQuickItem* child : item.childItems())
        CollectClipped(*child, clipped);
}

// The fixture of every scene here: a test brings the view to the state it wants to show and then
// hands over to TakeEach, which does the switching, the pictures and the check for cut texts.
class Pictures : public MainViewTest {
protected:
    // The scene in both themes and both languages: a picture of each (of the main window, or
    // of the window given), and no text cut short.
    // Every language, or only the one given (-1 for all): a scene whose texts were made when
    // its work ran is taken once per language, the work run again in each.
    void TakeEach(const QString& scene, QQuickWindow* shown = nullptr, qint32 onlyLanguage = -1)
    {
        // Theme and language are switched on the root view in either case; this only decides which
        // window is drawn and searched for cut texts.
        QQuickWindow& window = shown ? *shown : m_harness.Window();
        // The numbers are the arguments the theme command takes, the names only go into the file
        // name. The same holds for the languages below.
        const struct {
            qint32 theme;
            const char* themeName;
        } themes[] = {{0, "dark"}, {2, "light"}};
        const struct {
            qint32 language;
            const char* languageName;
        } languages[] = {{0, "en"}, {1, "es"}};
        for (const auto& [theme, themeName] : themes) {
            for (const auto& [language, languageName] : languages) {
                // With -1 this never skips, which gives four pictures. With 1 the English passes
                // are skipped and two remain, dark-es and light-es.
                if (onlyLanguage >= 0 && language != onlyLanguage)
                    continue;
                m_root->SelectThemeCommand()->Execute(theme);
                m_root->SelectLanguageCommand()->Execute(language);
                // Lets events queued by the two switches be handled before anything is drawn, so
                // that the picture does not show the previous theme or language.
                QCoreApplication::processEvents();
                // The image is dropped on purpose: rendering a frame makes Qt Quick polish its
                // items, so layouts and texts have their new sizes before the picture is kept and
                // the texts are measured.
                window.grabWindow();
                // For scene signed-on in the second theme and second language this gives
                // signed-on-light-es.
                const QString name = QStringLiteral("%1-%2-%3")
                                         .arg(scene, QString::fromLatin1(themeName), QString::fromLatin1(languageName));
                // Saved before the texts are checked, so a scene that fails still leaves the
                // picture that shows why.
                WindowHarness::Screenshot(window, QStringLiteral("screenshots/%1.png").arg(name));
                QStringList clipped;
                CollectClipped(*window.contentItem(), clipped);
                // An EXPECT rather than an ASSERT: a cut text in one language does not keep the
                // remaining pictures from being taken.
                EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << ": " << clipped.join(u'\n').toStdString();
            }
        }
        // Every call ends in dark and English, whatever was asked for. A test that loops over
        // languages must therefore select its language again on each pass, and texts compared
        // after a call are the English ones.
        m_root->SelectThemeCommand()->Execute(0);
        m_root->SelectLanguageCommand()->Execute(0);
    }

    void Resize(int width, int height)
    {
        // Window and page get the same size, so the page fills the picture exactly, with neither a
        // margin nor a part outside the window.
        m_harness.Window().resize(width, height);
        m_page->setSize(QSizeF(width, height));
    }

    // Signs on as a user would, through the form and the keyboard. It needs the view opened with
    // the connection panel and a host whose first screen asks for user and password; it returns at
    // the main menu with the keyboard unlocked.
    void SignOn(const LoopbackHost& host)
    {
        FillForm(QStringLiteral("127.0.0.1"), QString::number(host.Options().Port()));
        Press(Item("connectionConnect"));
        // Being connected is not enough: the host must also have unlocked the keyboard, or the
        // first letters of the user name would be typed into a locked screen.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Session().IsConnected() && !Session().IsKeyboardLocked(); }));
        ASSERT_TRUE(TerminalHasFocus());
        Type(QStringLiteral("testusr"));
        // Moves from the user field to the password field; without it the password would be typed
        // on behind the user name.
        QTest::keyClick(&m_harness.Window(), Qt::Key_Tab);
        Type(QStringLiteral("testpsw"));
        QTest::keyClick(&m_harness.Window(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Row(1).endsWith(QStringLiteral("IBM i Main Menu")); }));
        // A wait of its own, as the menu's title may be on the screen before the host unlocks the
        // keyboard, and callers type straight after this.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !Session().IsKeyboardLocked(); }));
    }
};

} // namespace

TEST_F(Pictures, TheConnectionPanel)
{
    ASSERT_NE(Open(true), nullptr);
    Resize(900, 640);
    // The address is only shown: nothing here presses Connect, so the scene needs no host.
    FillForm(QStringLiteral("as400.example.com"), QStringLiteral("23"));
    TypeInto(Item("connectionProfileName"), QStringLiteral("Production"));
    m_root->ProfileForm()->SetUseTls(true);
    TakeEach(QStringLiteral("connection-panel"));
}

TEST_F(Pictures, ARefusedConnection)
{
    ASSERT_NE(Open(true), nullptr);
    Resize(900, 640);
    // Held in a variable until the test ends, so the port it stands for stays its own while the
    // connection is tried.
    const testsupport::RefusedPort closed;
    FillForm(QStringLiteral("127.0.0.1"), QString::number(closed.Port()));
    Press(Item("connectionConnect"));
    // The attempt runs asynchronously after the press, so the picture has to wait until the
    // session reports the failure.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Session().HasFailure(); }));
    TakeEach(QStringLiteral("connection-failure"));
}

TEST_F(Pictures, ASignedOnSessionWithEveryKeyBar)
{
    LoopbackHost host(QStringLiteral("signon"));
    ASSERT_NE(Open(true), nullptr);
    Resize(900, 640);
    SignOn(host);
    // This command toggles, so running it again at the end of the test puts the key bars back as
    // they were found.
    m_root->ToggleLowerKeyBarsCommand()->Execute();
    // A second session gives the picture more than one tab. The connection panel is closed next,
    // and the first session is selected again because that is the one signed on.
    m_root->NewSessionCommand()->Execute();
    m_root->CloseConnectionPanelCommand()->Execute();
    // The command takes its session as a QObject pointer inside a QVariant, hence the explicit
    // type: deduced, the variant would hold a pointer of the session's own class.
    m_root->SelectSessionCommand()->Execute(QVariant::fromValue<QObject*>(m_root->Sessions()->At(0)));
    TakeEach(QStringLiteral("signed-on"));
    m_root->ToggleLowerKeyBarsCommand()->Execute();
}

TEST_F(Pictures, TheWideScreen)
{
    LoopbackHost host(QStringLiteral("wide"));
    ASSERT_NE(Open(true), nullptr);
    Resize(1340, 760);
    // Has to come before SignOn, since a telnet client names its terminal type to the host while
    // the connection is being set up.
    m_root->ProfileForm()->SetTerminalType(QString::fromLatin1(keel::WideTerminalTypeColor));
    SignOn(host);
    Type(QStringLiteral("1"));
    QTest::keyClick(&m_harness.Window(), Qt::Key_Return);
    // Waits for the first line of the list itself, as the screen before it also has an unlocked
    // keyboard and would satisfy a wait for that alone.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return Row(host5250::wide::ListFirstRow) == host5250::wide::ListLines().front().trimmed(); }));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Session().IsKeyboardLocked(); }));
    TakeEach(QStringLiteral("wide-list"));
}

TEST_F(Pictures, TheKeyboardHelp)
{
    ASSERT_NE(Open(true), nullptr);
    Resize(900, 640);
    m_root->CloseConnectionPanelCommand()->Execute();
    m_root->OpenKeyBindingHelpCommand()->Execute();
    TakeEach(QStringLiteral("keyboard-help"));
}

TEST_F(Pictures, TheQuestionBeforeASessionEnds)
{
    LoopbackHost host(QStringLiteral("signon"));
    ASSERT_NE(Open(true), nullptr);
    Resize(900, 640);
    SignOn(host);
    // Running the command to its end closes nothing yet: it returns with the question open, and
    // the session waits for the answer.
    testsupport::Run(m_root->CloseSessionCommand()->ExecuteAsync());
    ASSERT_TRUE(m_root->Confirmation()->IsOpen());
    TakeEach(QStringLiteral("session-end"));
    // Answers the question by backing out, so that it is not still open when the fixture is taken
    // down.
    m_root->Confirmation()->Cancel();
}

TEST_F(Pictures, TheUpdateCardWithoutASource)
{
    ASSERT_NE(Open(true), nullptr);
    Resize(900, 640);
    m_root->CloseConnectionPanelCommand()->Execute();
    // The check is run to its end first, so the card shows its outcome and not a check in
    // progress.
    testsupport::Run(m_root->UpdateCheck()->CheckCommand()->ExecuteAsync());
    ASSERT_TRUE(m_root->UpdateCheck()->IsOpen());
    // Without a source the card says so, and there is no start-up check to switch on.
    EXPECT_TRUE(Item("updateNoSource").isVisible());
    EXPECT_FALSE(Item("updateCheckAtStartup").isEnabled());
    EXPECT_EQ(TextOf(Item("updateStatus")), Text("UpdateNotConfigured"));
    TakeEach(QStringLiteral("update-card"));
}

TEST_F(Pictures, TheAiSettingsPanelAndWindow)
{
    ASSERT_NE(Open(true), nullptr);
    Resize(900, 640);
    m_root->CloseConnectionPanelCommand()->Execute();
    m_root->OpenAiSettingsCommand()->Execute();
    ASSERT_TRUE(m_root->IsAiSettingsOpen());
    TakeEach(QStringLiteral("ai-settings-panel"));
    // The panel is closed before the window opens; both show the same settings view model, and the
    // window should be pictured on its own.
    m_root->CloseAiSettingsCommand()->Execute();

    // A QPointer, because the window is deleted by Qt and not by this test: the pointer turns null
    // by itself when that happens.
    QPointer<QQuickWindow> window = vitrine::DesktopWindows::OpenAiSettingsWindow(
        m_harness.Engine(), &m_harness.Window(), m_root->AiSettings(), {});
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    TakeEach(QStringLiteral("ai-settings-window"), window);
    window->close();
    // Closing may only schedule the deletion. Running it here destroys the window while the engine
    // and the settings it is bound to still exist.
    WindowHarness::RunDeferredDeletes();
}

TEST_F(Pictures, TheVoiceSettingsWindow)
{
    ASSERT_NE(Open(true), nullptr);
    Resize(900, 640);
    m_root->CloseConnectionPanelCommand()->Execute();
    Trigger("menuVoiceSettings");
    QPointer<QQuickWindow> window;
    for (QWindow* shown : QGuiApplication::topLevelWindows()) {
        // The menu action hands back no window, so it is looked for by its title in the current
        // language. The search must come before any switch of language; with no match the pointer
        // stays null and the assertion below fails.
        if (shown->isVisible() && shown->title() == Text("VoiceSettings.Title"))
            window = qobject_cast<QQuickWindow*>(shown);
    }
    ASSERT_TRUE(window);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    TakeEach(QStringLiteral("agents-voice-settings"), window);
    window->close();
    WindowHarness::RunDeferredDeletes();
}

TEST_F(Pictures, TheHostExportPanelWithTheListRead)
{
    LoopbackHost host(QStringLiteral("main-menu"));
    ASSERT_NE(Open(true), nullptr);
    Resize(1100, 900);
    FillForm(QStringLiteral("127.0.0.1"), QString::number(host.Options().Port()));
    Press(Item("connectionConnect"));
    // This host starts at its main menu, so there is no sign-on to go through; a command line and
    // an unlocked keyboard mark the session as ready.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Session().HasCommandLine() && !Session().IsKeyboardLocked(); }));
    m_root->CloseConnectionPanelCommand()->Execute();
    m_root->OpenHostExportCommand()->Execute();
    ASSERT_TRUE(m_root->IsHostExportOpen());
    vitrine::HostExportViewModel& panel = *m_root->CurrentHostExport();
    // The rows exist only once the list has been read, so this has to finish before any of them is
    // selected below.
    testsupport::Run(panel.LoadListCommand()->ExecuteAsync());
    ASSERT_TRUE(panel.HasListed());
    panel.SetFormat(keel::SpoolExportFormat::Workbook);
    // The first and third rows are selected and the second is left, so the picture shows both
    // states. The list must hold at least three rows, as at() does not accept an index beyond the
    // end.
    for (int row : {0, 2})
        panel.VisibleItems().at(row)->SetIsSelected(true);
    TakeEach(QStringLiteral("host-export"));
    m_root->CloseHostExportCommand()->Execute();
}

// After a check with warnings: the user holds no save authority and may not save one object,
// which the panel lists to copy or to send to the operator.
TEST_F(Pictures, TheLibraryBackupPanelAfterACheckWithWarnings)
{
    ftphost::FtpHostServer ftp(ftphost::FtpHostState::Sample());
    ASSERT_TRUE(ftp.Listen());
    // One object of the library is refused to the user, set before the check runs; this is what
    // gives the panel an item to list.
    ftp.State().backup.FindLibrary(QStringLiteral("MYLIB"))->objects[0].denied = true;
    LoopbackHost host(QStringLiteral("signon"));
    QTemporaryDir folder;
    ASSERT_NE(Open(true), nullptr);
    // Tall enough for the whole panel, the check's lines included.
    Resize(1100, 1560);
    testsupport::Run(Session().ConnectAsync(host.Options()));
    m_root->CloseConnectionPanelCommand()->Execute();
    vitrine::LibraryBackupViewModel& backup = *m_root->SelectedSession()->LibraryBackup();
    // The port is known only after the server has begun to listen, and the panel needs it before
    // the check connects.
    backup.SetFtpPort(ftp.Port());
    m_root->OpenLibraryBackupCommand()->Execute();
    ASSERT_TRUE(m_root->IsLibraryBackupOpen());
    backup.SetLibrary(QStringLiteral("MYLIB"));
    backup.SetUser(QStringLiteral("TESTUSR"));
    backup.SetPassword(QStringLiteral("TESTPSW"));
    backup.SetFolder(folder.filePath(QStringLiteral("backups")));
    testsupport::Run(backup.CheckPrerequisitesCommand()->ExecuteAsync());
    // Both conditions are asserted before the pictures, so a check that passed without warnings
    // fails here and is not kept as the scene.
    ASSERT_TRUE(backup.NeedsAttention());
    ASSERT_TRUE(backup.HasPrerequisiteItems());
    TakeEach(QStringLiteral("library-backup"));
}

// A member read through the editor and analysed by the command-line tool: the findings and the
// generated source, ready to go back through the session.
TEST_F(Pictures, TheMemberAnalysisPanelWithAnAnswer)
{
    sharedhosts::SharedHosts hosts;
    aitool::FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    const QJsonObject answer{{"summary", "Greets the caller and ends."},
        {"issueList",
            QJsonArray{QJsonObject{{"riskLevel", "serious"}, {"lnNbr", 3}, {"header", "The greeting is not checked"},
                {"analysis", "DSPLY may fail without a message queue."}, {"reasons", "Batch jobs end abnormally."},
                {"correction", "Check the result."}}}},
        {"recommendedSteps", "     C     'Hello'       DSPLY\n     C                   SETON                    LR"}};
    // The answer is nested: it is written as compact JSON and placed as a string in the result
    // field of the outer object, so a reader has to parse twice.
    tool.Configure(QJsonObject{{"result", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}});
    ASSERT_NE(Open(true), nullptr);
    Resize(1100, 1800);
    m_root->AiSettings()->SetToolPath(tool.Path());
    // The tool path is set first, since the connection test runs the tool found there.
    testsupport::Run(m_root->AiSettings()->TestConnectionAsync());
    hosts.Connect(Session());
    m_root->CloseConnectionPanelCommand()->Execute();
    m_root->OpenMemberAnalysisCommand()->Execute();
    ASSERT_TRUE(m_root->IsMemberAnalysisOpen());
    vitrine::MemberAnalysisViewModel& panel = *m_root->CurrentMemberAnalysis();
    panel.SetSourceLibrary(QStringLiteral("MYLIB"));
    panel.SetSourceMember(QStringLiteral("HELLO"));
    panel.SetSourceType(QStringLiteral("RPGLE"));
    testsupport::Run(panel.ReadMemberAsync());
    ASSERT_TRUE(panel.HasLoadedSource()) << panel.Status().toStdString();
    panel.SetInstructionText(QStringLiteral("Find faults"));
    for (const qint32 language : {0, 1}) {
        // Needed on each pass, because TakeEach goes back to English at its end, and needed before
        // the analysis, whose texts are made in the language current while it runs.
        m_root->SelectLanguageCommand()->Execute(language);
        testsupport::Run(panel.AnalyzeAsync());
        ASSERT_TRUE(panel.HasGeneratedSource()) << panel.Status().toStdString();
        // The null window means the main one; each pass takes the dark and the light picture of
        // its language.
        TakeEach(QStringLiteral("member-analysis-panel"), nullptr, language);
    }
    m_root->CloseMemberAnalysisCommand()->Execute();
    // The hosts are local to this test and go before the fixture's session does, so the session is
    // ended while its host is still there.
    testsupport::Run(Session().DisconnectAsync());
}

// After an analysis of a few local files: the list with its main file, the request with its
// estimate, and the answer with its finding.
TEST_F(Pictures, TheFileAnalysisPanelWithAnAnswer)
{
    aitool::FakeTool tool;
    ASSERT_TRUE(tool.Ok());
    const QJsonObject answer{{"summary", "Order entry; the customer number is used before it is checked."},
        {"issueList",
            QJsonArray{QJsonObject{{"riskLevel", "serious"}, {"lnNbr", 12}, {"header", "Unchecked customer number"},
                {"analysis", "The customer is not looked up before the order is written."},
                {"reasons", "Orders go astray."}, {"correction", "Chain to CUSTMAST first."}}}},
        {"recommendedSteps", "     C     CUSNO         CHAIN     CUSTMAST"}};
    tool.Configure(QJsonObject{{"result", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}});
    QTemporaryDir folder;
    // Copies in a folder of their own keep the fixture files untouched and let the scan find
    // exactly these four, which the count below relies on.
    for (const char* name : {"cusinq.rpg", "CUSTMAST.pf", "ORDCLOSE.clle", "ORDDSPF.dspf"})
        ASSERT_TRUE(QFile::copy(fixtures::Path(QString::fromLatin1(name)), folder.filePath(QString::fromLatin1(name))));
    ASSERT_NE(Open(true), nullptr);
    Resize(1100, 2020);
    m_root->AiSettings()->SetToolPath(tool.Path());
    testsupport::Run(m_root->AiSettings()->TestConnectionAsync());
    ASSERT_TRUE(m_root->AiSettings()->IsConfigurationVerified());
    m_root->CloseConnectionPanelCommand()->Execute();
    m_root->OpenFileAnalysisCommand()->Execute();
    ASSERT_TRUE(m_root->IsFileAnalysisOpen());
    vitrine::FileAnalysisViewModel& panel = *m_root->FileAnalysis();
    panel.SetFolder(folder.path());
    testsupport::Run(panel.ScanFolderAsync());
    ASSERT_EQ(panel.Files().Count(), 4);
    panel.SetInstructionText(QStringLiteral("Find the faults and fix them"));
    for (const qint32 language : {0, 1}) {
        m_root->SelectLanguageCommand()->Execute(language);
        testsupport::Run(panel.AnalyzeAsync());
        // The one entry of the answer's issue list must arrive as one finding; on failure the
        // panel's status is printed to tell why.
        ASSERT_EQ(panel.Findings().size(), 1) << panel.Status().toStdString();
        TakeEach(QStringLiteral("file-analysis-panel"), nullptr, language);
    }
    m_root->CloseFileAnalysisCommand()->Execute();
}

// The platform's speech components, stand-ins that listen until told otherwise, for one test.
class ScopedSpeech {
public:
    ScopedSpeech()
    {
        vitrine::AppServices::SetSpeechRecognizerFactory(
            [](const pilot::VoiceSettings&) { return std::make_shared<testsupport::FakeSpeechRecognizer>(); });
        vitrine::AppServices::SetVoiceActivityMonitorFactory(
            [] { return std::make_shared<testsupport::FakeVoiceActivityMonitor>(); });
    }
    ~ScopedSpeech()
    {
        vitrine::AppServices::SetSpeechRecognizerFactory(nullptr);
        vitrine::AppServices::SetVoiceActivityMonitorFactory(nullptr);
    }
    // A copy would clear the factories when it is destroyed, while the original still counts on
    // them.
    ScopedSpeech(const ScopedSpeech&) = delete;
    ScopedSpeech& operator=(const ScopedSpeech&) = delete;
};

// The agents window from Tools over the tab's panel: the list with two agents, the chat with a
// completed answer and its table, the hands-free panel listening over it, and the editor of a
// new agent.
TEST_F(Pictures, TheAgentsWindowListChatAndEditor)
{
    const ScopedSpeech speech;
    ASSERT_NE(Open(true), nullptr);
    m_root->CloseConnectionPanelCommand()->Execute();
    auto* panel = qobject_cast<vitrine::AgentPanelViewModel*>(m_root->CurrentAgentPanel());
    // A null panel means a build without data access, where the scene cannot exist, so the test is
    // skipped and does not fail.
    if (panel == nullptr)
        GTEST_SKIP() << "no data access in this build";
    panel->CreateFromTemplate();
    Trigger("menuAgents");
    QPointer<QQuickWindow> window;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        for (QWindow* shown : QGuiApplication::topLevelWindows()) {
            // Matched by object name, which does not change with the language as a title does.
            if (shown->isVisible() && shown->objectName() == QLatin1String("agentsWindow"))
                window = qobject_cast<QQuickWindow*>(shown);
        }
        return window != nullptr;
    }));
    // Back to the normal state first, since a maximised window need not take the size asked for
    // next.
    window->showNormal();
    window->resize(1440, 900);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    // Waits for the agent made from the template to be listed; first() further down needs a list
    // that is not empty.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return panel->TotalCount() == 1; }));
    TakeEach(QStringLiteral("agents-list"), window);

    vitrine::AgentListItem* sample = panel->AllItems().first();
    panel->OpenChat(sample);
    ASSERT_NE(panel->CurrentChat(), nullptr) << panel->StatusMessage().toStdString();
    {
        vitrine::AgentChatViewModel* chat = panel->CurrentChat();
        const QString question = QStringLiteral("Balance by account?");
        QList<pilot::QueryColumn> header{pilot::QueryColumn(QStringLiteral("ACCOUNT"), QStringLiteral("CHAR"), false),
            pilot::QueryColumn(QStringLiteral("BALANCE"), QStringLiteral("DECIMAL"), true)};
        QList<ledger::DataRow> rows;
        // Rows run from account 43000 with 1250.5 to account 43003 with 5002, in the order of the
        // two columns above.
        for (int r = 0; r < 4; ++r)
            rows.append(ledger::DataRow{QVariant(QStringLiteral("4300%1").arg(r)), QVariant(1250.5 * (r + 1))});
        // The decision and result are built by hand, so no model and no database take part and the
        // picture is the same on every run.
        const pilot::AgentDecision decision(pilot::AgentDecisionKind::FinalAnswer, QString(), QString(),
            QStringLiteral("Four accounts hold a balance."), QStringLiteral("Four accounts hold a balance."), QString(),
            std::nullopt, QString(), QString(), QList<QString>{});
        const pilot::AgentRunResult result(decision,
            pilot::QueryResultTable(header, rows, false, std::chrono::milliseconds(3)),
            QStringLiteral("SELECT ACCOUNT, BALANCE FROM BALANCES"), 1, pilot::TokenUsage{1200, 80},
            QStringLiteral("m"), std::chrono::milliseconds(900), {}, platform::LocalizedMessage(), {});
        chat->Messages()->Append(vitrine::AgentMessageViewModel::CreateQuestion(question, false));
        auto* answer = vitrine::AgentMessageViewModel::CreateAnswer(question, QDateTime::currentDateTimeUtc());
        // The result is applied before the answer is appended, so the chat receives a finished
        // message and not one still waiting.
        answer->ApplyRunResult(result, false);
        chat->Messages()->Append(answer);
        TakeEach(QStringLiteral("agents-chat"), window);

        // Hands-free, listening: started in each language, so that its greeting is in it.
        vitrine::AgentChatVoice& voice = *chat->Voice();
        testsupport::Run(voice.SetInputModeCommand()->ExecuteAsync(1));
        for (const qint32 language : {0, 1}) {
            m_root->SelectLanguageCommand()->Execute(language);
            // The command's return value is checked, so a start that is refused fails here at once
            // instead of running into the time limit of the wait.
            ASSERT_TRUE(voice.StartHandsFreeCommand()->Execute({}));
            ASSERT_TRUE(
                testsupport::WaitUntil([&] { return voice.HandsFreeState() == pilot::HandsFreeState::Listening; }));
            TakeEach(QStringLiteral("agents-hands-free"), window, language);
            // Stopped after each pass, so that the next one starts afresh and greets in its own
            // language.
            testsupport::Run(voice.StopHandsFreeAsync());
        }
        // Leaves the chat before the editor is opened, as list, chat and editor share this one
        // panel.
        panel->BackToList();
    }

    panel->NewAgent();
    ASSERT_TRUE(panel->IsEditorMode());
    TakeEach(QStringLiteral("agents-editor"), window);
    window->close();
    WindowHarness::RunDeferredDeletes();
}
