// The file transfer panel in the main view, offscreen, over a real root view model and the
// loopback IBM i FTP host: the Session menu opens it cleared for sending, the kind buttons
// switch between the member fields and the path, the checks speak in order, a file chosen
// through the picker goes to the host with its outcome and time, and a cancel says so.

#include "overlay_test_support.h"

#include "keel/settings/update_checker.h"
#include "platform/folders.h"
#include "testing/ftphost/ftp_host_server.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/shell/panel_registry.h"
#include "vitrine/transfer/file_transfer_panel.h"
#include "vitrine/transfer/file_transfer_view_model.h"
#include "vitrine/transfer/transfer_file_picks.h"

#include <testsupport/leak_pause.h>
#include <testsupport/tasks.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace overlaytest;
using namespace std::chrono_literals;
using vitrine::FileTransferViewModel;
using vitrine::MainViewModel;

namespace {

// Runs the whole main view against a host in the same process, so a press in the panel ends in a
// real FTP transfer. Each test calls Open first, since Item and Vm need the loaded page and the
// root view model. Members are destroyed in reverse order: the harness with its window goes before
// the root view model the page is bound to, and the host goes last.
class FileTransferPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test or run stored, and does so before Open creates the settings
        // service.
        QDir(platform::ApplicationDataFolder()).removeRecursively();
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_host.Listen());
    }

    void TearDown() override
    {
        // The root is null when SetUp failed or Open was never reached. Otherwise its asynchronous
        // disposal is run to the end here, while the window still exists.
        if (m_root)
            testsupport::Run(m_root->DisposeAsync());
        // Objects queued for deletion are deleted now, so that a warning raised by their
        // destruction is still caught by the check below.
        WindowHarness::RunDeferredDeletes();
        EXPECT_EQ(m_harness.TakeWarnings(), QStringList());
    }

    // Returns null after recording the failure, because a fatal assertion cannot be used in a
    // function that returns a value. Callers therefore have to assert on the result before going
    // on.
    QQuickItem* Open()
    {
        auto settings = std::make_shared<vitrine::SettingsService>();
        auto checker = std::make_shared<keel::UpdateChecker>(keel::UpdateCheckOptions(QUrl(), QString(), 1s));
        auto* update = new vitrine::UpdateCheckViewModel(settings, checker, keel::VersionNumber({1, 0, 0}));
        m_root = std::make_unique<MainViewModel>(settings, nullptr, 0ms, update);
        m_page
            = m_harness.Load(QStringLiteral("import QtQuick\nimport Bridge\nMainView { width: 900; height: 900 }\n"));
        if (m_page == nullptr) {
            ADD_FAILURE() << "MainView did not load: " << m_harness.TakeWarnings().join(u'\n').toStdString();
            return nullptr;
        }
        // The page is loaded first and given its view model afterwards, so its bindings have to
        // stand a moment without one.
        EXPECT_TRUE(m_page->setProperty("viewModel", QVariant::fromValue(m_root.get())));
        m_harness.Window().resize(900, 900);
        EXPECT_TRUE(WindowHarness::Exposed(m_harness.Window()));
        return m_page;
    }

    // Fires a menu item by its object name without opening the menu. A failed assertion leaves
    // only this helper, not the test that called it.
    void Trigger(const char* menuItem)
    {
        QObject* item = FindObject(*m_page, QString::fromLatin1(menuItem));
        ASSERT_NE(item, nullptr) << menuItem;
        ASSERT_TRUE(QMetaObject::invokeMethod(item, "trigger"));
    }

    // The user chooses the file: the picker's choice and its accepted signal, as its own
    // file list would set and emit them.
    void Pick(const QUrl& file)
    {
        // Held until the function returns, so it covers the opening, the choice and the closing of
        // the dialog alike.
        const testsupport::ForeignLeaksPause dialog;
        Press(Item("fileTransferBrowse"));
        QObject* picker = FindObject(*m_page, QStringLiteral("fileTransferPicker"));
        ASSERT_NE(picker, nullptr);
        // The choice is set before the signal goes out, so a handler that reads the selected file
        // finds the new one.
        picker->setProperty("selectedFile", file);
        ASSERT_TRUE(QMetaObject::invokeMethod(picker, "accepted"));
        QMetaObject::invokeMethod(picker, "close");
    }

    QQuickItem& Item(const char* name) { return Require(m_harness, name); }
    // Asks the root for its current form on each call instead of keeping a reference, and needs
    // Open to have succeeded.
    FileTransferViewModel& Vm() { return *m_root->CurrentFileTransfer(); }

    ftphost::FtpHostServer m_host{ftphost::FtpHostState::Sample()};
    QTemporaryDir m_folder;
    std::unique_ptr<MainViewModel> m_root;
    QmlHarness m_harness;
    // Set by Open; the fixture uses it for lookups and resizing and does not delete it.
    QQuickItem* m_page = nullptr;
};

} // namespace

