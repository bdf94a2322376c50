// The main view offscreen over a real root view model on the private settings and profile
// files: a user fills the connection panel, connects to the loopback host and signs on by
// typing into the terminal; an invalid form cannot connect and a refused connect shows the
// failure card; the keyboard comes back to the terminal when the last panel closes; the
// protocol trace window follows the session with the password masked; and the functions
// that need a desktop window or a working link say so on the session's notice.

#include "main_view_fixture.h"

#include "keel/settings/app_settings.h"
#include "keel/settings/profile_store.h"
#include "keel/settings/settings_store.h"
#include "keel/settings/update_checker.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/trace_entry.h"
#include "keel/tests/terminal/telnet_test_support.h"
#include "platform/folders.h"
#include "testing/host5250/wide_screens.h"
#include "vitrine/connection/profile_form_view_model.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/terminal/terminal_control.h"
#include "vitrine/terminal/trace_entry_list_model.h"
#include "vitrine/toolkit/link_launcher.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#include <testsupport/refused_port.h>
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

} // namespace

using mainviewtest::MainViewTest;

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
    const QByteArray mask(keel::TraceEntry::HiddenMarkLength, char(keel::TraceEntry::HiddenByte));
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
    // A name that cannot be a host is refused in the form, named in quotes.
    FillForm(QStringLiteral("my host"), QStringLiteral("23"));
    EXPECT_TRUE(validation.isVisible());
    EXPECT_EQ(TextOf(validation),
        ViewModelBase::FormatText(QStringLiteral("ConnectionHostInvalid"), QStringLiteral("my host")));
    EXPECT_TRUE(TextOf(validation).contains(QStringLiteral("“my host”")));
    EXPECT_FALSE(connect.isEnabled());

    const testsupport::RefusedPort refused;
    const quint16 closed = refused.Port();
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
    // The status bar's line is the interface's sentence; the transport's text is in its tool tip.
    QObject* statusTip = FindObject(*m_page, QStringLiteral("statusToolTip"));
    ASSERT_NE(statusTip, nullptr);
    EXPECT_FALSE(Session().StatusDetail().isEmpty());
    EXPECT_TRUE(statusTip->property("text").toString().contains(Session().StatusDetail()));
    EXPECT_FALSE(TextOf(Item("statusText")).contains(Session().StatusDetail()));
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/main-view-failure.png"));

    Press(Item("failureDismiss"));
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(Session().HasFailure());
}

