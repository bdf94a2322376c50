// Start-up under each lifetime, offscreen: the desktop main window over its root (size, icon,
// title and theme from the root, the sessions disposed in order when it closes, a failing
// disposal in the crash log), the single view, and a host that wants nothing.

#include "vitrine/shell/app.h"

#include "keel/settings/profile_store.h"
#include "keel/settings/settings_store.h"
#include "keel/tests/terminal/telnet_test_support.h"
#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/protected_secret_store.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/shell/crash_log.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/shell/startup_splash.h"
#include "vitrine/shell/view_locator.h"
#include "vitrine/toolkit/app_themes.h"
#include "vitrine/toolkit/theme.h"
#include "vitrine/toolkit/window_title.h"

#include "qml_harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>
#include <testsupport/bounds.h>
#include <testsupport/tasks.h>
#include <testsupport/unusable_files.h>

#include <cstdlib>
#include <exception>

using telnettest::LoopbackHost;
using testsupport::WindowHarness;
using vitrine::App;
using vitrine::ApplicationLifetime;
using vitrine::MainViewModel;
using vitrine::SessionTab;
using namespace std::chrono_literals;

namespace {

QString ReadCrashLog()
{
    QFile file(vitrine::CrashLog::LogFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(platform::ApplicationDataFolder()).removeRecursively();
        QDir(platform::LocalApplicationDataFolder()).removeRecursively();
        // A fresh installation that asks no update server.
        keel::SettingsStore().Save(keel::AppSettings().WithCheckForUpdatesAtStartup(false));
    }

    // The desktop start-up hooks the crash log; the tests after this one run without it.
    void TearDown() override
    {
        vitrine::CrashLog::Uninstall();
        vitrine::AppThemes::Apply(0);
    }

    static void Connect(MainViewModel& root, const LoopbackHost& host)
    {
        root.ProfileForm()->SetHost(QStringLiteral("127.0.0.1"));
        root.ProfileForm()->SetPortText(QString::number(host.Options().Port()));
        testsupport::Run(root.ConnectCommand()->ExecuteAsync());
        ASSERT_TRUE(root.CurrentTerminal()->IsConnected());
    }

    // The desktop start-up: the window at once, its page once it has shown.
    static MainViewModel& StartDesktop(App& app)
    {
        app.OnFrameworkInitializationCompleted(ApplicationLifetime::Desktop);
        EXPECT_NE(app.MainWindow(), nullptr);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return app.IsDesktopPageShown(); }, 10s));
        EXPECT_NE(app.DesktopViewModel(), nullptr);
        return *app.DesktopViewModel();
    }

    // A page preparation that notes whether it ran with the window shown and no root yet.
    static QCoro::Task<void> NoteTheStartAsync(App& app, bool& preparedFirst)
    {
        preparedFirst = app.DesktopViewModel() == nullptr && app.MainWindow()->isVisible();
        co_await platform::Delay(1ms);
    }

    // The same, held until released, so that the splash alone can be looked at.
    static QCoro::Task<void> HoldTheStartAsync(App& app, bool& preparedFirst, const bool& released)
    {
        preparedFirst = app.DesktopViewModel() == nullptr && app.MainWindow()->isVisible();
        for (int waited = 0; !released && waited < 10000; ++waited)
            co_await platform::Delay(1ms);
    }

    static bool CloseAndWait(App& app)
    {
        app.MainWindow()->close();
        return testsupport::WaitUntil([&] { return app.IsShutdownFinished(); }, 10s);
    }

    WindowHarness harness;
};