TEST_F(FileTransferPanelTest, SendsAFileChosenThroughThePickerAndCancels)
{
    ASSERT_NE(Open(), nullptr);
    // A leftover planted on purpose: the check that the status box is hidden proves something only
    // if there was a status to clear.
    Vm().SetStatus(QStringLiteral("left from before"));
    Trigger("menuSendFile");
    QQuickItem& panel = Item("fileTransferPanel");
    ASSERT_TRUE(panel.isVisible());
    // The connection panel is closed before the first press on the form, here and in the other
    // tests of this fixture.
    m_root->CloseConnectionPanelCommand()->Execute();
    EXPECT_TRUE(Vm().IsUpload());
    EXPECT_EQ(TextOf(Item("fileTransferRun")), Text(FileTransferViewModel::ActionUploadKey));
    EXPECT_FALSE(Item("fileTransferStatus").isVisible()) << "the form was cleared";

    // The kind buttons switch between the member fields and the path.
    EXPECT_TRUE(Item("fileTransferMemberFields").isVisible());
    EXPECT_FALSE(Item("fileTransferPathFields").isVisible());
    // Kind 2 is the stream file, addressed by a path; kind 0, pressed below, is the source member,
    // addressed by library, file and member.
    Press(Item("fileTransferKind2"));
    EXPECT_TRUE(Vm().IsStreamFileKind());
    EXPECT_FALSE(Item("fileTransferMemberFields").isVisible());
    EXPECT_TRUE(Item("fileTransferPathFields").isVisible());
    Press(Item("fileTransferKind0"));
    EXPECT_TRUE(Item("fileTransferMemberFields").isVisible());

    // The checks, in order: the names, the local file, the credentials.
    Press(Item("fileTransferRun"));
    // The expected text comes from the same validation run on three empty names, so the test
    // follows the rule and its wording without repeating them.
    EXPECT_EQ(TextOf(Item("fileTransferStatus")),
        vitrine::ViewModelBase::MessageText(keel::HostFileLocation::ForMember("", "", "").Validate()));
    // Typed in lower case on purpose. The form turns the names to upper case, which is how the
    // host's library is searched further down.
    TypeInto(Item("fileTransfer_library"), QStringLiteral("mylib"));
    TypeInto(Item("fileTransfer_file"), QStringLiteral("qrpglesrc"));
    TypeInto(Item("fileTransfer_member"), QStringLiteral("sent"));
    EXPECT_EQ(Vm().Member(), QStringLiteral("SENT"));
    Press(Item("fileTransferRun"));
    EXPECT_EQ(TextOf(Item("fileTransferStatus")), Text(FileTransferViewModel::MissingUploadFileKey));

    const QString local = m_folder.filePath(QStringLiteral("sent.txt"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two lines, each ended by a line feed; the member found on the host must then have exactly
    // two.
    file.write("     H DFTACTGRP(*NO)\n     C                   RETURN\n");
    file.close();
    Pick(QUrl::fromLocalFile(local));
    EXPECT_EQ(Vm().LocalPath(), local);
    EXPECT_TRUE(Item("fileTransferLocalInfo").isVisible());
    // The names and the local file now pass, so the next check in line, the credentials, is the
    // one that speaks.
    Press(Item("fileTransferRun"));
    EXPECT_EQ(TextOf(Item("fileTransferStatus")), Text(FileTransferViewModel::MissingCredentialsKey));

    TypeInto(Item("fileTransferHost"), QStringLiteral("127.0.0.1"));
    Item("fileTransferPort").setProperty("text", QString());
    TypeInto(Item("fileTransferPort"), QString::number(m_host.Port()));
    TypeInto(Item("fileTransferUser"), QStringLiteral("testusr"));
    TypeInto(Item("fileTransferPassword"), QStringLiteral("TESTPSW"));
    // The host's port is known only once it listens, so it is typed from the running server and
    // must arrive in the view model unchanged.
    EXPECT_EQ(Vm().PortText(), QString::number(m_host.Port()));
    Press(Item("fileTransferRun"));
    // Not being busy is also true before the transfer has begun, so the wait asks for the detail
    // as well, which comes with the outcome.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Vm().IsBusy() && Vm().HasDetail(); }))
        << Vm().Status().toStdString();
    ASSERT_TRUE(Vm().LastSucceeded()) << Vm().Status().toStdString();
    EXPECT_TRUE(Item("fileTransferOutcome").isVisible());
    // The detail is the status followed by the time taken in brackets, so only its start and its
    // end can be foretold.
    EXPECT_TRUE(Vm().Detail().startsWith(Vm().Status() + QStringLiteral(" (")));
    EXPECT_TRUE(Vm().Detail().endsWith(QStringLiteral("s)")));
    // The password is emptied once the transfer is over and must be typed again for the next one.
    EXPECT_EQ(TextOf(Item("fileTransferPassword")), QString());
    const ibmi::HostMember* sent = m_host.State()
                                       .library.FindSourceFile(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"))
                                       ->FindMember(QStringLiteral("SENT"));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->lines.size(), 2);
    WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("views/file-transfer.png"));

    // Receiving a large member slowly, cancelled on the way.
    ibmi::HostMember* big = m_host.State()
                                .library.FindSourceFile(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"))
                                ->FindMember(QStringLiteral("BIGPGM"));
    // Repeats the first line until there are 2000. Together with the slow host this keeps the
    // transfer running long enough to be cancelled.
    while (big->lines.size() < 2000)
        big->lines.append(big->lines.front());
    // Set only after the send has succeeded. It stays for the rest of the test, where no further
    // transfer runs after the cancelled one.
    m_host.State().faults = {ftphost::FtpHostFault::SlowData};
    Press(Item("fileTransferReceive"));
    EXPECT_TRUE(Vm().IsDownload());
    TypeInto(Item("fileTransfer_member"), QStringLiteral("bigpgm"));
    Pick(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("big.txt"))));
    // Only the password is typed again; host, port and user are still there from the send.
    TypeInto(Item("fileTransferPassword"), QStringLiteral("TESTPSW"));
    Press(Item("fileTransferRun"));
    // The cancel button shows that the transfer is under way. While it runs, the form can neither
    // be closed nor started a second time.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Item("fileTransferCancel").isVisible(); }));
    EXPECT_FALSE(Item("fileTransferCloseButton").isVisible());
    EXPECT_FALSE(Item("fileTransferRun").isEnabled());
    Press(Item("fileTransferCancel"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Vm().IsBusy(); }));
    EXPECT_EQ(TextOf(Item("fileTransferStatus")), Text(FileTransferViewModel::CancelledKey));
    // A cancelled receive must leave no partial file at the chosen path.
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("big.txt"))));

    // A chosen file without a local path is sent from a copy in the import cache.
    Press(Item("fileTransferSend"));
    // A resource address has no path in the file system, so the form cannot use it as it stands.
    // The copy keeps the name translations.json, becomes the local path, and is named in the
    // status.
    Pick(QUrl(QStringLiteral("qrc:/qt/qml/Bridge/resources/translations.json")));
    const QString cached
        = QDir(platform::LocalApplicationDataFolder()).filePath(QStringLiteral("TransferImport/translations.json"));
    EXPECT_EQ(Vm().LocalPath(), cached);
    EXPECT_TRUE(QFile::exists(cached));
    EXPECT_EQ(Vm().Status(),
        vitrine::ViewModelBase::FormatText(QString::fromLatin1(vitrine::TransferFilePicks::CopiedKey), cached));
    Press(Item("fileTransferCloseButton"));
    EXPECT_FALSE(panel.isVisible());
}

