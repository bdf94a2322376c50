/*
 * Checks how the settings store turns a settings record into a JSON file and back, with the file
 * system in good and bad states. Apart from the check of the default path, the tests point a store
 * into a temporary folder, put something there, and compare the loaded record, the load notice and
 * what is left on disk. Loading can change the disk: an unusable file is moved to a neighbour
 * ending in .bad where that is possible, so the disk is inspected after Load.
 */
#include "keel/settings/settings_json_context.h"
#include "keel/settings/settings_store.h"

#include "printers.h"

#include "platform/errors.h"

#include <testsupport/golden_file.h>
#include <testsupport/unusable_files.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using keel::AppSettings;
using keel::SettingsStore;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees the files of another, and
// QTemporaryDir removes the folder when the fixture goes.
class SettingsStoreTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    void Write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened reads as an empty array, the same as a file without bytes;
    // QFileInfo::exists tells the two apart.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A record that uses every kind of member: texts set, null and empty, a nullable flag with
    // a value, enumerations off their defaults, whole and fractional floats.
    static AppSettings Sample()
    {
        // The numbers must lie inside the ranges that loading enforces, such as zoom 1.25 between
        // 1 and 6 and font size 13 below 48; otherwise the record read back would differ from this
        // one.
        return AppSettings()
            .WithLanguage(keel::InterfaceLanguage::Spanish)
            .WithMemberAnalysisMode(keel::AnalysisMode::TerminalSession)
            .WithAnalysisLibrary(QStringLiteral("QGPL"))
            .WithTheme(keel::ThemeChoice::Light)
            .WithCheckForUpdatesAtStartup(false)
            .WithGuideMode(keel::TerminalGuideMode::CrosshairRuler)
            .WithMinimumFontSize(13)
            .WithZoom(1.25)
            .WithTransferHostFileKind(keel::HostFileKind::StreamFile)
            .WithTransferMode(keel::TransferMode::Binary)
            .WithTransferLocalFolder(QStringLiteral("/home/ada/transfers"))
            .WithGeneratorCompanion(false)
            .WithGeneratorOptionName(QStringLiteral("FreeRpg"))
            .WithWorkspaceRecentDocuments(QStringLiteral("/home/ada/orders.json|/home/ada/\"stock\".json"))
            .WithWorkspaceRightPanelWidth(312.5)
            .WithBackupSaveActiveMode(QStringLiteral("PerLibrary"))
            .WithBackupCompression(QStringLiteral("Medium"))
            .WithBackupMessageRecipient(QStringLiteral("QSYSOPR"));
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsStoreTest, WritesTheGoldenFileAndReadsItBack)
{
    SettingsStore store(PathOf(QStringLiteral("app/app-settings.json")));
    store.Save(Sample());
    // A mistake made alike in writing and reading would survive a plain round trip. So the written
    // bytes are compared with the stored file, and the stored file itself is read by a second
    // store.
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("app-settings.json"), Read(store.FilePath())));

    SettingsStore reader(testsupport::TestDataPath(QStringLiteral("app-settings.json")));
    EXPECT_EQ(reader.Load(), Sample());
    EXPECT_TRUE(reader.LoadNotice().IsEmpty());
}

TEST_F(SettingsStoreTest, MissingFileGivesDefaultsAndSaveCreatesTheFolder)
{
    const QString path = PathOf(QStringLiteral("new/folder/app-settings.json"));
    SettingsStore store(path);
    EXPECT_EQ(store.Load(), AppSettings());
    EXPECT_TRUE(store.LoadNotice().IsEmpty());
    // Load must not leave a folder behind when nothing was saved. Save then has to create both
    // missing levels, new and new/folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));

    store.Save(AppSettings());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(store.Load(), AppSettings());
}

