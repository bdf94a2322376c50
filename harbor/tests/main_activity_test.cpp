// The Android host's start-up hook, run on the desktop: the guard it leaves behind, the
// builder it returns, and the bundled font registered by the activity start-up.

#include "harbor/inter_font.h"
#include "harbor/main_activity.h"
#include "vitrine/shell/app_services.h"
#include "vitrine/shell/application.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <exception>

using harbor::MainActivity;
using vitrine::AppBuilder;
using vitrine::AppServices;

namespace {

TEST(MainActivityTest, LeavesANewGuardWithEverySwitchOffWhateverGuardCameBefore)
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

TEST(MainActivityTest, ReturnsTheGivenBuilderWithTheInterFontAdded)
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

TEST(MainActivityTest, TheActivityStartUpRegistersInterAndLeavesTheCrashHooksAlone)
{
    const std::terminate_handler terminateBefore = std::get_terminate();

    const AppBuilder builder = MainActivity::CustomizeAppBuilder(AppBuilder());
    const QList<int> fonts = vitrine::PrepareApplication(builder, vitrine::ApplicationLifetime::Activity);

    // Inter is installed on this machine too, so look at the fonts loaded from the bundle.
    EXPECT_EQ(fonts.size(), harbor::InterFontFiles().size());
    QStringList loaded;
    for (const int id : fonts)
        loaded += QFontDatabase::applicationFontFamilies(id);
    EXPECT_TRUE(loaded.contains(QStringLiteral("Inter"))) << loaded.join(u',').toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Inter")));
    EXPECT_EQ(QGuiApplication::font().families().value(0), QStringLiteral("Inter"));
    EXPECT_EQ(QFontInfo(QGuiApplication::font()).family(), QStringLiteral("Inter"));

    EXPECT_EQ(std::get_terminate(), terminateBefore) << "crash logging is for the desktop lifetime only";
}

} // namespace
