// The connection panel offscreen over a real profile form on a profile file in the private
// folder and a real terminal session: what is typed reaches the form, an invalid form says
// why and cannot connect, the TLS options depend on each other, the profiles can be named,
// chosen and deleted, and a running connect attempt shows its progress and can be cancelled.

#include "overlay_test_support.h"
#include "test_panel_host.h"

#include "keel/settings/profile_store.h"
#include "keel/terminal/device_name_rules.h"
#include "keel/tests/terminal/telnet_test_support.h"
#include "vitrine/connection/connection_panel.h"
#include "vitrine/connection/profile_form_view_model.h"
#include "vitrine/terminal/terminal_session_view_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <testsupport/tasks.h>

#include <memory>

using namespace overlaytest;
using vitrine::ProfileFormViewModel;
using vitrine::TerminalSessionViewModel;
using vitrine::ViewModelBase;

namespace {

// The fixture drives the panel from both ends. Typing and clicks go to items looked up by name in
// m_harness, and the effects are read from the form, the session and the test host; changes made
// straight on the form or the session must show up in the items. A test calls Open() before it
// uses m_panel, m_form or Item(), since nothing is loaded until then. Whatever the form should
// find on disk has to be written between SetUp() and Open().
class ConnectionPanelTest : public ::testing::Test {
protected:
    // Profiles saved by one test would otherwise be found by the next, and the checks for a fresh
    // form and an empty store would depend on test order. The result is ignored because a file
    // that does not exist is fine too.
    void SetUp() override { QFile::remove(keel::ProfileStore::DefaultFilePath()); }
    // The session is disposed while the panel is still loaded, and the warnings are taken after
    // that, so a QML warning raised by the session going away fails the test as well. A test that
    // provokes a warning has to take it itself before it ends.
    void TearDown() override
    {
        testsupport::Run(m_session.DisposeAsync());
        EXPECT_EQ(m_harness.TakeWarnings(), QStringList());
    }

    // The panel over a form on the default profile file, the session as the selected one.
    QQuickItem* Open()
    {
        // The QML side gets a plain pointer inside a QVariant, so m_panel stays the owner and has
        // to live as long as the loaded panel.
        m_panel = std::make_unique<vitrine::ConnectionPanelViewModel>(m_host);
        m_form = m_panel->ProfileForm();
        return LoadOverlay(m_harness, "ConnectionPanel", {{"viewModel", QVariant::fromValue(m_panel.get())}});
    }

    QQuickItem& Item(const char* name) { return Require(m_harness, name); }

    // The view models outlive the panel, as the root view model outlives the main view.
    TerminalSessionViewModel m_session;
    // Holds the address of m_session, so it has to be declared after it.
    testsupport::TestPanelHost m_host{&m_session};
    std::unique_ptr<vitrine::ConnectionPanelViewModel> m_panel;
    // Borrowed from m_panel; null until Open() has run.
    ProfileFormViewModel* m_form = nullptr;
    // Declared last so that it is destroyed first: members go in reverse order, and the QML must
    // be gone before the view models it is bound to.
    QmlHarness m_harness;
};

} // namespace

