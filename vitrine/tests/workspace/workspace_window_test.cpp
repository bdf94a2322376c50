// The workspace window offscreen over the main view, on a session signed on to the TN5250 host
// with the FTP host of the same library beside it: opening from Tools (one window per tab, the
// library checked once), the splitters, the bottom panel detached and docked again, the files
// (save as, failures that leave the old file, the PDF, the result workbook), the clipboard, the
// fit to the screen, and the tab's closing. Pictures of the window go to docs/screenshots/.

#include "main_view_fixture.h"
#include "shared_hosts.h"

#include "keel/tests/ftp/document_tools.h"
#include "platform/atomic_file.h"
#include "vitrine/shell/panel_registry.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/workspace/host_access_provider.h"
#include "vitrine/workspace/workspace_panel.h"
#include "vitrine/workspace/workspace_window_actions.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExpression>
#include <QTemporaryDir>
#include <QTest>

#include <testsupport/leak_pause.h>
#include <testsupport/tasks.h>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

using mainviewtest::MainViewTest;
using vitrine::DataModelWorkspaceViewModel;
using vitrine::WorkspaceWindowActions;
using namespace overlaytest;

namespace {

const QString User = QStringLiteral("TESTUSR");
const QString Password = QStringLiteral("TESTPSW");
const QString Library = QStringLiteral("SHOPLIB");

QString Tr(const char* key)
{
    return vitrine::ViewModelBase::Text(QString::fromLatin1(key));
}

template <typename... Args>
QString Format(const char* key, Args&&... arguments)
{
    return vitrine::ViewModelBase::FormatText(QString::fromLatin1(key), std::forward<Args>(arguments)...);
}

class WorkspaceWindow : public MainViewTest {
protected:
    // The page on a session at the host's main menu, the tab's workspace pointed at the FTP
    // host and signed in, its library named.
    void OpenSignedOn(const char* page = "MainView")
    {
        ASSERT_NE(Open(true, std::chrono::milliseconds(0), page), nullptr);
        m_hosts.Connect(Session());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Session().HasCommandLine(); }));
        m_vm = Workspace();
        ASSERT_NE(m_vm, nullptr);
        auto* provider = dynamic_cast<vitrine::HostAccessProvider*>(m_vm->HostAccess());
        ASSERT_NE(provider, nullptr);
        provider->SetPort(m_hosts.Ftp().Port());
        m_vm->SetHostUser(User);
        m_vm->SetHostPassword(Password);
        m_vm->SetLibrary(Library);
    }

    DataModelWorkspaceViewModel* Workspace()
    {
        return qobject_cast<DataModelWorkspaceViewModel*>(
            m_root->Panels()->CurrentPart(QString::fromLatin1(vitrine::WorkspacePanelId)));
    }

    // The open workspace windows.
    static QList<QQuickWindow*> Windows(const char* name = "dataModelWorkspaceWindow")
    {
        QList<QQuickWindow*> found;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (quick && quick->isVisible() && quick->objectName() == QLatin1String(name))
                found.append(quick);
        }
        return found;
    }

    // Opens the window from Tools and waits for its preparation; normal size for the drags.
    QQuickWindow* OpenWindow(bool waitForTables = true)
    {
        Trigger("menuDataModelWorkspace");
        QQuickWindow* window = nullptr;
        testsupport::WaitUntil([&] {
            const QList<QQuickWindow*> open = Windows();
            window = open.isEmpty() ? nullptr : open.first();
            return window != nullptr;
        });
        if (window == nullptr)
            return nullptr;
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            return !m_vm->IsBusy() && (m_vm->HasHostTables() || !waitForTables);
        })) << m_vm->Status().toStdString();
        window->showNormal();
        window->resize(1500, 920);
        EXPECT_TRUE(WindowHarness::Exposed(*window));
        window->grabWindow();
        return window;
    }

    static QQuickItem& In(QQuickWindow& window, const char* name)
    {
        QQuickItem* item = WindowHarness::Find(window, QString::fromLatin1(name));
        if (item == nullptr) {
            ADD_FAILURE() << "no item " << name;
            static QQuickItem missing;
            return missing;
        }
        return *item;
    }

    static WorkspaceWindowActions& ActionsOf(QQuickWindow& window)
    {
        auto* actions = window.property("actions").value<WorkspaceWindowActions*>();
        EXPECT_NE(actions, nullptr);
        return *actions;
    }

    // A drag of the pointer from one point of the window to another.
    static void Drag(QQuickWindow& window, QPoint from, QPoint to)
    {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(&window, from + (to - from) * step / 8);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
        window.grabWindow();
    }

    vitrine::TableListItem* HostItem(const QString& name) const
    {
        for (vitrine::TableListItem* item : m_vm->HostTables()->ToList()) {
            if (item->TableName() == name)
                return item;
        }
        return nullptr;
    }

    // CUSTOMERS, ORDERS and ITEMS from the host, the first two related, the model named.
    void AddThreeTables()
    {
        for (const char* name : {"CUSTOMERS", "ORDERS", "ITEMS"}) {
            vitrine::TableListItem* item = HostItem(QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            testsupport::Run(m_vm->AddTableFromHostAsync(item));
        }
        ASSERT_EQ(m_vm->Tables().size(), 3) << m_vm->Status().toStdString();
        m_vm->StartLinkDrag(m_vm->Tables().at(0), 0);
        ASSERT_TRUE(m_vm->CompleteLinkDrag(m_vm->Tables().at(1), 1));
        m_vm->SetSourceName(QStringLiteral("CUSTLF"));
    }

    // The model's rows in the operations panel, over FTP.
    void RunModelRows()
    {
        m_vm->RemoveTable(m_vm->Tables().at(2));
        for (const loupe::ModelEntryPtr& entry : m_vm->Entries()) {
            if (entry->TableName() == QLatin1String("ORDERS") && entry->FieldName() == QLatin1String("CUSNO"))
                entry->SetIsIncluded(false);
        }
        m_vm->RunChecks();
        m_vm->PrepareOperations();
        testsupport::Run(m_vm->Operations()->RunQueryAsync());
        ASSERT_TRUE(m_vm->Operations()->HasResults()) << m_vm->Operations()->Status().toStdString();
    }

    QString Path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    sharedhosts::SharedHosts m_hosts{ftphost::FtpHostState::SampleWithJoinSource()};
    QTemporaryDir m_folder;
    DataModelWorkspaceViewModel* m_vm = nullptr;
};

