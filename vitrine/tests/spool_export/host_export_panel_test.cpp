// The host export panel in the main view, offscreen, over a real root view model and a session
// signed on to the loopback host: the Session menu opens it, it reads the list of spooled
// files, sorts a column twice to reverse it, shows one options block per format, and takes
// the folder a (faked) folder picker gives. On its own over the loopback FTP host, an export
// pressed at the panel's foot brings its result into view.

#include "main_view_fixture.h"

#include "keel/tests/terminal/telnet_test_support.h"
#include "shared_hosts.h"
#include "vitrine/spool_export/host_export_view_model.h"

#include <QTemporaryDir>
#include <QUrl>

using namespace overlaytest;
using mainviewtest::MainViewTest;
using telnettest::LoopbackHost;
using namespace std::chrono_literals;

namespace {

class HostExportPanelTest : public MainViewTest {
protected:
    // Connected through the connection panel to a host that starts at its main menu.
    void Connect(const LoopbackHost& host)
    {
        FillForm(QStringLiteral("127.0.0.1"), QString::number(host.Options().Port()));
        Press(Item("connectionConnect"));
        ASSERT_TRUE(
            testsupport::WaitUntil([&] { return Session().HasCommandLine() && !Session().IsKeyboardLocked(); }));
        m_root->CloseConnectionPanelCommand()->Execute();
    }

    vitrine::HostExportViewModel& Panel() { return *m_root->CurrentHostExport(); }

    QStringList ShownPages()
    {
        QStringList pages;
        for (const vitrine::HostExportItemViewModel* item : Panel().VisibleItems())
            pages.append(item->Name() + u'/' + QString::number(item->Number()) + u'/' + item->JobName());
        return pages;
    }
};

TEST_F(HostExportPanelTest, OpensFromTheSessionMenuListsSortsAndTakesOptionsAndAFolder)
{
    LoopbackHost host(QStringLiteral("main-menu"));
    ASSERT_NE(Open(false), nullptr);
    // Tall enough for the whole panel with its list grown to all its rows, so every press
    // lands.
    m_harness.Window().resize(1100, 2000);
    m_page->setSize(QSizeF(1100, 2000));
    Connect(host);

    Trigger("menuHostExport");
    ASSERT_TRUE(m_root->IsHostExportOpen());
    QQuickItem& panel = Item("hostExportPanel");
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.property("viewModel").value<QObject*>(), &Panel());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Item("hostExportUser").hasActiveFocus(); }))
        << "the keyboard goes to the panel";
    EXPECT_EQ(TextOf(Item("hostExportStatus")),
        vitrine::ViewModelBase::FormatText(
            QString::fromLatin1(vitrine::HostExportViewModel::ReadyKey), QStringLiteral("*CURRENT")));

    // The list, read through the session.
    EXPECT_TRUE(Item("hostExportListEmpty").isVisible());
    Press(Item("hostExportReadList"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Panel().IsBusy() && Panel().HasListed(); }, 60s));
    EXPECT_TRUE(Panel().ResultSucceeded()) << Panel().ResultText().toStdString();
    EXPECT_EQ(Panel().Items()->Count(), 22);
    EXPECT_FALSE(Item("hostExportListEmpty").isVisible());
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        return WindowHarness::Find(m_harness.Window(), QStringLiteral("hostExportRow0")) != nullptr;
    })) << "the rows are drawn";

    // A column's button twice: the order reverses, and the caption says which way.
    QQuickItem& pagesButton = Item("hostExportSort5");
    Press(pagesButton);
    const QStringList ascending = ShownPages();
    EXPECT_TRUE(TextOf(pagesButton).endsWith(QString::fromUtf8(vitrine::HostExportViewModel::AscendingMark)));
    Press(pagesButton);
    QStringList reversed = ShownPages();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, ascending);
    EXPECT_TRUE(TextOf(pagesButton).endsWith(QString::fromUtf8(vitrine::HostExportViewModel::DescendingMark)));

    // A row's box selects its file.
    QQuickItem* check = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        check = WindowHarness::Find(m_harness.Window(), QStringLiteral("hostExportRowCheck0"));
        return check != nullptr;
    }));
    Press(*check);
    EXPECT_TRUE(Panel().VisibleItems().front()->IsSelected());
    EXPECT_TRUE(Item("hostExportSummary").isVisible());

    // One block of options per format.
    const char* blocks[] = {"hostExportPdfOptions", "hostExportWorkbookOptions", "hostExportTextOptions"};
    for (int format = 2; format >= 0; --format) {
        Press(Item(QStringLiteral("hostExportFormat%1").arg(format).toLatin1().constData()));
        EXPECT_EQ(Panel().FormatValue(), format);
        for (int block = 0; block < 3; ++block)
            EXPECT_EQ(Item(blocks[block]).isVisible(), block == format) << blocks[block] << " for " << format;
    }
    // The workbook's two choices are apart: picking the sheets leaves the layout as it was.
    Press(Item("hostExportFormat1"));
    Press(Item("hostExportOneSheet"));
    Press(Item("hostExportWholeLines"));
    EXPECT_FALSE(Panel().ExportFlag1());
    EXPECT_FALSE(Panel().SecondOptionOff());
    EXPECT_TRUE(Item("hostExportOneSheet").property("checked").toBool());
    EXPECT_TRUE(Item("hostExportWholeLines").property("checked").toBool());

    // The folder the picker gives becomes the target folder.
    ASSERT_NE(FindObject(*m_page, QStringLiteral("hostExportFolderPicker")), nullptr);
    const QTemporaryDir folder;
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "takeFolder", Q_ARG(QVariant, QUrl::fromLocalFile(folder.path()))));
    EXPECT_EQ(Panel().TargetFolder(), folder.path());
    EXPECT_EQ(TextOf(Item("hostExportFolder")), folder.path());
    // A picker that gives no local folder leaves it and says so.
    ASSERT_TRUE(QMetaObject::invokeMethod(
        &panel, "takeFolder", Q_ARG(QVariant, QUrl(QStringLiteral("content://provider/tree/1")))));
    EXPECT_EQ(Panel().TargetFolder(), folder.path());
    EXPECT_EQ(TextOf(Item("hostExportStatus")), Text("FolderPickerUnavailable"));

    // Closed by its own button, it hands the keyboard back.
    QMetaObject::invokeMethod(&panel, "closeRequested");
    EXPECT_FALSE(m_root->IsHostExportOpen());
    EXPECT_TRUE(TerminalHasFocus());
}