// The keyboard goes where the user looks: the topmost open panel, else the selected tab's
// terminal.
TEST_F(MainViewTest, TheKeyboardGoesToTheOpenPanelElseToTheTerminal)
{
    ASSERT_NE(Open(false, 60s), nullptr);
    QQuickItem& host = Item("connectionHost");
    const auto hasFocus
        = [](QQuickItem& item) { return testsupport::WaitUntil([&] { return item.hasActiveFocus(); }); };
    ASSERT_TRUE(hasFocus(host)) << "after loading: the connection panel is open";
    QQuickItem& splash = Item("splash");
    EXPECT_TRUE(splash.isVisible());

    // The splash goes with a press anywhere and gives the keyboard back to the panel.
    Item("footerProduct").forceActiveFocus();
    Press(splash);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(m_root->IsSplashVisible());
    ASSERT_TRUE(hasFocus(host)) << "after the splash";

    // Two panels: the upper one has the keyboard; closing the lower one leaves it there,
    // closing the last hands it to the terminal.
    Trigger("menuKeyBindings");
    EXPECT_TRUE(Item("keyBindingPanel").isVisible());
    // The panel's first control, as it has no field of its own to start in.
    const auto hasFocusIn = [&](QQuickItem& panel) {
        return testsupport::WaitUntil([&] {
            for (QQuickItem* up = m_harness.Window().activeFocusItem(); up; up = up->parentItem()) {
                if (up == &panel)
                    return true;
            }
            return false;
        });
    };
    EXPECT_TRUE(hasFocusIn(Item("keyBindingPanel")));
    m_root->CloseConnectionPanelCommand()->Execute();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hasFocusIn(Item("keyBindingPanel"))) << "a panel is still open";
    EXPECT_FALSE(Terminal().hasActiveFocus());
    m_root->CloseKeyBindingHelpCommand()->Execute();
    EXPECT_FALSE(m_root->IsAnyPanelOpen());
    EXPECT_TRUE(TerminalHasFocus()) << "after the last panel";

    // The terminal's commands keep the keyboard there.
    for (const char* action : {"menuSelectAll", "menuClearSelection", "menuResetTerminalZoom", "menuCopy"}) {
        Item("footerProduct").forceActiveFocus();
        Trigger(action);
        EXPECT_TRUE(TerminalHasFocus()) << action;
    }

    // A second tab, closed by its own button: the keyboard is the remaining tab's terminal's,
    // and a typed key reaches it.
    Trigger("menuNewSession");
    ASSERT_EQ(m_root->Sessions()->Count(), 2);
    ASSERT_TRUE(hasFocus(host)) << "a new tab asks where to connect";
    m_root->CloseConnectionPanelCommand()->Execute();
    ASSERT_TRUE(TerminalHasFocus());
    QQuickItem* second = WindowHarness::Find(m_harness.Window(), QStringLiteral("sessionTab1"));
    ASSERT_NE(second, nullptr);
    QQuickItem* close = FindBelow(*second, QStringLiteral("tabClose"));
    ASSERT_NE(close, nullptr);
    Press(*close);
    ASSERT_EQ(m_root->Sessions()->Count(), 1);
    EXPECT_TRUE(TerminalHasFocus()) << "after a tab's close button";

    // Ctrl+W on the only, empty tab: a fresh tab with the connection panel, which has the keys.
    QTest::keyClick(&m_harness.Window(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(m_root->IsConnectionPanelOpen());
    EXPECT_TRUE(hasFocus(host)) << "after Ctrl+W the panel shown has the keyboard";
    EXPECT_FALSE(Terminal().hasActiveFocus());
    QTest::keyClick(&m_harness.Window(), 'a');
    EXPECT_EQ(TextOf(host), QStringLiteral("a")) << "typing goes into the panel";
}

TEST_F(MainViewTest, TheToolsMenuOpensTheAiSettingsPanelOverTheRootsForm)
{
    ASSERT_NE(Open(false), nullptr);
    m_root->CloseConnectionPanelCommand()->Execute();
    EXPECT_EQ(WindowHarness::Find(m_harness.Window(), QStringLiteral("aiSettingsPanel")), nullptr)
        << "a panel's view is made when it first shows";
    Trigger("menuAiSettings");
    EXPECT_TRUE(m_root->IsAiSettingsOpen());
    QQuickItem& panel = Item("aiSettingsPanel");
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.property("viewModel").value<QObject*>(), m_root->AiSettings());
    // The panel's close buttons ask; the page closes it through the root.
    QMetaObject::invokeMethod(&panel, "closeRequested");
    EXPECT_FALSE(m_root->IsAiSettingsOpen());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(MainViewTest, WithoutDesktopWindowsOrAWorkingLinkTheNoticeSaysSo)
{
    keel::SettingsStore().Save(keel::AppSettings().WithProductWebAddress(QStringLiteral("https://bridge.example.org")));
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
        const QStringList help = m_root->HelpLinkAddresses();
        ASSERT_EQ(refusing.opened.size(), 2);
        EXPECT_EQ(refusing.opened[0], m_root->ProductLinkAddress()) << "the guide is the footer's address";
        EXPECT_EQ(m_root->ProductLinkAddress(), QStringLiteral("https://bridge.example.org/"));
        EXPECT_EQ(
            help[3], QStringLiteral("https://bridge.example.org/issues/new?title=Problem%20report%20from%20Bridge"));
        EXPECT_EQ(refusing.opened[1], LinkLauncher::ToAbsoluteAddress(help[3]).toString());
        EXPECT_EQ(Session().Notice(), ViewModelBase::FormatText(QStringLiteral("LinkOpenFailed"), help[3]));
    }
    {
        RecordingLauncher accepting(true);
        Session().SetNotice(QString());
        Press(Item("footerLink"));
        EXPECT_EQ(accepting.opened, QStringList{m_root->ProductLinkAddress()});
        EXPECT_EQ(Session().Notice(), QString()) << "an opened link says nothing";

        // An address that is no address never reaches the launcher.
        const QString broken = QStringLiteral("not an address");
        ASSERT_TRUE(QMetaObject::invokeMethod(m_page, "openLink", Q_ARG(QVariant, broken)));
        EXPECT_EQ(accepting.opened.size(), 1);
        EXPECT_EQ(Session().Notice(), ViewModelBase::FormatText(QStringLiteral("LinkOpenFailed"), broken));
    }
}

