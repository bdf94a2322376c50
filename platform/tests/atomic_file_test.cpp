#include "platform/atomic_file.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(AtomicFile, SaveCreatesFolderAndReplacesWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested/settings.json"));
    SaveFileAtomically(path, "first version, longer");
    SaveFileAtomically(path, "second");
    EXPECT_EQ(ReadAll(path), QByteArray("second"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("nested"))).entryList(QDir::Files).size(), 1);
}

TEST(AtomicFile, FailedSaveIsAnIoErrorAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    // A folder where the file should be: the save cannot replace it.
    const QString path = dir.filePath(QStringLiteral("data.json"));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_THROW(SaveFileAtomically(path, "lost"), IoError);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

TEST(AtomicFile, QuarantineKeepsTheDamagedFileAsBad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profiles.json"));
    SaveFileAtomically(path + QStringLiteral(".bad"), "older damage");
    SaveFileAtomically(path, "{ truncated");
    EXPECT_EQ(QuarantineDamagedFile(path), path + QStringLiteral(".bad"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ReadAll(path + QStringLiteral(".bad")), QByteArray("{ truncated"));
}