TEST_F(HostExportPanelTest, TheMenuItemWaitsForACommandLine)
{
    ASSERT_NE(Open(false), nullptr);
    QObject* item = FindObject(*m_page, QStringLiteral("menuHostExport"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->property("enabled").toBool()) << "no session";
    LoopbackHost host(QStringLiteral("main-menu"));
    Connect(host);
    EXPECT_TRUE(item->property("enabled").toBool());
}

// The panel alone over its view model, at the default window size where the form scrolls,
// with the list of the shared host's spooled files read.
class HostExportPanelAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosts.Connect(session);
        QQuickItem* overlay = LoadOverlay(harness, "HostExportPanel", {{"viewModel", QVariant::fromValue(&vm)}});
        ASSERT_NE(overlay, nullptr);
        harness.Window().resize(900, 640);
        overlay->setSize(QSizeF(900, 640));
        testsupport::Run(vm.LoadListAsync(), 60s);
        ASSERT_TRUE(vm.ResultSucceeded()) << vm.ResultText().toStdString();
    }
    void TearDown() override { testsupport::Run(session.DisposeAsync()); }

    sharedhosts::SharedHosts hosts;
    vitrine::TerminalSessionViewModel session;
    vitrine::HostExportViewModel vm{&session, nullptr, hosts.Ftp().Port()};
    testsupport::QmlHarness harness;
};