TEST_F(WorkspaceWindow, ToolsOpensOneWindowPerTabThatChecksTheLibraryOnce)
{
    OpenSignedOn();
    EXPECT_EQ(m_hosts.Ftp().AcceptedCount(), 0);
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(m_vm->LibraryVerified()) << m_vm->Status().toStdString();
    const int connections = m_hosts.Ftp().AcceptedCount();
    EXPECT_GT(connections, 0) << "the window's preparation checked the library";
    EXPECT_EQ(window->title(), m_vm->DocumentTitle());
    EXPECT_EQ(window->minimumSize(), QSize(1000, 600));
    EXPECT_EQ(window->transientParent(), &m_harness.Window());
    // The sign-in masks every character with a bullet.
    QQuickItem& password = In(*window, "workspaceHostPassword");
    EXPECT_EQ(password.property("passwordCharacter").toString(), QStringLiteral("\u2022"));
    EXPECT_EQ(password.property("echoMode").toInt(), 2) << "TextInput.Password";

    // A second request brings the same window forward and checks nothing again.
    Trigger("menuDataModelWorkspace");
    QCoreApplication::processEvents();
    EXPECT_EQ(Windows(), QList<QQuickWindow*>{window});
    EXPECT_EQ(m_hosts.Ftp().AcceptedCount(), connections);

    // Closing the window takes the password with it.
    window->close();
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_TRUE(m_vm->HostPassword().isEmpty());
}

TEST_F(WorkspaceWindow, ClosingTheTabClosesItsWindowFirstAndEmptiesThePassword)
{
    OpenSignedOn();
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    QPointer<DataModelWorkspaceViewModel> vm(m_vm);
    bool closedBeforeItsViewModel = false;
    QObject::connect(window, &QWindow::visibleChanged, vm, [&](bool visible) {
        if (!visible)
            closedBeforeItsViewModel = vm != nullptr;
    });
    testsupport::Run(m_root->CloseSessionAsync(m_root->SelectedSession()));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Windows().isEmpty(); }));
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(!vm || vm->HostPassword().isEmpty());
    EXPECT_TRUE(closedBeforeItsViewModel);
}