TEST_F(AppTest, TheDesktopWindowShowsItsRootAtItsSizeWithTheIconTheTitleAndTheTheme)
{
    const std::terminate_handler terminateBefore = std::get_terminate();
    App app(harness.Engine());
    app.Initialize();
    StartDesktop(app);

    QQuickWindow* window = app.MainWindow();
    MainViewModel* root = app.DesktopViewModel();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(WindowHarness::Exposed(*window));
    EXPECT_EQ(window->size(), QSize(900, 640));
    EXPECT_EQ(window->minimumSize(), QSize(560, 380));
    EXPECT_EQ(window->title(), root->WindowTitleText());
    EXPECT_EQ(window->title(), vitrine::WindowTitle::Compose(QString()));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !window->icon().isNull(); }, 10s)) << "the icon follows the page";
    EXPECT_TRUE(window->icon().availableSizes().contains(QSize(32, 32)));
    EXPECT_NE(window->icon().pixmap(32).toImage().pixelColor(16, 16).alpha(), 0) << "the icon is drawn";
    window->icon().pixmap(128).save(testsupport::ArtifactPath(QStringLiteral("shell/window_icon.png")));
    EXPECT_NE(std::get_terminate(), terminateBefore) << "the desktop lifetime installs the crash log";

    // The content is one main view over the root, with the separate windows available.
    QQuickItem* view = WindowHarness::Find(*window, QStringLiteral("mainView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->property("viewModel").value<MainViewModel*>(), root);
    EXPECT_TRUE(view->property("hasDesktopWindows").toBool());
    EXPECT_EQ(view->size(), QSizeF(window->size()));
    WindowHarness::Screenshot(*window, QStringLiteral("shell/main_window.png"));

    // The window follows the theme the root applies.
    const QColor darkPage = vitrine::Theme::Instance().color(QStringLiteral("ThemePageBrush"));
    EXPECT_EQ(window->color(), darkPage);
    root->SelectTheme(2);
    EXPECT_NE(window->color(), darkPage);
    EXPECT_EQ(window->color(), vitrine::Theme::Instance().color(QStringLiteral("ThemePageBrush")));

    EXPECT_EQ(harness.TakeWarnings(), QStringList());
    ASSERT_TRUE(CloseAndWait(app));
}

// The window shows the splash before QML has made anything, in the settings' language; the
// preparation runs once the window shows, then the root and the page, whose own splash looks as
// the first one did.
TEST_F(AppTest, TheDesktopWindowShowsItsSplashBeforeItsPageAndThePageKeepsIt)
{
    for (const auto language : {keel::InterfaceLanguage::English, keel::InterfaceLanguage::Spanish}) {
        SCOPED_TRACE(int(language));
        keel::SettingsStore().Save(keel::AppSettings().WithCheckForUpdatesAtStartup(false).WithLanguage(language));
        App app(harness.Engine());
        bool preparedFirst = false;
        bool released = false;
        app.SetDesktopPagePreparation(
            [&app, &preparedFirst, &released] { return HoldTheStartAsync(app, preparedFirst, released); });
        app.OnFrameworkInitializationCompleted(ApplicationLifetime::Desktop);
        QQuickWindow& window = *app.MainWindow();
        int framesDrawn = 0;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&framesDrawn] { ++framesDrawn; });
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.size(), QSize(900, 640));
        EXPECT_EQ(window.title(), vitrine::WindowTitle::Compose(QString()));
        EXPECT_EQ(app.DesktopViewModel(), nullptr);
        EXPECT_EQ(WindowHarness::Find(window, QStringLiteral("mainView")), nullptr);
        auto* first
            = qobject_cast<vitrine::StartupSplash*>(WindowHarness::Find(window, QStringLiteral("startupSplash")));
        ASSERT_NE(first, nullptr);
        const QString caption = first->Caption();
        EXPECT_TRUE(caption.startsWith(QStringLiteral("Bridge "))) << caption.toStdString();
        EXPECT_EQ(caption.endsWith(QStringLiteral("para IBM i")), language == keel::InterfaceLanguage::Spanish)
            << caption.toStdString();
        // What the window's first frame shows, while the preparation holds the page back.
        const bool drawn = testsupport::WaitUntil([&] { return framesDrawn > 0; }, 10s);
        const QImage firstPicture
            = drawn ? window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
        EXPECT_EQ(app.DesktopViewModel(), nullptr);
        released = true;
        ASSERT_TRUE(drawn);

        ASSERT_TRUE(testsupport::WaitUntil([&] { return app.IsDesktopPageShown(); }, 10s));
        EXPECT_TRUE(preparedFirst) << "the preparation runs once the window shows, before the root";
        // Hidden under the page, and gone once the page has drawn.
        auto* left = qobject_cast<QQuickItem*>(WindowHarness::Find(window, QStringLiteral("startupSplash")));
        EXPECT_TRUE(left == nullptr || !left->isVisible());
        MainViewModel& root = *app.DesktopViewModel();
        EXPECT_TRUE(root.IsSplashVisible());
        QQuickItem* shown = WindowHarness::Find(window, QStringLiteral("splashCaption"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->property("text").toString(), caption);

        // The same picture but for the page that shows faintly through the page's splash.
        const QImage page = window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(page.size(), firstPicture.size());
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return WindowHarness::Find(window, QStringLiteral("startupSplash")) == nullptr; }, 10s));
        qsizetype differing = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QRgb a = firstPicture.pixel(x, y);
                const QRgb b = page.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) > 16 || std::abs(qGreen(a) - qGreen(b)) > 16
                    || std::abs(qBlue(a) - qBlue(b)) > 16)
                    ++differing;
            }
        }
        EXPECT_LT(double(differing) / double(page.width() * page.height()), 0.002) << differing << " pixels differ";
        if (language == keel::InterfaceLanguage::English) {
            firstPicture.save(testsupport::ArtifactPath(QStringLiteral("shell/startup_splash.png")));
            page.save(testsupport::ArtifactPath(QStringLiteral("shell/startup_page_splash.png")));
        }
        EXPECT_EQ(harness.TakeWarnings(), QStringList());
        ASSERT_TRUE(CloseAndWait(app));
        WindowHarness::RunDeferredDeletes();
    }
}

