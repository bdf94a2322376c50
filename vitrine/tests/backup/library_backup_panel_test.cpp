// The library backup panel in the main view, offscreen, over a real root view model whose
// session is signed on to the loopback TN5250 host and whose backup talks to the loopback IBM i
// FTP host: the user opens it from the Tools menu, fills it in, checks, acknowledges the
// warnings, backs up, and cancels a second run during its download.

#include "main_view_fixture.h"

#include "keel/tests/terminal/telnet_test_support.h"
#include "testing/ftphost/ftp_host_server.h"
#include "testsupport/refused_port.h"
#include "vitrine/backup/library_backup_view_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace overlaytest;
using mainviewtest::MainViewTest;
using vitrine::LibraryBackupViewModel;

namespace {

class LibraryBackupPanelTest : public MainViewTest {
protected:
    LibraryBackupViewModel& Backup() { return *m_root->SelectedSession()->LibraryBackup(); }
    bool Idle()
    {
        return testsupport::WaitUntil([&] { return Backup().IsIdle(); }, std::chrono::seconds(20));
    }

    telnettest::LoopbackHost m_terminalHost{QStringLiteral("signon")};
    ftphost::FtpHostServer m_ftp{ftphost::FtpHostState::Sample()};
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(LibraryBackupPanelTest, ChecksAcknowledgesBacksUpAndCancels)
{
    ASSERT_TRUE(m_ftp.Listen());
    ASSERT_NE(Open(true), nullptr);
    // Room for the whole panel, so every field can be clicked where it is drawn.
    m_harness.Window().resize(1100, 1500);
    m_page->setSize(QSizeF(1100, 1500));
    QObject* action = FindObject(*m_page, QStringLiteral("menuLibraryBackup"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->property("enabled").toBool()) << "not connected";

    testsupport::Run(Session().ConnectAsync(m_terminalHost.Options()));
    ASSERT_TRUE(Session().IsConnected());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return action->property("enabled").toBool(); }));
    ASSERT_TRUE(QMetaObject::invokeMethod(action, "trigger"));
    QQuickItem& panel = Item("libraryBackupPanel");
    ASSERT_TRUE(panel.isVisible());
    m_root->CloseConnectionPanelCommand()->Execute();
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        QQuickItem* focused = m_harness.Window().activeFocusItem();
        return focused && focused->objectName() == QStringLiteral("backupLibrary");
    }));
    EXPECT_EQ(TextOf(Item("backupStatus")),
        vitrine::ViewModelBase::FormatText(
            QString::fromLatin1(LibraryBackupViewModel::ReadyKey), {QStringLiteral("127.0.0.1")}));

    // Filled in as a user types: names come back upper-cased, the save file follows.
    TypeInto(Item("backupLibrary"), QStringLiteral("mylib"));
    EXPECT_EQ(TextOf(Item("backupLibrary")), QStringLiteral("MYLIB"));
    EXPECT_EQ(TextOf(Item("backupSaveFileName")), QStringLiteral("BMYLIB"));
    TypeInto(Item("backupUser"), QStringLiteral("testusr"));
    TypeInto(Item("backupPassword"), QStringLiteral("TESTPSW"));
    const QString backups = m_folder.filePath(QStringLiteral("backups"));
    TypeInto(Item("backupFolder"), backups);
    EXPECT_FALSE(Item("backupRun").isEnabled());
    EXPECT_EQ(TextOf(Item("backupBlocking")), Text(LibraryBackupViewModel::CheckRequiredKey));

    // A port nothing listens on: the check says the host refused it, and shows no figures, no
    // outcomes and nothing to acknowledge.
    const testsupport::RefusedPort closed;
    TypeInto(Item("backupFtpPort"), QString::number(closed.Port()));
    Press(Item("backupCheck"));
    ASSERT_TRUE(Idle());
    m_harness.Window().grabWindow();
    EXPECT_EQ(TextOf(Item("backupResult")),
        vitrine::ViewModelBase::FormatText(
            QStringLiteral("Transfer.ConnectionRefused"), {QStringLiteral("127.0.0.1"), qint32(closed.Port())}));
    EXPECT_EQ(Item("backupResult").property("kind").toString(), QStringLiteral("error"));
    EXPECT_FALSE(Item("backupObjectCount").isVisible());
    EXPECT_FALSE(Item("backupPrerequisitesCard").isVisible());
    EXPECT_FALSE(Item("backupAcknowledge").isVisible());
    EXPECT_FALSE(Item("backupRun").isEnabled());
    EXPECT_EQ(TextOf(Item("backupBlocking")), Text(LibraryBackupViewModel::CheckRequiredKey));

    // The port the host serves FTP on.
    TypeInto(Item("backupFtpPort"), QString::number(m_ftp.Port()));
    EXPECT_EQ(Backup().FtpPort(), m_ftp.Port());

    // The check: one line per outcome; the missing save authority is a warning to acknowledge.
    Press(Item("backupCheck"));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Backup().HasCheckResult());
    m_harness.Window().grabWindow();
    EXPECT_TRUE(Item("backupPrerequisitesCard").isVisible());
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(FindBelow(Item("backupPrerequisitesCard"), QStringLiteral("backupMessage%1").arg(i)), nullptr) << i;
    EXPECT_FALSE(Item("backupRun").isEnabled());
    ASSERT_TRUE(Item("backupAcknowledge").isVisible());
    Press(Item("backupAcknowledge"));
    ASSERT_TRUE(Item("backupRun").isEnabled()) << TextOf(Item("backupBlocking")).toStdString();

    // The run: the save file lands in the folder, the password is gone, a new check is needed.
    Press(Item("backupRun"));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Backup().ResultSucceeded()) << Backup().ResultDetail().toStdString();
    EXPECT_TRUE(QFile::exists(Backup().DownloadedFilePath()));
    EXPECT_TRUE(Item("backupOpenFolder").isVisible());
    EXPECT_EQ(TextOf(Item("backupPassword")), QString());
    EXPECT_FALSE(Item("backupRun").isEnabled());
    EXPECT_TRUE(Item("backupLogCard").isVisible());

    // A second run into another folder, cancelled while the save file comes down slowly:
    // nothing stays locally, and the save file this run made is deleted on the host.
    m_ftp.State().faults.insert(ftphost::FtpHostFault::SlowData);
    TypeInto(Item("backupFolder"), m_folder.filePath(QStringLiteral("second")));
    TypeInto(Item("backupPassword"), QStringLiteral("TESTPSW"));
    Press(Item("backupCheck"));
    ASSERT_TRUE(Idle());
    Press(Item("backupAcknowledge"));
    ASSERT_TRUE(Item("backupRun").isEnabled());
    Press(Item("backupRun"));
    const QString downloading
        = vitrine::ViewModelBase::FormatText(QStringLiteral("Backup.Downloading"), {QStringLiteral("QGPL/BMYLIB")});
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return Backup().ProgressText() == downloading && Backup().HasProgress(); }));
    m_harness.Window().grabWindow();
    ASSERT_TRUE(Item("backupCancel").isVisible());
    EXPECT_FALSE(Item("backupReset").isVisible());
    Press(Item("backupCancel"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(TextOf(Item("backupResult")), Text("Backup.Cancelled"));
    EXPECT_TRUE(QDir(m_folder.filePath(QStringLiteral("second"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(m_ftp.State().library.FindSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")), nullptr);

    // Closed with its button.
    QQuickItem* close = nullptr;
    for (QQuickItem* item : panel.findChildren<QQuickItem*>()) {
        if (item->property("iconKey").toString() == QStringLiteral("IconClose") && item->isVisible())
            close = item;
    }
    ASSERT_NE(close, nullptr);
    Press(*close);
    EXPECT_FALSE(m_root->IsLibraryBackupOpen());
}

// What the panel shows belongs to what it names: a failed size query shows the host's words
// (its statement goes to the log), a check with warnings is a warning, the check of one library
// goes when another is typed, and the header names the file the run wrote.
TEST_F(LibraryBackupPanelTest, ShowsWhatBelongsToTheLibraryItNames)
{
    ASSERT_TRUE(m_ftp.Listen());
    ASSERT_NE(Open(true), nullptr);
    m_harness.Window().resize(1100, 1500);
    m_page->setSize(QSizeF(1100, 1500));
    Backup().SetFtpPort(m_ftp.Port());
    testsupport::Run(Session().ConnectAsync(m_terminalHost.Options()));
    ASSERT_TRUE(Session().IsConnected());
    m_root->CloseConnectionPanelCommand()->Execute();
    m_root->OpenLibraryBackup();
    ASSERT_TRUE(Item("libraryBackupPanel").isVisible());
    // The texts the list of outcomes shows that hold this one.
    const auto shown = [&](const QString& text) {
        QStringList found;
        const std::function<void(QQuickItem&)> visit = [&](QQuickItem& item) {
            const QString value = item.property("text").toString();
            if (item.isVisible() && value.contains(text))
                found.append(value);
            for (QQuickItem* child : item.childItems())
                visit(*child);
        };
        visit(Item("backupPrerequisitesCard"));
        return found;
    };

    // A library the host does not have: its size cannot be read, and the list says why in the
    // host's words while the statement stays in the log.
    TypeInto(Item("backupLibrary"), QStringLiteral("nolib"));
    TypeInto(Item("backupUser"), QStringLiteral("testusr"));
    TypeInto(Item("backupPassword"), QStringLiteral("TESTPSW"));
    TypeInto(Item("backupFolder"), m_folder.filePath(QStringLiteral("backups")));
    Press(Item("backupCheck"));
    ASSERT_TRUE(Idle());
    m_harness.Window().grabWindow();
    const QString refusal = QStringLiteral("550 SQL0443: LIBRARY_INFO failed: library NOLIB not found.");
    EXPECT_EQ(shown(refusal),
        QStringList{vitrine::ViewModelBase::FormatText(QStringLiteral("Backup.LibrarySizeUnknown"), {refusal})});
    EXPECT_EQ(shown(QStringLiteral("RUNSQL")), QStringList());
    EXPECT_TRUE(Backup().LogLines().join(u'\n').contains(QStringLiteral("RUNSQL SQL('CREATE TABLE QTEMP/")));
    EXPECT_EQ(Item("backupResult").property("kind").toString(), QStringLiteral("error"));

    // Another library: what the check found out about NOLIB goes with it.
    TypeInto(Item("backupLibrary"), QStringLiteral("mylib"));
    m_harness.Window().grabWindow();
    EXPECT_FALSE(Backup().HasCheckResult());
    EXPECT_FALSE(Item("backupPrerequisitesCard").isVisible());
    EXPECT_EQ(Backup().Messages()->Count(), 0);

    // MYLIB passes with a warning (no save authority): shown as one, not as a failure.
    Press(Item("backupCheck"));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Backup().NeedsAttention());
    m_harness.Window().grabWindow();
    EXPECT_EQ(Item("backupResult").property("kind").toString(), QStringLiteral("warning"));
    EXPECT_EQ(TextOf(Item("backupObjectCount")), QStringLiteral("3"));

    // The header names the very file the run wrote.
    Press(Item("backupAcknowledge"));
    Press(Item("backupRun"));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Backup().ResultSucceeded()) << Backup().ResultDetail().toStdString();
    m_harness.Window().grabWindow();
    EXPECT_EQ(TextOf(Item("backupSummaryPreview")),
        vitrine::ViewModelBase::FormatText(
            QStringLiteral("BackupLocalFileWritten"), {QFileInfo(Backup().DownloadedFilePath()).fileName()}));
    EXPECT_EQ(Item("backupResult").property("kind").toString(), QStringLiteral("success"));
    TypeInto(Item("backupLibrary"), QStringLiteral("qgpl"));
    EXPECT_TRUE(TextOf(Item("backupSummaryPreview")).contains(QStringLiteral("QGPL_")))
        << TextOf(Item("backupSummaryPreview")).toStdString();
}

// At the default size, with a log longer than the view: a run started from the password box
// below the fold shows its outcome in view, and the wheel over the log scrolls the panel down to its
// foot and back up.
TEST_F(LibraryBackupPanelTest, TheOutcomeShowsWhereTheUserIsAndTheWheelScrollsOverTheLog)
{
    ASSERT_TRUE(m_ftp.Listen());
    ASSERT_NE(Open(true), nullptr);
    Backup().SetFtpPort(m_ftp.Port());
    testsupport::Run(Session().ConnectAsync(m_terminalHost.Options()));
    m_root->CloseConnectionPanelCommand()->Execute();
    m_root->OpenLibraryBackup();
    Backup().SetLibrary(QStringLiteral("mylib"));
    Backup().SetUser(QStringLiteral("testusr"));
    Backup().SetFolder(m_folder.filePath(QStringLiteral("backups")));
    for (int i = 0; i < 3; ++i) {
        Backup().SetPassword(QStringLiteral("TESTPSW"));
        testsupport::Run(Backup().CheckPrerequisitesCommand()->ExecuteAsync());
    }
    Backup().SetWarningsAcknowledged(true);
    Backup().SetPassword(QString());
    QQuickItem& log = Item("backupLogCard");
    QQuickItem& scroller = PanelScroller(log);
    const auto contentY = [&] { return scroller.property("contentY").toReal(); };
    const auto foot = [&] { return scroller.property("contentHeight").toReal() - scroller.height(); };
    const auto inView = [&](QQuickItem& item) {
        const qreal top = item.mapToItem(&scroller, QPointF(0, 0)).y();
        return top >= 0 && top < scroller.height();
    };
    // The password typed where its box is, below the fold, and Enter.
    m_harness.Window().grabWindow();
    scroller.setProperty("contentY", foot());
    Item("backupPassword").forceActiveFocus();
    m_harness.Window().grabWindow();
    ASSERT_TRUE(inView(Item("backupPassword")));
    ASSERT_GT(contentY(), 0);
    for (const char c : {'T', 'E', 'S', 'T', 'P', 'S', 'W'})
        QTest::keyClick(&m_harness.Window(), c);
    QTest::keyClick(&m_harness.Window(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Backup().ResultSucceeded(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(Idle());
    m_harness.Window().grabWindow();
    EXPECT_TRUE(inView(Item("backupResult")))
        << "the outcome lies at " << Item("backupResult").mapToItem(&scroller, QPointF(0, 0)).y();

    ASSERT_GT(log.height(), scroller.height()) << "a log longer than the view";
    scroller.setProperty("contentY", log.mapToItem(scroller.childItems().front(), QPointF(0, 0)).y());
    Wheel(log, -16);
    EXPECT_EQ(contentY(), foot()) << "the wheel over the log reaches the panel's foot";
    Wheel(log, 4);
    EXPECT_LT(contentY(), foot() - 200) << "and goes back up over it";
}