TEST_F(WorkspaceWindow, SplitterDragsStoreTheColumnsAndTheBottomRow)
{
    OpenSignedOn();
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    QQuickItem& left = In(*window, "workspaceLeftColumn");
    QQuickItem& right = In(*window, "workspaceRightColumn");
    QQuickItem& bottom = In(*window, "workspaceBottomRow");
    const double leftBefore = left.width();
    const double rightBefore = right.width();
    const double bottomBefore = bottom.height();

    const QPointF leftEdge = left.mapToScene(QPointF(left.width() + 3, left.height() / 2));
    Drag(*window, leftEdge.toPoint(), (leftEdge + QPointF(60, 0)).toPoint());
    EXPECT_NEAR(left.width(), leftBefore + 60, 2);
    EXPECT_DOUBLE_EQ(m_vm->LeftPanelWidth(), left.width());

    const QPointF rightEdge = right.mapToScene(QPointF(-3, right.height() / 2));
    Drag(*window, rightEdge.toPoint(), (rightEdge - QPointF(80, 0)).toPoint());
    EXPECT_NEAR(right.width(), rightBefore + 80, 2);
    EXPECT_DOUBLE_EQ(m_vm->RightPanelWidth(), right.width());

    const QPointF bottomEdge = bottom.mapToScene(QPointF(bottom.width() / 2, -3));
    Drag(*window, bottomEdge.toPoint(), (bottomEdge - QPointF(0, 70)).toPoint());
    EXPECT_NEAR(bottom.height(), bottomBefore + 70, 2);
    EXPECT_DOUBLE_EQ(m_vm->BottomPanelHeight(), bottom.height());

    // The columns follow the view model again afterwards: hidden, the strip; shown, the size.
    m_vm->Layout()->ToggleLeftPanelCommand()->Execute();
    window->grabWindow();
    EXPECT_DOUBLE_EQ(left.width(), vitrine::WorkspaceLayout::CollapsedColumnWidth);
    m_vm->Layout()->ToggleLeftPanelCommand()->Execute();
    window->grabWindow();
    EXPECT_NEAR(left.width(), leftBefore + 60, 2);
    window->close();
}

TEST_F(WorkspaceWindow, ARememberedDetachedPanelOpensApartAndDocksAgainWhenItsWindowCloses)
{
    OpenSignedOn();
    m_vm->SetIsBottomPanelDetached(true);
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Windows("detachedPanelWindow").isEmpty(); }));
    QQuickWindow* detached = Windows("detachedPanelWindow").first();
    EXPECT_EQ(detached->title(), Tr("WorkspaceWindow.Detached.Title"));
    EXPECT_EQ(detached->minimumSize(), QSize(480, 220));
    EXPECT_FALSE(In(*window, "workspaceBottomRow").isVisible());
    EXPECT_FALSE(m_vm->IsBottomPanelVisible());
    QQuickItem& host = In(*detached, "detachedPanelHost");
    QObject* shown = host.property("item").value<QObject*>();
    ASSERT_NE(shown, nullptr) << "the panel loads in the detached window";
    QQuickItem* pages = FindBelow(*qobject_cast<QQuickItem*>(shown), QStringLiteral("BottomHost"));
    EXPECT_NE(pages ? pages->property("item").value<QObject*>() : nullptr, nullptr) << "with its pages";
    EXPECT_EQ(WindowHarness::Find(*window, QStringLiteral("BottomHost")), nullptr) << "and only there";

    // Closing it docks the panel again.
    detached->close();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_vm->IsBottomPanelDetached(); }));
    EXPECT_TRUE(Windows("detachedPanelWindow").isEmpty());
    EXPECT_TRUE(m_vm->IsBottomPanelVisible());
    window->grabWindow();
    EXPECT_TRUE(In(*window, "workspaceBottomRow").isVisible());
    EXPECT_NE(In(*window, "BottomHost").property("item").value<QObject*>(), nullptr);

    // Detached with its button, attached with the same button in the detached window.
    Press(In(*window, "workspaceDetach"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Windows("detachedPanelWindow").isEmpty(); }));
    EXPECT_TRUE(m_vm->IsBottomPanelDetached());
    QQuickWindow* again = Windows("detachedPanelWindow").first();
    ASSERT_TRUE(WindowHarness::Exposed(*again));
    Press(In(*again, "workspaceDetach"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_vm->IsBottomPanelDetached(); }));
    EXPECT_TRUE(m_vm->IsBottomPanelVisible());

    // Detached again, then the workspace closed first: the state stays for the next opening.
    window->grabWindow();
    Press(In(*window, "workspaceDetach"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Windows("detachedPanelWindow").isEmpty(); }));
    EXPECT_TRUE(m_vm->IsBottomPanelDetached());
    window->close();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Windows("detachedPanelWindow").isEmpty(); }));
    WindowHarness::RunDeferredDeletes();
    EXPECT_TRUE(m_vm->IsBottomPanelDetached());
}