TEST_F(ConnectionPanelTest, AnInvalidFormShowsItsFirstProblemAndCannotConnect)
{
    QQuickItem* panel = Open();
    ASSERT_NE(panel, nullptr);
    QQuickItem& connect = Item("connectionConnect");
    QQuickItem& validation = Item("connectionValidation");

    EXPECT_EQ(Item("connectionCodePage").property("currentValue").toInt(), ProfileFormViewModel::DefaultFormCcsid);
    // A fresh form has no host yet.
    EXPECT_TRUE(validation.isVisible());
    EXPECT_EQ(TextOf(validation), Text(ProfileFormViewModel::HostRequiredKey));
    EXPECT_FALSE(connect.isEnabled());

    // Each row has a single fault, so the expected text does not depend on which problem is
    // reported first. The numbers sit just outside the limits: 0 and 65536 around the valid ports
    // 1 to 65535, and 11 characters against a device name limit of 10.
    const struct {
        const char* name;
        const char* host;
        const char* port;
        const char* device;
        QString problem;
    } cases[] = {
        {"no host", "", "23", "", Text(ProfileFormViewModel::HostRequiredKey)},
        {"a blank host", "   ", "23", "", Text(ProfileFormViewModel::HostRequiredKey)},
        {"no port", "as400.example", "", "", Text(ProfileFormViewModel::PortInvalidKey)},
        {"port 0", "as400.example", "0", "", Text(ProfileFormViewModel::PortInvalidKey)},
        {"port 65536", "as400.example", "65536", "", Text(ProfileFormViewModel::PortInvalidKey)},
        {"a port with a letter", "as400.example", "2x3", "", Text(ProfileFormViewModel::PortInvalidKey)},
        {"a device name with a digit first", "as400.example", "23", "1DSP",
            Text(keel::DeviceNameRules::MustStartWithLetterKey)},
        {"a device name of 11 characters", "as400.example", "23", "DSP01234567",
            ViewModelBase::FormatText(QString::fromLatin1(keel::DeviceNameRules::TooLongKey), 10)},
        {"a device name with a hyphen", "as400.example", "23", "DSP-01",
            Text(keel::DeviceNameRules::InvalidCharacterKey)},
    };
    for (const auto& c : cases) {
        // All three boxes are typed anew for each row, so no fault of the row before is left over.
        TypeInto(Item("connectionHost"), QString::fromLatin1(c.host));
        TypeInto(Item("connectionPort"), QString::fromLatin1(c.port));
        TypeInto(Item("connectionDevice"), QString::fromLatin1(c.device));
        // The form keeps faulty text as typed, "2x3" included, which is why the port is compared
        // as text. The device names in the table are already in upper case, because the form turns
        // small letters into capitals.
        EXPECT_EQ(m_form->Host(), QString::fromLatin1(c.host)) << c.name;
        EXPECT_EQ(m_form->PortText(), QString::fromLatin1(c.port)) << c.name;
        EXPECT_EQ(m_form->DeviceName(), QString::fromLatin1(c.device)) << c.name;
        EXPECT_TRUE(validation.isVisible()) << c.name;
        EXPECT_EQ(TextOf(validation), c.problem) << c.name;
        EXPECT_FALSE(connect.isEnabled()) << c.name;
        // Pressed although disabled; the connect count checked after the loop covers the presses
        // of all the rows together.
        Press(connect);
    }
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/connection-panel-invalid.png"));
    EXPECT_EQ(m_host.connects, 0) << "a disabled connect button asks for nothing";

    // The last row left a valid host and port 23 behind, so replacing the device name is enough to
    // make the form valid.
    TypeInto(Item("connectionDevice"), QStringLiteral("dsp01"));
    TypeInto(Item("connectionUser"), QStringLiteral("QUSER"));
    EXPECT_EQ(m_form->DeviceName(), QStringLiteral("DSP01"));
    EXPECT_EQ(TextOf(Item("connectionDevice")), QStringLiteral("DSP01")) << "the box shows what the form keeps";
    EXPECT_EQ(m_form->User(), QStringLiteral("QUSER"));
    EXPECT_FALSE(validation.isVisible());
    EXPECT_TRUE(connect.isEnabled());
    Press(connect);
    EXPECT_EQ(m_host.connects, 1) << "the connect is the shell's";
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/connection-panel.png"));
}

TEST_F(ConnectionPanelTest, TheCertificateOptionFollowsTlsAndWarnsWhileChecksAreOff)
{
    ASSERT_NE(Open(), nullptr);
    QQuickItem& tls = Item("connectionTls");
    QQuickItem& untrusted = Item("connectionAcceptUntrusted");
    QQuickItem& warning = Item("connectionUntrustedWarning");
    EXPECT_FALSE(untrusted.isEnabled());
    EXPECT_FALSE(warning.isVisible());

    Press(tls);
    EXPECT_TRUE(m_form->UseTls());
    EXPECT_EQ(TextOf(Item("connectionPort")), QStringLiteral("992")) << "TLS moves the port";
    EXPECT_TRUE(untrusted.isEnabled());
    Press(untrusted);
    EXPECT_TRUE(m_form->AcceptAnyCertificate());
    EXPECT_TRUE(warning.isVisible());
    EXPECT_EQ(TextOf(warning), Text("ConnectionUntrustedWarning"));
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/connection-panel-untrusted.png"));

    // Clearing TLS disables the option without changing it.
    Press(tls);
    EXPECT_FALSE(m_form->UseTls());
    EXPECT_EQ(TextOf(Item("connectionPort")), QStringLiteral("23"));
    EXPECT_FALSE(untrusted.isEnabled());
    EXPECT_TRUE(untrusted.property("checked").toBool());
    EXPECT_TRUE(m_form->AcceptAnyCertificate());
    // The warning needs both flags. Accepting any certificate is still on here, and TLS being off
    // is enough to hide the warning; setting TLS again below brings it back without another press
    // on the option.
    EXPECT_FALSE(warning.isVisible());
    Press(untrusted);
    EXPECT_TRUE(m_form->AcceptAnyCertificate()) << "a disabled box does not change";

    // The form changed elsewhere (a profile loaded): the boxes follow.
    m_form->SetUseTls(true);
    // The TLS box has been clicked twice by now. A click that replaced the binding of "checked"
    // with a fixed value would leave the box behind the form here.
    EXPECT_TRUE(tls.property("checked").toBool());
    EXPECT_TRUE(warning.isVisible());
    m_form->SetKeepAlive(false);
    EXPECT_FALSE(Item("connectionKeepAlive").property("checked").toBool());
    Press(Item("connectionKeepAlive"));
    EXPECT_TRUE(m_form->KeepAlive());
}