// At the default size the form scrolls: a user who pressed Send or Receive at its foot sees
// the outcome box, which comes at the top of the form, without scrolling back.
TEST_F(FileTransferPanelTest, SendAndReceiveShowTheirOutcomeWhereTheButtonWas)
{
    ASSERT_NE(Open(), nullptr);
    // 640 instead of the 900 set by Open makes the form taller than its view. The page is resized
    // along with the window, as it was loaded with a fixed size.
    m_harness.Window().resize(900, 640);
    m_page->setSize(QSizeF(900, 640));
    const QString local = m_folder.filePath(QStringLiteral("both.txt"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("     C                   RETURN\n");
    file.close();
    // The order matters: the send writes the member BOTH, which the receive then fetches from the
    // host.
    for (const char* direction : {"menuSendFile", "menuReceiveFile"}) {
        SCOPED_TRACE(direction);
        Trigger(direction);
        QQuickItem& panel = Item("fileTransferPanel");
        ASSERT_TRUE(testsupport::WaitUntil([&] { return panel.isVisible(); }));
        m_root->CloseConnectionPanelCommand()->Execute();
        // The form is filled again in each pass; the password at least would be missing in the
        // second, having been used up by the first.
        Vm().SetHost(QStringLiteral("127.0.0.1"));
        Vm().SetPortText(QString::number(m_host.Port()));
        Vm().SetUser(QStringLiteral("TESTUSR"));
        Vm().SetPassword(QStringLiteral("TESTPSW"));
        Vm().SetLibrary(QStringLiteral("MYLIB"));
        Vm().SetFile(QStringLiteral("QRPGLESRC"));
        Vm().SetMember(QStringLiteral("BOTH"));
        // Sent from the file, received into a new one beside it.
        Vm().setLocalFile(Vm().IsUpload() ? local : m_folder.filePath(QStringLiteral("back.txt")));

        QQuickItem& run = Item("fileTransferRun");
        QQuickItem* scroller = FindBelow(panel, QStringLiteral("overlayScroller"));
        ASSERT_NE(scroller, nullptr);
        // Rendering a frame brings the layout up to date, so the content height read next belongs
        // to the new size.
        m_harness.Window().grabWindow();
        // The furthest scroll position is the content height less the view height: a form of 700
        // in a view of 500 would give 200.
        const qreal bottom = scroller->property("contentHeight").toReal() - scroller->height();
        ASSERT_GT(bottom, 20.0) << "the form scrolls at this size";
        scroller->setProperty("contentY", bottom);
        // A second frame puts the scrolled button in its new place before the press is aimed at
        // it.
        m_harness.Window().grabWindow();
        Press(run);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !Vm().IsBusy() && Vm().HasDetail(); }))
            << Vm().Status().toStdString();
        EXPECT_TRUE(Vm().LastSucceeded()) << Vm().Status().toStdString();
        QQuickItem& outcome = Item("fileTransferOutcome");
        // Polled, because the form may take some frames to move. The box's top edge is measured
        // within the scroller: half a pixel above it is allowed for rounding, and at least 20
        // pixels must remain below. In a view 500 tall, a top of 479 passes and 480 does not.
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            const QRectF shown = outcome.mapRectToItem(scroller, outcome.boundingRect());
            return outcome.isVisible() && shown.top() >= -0.5 && shown.top() < scroller->height() - 20.0;
        })) << "the outcome lies at "
            << outcome.mapRectToItem(scroller, outcome.boundingRect()).top() << " of a view " << scroller->height()
            << " tall";
        // Closed so that the second pass opens the panel afresh from the menu.
        m_root->Panels()->SetOpen(QString::fromLatin1(vitrine::FileTransferPanelId), false);
    }
    EXPECT_TRUE(QFile::exists(m_folder.filePath(QStringLiteral("back.txt"))));
}

