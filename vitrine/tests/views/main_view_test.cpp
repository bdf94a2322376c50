// The main view offscreen over a real root view model on the private settings and profile
// files: a user fills the connection panel, connects to the loopback host and signs on by
// typing into the terminal; an invalid form cannot connect and a refused connect shows the
// failure card; the keyboard comes back to the terminal when the last panel closes; the
// protocol trace window follows the session with the password masked; and the functions
// that need a desktop window or a working link say so on the session's notice.

#include "overlay_test_support.h"

#include "keel/settings/profile_store.h"
#include "keel/settings/settings_store.h"
#include "keel/settings/update_checker.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/trace_entry.h"
#include "keel/tests/terminal/telnet_test_support.h"
#include "platform/folders.h"
#include "vitrine/forms/profile_form_view_model.h"
#include "vitrine/main/link_launcher.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/terminal/terminal_control.h"
#include "vitrine/terminal/trace_entry_list_model.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#include <testsupport/tasks.h>

#include <memory>

using namespace overlaytest;
using namespace std::chrono_literals;
using telnettest::LoopbackHost;
using vitrine::LinkLauncher;
using vitrine::MainViewModel;
using vitrine::ProfileFormViewModel;
using vitrine::TerminalSessionViewModel;
using vitrine::ViewModelBase;

namespace {

QByteArray Ebcdic(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(keel::CodePageCatalog::Default().EncodeChar(c)));
    return bytes;
}

// Records the addresses handed to the launcher, and opens them or not.
class RecordingLauncher {
public:
    explicit RecordingLauncher(bool accept)
        : m_previous(LinkLauncher::Instance()->SetHandler([this, accept](const QUrl& address) {
            opened << address.toString();
            return accept;
        }))
    {
    }
    ~RecordingLauncher() { LinkLauncher::Instance()->SetHandler(m_previous); }

    QStringList opened;

private:
    LinkLauncher::Handler m_previous;
};

// A window the page opened, by its title, or null.
QQuickWindow* OpenedWindow(const QString& title)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

class MainViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh installation, whatever ran before in this process.
        QDir(platform::ApplicationDataFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(platform::ApplicationDataFolder()));
    }

    void TearDown() override
    {
        // Windows a failed test left open.
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window != &m_harness.Window() && window->isVisible())
                window->close();
        }
        if (m_root)
            testsupport::Run(m_root->DisposeAsync());
        WindowHarness::RunDeferredDeletes();
        EXPECT_EQ(m_harness.TakeWarnings(), QStringList());
    }

    // The page over a root whose update check asks no server.
    QQuickItem* Open(bool hasDesktopWindows, std::chrono::milliseconds splash = 0ms)
    {
        auto settings = std::make_shared<vitrine::SettingsService>();
        auto checker = std::make_shared<keel::UpdateChecker>(keel::UpdateCheckOptions(QUrl(), QString(), 1s));
        auto* update = new vitrine::UpdateCheckViewModel(settings, checker, keel::VersionNumber({1, 0, 0}));
        m_root = std::make_unique<MainViewModel>(settings, nullptr, splash, update);
        m_page
            = m_harness.Load(QStringLiteral("import QtQuick\nimport Bridge\nMainView { width: 900; height: 700 }\n"));
        if (m_page == nullptr) {
            ADD_FAILURE() << "MainView did not load: " << m_harness.TakeWarnings().join(u'\n').toStdString();
            return nullptr;
        }
        EXPECT_TRUE(m_page->setProperty("viewModel", QVariant::fromValue(m_root.get())));
        EXPECT_TRUE(m_page->setProperty("hasDesktopWindows", hasDesktopWindows));
        EXPECT_TRUE(WindowHarness::Exposed(m_harness.Window()));
        return m_page;
    }

    QQuickItem& Item(const char* name) { return Require(m_harness, name); }
    QQuickItem& Terminal() { return Item("terminal"); }
    TerminalSessionViewModel& Session() { return *m_root->CurrentTerminal(); }

    // A menu action of the page, triggered as its menu item or shortcut does.
    void Trigger(const char* action)
    {
        QObject* found = m_page->findChild<QObject*>(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        ASSERT_TRUE(QMetaObject::invokeMethod(found, "trigger"));
        QCoreApplication::processEvents();
    }

    bool TerminalHasFocus()
    {
        return testsupport::WaitUntil([&] { return Terminal().hasActiveFocus(); });
    }

    void Type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(&m_harness.Window(), c.toLatin1());
    }

    void FillForm(const QString& host, const QString& port)
    {
        TypeInto(Item("connectionHost"), host);
        TypeInto(Item("connectionPort"), port);
    }

    QString Row(int row)
    {
        const TerminalSessionViewModel& session = Session();
        return session.Terminal() ? session.Terminal()->Screen().RowText(row).trimmed() : QString();
    }

    // The root outlives the page, as it does in the application.
    std::unique_ptr<MainViewModel> m_root;
    QmlHarness m_harness;
    QQuickItem* m_page = nullptr;
};

} // namespace