TEST_F(WorkspaceWindow, SaveWithoutAPathAsksForOneAndTheDocumentLoadsBackEqual)
{
    OpenSignedOn();
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    ASSERT_TRUE(m_vm->FilePath().isEmpty());
    const QString saved = m_vm->SerializeModel();

    const testsupport::ForeignLeaksPause dialog;
    Press(In(*window, "workspaceSave"));
    QObject* picker = FindObject(*window->contentItem()->parent(), QStringLiteral("workspaceSavePicker"));
    if (picker == nullptr)
        picker = window->findChild<QObject*>(QStringLiteral("workspaceSavePicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->property("selectedFile").toUrl().toString().endsWith(QStringLiteral("CUSTLF.datamodel")));
    const QString target = Path("custlf.datamodel");
    picker->setProperty("selectedFile", QUrl::fromLocalFile(target));
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "accepted"));
    QMetaObject::invokeMethod(picker, "close");
    EXPECT_EQ(m_vm->FilePath(), target);
    EXPECT_FALSE(m_vm->IsModified());
    EXPECT_EQ(m_vm->Status(), Format(WorkspaceWindowActions::SavedKey, target));
    EXPECT_EQ(QString::fromUtf8(Bytes(target)), saved);

    // Read back into a new document: the same model.
    m_vm->NewDocument();
    ASSERT_TRUE(m_vm->Tables().isEmpty());
    WorkspaceWindowActions& actions = ActionsOf(*window);
    ASSERT_TRUE(actions.openDocument(QUrl::fromLocalFile(target))) << m_vm->Status().toStdString();
    EXPECT_EQ(m_vm->SerializeModel(), saved);
    EXPECT_EQ(m_vm->RecentFiles().value(0), target);

    // Save again: the path is known, no picker.
    m_vm->SetSourceDescription(QStringLiteral("Again"));
    EXPECT_TRUE(actions.save());
    EXPECT_EQ(QString::fromUtf8(Bytes(target)), m_vm->SerializeModel());

    // Not UTF-8, or past the bound: refused, the model unchanged.
    const QString current = m_vm->SerializeModel();
    Write(Path("latin1.datamodel"), QByteArray("{\"name\": \"caf\xe9\"}"));
    EXPECT_FALSE(actions.openDocument(QUrl::fromLocalFile(Path("latin1.datamodel"))));
    EXPECT_EQ(m_vm->Status(), Format(WorkspaceWindowActions::NotUtf8Key, Path("latin1.datamodel")));
    EXPECT_EQ(m_vm->SerializeModel(), current);
    {
        QFile big(Path("big.datamodel"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(WorkspaceWindowActions::MaxDocumentBytes + 1));
    }
    EXPECT_FALSE(actions.openRecent(Path("big.datamodel")));
    EXPECT_EQ(m_vm->Status(), Format(WorkspaceWindowActions::TooLargeKey, Path("big.datamodel"), 16));
    EXPECT_EQ(m_vm->SerializeModel(), current);
    window->close();
}

// Each write that fails, for the document, the PDF and the result workbook: the old file stays
// byte for byte, and the status says why.
TEST_F(WorkspaceWindow, AWriteThatFailsLeavesTheOldFileAndSaysSo)
{
    OpenSignedOn();
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    WorkspaceWindowActions& actions = ActionsOf(*window);

    struct Target {
        const char* name;
        std::function<bool(const QString& path)> write;
        std::function<QString()> status;
    };
    const Target targets[] = {
        {"model.datamodel", [&](const QString& path) { return actions.saveAs(QUrl::fromLocalFile(path)); },
            [&] { return m_vm->Status(); }},
        {"report.pdf", [&](const QString& path) { return actions.exportPdf(QUrl::fromLocalFile(path)); },
            [&] { return m_vm->Status(); }},
        {"rows.xlsx", [&](const QString& path) { return testsupport::Run(actions.ExportResultRowsAsync(path)); },
            [&] { return m_vm->Operations()->Status(); }},
    };
    ASSERT_NO_FATAL_FAILURE(RunModelRows());
    const QByteArray old("the old file\n");

    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        // An error half-way through the writing.
        const QString path = Path(target.name);
        Write(path, old);
        {
            const platform::ScopedWriteSeam seam([](QIODevice& file, QByteArrayView bytes) {
                file.write(bytes.data(), bytes.size() / 2);
                return qint64(-1);
            });
            EXPECT_FALSE(target.write(path));
        }
        EXPECT_EQ(Bytes(path), old);
        EXPECT_EQ(target.status(),
            Format(WorkspaceWindowActions::WriteFailedKey, path, Tr(WorkspaceWindowActions::WriteIncompleteKey)));
        // The status shown follows a language switch, its reason too.
        vitrine::LocalizationService::Instance()->SetLanguage(1);
        EXPECT_EQ(target.status(),
            Format(WorkspaceWindowActions::WriteFailedKey, path, Tr(WorkspaceWindowActions::WriteIncompleteKey)));
        vitrine::LocalizationService::Instance()->SetLanguage(0);

        // A disk that fills part-way (a file size limit of a few hundred bytes, for this write
        // alone): the short write is seen, not reported as saved.
        {
            const auto previous = ::signal(SIGXFSZ, SIG_IGN);
            rlimit before{};
            ::getrlimit(RLIMIT_FSIZE, &before);
            const rlimit limit{300, before.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool written = target.write(path);
            ::setrlimit(RLIMIT_FSIZE, &before);
            ::signal(SIGXFSZ, previous);
            EXPECT_FALSE(written);
            EXPECT_EQ(Bytes(path), old);
            EXPECT_TRUE(target.status().startsWith(
                Format(WorkspaceWindowActions::WriteFailedKey, path, QString()).section(u':', 0, 0)))
                << target.status().toStdString();
        }

        // A folder that takes no new file: one that is read-only (which binds only a user
        // without root's rights), and a path below a plain file.
        QTemporaryDir locked;
        const QString lockedPath = locked.filePath(QString::fromLatin1(target.name));
        Write(lockedPath, old);
        QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (geteuid() != 0) {
            EXPECT_FALSE(target.write(lockedPath));
            EXPECT_EQ(Bytes(lockedPath), old);
            EXPECT_TRUE(target.status().startsWith(
                Format(WorkspaceWindowActions::WriteFailedKey, lockedPath, QString()).section(u':', 0, 0)))
                << target.status().toStdString();
        }
        QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString below = path + QStringLiteral("/inside");
        EXPECT_FALSE(target.write(below));
        EXPECT_EQ(Bytes(path), old);
        EXPECT_TRUE(target.status().contains(below)) << target.status().toStdString();

        // Written whole.
        EXPECT_TRUE(target.write(path));
        EXPECT_NE(Bytes(path), old);
    }

    // The PDF is one, the workbook's rows open in openpyxl.
    EXPECT_TRUE(Bytes(Path("report.pdf")).startsWith("%PDF"));
    if (!doctools::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is installed by scripts/setup";
    const doctools::ToolRun run = doctools::RunOpenpyxl(Path("rows.xlsx"), R"py(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
for row in sheet.iter_rows(values_only=True):
    print("|".join("" if v is None else str(v) for v in row))
)py");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QStringList lines = run.output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), m_vm->Operations()->Rows()->RowCount() + 1);
    EXPECT_EQ(lines.first(), m_vm->Operations()->Columns().join(u'|'));
    window->close();
}

TEST_F(WorkspaceWindow, CopiesSkipAnEmptyReportButNotAnEmptyHostLog)
{
    OpenSignedOn();
    m_vm->SetLibrary(QString()); // nothing asked of the host yet: its log is empty
    QQuickWindow* window = OpenWindow(false);
    ASSERT_NE(window, nullptr);
    WorkspaceWindowActions& actions = ActionsOf(*window);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const QString status = m_vm->Status();
    ASSERT_TRUE(m_vm->ModelReportText().isEmpty());
    actions.copyModelReport();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(m_vm->Status(), status);

    ASSERT_FALSE(m_vm->HasHostLog());
    actions.copyHostLog();
    EXPECT_EQ(m_vm->Status(), Tr(WorkspaceWindowActions::CopiedKey));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), m_vm->HostLogText());

    m_vm->SetLibrary(Library);
    testsupport::Run(m_vm->OpenLibraryAsync());
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    // The query page's own button copies through the window.
    m_vm->SetBottomPanelPage(vitrine::BottomPanelPage::Query);
    m_vm->ShowStatus(platform::LocalizedMessage::Empty());
    window->grabWindow();
    Press(In(*window, "queryCopy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), m_vm->QueryText());
    EXPECT_EQ(m_vm->Status(), Tr(WorkspaceWindowActions::CopiedKey));
    m_vm->PrepareOperations();
    actions.copyOperationsReport();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), m_vm->Operations()->ReportText());
    EXPECT_EQ(m_vm->Operations()->Status(), Tr(WorkspaceWindowActions::CopiedKey));
    window->close();
}