// The replace box belongs to the direction it was ticked for: ticked to send a file, it is
// clear once the panel turns to receive into that same file, which is then refused and kept.
TEST_F(FileTransferPanelTest, ReplaceTickedForASendDoesNotCarryOverToAReceive)
{
    ASSERT_NE(Open(), nullptr);
    Trigger("menuSendFile");
    ASSERT_TRUE(Item("fileTransferPanel").isVisible());
    m_root->CloseConnectionPanelCommand()->Execute();
    const QString local = m_folder.filePath(QStringLiteral("hello.txt"));
    // Twelve bytes: eight plain characters, three for the euro sign in UTF-8, and the line feed.
    // They are compared byte for byte at the end to show that the file was left alone.
    const QByteArray content = QStringLiteral("price 5 \u20ac\n").toUtf8();
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    Vm().SetHost(QStringLiteral("127.0.0.1"));
    Vm().SetPortText(QString::number(m_host.Port()));
    Vm().SetLibrary(QStringLiteral("MYLIB"));
    Vm().SetFile(QStringLiteral("QRPGLESRC"));
    Vm().SetMember(QStringLiteral("HELLO"));
    Vm().setLocalFile(local);
    Vm().SetUser(QStringLiteral("TESTUSR"));
    Vm().SetPassword(QStringLiteral("TESTPSW"));
    // HELLO already exists on the sample host, so the send succeeds only with the box ticked.
    Press(Item("fileTransferOverwrite"));
    ASSERT_TRUE(Item("fileTransferOverwrite").property("checked").toBool());
    Press(Item("fileTransferRun"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Vm().IsBusy() && Vm().HasDetail(); }))
        << Vm().Status().toStdString();
    ASSERT_TRUE(Vm().LastSucceeded()) << Vm().Status().toStdString();

    // The local path stays the same, so the receive is now aimed at the very file that was just
    // sent.
    Press(Item("fileTransferReceive"));
    EXPECT_FALSE(Item("fileTransferOverwrite").property("checked").toBool());
    Vm().SetPassword(QStringLiteral("TESTPSW"));
    Press(Item("fileTransferRun"));
    // The wait cannot be met by the send's old detail, because turning the form to receiving has
    // cleared it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Vm().IsBusy() && Vm().HasDetail(); }));
    EXPECT_FALSE(Vm().LastSucceeded());
    // The refusal must name the local file, so the path is part of the expected text.
    EXPECT_EQ(TextOf(Item("fileTransferStatus")),
        vitrine::ViewModelBase::FormatText(QString::fromLatin1(keel::HostFileTransferService::LocalExistsKey), local));
    // Reopened for reading through the same object, which was closed after writing.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    file.close();

    // Back to sending, the box is as it was left for sending; ticked for the receive, it
    // stays ticked there.
    Press(Item("fileTransferSend"));
    EXPECT_TRUE(Item("fileTransferOverwrite").property("checked").toBool());
    Press(Item("fileTransferReceive"));
    Press(Item("fileTransferOverwrite"));
    // Choosing Receive from the menu clears the form, yet the tick made for receiving has to
    // survive it.
    Trigger("menuReceiveFile");
    EXPECT_TRUE(Item("fileTransferOverwrite").property("checked").toBool());
}