// The main road: the connection panel, the sign-on typed into the terminal, the status bar,
// the trace window live and masked, a second tab by its shortcut and back.
TEST_F(MainViewTest, SignsOnThroughTheConnectionPanelAndTheTerminal)
{
    LoopbackHost host(QStringLiteral("signon"));
    ASSERT_NE(Open(true), nullptr);
    QQuickItem& panel = Item("connectionPanel");
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(Item("sessionTabStrip").isVisible()) << "one tab: no strip";
    EXPECT_FALSE(Item("upperKeyBar").isEnabled()) << "no keys without a connection";
    EXPECT_FALSE(Item("statusConnectionDot").property("connected").toBool());
    const QString port = QString::number(host.Options().Port());
    FillForm(QStringLiteral("127.0.0.1"), port);
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/main-view-connection.png"));

    Press(Item("connectionConnect"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Session().IsConnected() && !Session().IsKeyboardLocked(); }))
        << Session().Status().toStdString();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(m_root->IsAnyPanelOpen());
    ASSERT_TRUE(TerminalHasFocus()) << "the closed panel hands the keyboard to the terminal";
    EXPECT_EQ(Row(1), QStringLiteral("Sign On"));
    auto* control = qobject_cast<vitrine::TerminalControl*>(&Terminal());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Emulator(), Session().Terminal());
    EXPECT_EQ(control->PaletteName(), m_root->PaletteName());

    Type(QStringLiteral("testusr"));
    QTest::keyClick(&m_harness.Window(), Qt::Key_Tab);
    Type(QStringLiteral("testpsw"));
    QTest::keyClick(&m_harness.Window(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Row(1).endsWith(QStringLiteral("IBM i Main Menu")); }))
        << Row(1).toStdString() << " / " << Session().Notice().toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Session().IsKeyboardLocked(); }));

    EXPECT_TRUE(Item("statusConnectionDot").property("connected").toBool());
    EXPECT_EQ(TextOf(Item("statusEndpoint")), QStringLiteral("127.0.0.1:") + port);
    EXPECT_EQ(TextOf(Item("statusText")), Session().Status());
    EXPECT_EQ(TextOf(Item("statusCursor")), Session().CursorPositionText());
    EXPECT_FALSE(Item("statusKeyboardLocked").isVisible());
    EXPECT_TRUE(Item("upperKeyBar").isEnabled());
    EXPECT_FALSE(Item("statusUpdate").isVisible()) << "no update on offer";
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/main-view-signed-on.png"));

    // The trace window lists what the session sent and received, the password masked.
    const int traced = int(Session().TraceBuffer()->Snapshot().size());
    Trigger("menuProtocolTrace");
    QPointer<QQuickWindow> trace = OpenedWindow(Text("TraceWindowTitle"));
    ASSERT_TRUE(trace);
    EXPECT_EQ(trace->transientParent(), &m_harness.Window());
    ASSERT_TRUE(WindowHarness::Exposed(*trace));
    QQuickItem* list = WindowHarness::Find(*trace, QStringLiteral("traceEntries"));
    ASSERT_NE(list, nullptr);
    auto* entries = list->property("model").value<vitrine::TraceEntryListModel*>();
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries->Count(), traced);
    const QByteArray user = Ebcdic(QStringLiteral("TESTUSR"));
    const QByteArray mask(7, char(keel::TraceEntry::HiddenByte));
    int signOnRecords = 0;
    for (const keel::TraceEntry& entry : entries->Entries()) {
        for (const QString& password : {QStringLiteral("testpsw"), QStringLiteral("TESTPSW")})
            EXPECT_FALSE(entry.Data().contains(Ebcdic(password))) << entry.Text().toStdString();
        if (entry.Direction() == keel::TraceDirection::Outbound && entry.Data().contains(user)
            && entry.Data().contains(mask))
            ++signOnRecords;
    }
    EXPECT_EQ(signOnRecords, 1) << "the sign-on went out with its user and a masked password";

    // Live: a key sent now shows at once; a flood keeps the newest 500. Back in the main
    // window the keyboard is the terminal's again.
    m_harness.Window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_harness.Window()));
    ASSERT_TRUE(TerminalHasFocus());
    QTest::keyClick(&m_harness.Window(), Qt::Key_F3);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Row(1) == QStringLiteral("Sign On"); })) << "F3 signs off";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return entries->Count() > traced; }));
    for (int i = 0; i < 600; ++i)
        Session().TraceBuffer()->Add(keel::TraceDirection::Inbound, QByteArray::fromHex("0004120000"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return entries->Count() == TerminalSessionViewModel::TraceCapacity; }));
    EXPECT_EQ(entries->At(0).Sequence(), Session().TraceBuffer()->TotalCount());
    WindowHarness::Screenshot(*trace, QStringLiteral("views/main-view-trace.png"));
    trace->close();
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(trace.isNull());

    // A second tab by its shortcut shows the strip and a fresh terminal; the first tab's
    // screen is back with its tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_harness.Window()));
    ASSERT_TRUE(TerminalHasFocus());
    QTest::keyClick(&m_harness.Window(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(m_root->Sessions()->Count(), 2);
    m_harness.Window().grabWindow();
    EXPECT_TRUE(Item("sessionTabStrip").isVisible());
    EXPECT_EQ(control->Emulator(), nullptr) << "the new tab has no session yet";
    EXPECT_TRUE(panel.isVisible()) << "a new tab asks where to connect";
    Press(Item("sessionTab0"));
    EXPECT_EQ(m_root->SelectedSession(), m_root->Sessions()->At(0));
    EXPECT_EQ(control->Emulator(), Session().Terminal());
    EXPECT_EQ(TextOf(Item("statusEndpoint")), QStringLiteral("127.0.0.1:") + port);
}

TEST_F(MainViewTest, AnInvalidFormCannotConnectAndARefusedOneShowsTheFailureCard)
{
    ASSERT_NE(Open(true), nullptr);
    QQuickItem& connect = Item("connectionConnect");
    QQuickItem& validation = Item("connectionValidation");
    const struct {
        const char* host;
        const char* port;
        const char* problem;
    } invalid[] = {
        {"", "23", ProfileFormViewModel::HostRequiredKey},
        {"127.0.0.1", "", ProfileFormViewModel::PortInvalidKey},
        {"127.0.0.1", "70000", ProfileFormViewModel::PortInvalidKey},
    };
    for (const auto& c : invalid) {
        FillForm(QString::fromLatin1(c.host), QString::fromLatin1(c.port));
        EXPECT_TRUE(validation.isVisible()) << c.host << ":" << c.port;
        EXPECT_EQ(TextOf(validation), Text(c.problem)) << c.host << ":" << c.port;
        EXPECT_FALSE(connect.isEnabled()) << c.host << ":" << c.port;
    }

    const quint16 closed = telnettest::ClosedPort();
    FillForm(QStringLiteral("127.0.0.1"), QString::number(closed));
    EXPECT_FALSE(validation.isVisible());
    ASSERT_TRUE(connect.isEnabled());
    Press(connect);
    QQuickItem& card = Item("failureCard");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return card.isVisible(); })) << Session().Status().toStdString();
    EXPECT_EQ(TextOf(Item("failureTitle")), Text("ConnectionRefusedTitle"));
    EXPECT_EQ(TextOf(Item("failureDetail")), Session().FailureDetail());
    EXPECT_TRUE(TextOf(Item("failureDetail")).contains(QString::number(closed)));
    EXPECT_EQ(TextOf(Item("failureHint")), Text("ConnectionRefusedHint"));
    EXPECT_TRUE(Item("connectionPanel").isVisible()) << "the form stays for another try";
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/main-view-failure.png"));

    Press(Item("failureDismiss"));
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(Session().HasFailure());
}

