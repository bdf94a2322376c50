// kill -9 at random moments of the operations that replace a file (a text download converted
// in pieces, a binary download, a settings save, save-file downloads, a spooled-file export):
// what is left is always the old file or a whole new one, and no partial file piles up.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

bool RunOnce(const QString& mode, const QString& target, const QString& variant)
{
    QProcess worker;
    worker.start(QStringLiteral(CRASH_WORKER), {mode, target, variant});
    return worker.waitForFinished(120000) && worker.exitStatus() == QProcess::NormalExit && worker.exitCode() == 0;
}

// Starts the worker, waits for its first whole file, lets it work a random while, kills it.
void KillWhileWorking(const QString& mode, const QString& target, std::mt19937& random)
{
    QProcess worker;
    worker.start(QStringLiteral(CRASH_WORKER), {mode, target});
    ASSERT_TRUE(worker.waitForReadyRead(120000)) << worker.readAllStandardError().constData();
    ASSERT_EQ(worker.readLine().trimmed(), "ready");
    QThread::msleep(std::uniform_int_distribution<int>(0, 300)(random));
    worker.kill();
    ASSERT_TRUE(worker.waitForFinished(10000));
}

QStringList Entries(const QString& folder, const QString& filter)
{
    return QDir(folder).entryList({filter}, QDir::Files | QDir::Hidden);
}

class KillDuringSave : public ::testing::TestWithParam<const char*> { };

TEST_P(KillDuringSave, TheOldFileOrAWholeNewOneIsAllThatIsLeft)
{
    std::mt19937 random(20240315);
    {
        QTemporaryDir folder;
        const QString name = QString::fromLatin1(GetParam());
        const QString a = folder.filePath(QStringLiteral("a"));
        const QString b = folder.filePath(QStringLiteral("b"));
        ASSERT_TRUE(RunOnce(name, a, QStringLiteral("a")));
        ASSERT_TRUE(RunOnce(name, b, QStringLiteral("b")));
        const QByteArray whole[] = {Digest(a), Digest(b)};
        ASSERT_NE(whole[0], whole[1]);
        const QString target = folder.filePath(QStringLiteral("target"));
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(round);
            KillWhileWorking(name, target, random);
            const QByteArray left = Digest(target);
            EXPECT_TRUE(left == whole[0] || left == whole[1]) << "a torn file";
            // A download's temporary file is reused by the next one, never piled up.
            EXPECT_LE(Entries(folder.path(), QStringLiteral("target.*")).size(), 2)
                << Entries(folder.path(), QStringLiteral("target.*")).join(u' ').toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, KillDuringSave, ::testing::Values("text-download", "binary-download", "settings"),
    [](const ::testing::TestParamInfo<const char*>& param) {
        std::string name;
        for (const char* c = param.param; *c != '\0'; ++c) {
            if (*c != '-')
                name += *c;
        }
        return name;
    });

TEST(KillDuringSaveFile, SaveFileDownloadsLeaveWholeFilesAndNoPilesOfPartialOnes)
{
    std::mt19937 random(20240316);
    QTemporaryDir folder;
    QTemporaryDir reference;
    ASSERT_TRUE(RunOnce(QStringLiteral("backup"), reference.path(), QStringLiteral("a")));
    const QStringList made = Entries(reference.path(), QStringLiteral("*.savf"));
    ASSERT_EQ(made.size(), 1);
    const QByteArray whole = Digest(QDir(reference.path()).filePath(made.front()));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        KillWhileWorking(QStringLiteral("backup"), folder.path(), random);
        for (const QString& file : Entries(folder.path(), QStringLiteral("*.savf")))
            EXPECT_EQ(Digest(QDir(folder.path()).filePath(file)), whole) << file.toStdString();
        // The one the kill interrupted, at most: each run removes those of the runs before.
        EXPECT_LE(Entries(folder.path(), QStringLiteral("*.~part")).size(), 1)
            << Entries(folder.path(), QStringLiteral("*.~part")).join(u' ').toStdString();
    }
}

// The export downloads into an unnamed file and writes its PDF aside: after any kill the
// folder holds the PDF of one run or the other, and nothing else.
TEST(KillDuringSpooledFileExport, LeavesTheOldOrTheWholeNewFileAndNothingElse)
{
    std::mt19937 random(20240317);
    QTemporaryDir a;
    QTemporaryDir b;
    ASSERT_TRUE(RunOnce(QStringLiteral("spool-export"), a.path(), QStringLiteral("a")));
    ASSERT_TRUE(RunOnce(QStringLiteral("spool-export"), b.path(), QStringLiteral("b")));
    const QStringList made = Entries(a.path(), QStringLiteral("*"));
    ASSERT_EQ(made.size(), 1);
    ASSERT_EQ(Entries(b.path(), QStringLiteral("*")), made);
    const QByteArray whole[]
        = {Digest(QDir(a.path()).filePath(made.front())), Digest(QDir(b.path()).filePath(made.front()))};
    ASSERT_NE(whole[0], whole[1]);
    QTemporaryDir folder;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        KillWhileWorking(QStringLiteral("spool-export"), folder.path(), random);
        const QByteArray left = Digest(QDir(folder.path()).filePath(made.front()));
        EXPECT_TRUE(left == whole[0] || left == whole[1]) << "a torn file";
        EXPECT_EQ(Entries(folder.path(), QStringLiteral("*")), made);
    }
}

} // namespace