TEST_F(ConnectionPanelTest, TheFirstProfileCanBeNamedAndProfilesChosenAndDeleted)
{
    ASSERT_NE(Open(), nullptr);
    QQuickItem& chooser = Item("connectionProfileChooser");
    EXPECT_FALSE(chooser.isVisible()) << "no stored profile to choose";
    QQuickItem& name = Item("connectionProfileName");
    ASSERT_TRUE(name.isVisible()) << "the first profile needs a name";
    TypeInto(Item("connectionHost"), QStringLiteral("alpha.example"));
    TypeInto(name, QStringLiteral("Alpha"));
    EXPECT_EQ(m_form->ProfileName(), QStringLiteral("Alpha"));
    m_form->SaveProfile(); // as connecting does
    EXPECT_TRUE(chooser.isVisible());
    QQuickItem& profiles = Item("connectionProfile");
    EXPECT_EQ(profiles.property("count").toInt(), 1);
    EXPECT_EQ(profiles.property("currentText").toString(), QStringLiteral("Alpha"));

    // Alpha is still the selected profile. Saving under another name adds a profile instead of
    // renaming Alpha: the count goes from 1 to 2 and Beta becomes the current one.
    m_form->SetHost(QStringLiteral("beta.example"));
    m_form->SetProfileName(QStringLiteral("Beta"));
    // Differs from the default code page that Alpha was saved with, so loading Alpha later has to
    // change the box visibly.
    m_form->SetSelectedCcsid(500);
    m_form->SaveProfile();
    EXPECT_EQ(profiles.property("count").toInt(), 2);
    EXPECT_EQ(profiles.property("currentText").toString(), QStringLiteral("Beta"));
    EXPECT_EQ(Item("connectionCodePage").property("currentValue").toInt(), 500);

    // Choosing the other profile with the keyboard loads it into the form and the boxes.
    ASSERT_EQ(profiles.property("currentIndex").toInt(), 1) << "sorted by name";
    // Key events sent to the window go to the item with the focus. Alpha is at index 0 and Beta at
    // 1, so one step up reaches Alpha.
    profiles.forceActiveFocus();
    QTest::keyClick(&m_harness.Window(), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form->SelectedProfile()->Name(), QStringLiteral("Alpha"));
    EXPECT_EQ(TextOf(Item("connectionHost")), QStringLiteral("alpha.example"));
    EXPECT_EQ(TextOf(name), QStringLiteral("Alpha"));
    EXPECT_EQ(Item("connectionCodePage").property("currentValue").toInt(), ProfileFormViewModel::DefaultFormCcsid);
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/connection-panel-profiles.png"));

    // Deleting it leaves the other stored; a new profile clears the form and the selection.
    QQuickItem& remove = Item("connectionDeleteProfile");
    EXPECT_TRUE(remove.isEnabled());
    Press(remove);
    // Read from the store and not from the box, so the delete is known to have reached the stored
    // profiles. It is an ASSERT because first() must not be called on an empty list.
    ASSERT_EQ(m_form->Store()->LoadAll().size(), 1);
    EXPECT_EQ(m_form->Store()->LoadAll().first().Name(), QStringLiteral("Beta"));
    EXPECT_EQ(profiles.property("count").toInt(), 1);
    EXPECT_FALSE(remove.isEnabled()) << "nothing selected after the delete";
    // Beta now sits at index 0. It is selected so that the new profile has a selection and a
    // filled form to clear.
    m_form->SetSelectedProfileIndex(0);
    EXPECT_TRUE(remove.isEnabled());
    Press(Item("connectionNewProfile"));
    EXPECT_FALSE(m_form->HasSelectedProfile());
    EXPECT_FALSE(remove.isEnabled());
    EXPECT_EQ(TextOf(Item("connectionHost")), QString());
    EXPECT_EQ(TextOf(name), QString());
}