TEST_F(MainViewTest, TheKeyboardReturnsToTheTerminalWhenTheLastPanelCloses)
{
    ASSERT_NE(Open(false, 60s), nullptr);
    ASSERT_TRUE(TerminalHasFocus()) << "after loading";
    QQuickItem& splash = Item("splash");
    EXPECT_TRUE(splash.isVisible());

    // The splash goes with a press anywhere and gives the keyboard back.
    Item("connectionHost").forceActiveFocus();
    EXPECT_FALSE(Terminal().hasActiveFocus());
    Press(splash);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(m_root->IsSplashVisible());
    ASSERT_TRUE(TerminalHasFocus()) << "after the splash";

    // Two panels: closing the first leaves the keyboard where it is, closing the last hands
    // it to the terminal.
    Trigger("menuKeyBindings");
    EXPECT_TRUE(Item("keyBindingPanel").isVisible());
    Item("connectionHost").forceActiveFocus();
    m_root->CloseConnectionPanelCommand()->Execute();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Terminal().hasActiveFocus()) << "a panel is still open";
    m_root->CloseKeyBindingHelpCommand()->Execute();
    EXPECT_FALSE(m_root->IsAnyPanelOpen());
    EXPECT_TRUE(TerminalHasFocus()) << "after the last panel";

    // The terminal's commands keep the keyboard there.
    for (const char* action : {"menuSelectAll", "menuClearSelection", "menuResetTerminalZoom", "menuCopy"}) {
        Item("footerLink").forceActiveFocus();
        Trigger(action);
        EXPECT_TRUE(TerminalHasFocus()) << action;
    }
}

