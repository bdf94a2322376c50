// The crash log as a file: entries, inner errors, the size cap and unwritable places.

#include "vitrine/shell/crash_log.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vitrine::CrashLog;

namespace {

// An unopenable file reads as empty text, so the checks that look for an entry fail when its log
// is missing.
QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Builds the exception pointer without throwing. The outer error owns a second one as its cause,
// so an entry has two error texts to show.
std::exception_ptr Nested()
{
    return std::make_exception_ptr(platform::InvalidOperationError(
        QStringLiteral("outer failure"), std::make_shared<platform::TimeoutError>(QStringLiteral("inner failure"))));
}

TEST(CrashLogTest, LivesInTheLocalApplicationDataFolder)
{
    EXPECT_TRUE(CrashLog::LogFilePath().startsWith(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Bridge/")))
        << CrashLog::LogFilePath().toStdString();
}

TEST(CrashLogTest, AppendsEntriesSeparatedByAnEmptyLineCreatingTheFolder)
{
    QTemporaryDir dir;
    // Neither folder "a" nor "a/b" exists yet, so the first write has to create both.
    const QString path = dir.filePath(QStringLiteral("a/b/crash.log"));
    CrashLog::WriteTo(path, CrashLog::MaximumSize, QStringLiteral("background task"), Nested());
    // A null exception pointer is allowed: the entry is then its header line alone.
    CrashLog::WriteTo(path, CrashLog::MaximumSize, QStringLiteral("process"), nullptr);

    const QStringList entries = Read(path).split(QRegularExpression(QStringLiteral("\n\n+")), Qt::SkipEmptyParts);
    ASSERT_EQ(entries.size(), 2) << Read(path).toStdString();
    EXPECT_TRUE(entries[0].contains(QStringLiteral(" [background task]\n")));
    EXPECT_TRUE(entries[0].contains(QStringLiteral("InvalidOperationError: outer failure")));
    EXPECT_TRUE(entries[0].contains(QStringLiteral("TimeoutError: inner failure")));
    EXPECT_TRUE(entries[1].endsWith(QStringLiteral(" [process]"))) << "no exception, no exception text";
    // The time stamp carries its offset from UTC.
    EXPECT_TRUE(QDateTime::fromString(entries[0].section(u' ', 0, 0), Qt::ISODateWithMs).isValid());
}

TEST(CrashLogTest, AFullLogMakesRoomByKeepingOneOlderFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.log"));
    // One entry holds at least its two error texts, 36 + 27 characters, and " [entry 0]", 10 more.
    // Twelve make 876 or more, which two files of 400 cannot hold, so the oldest have to be
    // dropped.
    const qint64 cap = 400;
    for (int i = 0; i < 12; ++i)
        CrashLog::WriteTo(path, cap, QStringLiteral("entry %1").arg(i), Nested());
    EXPECT_LE(QFileInfo(path).size(), cap);
    EXPECT_LE(QFileInfo(path + QStringLiteral(".old")).size(), cap);
    EXPECT_TRUE(Read(path).contains(QStringLiteral("[entry 11]")));
    // The older file is replaced each time the log fills up, not added to, so the first entry is
    // gone from there as well.
    EXPECT_FALSE(Read(path + QStringLiteral(".old")).contains(QStringLiteral("[entry 0]")));
}

TEST(CrashLogTest, AnUnwritablePlaceLosesTheEntryQuietly)
{
    QTemporaryDir dir;
    // A plain file stands where a folder would be needed, so the folder cannot be created whatever
    // rights the user running the test has.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_NO_THROW(CrashLog::WriteTo(
        blocker + QStringLiteral("/logs/crash.log"), CrashLog::MaximumSize, QStringLiteral("x"), Nested()));
    EXPECT_FALSE(QFile::exists(blocker + QStringLiteral("/logs/crash.log")));
}

TEST(CrashLogTest, AnEntryLargerThanTheCapIsCutToFitAndStillEndsTheEntry)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.log"));
    // The message below is 400 characters of two bytes each in UTF-8, so 800 bytes have to fit
    // into 300.
    const qint64 cap = 300;
    // Multi-byte text, so a cut in the middle of a character would show.
    const QString huge = QString(400, QChar(0x00E9));
    CrashLog::WriteTo(path, cap, QStringLiteral("big"), std::make_exception_ptr(platform::IoError(huge)));
    // Read as raw bytes, because the cap counts bytes and decoding would already replace a damaged
    // character.
    const QByteArray bytes = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_LE(bytes.size(), cap);
    // More than half the cap in use shows that the text was shortened, not dropped.
    EXPECT_GT(bytes.size(), cap / 2);
    EXPECT_TRUE(bytes.endsWith("\n\n"));
    // Half a character would decode to the replacement character, which encodes to different
    // bytes, so the round trip would no longer match.
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "no character was split";
}

TEST(CrashLogTest, WhenTheOlderFileCannotBeReplacedTheLogStartsOverUnderItsCap)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.log"));
    // A non-empty folder where the older file would go: neither removed nor replaced.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".old/keep")));
    const qint64 cap = 400;
    for (int i = 0; i < 12; ++i)
        CrashLog::WriteTo(path, cap, QStringLiteral("entry %1").arg(i), Nested());
    // With no way to move the full log aside, its old content is given up: the cap holds and the
    // newest entry is still written.
    EXPECT_LE(QFileInfo(path).size(), cap);
    EXPECT_TRUE(Read(path).contains(QStringLiteral("[entry 11]")));
}

} // namespace
