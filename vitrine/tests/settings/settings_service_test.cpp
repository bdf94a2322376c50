// The shared settings record: one load, every change applied to the latest record and saved
// whole, a save only when something changed, and a failed save that loses nothing.

#include "vitrine/settings/settings_service.h"

#include "file_write_counter.h"

#include "keel/settings/settings_store.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using keel::AppSettings;
using keel::SettingsStore;
using vitrine::SettingsService;

namespace {

class SettingsServiceTest : public ::testing::Test {
protected:
    QString Path() const { return m_dir.filePath(QStringLiteral("app-settings.json")); }
    AppSettings Stored() const { return SettingsStore(Path()).Load(); }

    QTemporaryDir m_dir;
};

TEST_F(SettingsServiceTest, EveryOwnerChangesTheLatestRecordAndEachChangeIsOneWrite)
{
    SettingsStore(Path()).Save(AppSettings().WithTransferLibrary(QStringLiteral("QGPL")));
    SettingsService settings(std::make_shared<SettingsStore>(Path()));
    shelltest::FileWriteCounter writes(Path());
    QSignalSpy changed(&settings, &SettingsService::changed);

    // Two owners, each changing only its own value, in turn.
    settings.Change([](const AppSettings& s) { return s.WithZoom(2.5); });
    settings.Change([](const AppSettings& s) { return s.WithAnalysisLibrary(QStringLiteral("MYLIB")); });
    EXPECT_EQ(writes.Take(), 2);
    EXPECT_EQ(changed.count(), 2);
    const AppSettings stored = Stored();
    EXPECT_EQ(stored.Zoom(), 2.5);
    EXPECT_EQ(stored.AnalysisLibrary(), QStringLiteral("MYLIB"));
    EXPECT_EQ(stored.TransferLibrary(), QStringLiteral("QGPL")) << "what the file held before stays";
    EXPECT_EQ(settings.Current(), stored);

    // The same value again, or one the store normalises to the same: nothing to write.
    settings.Change([](const AppSettings& s) { return s.WithZoom(2.5); });
    settings.Change([](const AppSettings& s) { return s.WithZoom(2.5).WithPaletteName(QStringLiteral(" ")); });
    EXPECT_EQ(writes.Take(), 0);
    EXPECT_EQ(changed.count(), 2);

    // A handler of the change that changes the record again is saved with it.
    QObject context;
    QObject::connect(&settings, &SettingsService::changed, &context, [&settings] {
        if (settings.Current().GuideMode() == keel::TerminalGuideMode::None)
            settings.Change(
                [](const AppSettings& s) { return s.WithGuideMode(keel::TerminalGuideMode::CrosshairRuler); });
    });
    settings.Change([](const AppSettings& s) { return s.WithZoom(3.0); });
    EXPECT_EQ(Stored().GuideMode(), keel::TerminalGuideMode::CrosshairRuler);
    EXPECT_EQ(Stored().Zoom(), 3.0);

    EXPECT_THROW(settings.Change(nullptr), platform::ArgumentNullError);
}

TEST_F(SettingsServiceTest, AFailedSaveKeepsTheRecordAndTheNextChangeWritesIt)
{
    // A folder where the file should be, which cannot be set aside either (a .bad is in the
    // way), cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(Path()));
    ASSERT_TRUE(QDir().mkpath(Path() + QStringLiteral(".bad/kept")));
    SettingsService settings(std::make_shared<SettingsStore>(Path()));
    EXPECT_FALSE(settings.LoadNotice().IsEmpty()) << "the unreadable file is told";
    EXPECT_EQ(settings.Current(), AppSettings().Normalize());

    EXPECT_THROW(settings.Change([](const AppSettings& s) { return s.WithZoom(2.0); }), platform::IoError);
    EXPECT_EQ(settings.Current().Zoom(), 2.0) << "the change holds for this run";

    ASSERT_TRUE(QDir(Path()).removeRecursively());
    settings.Change([](const AppSettings& s) { return s.WithTheme(keel::ThemeChoice::Light); });
    EXPECT_EQ(Stored().Zoom(), 2.0) << "the value whose save failed is written with the next change";
    EXPECT_EQ(Stored().Theme(), keel::ThemeChoice::Light);
}

} // namespace