// The desktop page answers with its first part (the menu bar and the splash) and makes the
// terminal and the rest after its first frame; once whole it is laid out as a page made at once.
TEST_F(AppTest, TheDesktopPageComesInPartsAndEndsAsAPageMadeAtOnce)
{
    const QStringList firstPart{QStringLiteral("mainMenuBar"), QStringLiteral("splash")};
    const QStringList rest{QStringLiteral("terminal"), QStringLiteral("upperKeyBar"), QStringLiteral("pageFooter"),
        QStringLiteral("functionKeyBar"), QStringLiteral("lowerKeyBar"), QStringLiteral("statusBar"),
        QStringLiteral("updateCard"), QStringLiteral("failureCard"), QStringLiteral("sessionEndCard")};
    const auto layout = [&](QQuickWindow& window) {
        QMap<QString, QRectF> rects;
        for (const QString& name : firstPart + rest) {
            auto* item = qobject_cast<QQuickItem*>(WindowHarness::Find(window, name));
            if (item != nullptr)
                rects.insert(name, item->isVisible() ? item->mapRectToScene(item->boundingRect()) : QRectF());
        }
        return rects;
    };
    QMap<QString, QRectF> inParts;
    {
        App app(harness.Engine());
        QStringList madeFirst, missingFirst;
        QObject::connect(&app, &App::desktopPageShown, &app, [&] {
            for (const QString& name : firstPart + rest) {
                (WindowHarness::Find(*app.MainWindow(), name) != nullptr ? madeFirst : missingFirst).append(name);
            }
        });
        StartDesktop(app);
        EXPECT_EQ(madeFirst, firstPart);
        EXPECT_EQ(missingFirst, rest);
        QQuickWindow& window = *app.MainWindow();
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                return window.incubationController()->incubatingObjectCount() == 0
                    && layout(window).size() == firstPart.size() + rest.size();
            },
            10s));
        ASSERT_TRUE(WindowHarness::Exposed(window));
        window.grabWindow();
        inParts = layout(window);
        ASSERT_TRUE(CloseAndWait(app));
        WindowHarness::RunDeferredDeletes();
    }
    App app(harness.Engine());
    app.OnFrameworkInitializationCompleted(ApplicationLifetime::SingleView);
    QQuickView& view = *app.SingleView();
    view.resize(App::MainWindowWidth, App::MainWindowHeight);
    view.show();
    ASSERT_TRUE(WindowHarness::Exposed(view));
    view.grabWindow();
    EXPECT_EQ(inParts, layout(view));
    EXPECT_FALSE(inParts.value(QStringLiteral("statusBar")).isEmpty());
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

// The plugins the desktop start loads ahead for the first part are found where Qt keeps its QML
// modules, by the names their qmldir files give: a wrong folder or name would leave them all to
// the loader thread again.
TEST_F(AppTest, TheFirstPartsPluginsLoadAheadAsTheirModulesNameThem)
{
    EXPECT_EQ(App::LoadFirstPartPlugins(), App::FirstPartPluginModules().size());
}