TEST(WorkspaceWindowFit, ALargerWindowShrinksToTheWorkingAreaNotBelowItsMinimumAndIsCentred)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWindow window;
    window.setMinimumSize(QSize(200, 100));
    window.resize(area.width() + 400, area.height() / 2);
    ASSERT_TRUE(WorkspaceWindowActions::FitToWorkingArea(window));
    EXPECT_EQ(window.width(), area.width());
    EXPECT_EQ(window.height(), area.height() / 2);
    EXPECT_EQ(window.framePosition(), QPoint(area.x(), area.y() + (area.height() - area.height() / 2) / 2));

    // A window that fits stays; one whose minimum is wider than the screen keeps its minimum.
    EXPECT_FALSE(WorkspaceWindowActions::FitToWorkingArea(window));
    window.setMinimumSize(QSize(area.width() + 100, 100));
    window.resize(area.width() + 300, area.height() * 2);
    ASSERT_TRUE(WorkspaceWindowActions::FitToWorkingArea(window));
    EXPECT_EQ(window.size(), QSize(area.width() + 100, area.height()));
    EXPECT_EQ(window.framePosition(), area.topLeft()) << "an offset below one pixel is none";
}

// New, Open and a recent document over a changed one ask first: Cancel keeps it, Discard
// drops it, Save writes it and then goes on.
TEST_F(WorkspaceWindow, AChangedDocumentIsNeverDroppedUnasked)
{
    OpenSignedOn();
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    const QString other = Path("other.datamodel");
    ASSERT_TRUE(ActionsOf(*window).saveAs(QUrl::fromLocalFile(other)));
    m_vm->NewDocument();
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    ASSERT_TRUE(m_vm->IsModified());
    const QString changed = m_vm->SerializeModel();
    QQuickItem& question = In(*window, "workspaceUnsavedQuestion");

    // New: the question; Cancel keeps the document as it is.
    Press(In(*window, "workspaceNew"));
    ASSERT_TRUE(question.isVisible());
    EXPECT_TRUE(window->activeFocusItem() == &In(*window, "workspaceUnsavedSave")) << "the question takes the keyboard";
    Press(In(*window, "workspaceUnsavedCancel"));
    EXPECT_FALSE(question.isVisible());
    EXPECT_EQ(m_vm->SerializeModel(), changed);
    EXPECT_TRUE(m_vm->IsModified());

    // Ctrl+N asks too; Escape is Cancel.
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(question.isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(question.isVisible());
    EXPECT_EQ(m_vm->SerializeModel(), changed);

    // A recent document: Discard opens it over the changes.
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "openRecent", Q_ARG(QVariant, QVariant(other))));
    ASSERT_TRUE(question.isVisible());
    EXPECT_EQ(m_vm->SerializeModel(), changed) << "nothing happens before the answer";
    Press(In(*window, "workspaceUnsavedDiscard"));
    EXPECT_FALSE(question.isVisible());
    EXPECT_EQ(m_vm->FilePath(), other);
    EXPECT_FALSE(m_vm->IsModified());

    // Unchanged, New asks nothing.
    Press(In(*window, "workspaceNew"));
    EXPECT_FALSE(question.isVisible());
    EXPECT_TRUE(m_vm->Tables().isEmpty());

    // Save with a path: written first, then the new document.
    ASSERT_TRUE(ActionsOf(*window).openRecent(other));
    m_vm->Tables().at(0)->MoveTo(400, 300);
    ASSERT_TRUE(m_vm->IsModified());
    const QString saved = m_vm->SerializeModel();
    Press(In(*window, "workspaceNew"));
    ASSERT_TRUE(question.isVisible());
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(question.isVisible());
    EXPECT_EQ(QString::fromUtf8(Bytes(other)), saved);
    EXPECT_TRUE(m_vm->Tables().isEmpty());
    EXPECT_FALSE(m_vm->IsModified());

    // Save without a path: the save picker, and the new document only once it wrote.
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    const QString unnamed = m_vm->SerializeModel();
    const testsupport::ForeignLeaksPause dialog;
    Press(In(*window, "workspaceNew"));
    Press(In(*window, "workspaceUnsavedSave"));
    QObject* picker = window->findChild<QObject*>(QStringLiteral("workspaceSavePicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(m_vm->SerializeModel(), unnamed) << "still there while the picker is open";
    const QString target = Path("unnamed.datamodel");
    picker->setProperty("selectedFile", QUrl::fromLocalFile(target));
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "accepted"));
    QMetaObject::invokeMethod(picker, "close");
    EXPECT_EQ(QString::fromUtf8(Bytes(target)), unnamed);
    EXPECT_TRUE(m_vm->Tables().isEmpty());
    window->close();
}

