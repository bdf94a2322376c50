// The Android host's start-up hook, run on the desktop: the guard it leaves behind, the
// builder it returns, and the activity start-up after it: the bundled font, no crash log, and
// a content factory whose every view has a root of its own.

#include "harbor/inter_font.h"
#include "harbor/main_activity.h"
#include "keel/settings/settings_store.h"
#include "vitrine/shell/app.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/shell/application.h"
#include "vitrine/shell/main_view_model.h"

#include "qml_harness.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <exception>
#include <memory>

using harbor::MainActivity;
using vitrine::AppBuilder;
using vitrine::AppServices;
using vitrine::MainViewModel;

namespace {

// The hook sets the process's data access guard and the activity start-up its font: both are
// put back, with the font files it loaded, for the tests after these.
class MainActivityTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        AppServices::SetDataAccessGuard(m_guard);
        QGuiApplication::setFont(m_font);
        for (const int id : std::as_const(loadedFonts))
            QFontDatabase::removeApplicationFont(id);
    }

    QList<int> loadedFonts;

private:
    const std::shared_ptr<ledger::DataAccessGuard> m_guard = AppServices::DataAccessGuard();
    const QFont m_font = QGuiApplication::font();
};

TEST_F(MainActivityTest, LeavesANewGuardWithEverySwitchOffWhateverGuardCameBefore)
{
    // A host or the holder's own default came first, even one with every switch on.
    AppServices::SetDataAccessGuard(std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::All()));
    const auto before = AppServices::DataAccessGuard();

    MainActivity::CustomizeAppBuilder(AppBuilder());

    const auto after = AppServices::DataAccessGuard();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->Switches(), ledger::DataFeatureSwitches::None());
    EXPECT_FALSE(AppServices::SpeechRecognizerFactory());
    EXPECT_FALSE(AppServices::VoiceActivityMonitorFactory());
    EXPECT_FALSE(AppServices::AudioInputCatalogFactory());
}

TEST_F(MainActivityTest, ReturnsTheGivenBuilderWithTheInterFontAdded)
{
    const AppBuilder given = AppBuilder().WithFontFile(QStringLiteral(":/host/Symbols.ttf"));
    const AppBuilder returned = MainActivity::CustomizeAppBuilder(given);

    QStringList expectedFiles{QStringLiteral(":/host/Symbols.ttf")};
    expectedFiles += harbor::InterFontFiles();
    EXPECT_EQ(returned.FontFiles(), expectedFiles);
    EXPECT_EQ(returned.DefaultFontFamily(), QStringLiteral("Inter"));
    for (const QString& file : harbor::InterFontFiles())
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/harbor/fonts/OFL.txt"))) << "the licence travels with the font";
}

TEST_F(MainActivityTest, TheActivityStartUpRegistersInterAndGivesEachContentViewItsOwnRoot)
{
    // No update check may leave this machine.
    keel::SettingsStore().Save(keel::AppSettings().WithCheckForUpdatesAtStartup(false));
    testsupport::WindowHarness harness;
    const std::terminate_handler terminateBefore = std::get_terminate();

    const AppBuilder builder = MainActivity::CustomizeAppBuilder(AppBuilder());
    const QList<int> fonts = vitrine::PrepareApplication(builder);
    loadedFonts = fonts;
    vitrine::App app(harness.Engine());
    app.Initialize();
    app.OnFrameworkInitializationCompleted(vitrine::ApplicationLifetime::Activity);

    const ledger::DataFeatureSwitches& switches = AppServices::DataAccessGuard()->Switches();
    EXPECT_FALSE(switches.DataAccess());
    EXPECT_FALSE(switches.WriteAccess());
    EXPECT_FALSE(switches.AlternateProvider());
    EXPECT_FALSE(switches.Switch4());
    EXPECT_FALSE(switches.Switch5());
    EXPECT_FALSE(switches.Switch6());

    // Inter is installed on this machine too, so look at the fonts loaded from the bundle.
    EXPECT_EQ(fonts.size(), harbor::InterFontFiles().size());
    QStringList loaded;
    for (const int id : fonts)
        loaded += QFontDatabase::applicationFontFamilies(id);
    EXPECT_TRUE(loaded.contains(QStringLiteral("Inter"))) << loaded.join(u',').toStdString();
    EXPECT_EQ(QGuiApplication::font().families().value(0), QStringLiteral("Inter"));
    EXPECT_EQ(QFontInfo(QGuiApplication::font()).family(), QStringLiteral("Inter"));
    EXPECT_EQ(std::get_terminate(), terminateBefore) << "crash logging is for the desktop lifetime only";

    // Nothing is made until the activity asks for its content.
    ASSERT_TRUE(app.MainViewFactory());
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(app.SingleView(), nullptr);
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty());

    // Each call: a new view over a new root with its own first tab, which the view takes along.
    std::unique_ptr<QQuickItem> first(app.MainViewFactory()());
    std::unique_ptr<QQuickItem> second(app.MainViewFactory()());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    QPointer<MainViewModel> firstRoot = first->property("viewModel").value<MainViewModel*>();
    QPointer<MainViewModel> secondRoot = second->property("viewModel").value<MainViewModel*>();
    ASSERT_TRUE(firstRoot && secondRoot);
    EXPECT_NE(firstRoot, secondRoot);
    EXPECT_NE(firstRoot->SelectedSession(), secondRoot->SelectedSession());
    EXPECT_FALSE(first->property("hasDesktopWindows").toBool());
    first.reset();
    EXPECT_TRUE(firstRoot.isNull());
    EXPECT_FALSE(secondRoot.isNull());

    // The activity's surface is filled by its content.
    std::unique_ptr<QQuickWindow> surface = vitrine::CreateActivityWindow(app.MainViewFactory());
    ASSERT_TRUE(surface);
    surface->resize(412, 732);
    surface->show();
    ASSERT_TRUE(testsupport::WindowHarness::Exposed(*surface));
    // Beside the popups' overlay, one main view.
    QList<QQuickItem*> views;
    for (QQuickItem* child : surface->contentItem()->childItems()) {
        if (child->property("viewModel").value<MainViewModel*>() != nullptr)
            views << child;
    }
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->size(), QSizeF(412, 732));

    EXPECT_EQ(harness.TakeWarnings(), QStringList());
    surface.reset();
    second.reset();
}

} // namespace