TEST_F(ConnectionPanelTest, ADamagedProfileFileIsToldInThePanel)
{
    // The folder may not exist yet, and opening a file for writing does not create it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(keel::ProfileStore::DefaultFilePath()).absolutePath()));
    QFile file(keel::ProfileStore::DefaultFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not a profile list");
    // Closing flushes the buffered text to disk; the form made by Open() has to find it there.
    file.close();
    ASSERT_NE(Open(), nullptr);
    // Taking the warnings here also clears them for TearDown(), which accepts none. Exactly one is
    // expected, so the damage is logged once.
    const QStringList logged = m_harness.TakeWarnings();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith(QStringLiteral("Damaged file"))) << logged.first().toStdString();
    ASSERT_FALSE(m_form->StoreNoticeText().isEmpty());
    QQuickItem& notice = Item("connectionStoreNotice");
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(TextOf(notice), m_form->StoreNoticeText());
}

TEST_F(ConnectionPanelTest, WhileConnectingOnlyCancelAndTheProgressShow)
{
    // Declared before the attempt so that it outlives it. The attempt has to stay pending against
    // this host while the connecting state is checked.
    telnettest::LoopbackHost silent(QStringLiteral("silent"));
    QQuickItem* panel = Open();
    ASSERT_NE(panel, nullptr);
    // The signal is named as a string because it comes from the QML type; QQuickItem has no C++
    // member of that name to point to.
    QSignalSpy closes(panel, SIGNAL(closeRequested()));
    QQuickItem& connect = Item("connectionConnect");
    QQuickItem& cancel = Item("connectionCancel");
    QQuickItem& close = Item("connectionClose");
    QQuickItem& progress = Item("connectionProgress");
    QQuickItem& newProfile = Item("connectionNewProfile");
    EXPECT_EQ(TextOf(Item("connectionStatus")), m_session.Status());
    EXPECT_FALSE(cancel.isVisible());
    EXPECT_FALSE(progress.isVisible());

    // A QCoro task starts running at the call and returns at its first suspension, so the session
    // is already connecting on the next line without a turn of the event loop. The task is kept so
    // that its end can be awaited after the cancel.
    QCoro::Task<void> attempt = m_session.ConnectAsync(silent.Options());
    ASSERT_TRUE(m_session.IsConnecting());
    EXPECT_FALSE(connect.isVisible());
    EXPECT_FALSE(close.isVisible());
    EXPECT_TRUE(cancel.isVisible());
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(newProfile.isEnabled());
    EXPECT_EQ(TextOf(Item("connectionProgressText")), m_session.ConnectingText());
    EXPECT_EQ(TextOf(Item("connectionElapsed")), m_session.ElapsedText());
    EXPECT_EQ(TextOf(Item("connectionStatus")), m_session.Status());
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/connection-panel-connecting.png"));

    Press(cancel);
    // The press only asks for the cancel; the attempt is run to its end before the idle state is
    // checked. A task can be moved but not copied.
    testsupport::Run(std::move(attempt));
    EXPECT_FALSE(m_session.IsConnecting());
    EXPECT_FALSE(m_session.IsConnected());
    EXPECT_TRUE(connect.isVisible());
    EXPECT_TRUE(close.isVisible());
    EXPECT_FALSE(cancel.isVisible());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(newProfile.isEnabled());
    EXPECT_EQ(TextOf(Item("connectionStatus")), m_session.Status()) << "the cancelled status";

    // What belongs to the root view model is asked of the shell; closing leaves as a request.
    Press(Item("connectionLanguage1"));
    Press(close);
    EXPECT_EQ(m_host.languages, QList<qint32>{1});
    // The spy has been counting since before the attempt, so a count of 1 also shows that pressing
    // cancel did not ask to close.
    EXPECT_EQ(closes.count(), 1);
}

// The validation line, the certificate warning and the progress come and go without moving
// the buttons under the pointer.
TEST_F(ConnectionPanelTest, TheButtonsStayInPlaceWhileTheMessagesComeAndGo)
{
    ASSERT_NE(Open(), nullptr);
    QQuickItem& connect = Item("connectionConnect");
    // Grabbing the window renders a frame, which makes the layout settle first. Without it the
    // position could still be the one from before the message appeared, and a moved button would
    // go unnoticed.
    const auto place = [&] {
        m_harness.Window().grabWindow();
        return connect.mapToScene(QPointF(0, 0));
    };
    TypeInto(Item("connectionHost"), QStringLiteral("as400.example"));
    ASSERT_FALSE(Item("connectionValidation").isVisible());
    ASSERT_FALSE(Item("connectionUntrustedWarning").isVisible());
    // The reference position, taken while neither message is visible; each later position is
    // compared with this one and not with the one before it.
    const QPointF valid = place();

    TypeInto(Item("connectionHost"), QString());
    ASSERT_TRUE(Item("connectionValidation").isVisible());
    EXPECT_EQ(place(), valid) << "the validation line appeared";
    TypeInto(Item("connectionHost"), QStringLiteral("my host"));
    EXPECT_EQ(place(), valid) << "a longer validation line";

    // The host box still holds "my host", so the certificate warning comes on top of a form that
    // is already invalid. Both setters are needed, as the warning does not show without TLS.
    m_form->SetUseTls(true);
    m_form->SetAcceptAnyCertificate(true);
    ASSERT_TRUE(Item("connectionUntrustedWarning").isVisible());
    EXPECT_EQ(place(), valid) << "the certificate warning appeared";
}