// Quitting over a changed document asks in its workspace window first, the window closed or
// not: Cancel keeps the program and the document; Discard lets the changes go and the connected
// session is asked about next; a later edit asks again, and Save writes before the program goes.
TEST_F(WorkspaceWindow, QuittingOverAChangedDocumentAsksFirst)
{
    OpenSignedOn("MainWindow");
    QQuickWindow& main = m_harness.Window();
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    const QString path = Path("quit.datamodel");
    ASSERT_TRUE(ActionsOf(*window).saveAs(QUrl::fromLocalFile(path)));
    const QByteArray before = Bytes(path);
    m_vm->Tables().at(0)->MoveTo(400, 300);
    window->close();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Windows().isEmpty(); }));
    ASSERT_TRUE(m_vm->IsModified()) << "closing the workspace window keeps the document";

    const auto quit = [&]() -> QQuickWindow* {
        main.close();
        QCoreApplication::processEvents();
        QQuickWindow* asking = nullptr;
        testsupport::WaitUntil([&] {
            const QList<QQuickWindow*> open = Windows();
            asking = open.isEmpty() ? nullptr : open.first();
            return asking != nullptr && !m_vm->IsBusy();
        });
        return asking;
    };
    vitrine::SessionEndConfirmation& sessions = *m_root->Confirmation();

    // Cancel: the program and the changes stay.
    window = quit();
    ASSERT_NE(window, nullptr) << "the window of the changed document opens to ask";
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    QQuickItem& question = In(*window, "workspaceUnsavedQuestion");
    ASSERT_TRUE(question.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(sessions.IsOpen()) << "the document is asked about before the sessions";
    Press(In(*window, "workspaceUnsavedCancel"));
    EXPECT_FALSE(question.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(sessions.IsOpen());
    EXPECT_TRUE(m_vm->IsModified());

    // Discard: the session's question comes next; cancelling it keeps the program open.
    ASSERT_EQ(quit(), window);
    ASSERT_TRUE(question.isVisible());
    Press(In(*window, "workspaceUnsavedDiscard"));
    EXPECT_FALSE(question.isVisible());
    ASSERT_TRUE(sessions.IsOpen());
    EXPECT_TRUE(main.isVisible());
    sessions.Cancel();
    EXPECT_EQ(Bytes(path), before) << "nothing written";

    // A later edit asks again; Save writes it, then the session's question ends the program.
    m_vm->Tables().at(1)->MoveTo(600, 320);
    ASSERT_EQ(quit(), window);
    ASSERT_TRUE(question.isVisible());
    EXPECT_FALSE(sessions.IsOpen());
    const QString changed = m_vm->SerializeModel();
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(question.isVisible());
    EXPECT_EQ(QString::fromUtf8(Bytes(path)), changed);
    EXPECT_FALSE(m_vm->IsModified());
    ASSERT_TRUE(sessions.IsOpen());
    testsupport::Run(sessions.AcceptAsync());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !main.isVisible(); }));
}