// The desktop page's Edit, View and Help menus get their entries after its first part, while
// their shortcuts work from the first frame on: the bar takes them until the entries are made,
// their actions after, one step each time (two grabs of one sequence would leave it dead). A
// menu opened before then shows its entries.
TEST_F(AppTest, TheDesktopPagesLaterMenusComeAfterItsFirstPartWithTheirShortcutsWorking)
{
    const QStringList menus{QStringLiteral("menuEdit"), QStringLiteral("menuView"), QStringLiteral("menuHelp")};
    App app(harness.Engine());
    const auto find
        = [&app](const QString& name) { return app.MainWindow()->contentItem()->findChild<QObject*>(name); };
    const auto count = [&find](const QString& name) { return find(name)->property("count").toInt(); };
    QMap<QString, int> countsFirst;
    bool copyFirst = true;
    double zoomBefore = 0;
    double zoomFirst = 0;
    int helpOpenedFirst = -1;
    QObject::connect(&app, &App::desktopPageShown, &app, [&] {
        for (const QString& name : menus)
            countsFirst.insert(name, count(name));
        copyFirst = find(QStringLiteral("menuCopy")) != nullptr;
        zoomBefore = app.DesktopViewModel()->property("zoom").toDouble();
        QTest::keyClick(app.MainWindow(), Qt::Key_Plus, Qt::ControlModifier);
        zoomFirst = app.DesktopViewModel()->property("zoom").toDouble();
        QTest::keyClick(app.MainWindow(), Qt::Key_H, Qt::AltModifier);
        if (find(QStringLiteral("menuHelp"))->property("visible").toBool())
            helpOpenedFirst = count(QStringLiteral("menuHelp"));
        QTest::keyClick(app.MainWindow(), Qt::Key_Escape);
    });
    MainViewModel& root = StartDesktop(app);
    EXPECT_EQ(countsFirst.value(QStringLiteral("menuEdit")), 0);
    EXPECT_EQ(countsFirst.value(QStringLiteral("menuView")), 0);
    EXPECT_FALSE(copyFirst) << "the Edit menu's entries follow the first part";
    EXPECT_DOUBLE_EQ(zoomFirst, zoomBefore + MainViewModel::ZoomStep) << "Ctrl++ before the View menu's entries";
    EXPECT_GT(helpOpenedFirst, 1) << "the Help menu opened before its entries were made shows them";
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return count(QStringLiteral("menuEdit")) > 0 && count(QStringLiteral("menuView")) > 0; }, 10s));
    EXPECT_EQ(count(QStringLiteral("menuEdit")), 5);
    EXPECT_NE(find(QStringLiteral("menuCopy")), nullptr);
    EXPECT_NE(find(QStringLiteral("menuTheme2")), nullptr);
    QTest::keyClick(app.MainWindow(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(root.property("zoom").toDouble(), zoomBefore + 2 * MainViewModel::ZoomStep)
        << "Ctrl++ once the View menu's entries are made";
    QTest::keyClick(app.MainWindow(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(root.property("zoom").toDouble(), zoomBefore + MainViewModel::ZoomStep);
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
    ASSERT_TRUE(CloseAndWait(app));
    WindowHarness::RunDeferredDeletes();
}

// The desktop page's menus of the registry's entries are made once: the Session menu with the
// page, the Tools menu (whose entries have no shortcuts) once the page's first part is drawn.
// The rows and lines they hold then are the ones they hold after the events that follow and a
// garbage collection.
TEST_F(AppTest, TheDesktopPagesEntryMenusKeepTheRowsTheyWereMadeWith)
{
    const QStringList menus{QStringLiteral("menuSession"), QStringLiteral("menuTools")};
    const auto itemsOf = [](QObject* menu) {
        QList<QPointer<QQuickItem>> items;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            items.append(item);
        }
        return items;
    };
    App app(harness.Engine());
    QMap<QString, QList<QPointer<QQuickItem>>> made;
    const auto menu
        = [&app](const QString& name) { return app.MainWindow()->contentItem()->findChild<QObject*>(name); };
    QObject::connect(&app, &App::desktopPageShown, &app, [&] {
        for (const QString& name : menus) {
            if (QObject* shown = menu(name))
                made.insert(name, itemsOf(shown));
        }
    });
    StartDesktop(app);
    ASSERT_TRUE(made.contains(QStringLiteral("menuTools")));
    EXPECT_TRUE(made.value(QStringLiteral("menuTools")).isEmpty()) << "the Tools menu's rows follow the first part";
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return menu(QStringLiteral("menuTools"))->property("count").toInt() > 1; }, 10s));
    made.insert(QStringLiteral("menuTools"), itemsOf(menu(QStringLiteral("menuTools"))));
    QTest::qWait(50);
    harness.Engine().collectGarbage();
    QTest::qWait(50);
    ASSERT_EQ(made.keys(), menus);
    for (const QString& name : menus) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_GT(made.value(name).size(), 1);
        EXPECT_FALSE(made.value(name).contains(nullptr)) << "a row or line made with the page is gone";
        EXPECT_EQ(itemsOf(app.MainWindow()->contentItem()->findChild<QObject*>(name)), made.value(name));
    }
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
    ASSERT_TRUE(CloseAndWait(app));
    WindowHarness::RunDeferredDeletes();
}