// A host name the resolver refuses: the outcome is about the host, and goes once the host is
// corrected; a transfer's outcome about the file stays whatever host is typed after it.
TEST_F(FileTransferPanelTest, AnOutcomeAboutTheHostLeavesOnceTheHostIsCorrected)
{
    ASSERT_NE(Open(), nullptr);
    Trigger("menuSendFile");
    ASSERT_TRUE(Item("fileTransferPanel").isVisible());
    m_root->CloseConnectionPanelCommand()->Execute();
    const QString local = m_folder.filePath(QStringLiteral("hello.txt"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello\n");
    file.close();
    Vm().SetPortText(QString::number(m_host.Port()));
    Vm().SetLibrary(QStringLiteral("MYLIB"));
    Vm().SetFile(QStringLiteral("QRPGLESRC"));
    Vm().SetMember(QStringLiteral("FRESH"));
    Vm().setLocalFile(local);
    Vm().SetUser(QStringLiteral("TESTUSR"));
    QQuickItem& outcome = Item("fileTransferOutcome");
    // One complete attempt. The password is set each time because a transfer uses it up, and the
    // result tells whether an outcome came, so the caller can assert on it. The limit of 20
    // seconds leaves room for a slow name lookup.
    const auto run = [&] {
        Vm().SetPassword(QStringLiteral("TESTPSW"));
        Press(Item("fileTransferRun"));
        return testsupport::WaitUntil([&] { return !Vm().IsBusy() && Vm().HasDetail(); }, 20s);
    };

    // The space makes this no valid host name, so the lookup fails without depending on which
    // names exist in the network.
    TypeInto(Item("fileTransferHost"), QStringLiteral("no host"));
    ASSERT_TRUE(run());
    ASSERT_FALSE(Vm().LastSucceeded());
    // Checked by key: the rest of the test means something only if the failure really was about
    // reaching the host, not about a file or the sign-on.
    ASSERT_EQ(Vm().StatusMessage().Key(), QString::fromLatin1(keel::HostFileTransferService::NetworkErrorKey))
        << Vm().Status().toStdString();
    // A frame is rendered before visibility is read, here and after each later edit of the host.
    m_harness.Window().grabWindow();
    ASSERT_TRUE(outcome.isVisible());
    TypeInto(Item("fileTransferHost"), QStringLiteral("127.0.0.1"));
    m_harness.Window().grabWindow();
    EXPECT_FALSE(outcome.isVisible()) << TextOf(outcome).toStdString();
    EXPECT_EQ(TextOf(Item("fileTransferStatus")), QString());

    // Typing the new host removed the first outcome, so the detail this run waits for can only be
    // its own.
    ASSERT_TRUE(run());
    ASSERT_TRUE(Vm().LastSucceeded()) << Vm().Status().toStdString();
    // A different address again, so the host really changes. The outcome now speaks of the file
    // that was sent, which a new host does not make untrue.
    TypeInto(Item("fileTransferHost"), QStringLiteral("127.0.0.2"));
    m_harness.Window().grabWindow();
    EXPECT_TRUE(outcome.isVisible()) << "the sent file's outcome stays";
}