// Run on host refuses while an error blocks, as Run query does; and a window opened again (the
// password gone with the last one) shows the sign-in prompt instead of signing on empty.
TEST_F(WorkspaceWindow, RunOnHostRefusesWhileBlockedAndSignsOnlyInAfterThePrompt)
{
    OpenSignedOn();
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    m_vm->PrepareOperations();
    ASSERT_GT(m_vm->ErrorCount(), 0) << "ITEMS is not joined";
    const int connections = m_hosts.Ftp().AcceptedCount();
    QQuickItem& run = In(*window, "workspaceOperationsRun");
    Press(run);
    EXPECT_EQ(m_vm->Operations()->ResultMessage(), Tr(vitrine::WorkspaceOperationsViewModel::BlockedKey));
    EXPECT_EQ(m_hosts.Ftp().AcceptedCount(), connections) << "nothing reached the host";

    // Without the errors, and in a window opened again: the prompt, not an empty login.
    m_vm->RemoveTable(m_vm->Tables().at(2));
    for (const loupe::ModelEntryPtr& entry : m_vm->Entries()) {
        if (entry->TableName() == QLatin1String("ORDERS") && entry->FieldName() == QLatin1String("CUSNO"))
            entry->SetIsIncluded(false);
    }
    window->close();
    WindowHarness::RunDeferredDeletes();
    ASSERT_TRUE(m_vm->HostPassword().isEmpty());
    window = OpenWindow(false);
    ASSERT_NE(window, nullptr);
    m_vm->PrepareOperations();
    ASSERT_EQ(m_vm->ErrorCount(), 0);
    const int before = m_hosts.Ftp().AcceptedCount();
    Press(In(*window, "workspaceOperationsRun"));
    QQuickItem& prompt = In(*window, "workspaceCredentials");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return prompt.isVisible(); }));
    EXPECT_EQ(m_hosts.Ftp().AcceptedCount(), before) << "no login with an empty password";
    TypeInto(In(*window, "workspaceHostPassword"), Password);
    Press(In(*window, "workspaceConfirmCredentials"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_vm->Operations()->HasResultMessage(); }));
    EXPECT_GT(m_hosts.Ftp().AcceptedCount(), before);
    EXPECT_FALSE(prompt.isVisible());
    window->close();
}

