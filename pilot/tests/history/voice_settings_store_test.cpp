// The voice settings file: where it lies, what a missing or damaged one reads as, and saves
// that replace it whole.

#include "pilot/history/voice_settings_store.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pilot::VoiceSettings;
using pilot::VoiceSettingsStore;

namespace {

// The file is closed on return, so a store can read or move it straight away. A failed open marks
// the test as failed but returns only from this helper.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class VoiceSettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialized from dir, which must therefore stay declared before it. Nothing exists at this
    // path until a test puts it there.
    QString path = dir.filePath(QStringLiteral("voice.json"));
};

TEST_F(VoiceSettingsStoreTest, TheFileLiesInTheApplicationFolderUnlessAPathIsGiven)
{
    EXPECT_EQ(VoiceSettingsStore().FilePath(),
        QDir(platform::ApplicationDataFolder()).filePath(VoiceSettingsStore::DefaultFileName()));
    EXPECT_EQ(VoiceSettingsStore(QStringLiteral("")).FilePath(), VoiceSettingsStore().FilePath());
    EXPECT_EQ(VoiceSettingsStore::DefaultFileName().size(), 8);
    EXPECT_EQ(QString::fromLatin1(platform::ApplicationFolderName).size(), 6);
    EXPECT_EQ(VoiceSettingsStore(path).FilePath(), path);
}

TEST_F(VoiceSettingsStoreTest, NoFileReadsAsTheDefaultsAndCreatesNothing)
{
    EXPECT_EQ(VoiceSettingsStore(path).Load(), VoiceSettings::Default());
    EXPECT_FALSE(QFile::exists(path));
    // The whole folder is listed, so a .bad copy or some other leftover would show too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(VoiceSettingsStoreTest, ASavedValueLoadsBackEqualAndTheSaveMakesItsFolder)
{
    // Neither a nor b exists yet, so Save has to make both levels.
    const QString nested = dir.filePath(QStringLiteral("a/b/voice.json"));
    const VoiceSettings settings = VoiceSettings::Default()
                                       .WithEnabled(false)
                                       .WithInputDeviceName(QStringLiteral("Headset"))
                                       .WithInputDeviceIndex(1)
                                       .WithVoiceTipDismissed(true)
                                       .WithMaxSeconds(120);
    const VoiceSettingsStore store(nested);
    store.Save(settings);
    EXPECT_EQ(store.Load(), settings);
    // Saved whole: a second save replaces the first, and nothing is left beside the file.
    store.Save(VoiceSettings::Default());
    EXPECT_EQ(store.Load(), VoiceSettings::Default());
    // The listing would show a temporary file that a save had left behind.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("a/b"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList{QStringLiteral("voice.json")});
}

TEST_F(VoiceSettingsStoreTest, AFileHoldingOnlyTheEnabledFlagOffIsTheDefaultsWithVoiceOff)
{
    // Keys absent from the file take their default values, so a file with a single key is not a
    // damaged one.
    WriteFile(path, R"({"Enabled": false})");
    EXPECT_EQ(VoiceSettingsStore(path).Load(), VoiceSettings::Default().WithEnabled(false));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(VoiceSettingsStoreTest, ADamagedFileGivesTheDefaultsAndIsKeptAsBad)
{
    // Among these are JSON cut off midway, a text where a number belongs, and an array in place of
    // an object. The last one is valid JSON after 70 * 1024 blanks, so only its size can make it
    // count as damaged.
    const QByteArray cases[] = {
        "",
        "{\"Enabled\": fals",
        "{\"MaxSeconds\": \"sixty\"}",
        "[1, 2]",
        QByteArray(70 * 1024, ' ') + "{}",
    };
    for (const QByteArray& contents : cases) {
        // Keeps the trace short for the case of 70 KiB.
        SCOPED_TRACE(contents.left(40).toStdString());
        WriteFile(path, contents);
        EXPECT_EQ(VoiceSettingsStore(path).Load(), VoiceSettings::Default());
        EXPECT_FALSE(QFile::exists(path));
        // Each round leaves a .bad file behind and the next must replace it, so the newest damaged
        // file is the one that is kept.
        EXPECT_EQ(ReadFile(path + QStringLiteral(".bad")), contents);
    }
}

TEST_F(VoiceSettingsStoreTest, TheLiteralNullReadsAsTheDefaultsAndStaysAsItIs)
{
    // Valid JSON that holds no settings: it is not treated as damage, so the file is not moved
    // aside.
    WriteFile(path, "null");
    EXPECT_EQ(VoiceSettingsStore(path).Load(), VoiceSettings::Default());
    EXPECT_EQ(ReadFile(path), QByteArray("null"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bad")));
}

TEST_F(VoiceSettingsStoreTest, FailuresOfTheFileSystemAreNeverThrown)
{
    // A folder where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(path));
    const VoiceSettingsStore store(path);
    EXPECT_EQ(store.Load(), VoiceSettings::Default());
    EXPECT_NO_THROW(store.Save(VoiceSettings::Default().WithAutoSend(true)));
    // The failed save must not have removed the folder to make room for its file.
    EXPECT_TRUE(QFileInfo(path).isDir());

    // A file where the folder should be.
    WriteFile(dir.filePath(QStringLiteral("plain")), "x");
    // The parent of this path is a plain file, so the folder cannot be made, and Save must keep
    // that failure to itself.
    EXPECT_NO_THROW(
        VoiceSettingsStore(dir.filePath(QStringLiteral("plain/voice.json"))).Save(VoiceSettings::Default()));
}

} // namespace