// The terminal types are offered with their screen sizes; choosing the wide colour display
// puts it in the form.
TEST_F(ConnectionPanelTest, TheTerminalTypeIsChosenWithItsScreenSize)
{
    ASSERT_NE(Open(), nullptr);
    QQuickItem& types = Item("connectionTerminalType");
    EXPECT_EQ(types.property("count").toInt(), ProfileFormViewModel::TerminalTypes().size());
    // The value behind an entry is the bare terminal type, which is what the form stores; the
    // screen size is only part of the text displayed.
    EXPECT_EQ(types.property("currentValue").toString(), QString::fromLatin1(keel::DefaultTerminalType));
    EXPECT_EQ(types.property("displayText").toString(), QStringLiteral("IBM-5251-11 (24x80)"));

    const int wide
        = int(ProfileFormViewModel::TerminalTypes().indexOf(QString::fromLatin1(keel::WideTerminalTypeColor)));
    // Emits the signal a user's choice would emit; setting currentIndex from code does not emit
    // it. The displayed text checked below can then only change by following the form.
    ASSERT_TRUE(QMetaObject::invokeMethod(&types, "activated", Q_ARG(int, wide)));
    EXPECT_EQ(m_form->TerminalType(), QString::fromLatin1(keel::WideTerminalTypeColor));
    EXPECT_EQ(types.property("displayText").toString(), QStringLiteral("IBM-3477-FC (27x132)"));
    // The screen size is not chosen separately: the connection options derive it from the terminal
    // type, here 27 rows by 132 columns.
    EXPECT_EQ(m_form->BuildConnectionOptions().ScreenSizeForTerminalType(), keel::ScreenSize::Wide());
}

// Over a connected session the panel names where it is connected and offers to disconnect;
// connect stays for another host (the root asks before the session ends).
TEST_F(ConnectionPanelTest, OverAConnectedSessionItNamesTheHostAndDisconnects)
{
    telnettest::LoopbackHost host(QStringLiteral("signon"));
    ASSERT_NE(Open(), nullptr);
    QQuickItem& hint = Item("connectionHint");
    QQuickItem& disconnect = Item("connectionDisconnect");
    EXPECT_EQ(TextOf(hint), ViewModelBase::Text(QStringLiteral("ConnectionPanelHint")));
    EXPECT_FALSE(disconnect.isVisible());

    testsupport::Run(m_session.ConnectAsync(host.Options()));
    ASSERT_TRUE(m_session.IsConnected());
    // The port is taken from the running host, so the expected text is built from its options
    // instead of being fixed.
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(host.Options().Port());
    ASSERT_EQ(m_session.Endpoint(), endpoint);
    EXPECT_EQ(TextOf(hint), ViewModelBase::FormatText(QStringLiteral("ConnectionPanelConnectedHint"), endpoint));
    EXPECT_TRUE(disconnect.isVisible());
    EXPECT_TRUE(Item("connectionConnect").isVisible());
    // The same empty form shows the missing host when there is no session. Over a connected one it
    // stays quiet until something is typed.
    EXPECT_FALSE(Item("connectionValidation").isVisible()) << "an empty form over a connected session";
    // Once the host is filled in as well, port 0 is the one fault left, so the line that shows is
    // not about an empty host.
    TypeInto(Item("connectionPort"), QStringLiteral("0"));
    TypeInto(Item("connectionHost"), QStringLiteral("as400.example"));
    EXPECT_TRUE(Item("connectionValidation").isVisible()) << "a form typed wrong still says why";
    TypeInto(Item("connectionPort"), QStringLiteral("23"));
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/connection-panel-connected.png"));

    Press(disconnect);
    // The press returns before the session has ended, so the wait keeps events running until it is
    // no longer connected.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_session.IsConnected(); }));
    EXPECT_FALSE(disconnect.isVisible());
    EXPECT_EQ(TextOf(hint), ViewModelBase::Text(QStringLiteral("ConnectionPanelHint")));
}