// The Tools menu opened before the page's first part is drawn makes its rows as it opens.
TEST_F(AppTest, TheToolsMenuOpenedBeforeItsRowsAreMadeMakesThemAsItOpens)
{
    App app(harness.Engine());
    int rowsWhenOpened = -1;
    QObject::connect(&app, &App::desktopPageShown, &app, [&] {
        QObject* tools = app.MainWindow()->contentItem()->findChild<QObject*>(QStringLiteral("menuTools"));
        if (tools != nullptr && QMetaObject::invokeMethod(tools, "open"))
            rowsWhenOpened = tools->property("count").toInt();
    });
    StartDesktop(app);
    EXPECT_GT(rowsWhenOpened, 1);
    QObject* tools = app.MainWindow()->contentItem()->findChild<QObject*>(QStringLiteral("menuTools"));
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return tools->property("opened").toBool(); }, 10s));
    QMetaObject::invokeMethod(tools, "close");
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
    ASSERT_TRUE(CloseAndWait(app));
    WindowHarness::RunDeferredDeletes();
}

// Closed before its page exists, the window ends the start without a root; a preparation that
// fails says why, and no root is made either.
TEST_F(AppTest, AStartEndedBeforeItsPageMakesNoRoot)
{
    {
        App app(harness.Engine());
        app.OnFrameworkInitializationCompleted(ApplicationLifetime::Desktop);
        app.MainWindow()->close();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return app.IsShutdownFinished(); }, 10s));
        EXPECT_FALSE(testsupport::WaitUntil([&] { return app.IsDesktopPageShown(); }, 4 * App::PageWithoutFrameDelay));
        EXPECT_EQ(app.DesktopViewModel(), nullptr);
    }
    {
        App app(harness.Engine());
        QString failure;
        QObject::connect(&app, &App::desktopStartFailed, &app, [&failure](const QString& reason) { failure = reason; });
        app.SetDesktopPagePreparation([]() -> QCoro::Task<void> {
            co_await platform::Delay(1ms);
            throw platform::IoError(QStringLiteral("the key store is locked"));
        });
        app.OnFrameworkInitializationCompleted(ApplicationLifetime::Desktop);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !failure.isEmpty(); }, 10s));
        EXPECT_TRUE(failure.contains(QStringLiteral("the key store is locked"))) << failure.toStdString();
        EXPECT_EQ(app.DesktopViewModel(), nullptr);
        EXPECT_FALSE(app.IsDesktopPageShown());
        ASSERT_TRUE(CloseAndWait(app));
    }
    WindowHarness::RunDeferredDeletes();
    EXPECT_EQ(ReadCrashLog(), QString());
    harness.TakeWarnings();
}