TEST_F(MainViewTest, TheToolsMenuOpensTheAiSettingsPanelOverTheRootsForm)
{
    ASSERT_NE(Open(false), nullptr);
    m_root->CloseConnectionPanelCommand()->Execute();
    QQuickItem& panel = Item("aiSettingsPanel");
    EXPECT_FALSE(panel.isVisible());
    Trigger("menuAiSettings");
    EXPECT_TRUE(m_root->IsAiSettingsOpen());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.property("aiSettings").value<QObject*>(), m_root->AiSettings());
    // The panel's close buttons ask; the page closes it through the root.
    QMetaObject::invokeMethod(&panel, "closeRequested");
    EXPECT_FALSE(m_root->IsAiSettingsOpen());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(MainViewTest, WithoutDesktopWindowsOrAWorkingLinkTheNoticeSaysSo)
{
    ASSERT_NE(Open(false), nullptr);
    const QString needsWindow = Text("NeedsDesktopWindow");
    for (const char* action : {"menuAbout", "menuProtocolTrace"}) {
        Session().SetNotice(QString());
        Trigger(action);
        EXPECT_EQ(Session().Notice(), needsWindow) << action;
        EXPECT_EQ(TextOf(Item("statusNotice")), needsWindow) << action;
        EXPECT_EQ(OpenedWindow(Text("AboutWindowTitle")), nullptr);
        EXPECT_EQ(OpenedWindow(Text("TraceWindowTitle")), nullptr);
    }

    {
        // The help links and the footer go to the launcher; a refused one is told.
        RecordingLauncher refusing(false);
        Trigger("menuHelpLink0");
        Trigger("menuHelpLink3");
        const QStringList help = MainViewModel::HelpLinkAddresses();
        ASSERT_EQ(refusing.opened.size(), 2);
        EXPECT_EQ(refusing.opened[0], MainViewModel::ProductLinkAddress()) << "the guide is the footer's address";
        EXPECT_EQ(
            help[3], QStringLiteral("https://bridge-client.example/issues/new?title=Problem%20report%20from%20Bridge"));
        EXPECT_EQ(refusing.opened[1], LinkLauncher::ToAbsoluteAddress(help[3]).toString());
        EXPECT_EQ(Session().Notice(), ViewModelBase::FormatText(QStringLiteral("LinkOpenFailed"), help[3]));
    }
    {
        RecordingLauncher accepting(true);
        Session().SetNotice(QString());
        Press(Item("footerLink"));
        EXPECT_EQ(accepting.opened, QStringList{MainViewModel::ProductLinkAddress()});
        EXPECT_EQ(Session().Notice(), QString()) << "an opened link says nothing";

        // An address that is no address never reaches the launcher.
        const QString broken = QStringLiteral("not an address");
        ASSERT_TRUE(QMetaObject::invokeMethod(m_page, "openLink", Q_ARG(QVariant, broken)));
        EXPECT_EQ(accepting.opened.size(), 1);
        EXPECT_EQ(Session().Notice(), ViewModelBase::FormatText(QStringLiteral("LinkOpenFailed"), broken));
    }
}