// The build knows no web address of its own: until the settings name one, the product's links
// are not offered (the IBM i documentation is), and the start-up update check asks nobody.
TEST_F(MainViewTest, WithoutConfiguredAddressesThePlaceholderLinksAreHidden)
{
    ASSERT_NE(Open(true), nullptr);
    EXPECT_FALSE(m_root->HasProductLinks());
    EXPECT_FALSE(Item("footerLink").isVisible());
    EXPECT_FALSE(m_root->UpdateCheck()->HasSource());
    EXPECT_FALSE(m_root->UpdateCheck()->LastResult()) << "no start-up check without a source";

    QObject* help = FindObject(*m_page, QStringLiteral("menuHelp"));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(help, "open"));
    m_harness.Window().grabWindow();
    QStringList shown;
    const QVariant items = help->property("count");
    for (int i = 0; i < items.toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(help, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item != nullptr && item->isVisible() && item->property("text").isValid())
            shown << item->property("text").toString();
    }
    EXPECT_TRUE(shown.contains(Text("MenuHelpKnowledge"))) << shown.join(u',').toStdString();
    for (const char* hidden : {"MenuHelpGuide", "MenuHelpReleaseNotes", "MenuHelpReportProblem"})
        EXPECT_FALSE(shown.contains(Text(hidden))) << hidden;
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/main-view-help-menu-without-links.png"));
    QMetaObject::invokeMethod(help, "close");
}

TEST_F(MainViewTest, OnTheDesktopAboutOpensModalFromTheHelpMenu)
{
    ASSERT_NE(Open(true), nullptr);
    // Through the menu as a user opens it: the Help title, then its last item.
    QObject* help = FindObject(*m_page, QStringLiteral("menuHelp"));
    QObject* about = FindObject(*m_page, QStringLiteral("menuAbout"));
    ASSERT_TRUE(help && about);
    QQuickItem* title = MenuTitle("menuHelp");
    ASSERT_NE(title, nullptr);
    Press(*title);
    QQuickItem* item = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (item = VisibleItemWith("action", about)) != nullptr; }));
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

// A click meant for a menu never reaches the key bar under it: with a menu open, a press on
// a key closes the menu and sends nothing, also after Escape and another menu's title.
TEST_F(MainViewTest, AClickThatClosesAMenuSendsNoKey)
{
    LoopbackHost host(QStringLiteral("signon"));
    ASSERT_NE(Open(true), nullptr);
    FillForm(QStringLiteral("127.0.0.1"), QString::number(host.Options().Port()));
    Press(Item("connectionConnect"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Session().IsConnected() && !Session().IsKeyboardLocked(); }));
    ASSERT_TRUE(Item("upperKeyBar").isEnabled());

    const auto isOpen = [&](const char* menu) {
        return FindObject(*m_page, QString::fromLatin1(menu))->property("visible").toBool();
    };
    // The first key of the upper bar lies under the Session and Edit menus.
    QQuickItem* bar = &Item("upperKeyBar");
    QQuickItem* key = nullptr;
    for (QQuickItem* child : bar->childItems().front()->childItems()) {
        if (child->property("keyText").isValid()) {
            key = child;
            break;
        }
    }
    ASSERT_NE(key, nullptr);
    const int traced = Session().TraceBuffer()->TotalCount();

    Press(*MenuTitle("menuSession"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return isOpen("menuSession"); }));
    Press(*key);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !isOpen("menuSession"); }));
    QTest::qWait(100);
    EXPECT_EQ(Session().TraceBuffer()->TotalCount(), traced) << "the press closed the menu only";

    Press(*MenuTitle("menuSession"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return isOpen("menuSession"); }));
    QTest::keyClick(&m_harness.Window(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !isOpen("menuSession"); }));
    Press(*MenuTitle("menuEdit"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return isOpen("menuEdit"); })) << "the title's click opens its menu";
    Press(*key);
    QTest::qWait(100);
    EXPECT_EQ(Session().TraceBuffer()->TotalCount(), traced) << "no key went to the host";
    EXPECT_FALSE(isOpen("menuEdit"));

    // With no menu open the key is pressed as ever.
    Press(*key);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Session().TraceBuffer()->TotalCount() > traced; }));

    // A submenu of a menu still takes its clicks.
    Press(*MenuTitle("menuView"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return isOpen("menuView"); }));
    QQuickItem* themes = VisibleItemWith("subMenu", FindObject(*m_page, QStringLiteral("menuTheme")));
    ASSERT_NE(themes, nullptr);
    Press(*themes);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return isOpen("menuTheme"); }));
    QQuickItem* lightTheme = VisibleItemWith("action", FindObject(*m_page, QStringLiteral("menuTheme2")));
    ASSERT_NE(lightTheme, nullptr);
    Press(*lightTheme);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return m_root->Theme() == 2; }));
    EXPECT_FALSE(isOpen("menuView"));
    m_root->SelectThemeCommand()->Execute(0);
}