// Two files selected, the host refuses to copy them: the result names the first, and its
// detail (the host's reply and the copy command, with the job and the file's number) is there
// to read where the user looks, after pressing Export at the panel's foot.
TEST_F(HostExportPanelAlone, ARefusedCopyShowsItsReplyAndCommandInView)
{
    const vitrine::HostExportItemViewModel* first = vm.VisibleItems()[0];
    vm.VisibleItems()[0]->SetIsSelected(true);
    vm.VisibleItems()[3]->SetIsSelected(true);
    const QTemporaryDir folder;
    vm.SetTargetFolder(folder.path());
    vm.SetFtpUser(QStringLiteral("TESTUSR"));
    vm.SetFtpPassword(QStringLiteral("TESTPSW"));
    hosts.Ftp().State().faults.insert(ftphost::FtpHostFault::CopySpooledFileRefused);

    // Down to the Export button, as a user scrolls.
    QQuickItem& button = Require(harness, "hostExportExport");
    QQuickItem* scroller = button.parentItem();
    while (scroller != nullptr && !scroller->inherits("QQuickFlickable"))
        scroller = scroller->parentItem();
    ASSERT_NE(scroller, nullptr);
    harness.Window().grabWindow();
    scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
    Press(button);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.IsBusy() && !vm.ResultText().isEmpty(); }, 60s));
    harness.Window().grabWindow();

    EXPECT_FALSE(vm.ResultSucceeded());
    EXPECT_TRUE(vm.ResultText().startsWith(vitrine::ViewModelBase::FormatText(QStringLiteral("SpoolExport.CopyRefused"),
        first->Name(), QStringLiteral("550 CPF3309: No files named %1 are active.").arg(first->Name()))))
        << vm.ResultText().toStdString();
    QQuickItem& detail = Require(harness, "hostExportResultDetail");
    const QString shown = TextOf(detail);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("550 CPF3309: No files named %1 are active.").arg(first->Name())))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("CPYSPLF FILE(%1)").arg(first->Name()))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("JOB(%1)").arg(first->Entry().QualifiedName()))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("SPLNBR(%1)").arg(first->Number()))) << shown.toStdString();
    // The second refusal is named too, its reply in the detail: not only the first file.
    const vitrine::HostExportItemViewModel* second = vm.VisibleItems()[3];
    EXPECT_TRUE(vm.ResultText().contains(
        vitrine::ViewModelBase::FormatText(QStringLiteral("HostExportAlsoFailed"), second->Name())))
        << vm.ResultText().toStdString();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("JOB(%1) SPLNBR(%2)").arg(second->Entry().QualifiedName()).arg(second->Number())))
        << shown.toStdString();
    ASSERT_TRUE(detail.isVisible());
    const QRectF view = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
    const QRectF box = Require(harness, "hostExportResult")
                           .mapRectToScene(QRectF(0, 0, Require(harness, "hostExportResult").width(),
                               Require(harness, "hostExportResult").height()));
    EXPECT_TRUE(view.contains(box)) << "the result box lies at " << box.y() << "-" << box.bottom() << ", the view at "
                                    << view.y() << "-" << view.bottom();
}

// A list longer than its room at the default size: the wheel over it scrolls the list to its
// end and then the panel, and back up the same way.
TEST_F(HostExportPanelAlone, TheWheelOverTheListScrollsItThenThePanel)
{
    QQuickItem& list = Require(harness, "hostExportRows");
    QQuickItem& scroller = PanelScroller(list);
    const auto at = [](QQuickItem& item) { return item.property("contentY").toReal(); };
    const auto end = [](QQuickItem& item) { return item.property("contentHeight").toReal() - item.height(); };
    harness.Window().grabWindow();
    ASSERT_GT(end(list), 0) << "the list scrolls";

    Wheel(list, -14);
    EXPECT_EQ(at(list), end(list));
    EXPECT_EQ(at(scroller), end(scroller)) << "the panel scrolls on once the list is at its end";
    Wheel(list, 14);
    EXPECT_EQ(at(list), 0);
    EXPECT_EQ(at(scroller), 0);
}

} // namespace