// At its least size the window keeps the diagram in view (a stored bottom height gives way), the
// bottom strip's buttons in the window, the toolbar's Recent list opens, and the sign-in takes
// the keyboard; pictures in both languages.
TEST_F(WorkspaceWindow, AtItsLeastSizeTheDiagramAndTheKeysStayInReach)
{
    OpenSignedOn();
    m_vm->SetBottomPanelHeight(700);
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    const QString saved = Path("small.datamodel");
    ASSERT_TRUE(ActionsOf(*window).saveAs(QUrl::fromLocalFile(saved)));
    ASSERT_TRUE(ActionsOf(*window).openRecent(saved)) << "a recent file for the toolbar's list";
    window->resize(1000, 600);
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        window->grabWindow();
        return window->contentItem()->width() == 1000 && window->contentItem()->height() == 600;
    }));
    QQuickItem& centre = In(*window, "workspaceCentre");
    EXPECT_GE(centre.height(), 180) << "the diagram keeps its room";
    QQuickItem& detach = In(*window, "workspaceDetach");
    const QPointF right = detach.mapToScene(QPointF(detach.width(), detach.height()));
    EXPECT_LE(right.x(), window->width()) << "the strip's button is in the window";
    EXPECT_LE(right.y(), window->height());
    QQuickItem& tabs = In(*window, "workspaceBottomTabs");
    EXPECT_NEAR(tabs.mapToScene(QPointF()).y(), In(*window, "workspaceBottomRow").mapToScene(QPointF()).y(), 2)
        << "the strip heads the panel";

    Press(In(*window, "workspaceRecent"));
    QObject* popup = window->findChild<QObject*>(QStringLiteral("workspaceRecentPopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return popup->property("visible").toBool(); }));
    QQmlExpression firstRecent(qmlContext(popup), popup, QStringLiteral("actionAt(0).text"));
    EXPECT_EQ(firstRecent.evaluate().toString(), saved) << "the list's rows are the popup's items";
    QMetaObject::invokeMethod(popup, "close");
    QObject* open = window->findChild<QObject*>(QStringLiteral("workspaceMenuOpen"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->property("shortcut").toString(), QStringLiteral("Ctrl+O")) << "the menu shows it";

    for (const int language : {0, 1}) {
        vitrine::LocalizationService::Instance()->SetLanguage(language);
        window->grabWindow();
        WindowHarness::Screenshot(
            *window, QStringLiteral("screenshots/workspace-window-1000x600-%1.png").arg(language == 0 ? "en" : "es"));
    }
    vitrine::LocalizationService::Instance()->SetLanguage(0);

    // The sign-in prompt takes the keyboard: typing goes into it, not into the Library box.
    const QString library = m_vm->Library();
    m_vm->SetHostPassword(QString());
    m_vm->OpenLibraryCommand()->Execute();
    QQuickItem& user = In(*window, "workspaceHostUser");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return user.hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_EQ(m_vm->Library(), library);
    EXPECT_EQ(m_vm->HostUser(), User + u'x');
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(m_vm->IsCredentialPromptOpen());
    window->close();
}

TEST_F(WorkspaceWindow, PicturesOfTheWindowWithThreeTablesAndOfTheDetachedPanel)
{
    OpenSignedOn();
    QQuickWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddThreeTables());
    m_vm->AutoLayout();
    window->grabWindow();
    WindowHarness::Screenshot(*window, QStringLiteral("screenshots/workspace-window.png"));
    Press(In(*window, "workspaceDetach"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !Windows("detachedPanelWindow").isEmpty(); }));
    QQuickWindow* detached = Windows("detachedPanelWindow").first();
    ASSERT_TRUE(WindowHarness::Exposed(*detached));
    WindowHarness::Screenshot(*detached, QStringLiteral("screenshots/workspace-detached-panel.png"));
    detached->close();
    window->close();
}

} // namespace