// The wide screen end to end: the terminal type chosen in the panel, a 27x132 sign-on typed
// into the terminal, the main menu and the list of 132 columns read whole.
TEST_F(MainViewTest, AWideTerminalSignsOnAndReadsTheListOf132Columns)
{
    LoopbackHost host(QStringLiteral("wide"));
    ASSERT_NE(Open(true), nullptr);
    m_harness.Window().resize(1340, 760);
    m_page->setSize(QSizeF(1340, 760));
    QQuickItem& types = Item("connectionTerminalType");
    const int wide
        = int(ProfileFormViewModel::TerminalTypes().indexOf(QString::fromLatin1(keel::WideTerminalTypeColor)));
    ASSERT_GE(wide, 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(&types, "activated", Q_ARG(int, wide)));
    FillForm(QStringLiteral("127.0.0.1"), QString::number(host.Options().Port()));
    Press(Item("connectionConnect"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Session().IsConnected() && !Session().IsKeyboardLocked(); }))
        << Session().Status().toStdString();
    ASSERT_EQ(Session().Terminal()->Screen().Size(), keel::ScreenSize::Wide());
    EXPECT_EQ(Row(1), QStringLiteral("Sign On"));
    ASSERT_TRUE(TerminalHasFocus());

    Type(QStringLiteral("testusr"));
    QTest::keyClick(&m_harness.Window(), Qt::Key_Tab);
    Type(QStringLiteral("testpsw"));
    QTest::keyClick(&m_harness.Window(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Row(1).endsWith(QStringLiteral("IBM i Main Menu")); }))
        << Row(1).toStdString() << " / " << Row(host5250::wide::MessageRow).toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Session().IsKeyboardLocked(); }));

    Type(QStringLiteral("1"));
    QTest::keyClick(&m_harness.Window(), Qt::Key_Return);
    const QStringList lines = host5250::wide::ListLines();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Row(host5250::wide::ListFirstRow) == lines[0].trimmed(); }))
        << Row(host5250::wide::ListFirstRow).toStdString();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Session().IsKeyboardLocked(); }));
    const keel::ScreenBuffer& screen = Session().Terminal()->Screen();
    EXPECT_EQ(screen.RowText(host5250::wide::ListHeadingRow).trimmed(), host5250::wide::ListHeading());
    for (int i = 0; i < host5250::wide::ListPageSize; ++i)
        EXPECT_EQ(Row(host5250::wide::ListFirstRow + i), lines[i].trimmed()) << "line " << i;
    const QString first = screen.RowText(host5250::wide::ListFirstRow);
    EXPECT_EQ(first.size(), 132);
    EXPECT_TRUE(first.endsWith(QStringLiteral("Object 01 of 40: up to col 132")))
        << "the text past column 80 arrives, to the last column: " << first.toStdString();
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/main-view-wide-list.png"));

    // The next page, then back to the menu.
    QTest::keyClick(&m_harness.Window(), Qt::Key_PageDown);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return Row(host5250::wide::ListFirstRow) == lines[host5250::wide::ListPageSize].trimmed(); }));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Session().IsKeyboardLocked(); }));
    QTest::keyClick(&m_harness.Window(), Qt::Key_F3);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Row(1).endsWith(QStringLiteral("IBM i Main Menu")); }));
}