TEST_F(SettingsStoreTest, DefaultPathIsInTheApplicationFolderOfTheConfigurationHome)
{
    EXPECT_EQ(SettingsStore().FilePath(), SettingsStore::DefaultFilePath());
    EXPECT_EQ(QFileInfo(SettingsStore::DefaultFilePath()).fileName(), QStringLiteral("app-settings.json"));
    EXPECT_EQ(QFileInfo(SettingsStore::DefaultFilePath()).dir().dirName(), QStringLiteral("Bridge"));
    EXPECT_TRUE(SettingsStore::DefaultFilePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

TEST_F(SettingsStoreTest, AMissingMemberReadsAsTheEmptyValueOfItsType)
{
    const QString path = PathOf(QStringLiteral("app-settings.json"));
    Write(path, "{}");
    // An object without members is a valid file, unlike a missing one, so absent members do not
    // fall back to the defaults: texts are null, flags are false and the nullable flag has no
    // value.
    const AppSettings loaded = SettingsStore(path).Load();
    EXPECT_TRUE(loaded.SkippedVersion().isNull());
    EXPECT_TRUE(loaded.AnalysisLibrary().isNull());
    EXPECT_FALSE(loaded.CheckForUpdatesAtStartup());
    EXPECT_FALSE(loaded.AlarmEnabled());
    EXPECT_FALSE(loaded.WorkspaceLeftPanelVisible());
    EXPECT_FALSE(loaded.GeneratorCompanion().has_value());
    EXPECT_EQ(loaded.Theme(), keel::ThemeChoice::Dark);
    EXPECT_EQ(loaded.WorkspaceLeftPanelWidth(), 0.0);
    // Normalisation repairs the three ranges and the palette name.
    EXPECT_EQ(loaded.ReservedFactor(), 0.5);
    // An absent number starts as 0. That is an accepted font size and stays, whereas a zoom of 0
    // is below its range and is raised to 1.
    EXPECT_EQ(loaded.MinimumFontSize(), 0.0);
    EXPECT_EQ(loaded.Zoom(), 1.0);
    EXPECT_EQ(loaded.PaletteName(), AppSettings().PaletteName());
}

TEST_F(SettingsStoreTest, ReadingMatchesNamesExactlyAndNormalises)
{
    const QString path = PathOf(QStringLiteral("app-settings.json"));
    Write(path, R"({"Zoom": 3, "minimumFontSize": 60, "paletteName": "Paper", "futureOption": [1, 2], "zoom": 9})");
    SettingsStore store(path);
    const AppSettings loaded = store.Load();
    // Only the lower-case member counts: its 9 is cut to the upper limit 6, and the 3 under Zoom
    // is ignored. In the same way font size 60 becomes 48.
    EXPECT_EQ(loaded.Zoom(), 6.0);
    EXPECT_EQ(loaded.MinimumFontSize(), 48.0);
    EXPECT_EQ(loaded.PaletteName(), QStringLiteral("Paper"));

    store.Save(loaded.WithZoom(0.2));
    const QByteArray written = Read(path);
    // Save normalises too, so 0.2 is written as 1. The comma in the searched text rules out longer
    // numbers such as 1.25.
    EXPECT_TRUE(written.contains("\"zoom\": 1,")) << written.constData();
    EXPECT_FALSE(written.contains("futureOption"));
    EXPECT_FALSE(written.contains("Zoom"));
}

TEST_F(SettingsStoreTest, TheLiteralNullGivesDefaultsWithoutComplaint)
{
    const QString path = PathOf(QStringLiteral("app-settings.json"));
    Write(path, "null");
    SettingsStore store(path);
    EXPECT_EQ(store.Load(), AppSettings());
    EXPECT_TRUE(store.LoadNotice().IsEmpty());
    // A literal null counts as having no settings, not as damage, so the file stays in place and
    // is not renamed to .bad.
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(SettingsStoreTest, ADamagedFileIsKeptAsBadAndTheDefaultsAreUsed)
{
    const QByteArray golden = testsupport::ReadTestData(QStringLiteral("app-settings.json"));
    ASSERT_FALSE(golden.isEmpty());
    // One bad member rejects the whole document, and nothing is kept from its good parts. The
    // number 4294967296 is 2 to the power 32, which would silently become 0 if it were cut to 32
    // bits. The first oversized text has 64 * 1024 + 1 = 65537 characters.
    const struct {
        const char* what;
        QByteArray contents;
    } cases[] = {
        {"truncated", golden.left(golden.size() / 2)},
        {"a string where a number belongs", R"({"language": 1, "zoom": "2"})"},
        {"a null where a flag belongs", R"({"alarmEnabled": null})"},
        {"an enumeration by name", R"({"theme": "Light"})"},
        {"a number out of range", R"({"guideMode": 4294967296})"},
        {"a fraction where an integer belongs", R"({"language": 0.5})"},
        {"a number where a text belongs", R"({"paletteName": 5})"},
        {"an array at the top", "[]"},
        {"an empty file", ""},
        {"a lone brace", "{"},
        {"a trailing comma", R"({"zoom": 2,})"},
        {"a text longer than any stored value", R"({"paletteName": ")" + QByteArray(64 * 1024 + 1, 'x') + R"("})"},
        {"a text that is too long in UTF-8 alone",
            R"({"paletteName": ")" + QString(70000, QChar(0x20AC)).toUtf8() + R"("})"},
    };
    for (const auto& c : cases) {
        const QString path = PathOf(QStringLiteral("app-settings.json"));
        // The path is the same in each round, so the .bad file of the round before has to go;
        // otherwise it could be taken for the work of this Load.
        QFile::remove(path + QStringLiteral(".bad"));
        Write(path, c.contents);
        SettingsStore store(path);
        EXPECT_EQ(store.Load(), AppSettings()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(path)) << c.what;
        EXPECT_EQ(Read(path + QStringLiteral(".bad")), c.contents) << c.what;
        EXPECT_EQ(store.LoadNotice(),
            platform::LocalizedMessage::Create(QStringLiteral("SettingsFileDamaged"), {path + QStringLiteral(".bad")}))
            << c.what;
    }
}

// Whatever stands where the file belongs, the store starts from the defaults with a notice,
// keeps it aside as .bad, and the next save writes a new file.
TEST_F(SettingsStoreTest, AFileThatIsNoUsableFileIsSetAsideLikeADamagedOne)
{
    for (const auto& c : testsupport::UnusableFileCases) {
        if (!testsupport::Applies(c.kind))
            continue;
        SCOPED_TRACE(c.name);
        const QString path = PathOf(QString::fromLatin1(c.name) + QStringLiteral("/app-settings.json"));
        ASSERT_TRUE(testsupport::MakeUnusableFile(path, c.kind));
        SettingsStore store(path);
        EXPECT_EQ(store.Load(), AppSettings());
        EXPECT_EQ(store.LoadNotice(),
            platform::LocalizedMessage::Create(QStringLiteral("SettingsFileDamaged"), {path + QStringLiteral(".bad")}));
        // The item set aside must still be of the same kind, so the store may not put an ordinary
        // file in its place.
        EXPECT_TRUE(testsupport::IsUnusableFile(path + QStringLiteral(".bad"), c.kind));
        store.Save(Sample());
        EXPECT_EQ(SettingsStore(path).Load(), Sample().Normalize());
    }
}

// Where it cannot be set aside (a .bad that cannot be replaced), it stays as it is.
TEST_F(SettingsStoreTest, AnUnusableFileThatCannotBeMovedIsLeftAlone)
{
    const QString path = PathOf(QStringLiteral("app-settings.json"));
    ASSERT_TRUE(testsupport::MakeUnusableFile(path, testsupport::UnusableFile::Folder));
    // A folder that holds something cannot be replaced by a rename, so the entry inside .bad is
    // what blocks the move.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".bad/earlier")));
    SettingsStore store(path);
    EXPECT_EQ(store.Load(), AppSettings());
    EXPECT_EQ(store.LoadNotice().Key(), QStringLiteral("SettingsFileUnreadable"));
    // The argument is the original path here, because nothing was moved to .bad.
    EXPECT_EQ(store.LoadNotice().Arguments().value(0).toString(), path);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_THROW(store.Save(AppSettings()), platform::IoError);
}

TEST_F(SettingsStoreTest, SaveOfANumberThatIsNotFiniteWritesNothing)
{
    const QString path = PathOf(QStringLiteral("app-settings.json"));
    SettingsStore store(path);
    store.Save(Sample());
    // A good file has to exist first: comparing it afterwards shows that a refused save neither
    // empties nor replaces it.
    const QByteArray before = Read(path);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(store.Save(Sample().WithWorkspaceLeftPanelWidth(nan)), platform::ArgumentOutOfRangeError);
    // Every ordering comparison with NaN is false, so a clamp finds it neither too small nor too
    // large. The refusal therefore cannot rely on normalisation.
    EXPECT_THROW(store.Save(Sample().WithZoom(nan)), platform::ArgumentOutOfRangeError) << "the clamp keeps NaN";
    EXPECT_EQ(Read(path), before);
}

} // namespace