// Each file read at start, in each unusable form: the window comes within two seconds, says
// what it found, and closes without a crash.
TEST_F(AppTest, TheDesktopWindowStartsOverEveryUnusableStartUpFileAndSaysSo)
{
    const struct {
        const char* name;
        const QString& path;
        bool toldInTheWindow; // else in the AI settings form
    } files[] = {
        {"app-settings.json", keel::SettingsStore::DefaultFilePath(), true},
        {"profiles.json", keel::ProfileStore::DefaultFilePath(), true},
        {"ai-cfg.json", loupe::AiSettingsStore::DefaultPath(), false},
        {"secrets.json", loupe::ProtectedSecretStore::DefaultPath(), false},
    };
    for (const auto& file : files) {
        for (const testsupport::UnusableFileCase& unusable : testsupport::UnusableFileCases) {
            if (!testsupport::Applies(unusable.kind))
                continue;
            SCOPED_TRACE(std::string(file.name) + " as " + unusable.name);
            SetUp();
            QFile::remove(file.path);
            ASSERT_TRUE(testsupport::MakeUnusableFile(file.path, unusable.kind));

            QElapsedTimer clock;
            clock.start();
            {
                App app(harness.Engine());
                MainViewModel& root = StartDesktop(app);
                ASSERT_TRUE(WindowHarness::Exposed(*app.MainWindow()));
                // A start that waits on a pipe never ends; the slack tells that from a slow machine.
                EXPECT_LT(clock.elapsed(), (std::chrono::milliseconds(2000) + testsupport::TimeSlack).count());
                const QString told = file.toldInTheWindow ? root.StartupNotice() : root.AiSettings()->Status();
                EXPECT_TRUE(told.contains(file.path)) << told.toStdString();
                ASSERT_TRUE(CloseAndWait(app));
            }
            WindowHarness::RunDeferredDeletes();
            EXPECT_EQ(ReadCrashLog(), QString());
            harness.TakeWarnings();
            TearDown();
        }
    }
}

TEST_F(AppTest, ClosingTheDesktopWindowDisposesTheSessionTabsInListOrder)
{
    LoopbackHost host(QStringLiteral("signon"));
    App app(harness.Engine());
    MainViewModel& root = StartDesktop(app);
    QQuickWindow& window = *app.MainWindow();
    ASSERT_TRUE(WindowHarness::Exposed(window));

    Connect(root, host);
    // The title follows the connected endpoint.
    EXPECT_NE(window.title(), vitrine::WindowTitle::Compose(QString()));
    EXPECT_EQ(window.title(), root.WindowTitleText());
    root.NewSession();
    Connect(root, host);
    ASSERT_EQ(root.Sessions()->Count(), 2);

    QList<int> disconnected;
    const QList<SessionTab*> tabs = root.Sessions()->ToList();
    for (int i = 0; i < tabs.size(); ++i) {
        vitrine::TerminalSessionViewModel* terminal = tabs[i]->Terminal();
        QObject::connect(
            terminal, &vitrine::TerminalSessionViewModel::isConnectedChanged, &app, [&disconnected, terminal, i] {
                if (!terminal->IsConnected())
                    disconnected << i;
            });
    }
    EXPECT_FALSE(app.IsShutdownFinished());

    // Connected sessions: closing asks first, naming both, and ends nothing until agreed.
    window.close();
    QCoreApplication::processEvents();
    vitrine::SessionEndConfirmation& question = *root.Confirmation();
    ASSERT_TRUE(question.IsOpen());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(question.TextShown(),
        vitrine::ViewModelBase::FormatText(QString::fromLatin1(vitrine::SessionEndConfirmation::CloseWindowManyKey),
            qint32(2), QStringLiteral("127.0.0.1, 127.0.0.1")));
    question.Cancel();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(disconnected.isEmpty());
    window.close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(question.IsOpen());
    testsupport::Run(question.AcceptAsync());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return app.IsShutdownFinished(); }, 10s));

    EXPECT_EQ(disconnected, QList<int>({0, 1}));
    EXPECT_EQ(root.Sessions()->Count(), 2) << "the list stays as it was";
    EXPECT_EQ(ReadCrashLog(), QString());
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

// A start that fails after the window was made ends by destroying the App with its tabs and
// their views still there: the views go first, so no binding reads a destroyed tab.
TEST_F(AppTest, AnAppEndedWithoutItsShutdownLetsItsViewsGoBeforeItsTabs)
{
    {
        App app(harness.Engine());
        MainViewModel& root = StartDesktop(app);
        root.NewSession();
        root.NewSession();
        ASSERT_EQ(root.Sessions()->Count(), 3);
        ASSERT_TRUE(WindowHarness::Exposed(*app.MainWindow()));
        // The tab strip is of the page's second part, made after its first frame.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return WindowHarness::Find(*app.MainWindow(), QStringLiteral("sessionTab2")) != nullptr; }, 10s));
    }
    WindowHarness::RunDeferredDeletes();
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
    EXPECT_EQ(ReadCrashLog(), QString());
}