TEST_F(MainViewTest, OnTheDesktopAboutOpensModalFromTheHelpMenu)
{
    ASSERT_NE(Open(true), nullptr);
    // Through the menu as a user opens it: the Help title, then its last item.
    QObject* help = m_page->findChild<QObject*>(QStringLiteral("menuHelp"));
    QObject* about = m_page->findChild<QObject*>(QStringLiteral("menuAbout"));
    ASSERT_TRUE(help && about);
    const auto findByProperty = [&](const char* name, QObject* value) -> QQuickItem* {
        std::function<QQuickItem*(QQuickItem*)> below = [&](QQuickItem* item) -> QQuickItem* {
            if (item->isVisible() && item->property(name).value<QObject*>() == value)
                return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = below(child))
                    return found;
            }
            return nullptr;
        };
        return below(m_harness.Window().contentItem());
    };
    QQuickItem* title = findByProperty("menu", help);
    ASSERT_NE(title, nullptr);
    Press(*title);
    QQuickItem* item = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (item = findByProperty("action", about)) != nullptr; }));
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/main-view-help-menu.png"));
    Press(*item);

    QPointer<QQuickWindow> window = OpenedWindow(Text("AboutWindowTitle"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_EQ(window->transientParent(), &m_harness.Window());
    EXPECT_EQ(Session().Notice(), QString());
    window->close();
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(window.isNull());
}

// Damaged settings and profile files: the page starts on the defaults and says, over the
// connection panel, where each old file was kept, until the user dismisses it.
TEST_F(MainViewTest, DamagedFilesAtStartAreToldOverThePanelUntilDismissed)
{
    for (const QString& path : {keel::SettingsStore::DefaultFilePath(), keel::ProfileStore::DefaultFilePath()}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ \"theme\": ");
    }
    ASSERT_NE(Open(true), nullptr);
    QQuickItem& notice = Item("startupNotice");
    EXPECT_TRUE(notice.isVisible());
    EXPECT_TRUE(Item("connectionPanel").isVisible());
    const QString text = notice.property("text").toString();
    EXPECT_TRUE(text.contains(keel::SettingsStore::DefaultFilePath() + QStringLiteral(".bad"))) << text.toStdString();
    EXPECT_TRUE(text.contains(keel::ProfileStore::DefaultFilePath() + QStringLiteral(".bad"))) << text.toStdString();
    EXPECT_EQ(m_root->Theme(), 0);
    EXPECT_EQ(m_root->ProfileForm()->Profiles()->rowCount(), 0);
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/main-view-startup-notice.png"));

    Press(Item("startupNoticeDismiss"));
    EXPECT_FALSE(notice.isVisible());
    EXPECT_TRUE(Item("connectionPanel").isVisible()) << "the panel stays for the user to connect";
    // The log has both files too.
    const QStringList warnings = m_harness.TakeWarnings();
    ASSERT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
    for (const QString& warning : warnings)
        EXPECT_TRUE(warning.contains(QStringLiteral("Damaged file"))) << warning.toStdString();
}