TEST_F(AppTest, AFailingDisposalAtDesktopExitGoesToTheCrashLogAndTheExitGoesOn)
{
    App app(harness.Engine());
    StartDesktop(app);
    app.SetDesktopDisposal([](MainViewModel&) -> QCoro::Task<void> {
        co_await platform::Delay(1ms);
        throw platform::IoError(QStringLiteral("the session log is locked"));
    });
    ASSERT_TRUE(WindowHarness::Exposed(*app.MainWindow()));

    ASSERT_TRUE(CloseAndWait(app));
    const QString log = ReadCrashLog();
    EXPECT_TRUE(log.contains(QStringLiteral("[desktop shutdown]"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("IoError: the session log is locked"))) << log.toStdString();
    const QStringList warnings = harness.TakeWarnings();
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("the session log is locked")));
}

TEST_F(AppTest, TheSingleViewIsAMainViewOverARootOfItsOwn)
{
    const std::terminate_handler terminateBefore = std::get_terminate();
    App app(harness.Engine());
    app.OnFrameworkInitializationCompleted(ApplicationLifetime::SingleView);

    QQuickView* view = app.SingleView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_FALSE(app.MainViewFactory());
    EXPECT_EQ(view->source(), vitrine::ViewLocator::ViewAddress("vitrine::MainViewModel"));
    QQuickItem* page = view->rootObject();
    ASSERT_NE(page, nullptr);
    auto* root = page->property("viewModel").value<MainViewModel*>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent(), view) << "the root lives as long as the view";
    EXPECT_EQ(root->Sessions()->Count(), 1);
    EXPECT_FALSE(page->property("hasDesktopWindows").toBool());
    EXPECT_EQ(std::get_terminate(), terminateBefore) << "no crash log outside the desktop lifetime";

    view->resize(640, 480);
    view->show();
    ASSERT_TRUE(WindowHarness::Exposed(*view));
    EXPECT_EQ(page->size(), QSizeF(640, 480));
    EXPECT_EQ(harness.TakeWarnings(), QStringList());
}

TEST_F(AppTest, AHostWithoutALifetimeGetsNothing)
{
    const std::terminate_handler terminateBefore = std::get_terminate();
    App app(harness.Engine());
    app.OnFrameworkInitializationCompleted(ApplicationLifetime::None);

    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(app.DesktopViewModel(), nullptr);
    EXPECT_EQ(app.SingleView(), nullptr);
    EXPECT_FALSE(app.MainViewFactory());
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty());
    EXPECT_EQ(std::get_terminate(), terminateBefore);
    EXPECT_THROW(app.OnFrameworkInitializationCompleted(ApplicationLifetime::Desktop), platform::InvalidOperationError)
        << "start-up runs once";
}

} // namespace

// Every window opened over the desktop window is transient for it, so that the window system
// keeps it above (a modal About behind the main window would leave the user with a window
// that takes nothing).
TEST_F(AppTest, WindowsOpenedOverTheDesktopWindowAreTransientForIt)
{
    App app(harness.Engine());
    StartDesktop(app);
    QQuickWindow& window = *app.MainWindow();
    ASSERT_TRUE(WindowHarness::Exposed(window));
    // The Help and Tools menus' entries come once the page's first part is drawn.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return window.findChild<QObject*>(QStringLiteral("menuProtocolTrace")) != nullptr; }, 10s));
    const auto opened = [&](const QString& title) -> QWindow* {
        for (QWindow* each : QGuiApplication::topLevelWindows()) {
            if (each != &window && each->isVisible() && each->title() == title)
                return each;
        }
        return nullptr;
    };
    for (const auto& [action, titleKey] :
        {std::pair{"menuAbout", "AboutWindowTitle"}, std::pair{"menuProtocolTrace", "TraceWindowTitle"}}) {
        QObject* item = window.findChild<QObject*>(QString::fromLatin1(action));
        ASSERT_NE(item, nullptr) << action;
        ASSERT_TRUE(QMetaObject::invokeMethod(item, "trigger"));
        QCoreApplication::processEvents();
        QPointer<QWindow> shown = opened(vitrine::ViewModelBase::Text(QString::fromLatin1(titleKey)));
        ASSERT_TRUE(shown) << action;
        EXPECT_EQ(shown->transientParent(), &window) << action;
        // Only a dialog's transient parent reaches the X11 window manager (WM_TRANSIENT_FOR).
        EXPECT_EQ(shown->type(), Qt::Dialog) << action;
        shown->close();
        WindowHarness::RunDeferredDeletes();
    }
    ASSERT_TRUE(CloseAndWait(app));
}
