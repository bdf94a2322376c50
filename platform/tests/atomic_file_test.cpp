#include "platform/atomic_file.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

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

namespace {

// The number of files in the folder, beside the ones named.
qsizetype FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).size();
}

// Runs the call with the file size limit set to the bytes given and SIGXFSZ ignored, so that
// a write past it fails as on a full disk.
template <typename Call>
auto UnderFileSizeLimit(rlim_t bytes, Call call)
{
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const rlimit limit{bytes, before.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto result = call();
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, previous);
    return result;
}

} // namespace

TEST(AtomicFile, StreamedPiecesReplaceTheTargetOnlyAtTheCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.json"));
    SaveFileAtomically(path, "old");
    AtomicFileWriter file(path);
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.Write("[1,"));
    EXPECT_EQ(file.Device().write("2,"), 2);
    EXPECT_TRUE(file.Write("3]"));
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    ASSERT_TRUE(file.Commit()) << file.Describe().toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("[1,2,3]"));
    EXPECT_EQ(FilesIn(dir.path()), 1);

    // The device seeks as a zip writer needs, back into what it wrote and on to the end.
    {
        AtomicFileWriter zip(path);
        ASSERT_TRUE(zip.Open());
        QIODevice& device = zip.Device();
        ASSERT_EQ(device.write("AAAA"), 4);
        ASSERT_TRUE(device.seek(1));
        ASSERT_EQ(device.write("B"), 1);
        ASSERT_TRUE(device.seek(device.size()));
        ASSERT_EQ(device.write("C"), 1);
        ASSERT_TRUE(zip.Commit());
    }
    EXPECT_EQ(ReadAll(path), QByteArray("ABAAC"));

    // A missing folder is refused unless the writer is asked to make it.
    const QString nested = dir.filePath(QStringLiteral("new/rows.json"));
    AtomicFileWriter refused(nested);
    EXPECT_FALSE(refused.Open());
    EXPECT_TRUE(refused.Describe().contains(nested)) << refused.Describe().toStdString();
    AtomicFileWriter made(nested, MissingFolder::Create);
    EXPECT_TRUE(made.Open() && made.Write("[]") && made.Commit());
    EXPECT_EQ(ReadAll(nested), QByteArray("[]"));

    // Dropped: neither the target nor a file beside it changes.
    {
        AtomicFileWriter dropped(path);
        ASSERT_TRUE(dropped.Open());
        ASSERT_TRUE(dropped.Write("half"));
    }
    EXPECT_EQ(ReadAll(path), QByteArray("ABAAC"));
    EXPECT_EQ(FilesIn(dir.path()), 1);
}

// A write cut short anywhere, seen through the seam, the device a filling writer uses, and a
// real file size limit: the old file stays byte for byte and the failure says so.
TEST(AtomicFile, AShortWriteFailsTheSaveAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    const QByteArray old(10'003, 'o');
    const QByteArray next(20'000, 'n');

    const auto streamed = [&](auto writePiece) {
        AtomicFileWriter file(path);
        bool ok = file.Open();
        for (qsizetype at = 0; ok && at < next.size(); at += 1000)
            ok = writePiece(file, QByteArrayView(next).sliced(at, 1000));
        ok = file.Commit() && ok;
        EXPECT_TRUE(ok || file.Describe().contains(path)) << file.Describe().toStdString();
        return ok;
    };
    // The seam takes half of the fifth piece and says nothing.
    int calls = 0;
    const auto cutFifth = [&](QIODevice& device, QByteArrayView piece) -> qint64 {
        if (++calls != 5)
            return device.write(piece.data(), piece.size());
        device.write(piece.data(), piece.size() / 2);
        return -1;
    };

    for (const bool throughDevice : {false, true}) {
        SCOPED_TRACE(throughDevice ? "through the device" : "through Write");
        SaveFileAtomically(path, old);
        calls = 0;
        {
            const ScopedWriteSeam seam(cutFifth);
            EXPECT_FALSE(streamed([&](AtomicFileWriter& file, QByteArrayView piece) {
                if (!throughDevice)
                    return file.Write(piece);
                file.Device().write(piece.data(), piece.size()); // the count ignored, as some writers do
                return true;
            }));
        }
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(FilesIn(dir.path()), 1);
    }

    // The whole-bytes forms under the seam: the reason is empty, the sentence names the file.
    calls = 4;
    {
        const ScopedWriteSeam seam(cutFifth);
        const std::optional<QString> failure = TrySaveFileAtomically(path, next);
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->isEmpty());
    }
    EXPECT_EQ(ReadAll(path), old);

    // A file size limit below the new size: the system's reason comes through.
    const std::optional<QString> limited = UnderFileSizeLimit(4096, [&] { return TrySaveFileAtomically(path, next); });
    ASSERT_TRUE(limited.has_value());
    EXPECT_FALSE(limited->isEmpty());
    try {
        UnderFileSizeLimit(4096, [&] {
            SaveFileAtomically(path, next);
            return 0;
        });
        ADD_FAILURE() << "saved past the limit";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    EXPECT_TRUE(UnderFileSizeLimit(4096, [&] {
        AtomicFileWriter file(path);
        bool ok = file.Open();
        for (qsizetype at = 0; ok && at < next.size(); at += 1000)
            ok = file.Write(QByteArrayView(next).sliced(at, 1000));
        return !file.Commit() && file.Describe().contains(path);
    }));
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(AtomicFile, AppendsAreCheckedAndACutLastLineIsDroppedWhenRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.jsonl"));
    EXPECT_TRUE(AppendToFile(path, "one\n"));
    EXPECT_TRUE(AppendToFile(path, "two\n"));

    // Cut half-way: the record is taken back, the false says so.
    {
        const ScopedWriteSeam seam([](QIODevice& file, QByteArrayView piece) {
            file.write(piece.data(), piece.size() / 2);
            return qint64(-1);
        });
        QString reason = QStringLiteral("unset");
        EXPECT_FALSE(AppendToFile(path, "three\n", &reason));
        EXPECT_TRUE(reason.isEmpty());
    }
    EXPECT_EQ(ReadAll(path), QByteArray("one\ntwo\n"));
    QString reason;
    EXPECT_FALSE(UnderFileSizeLimit(10, [&] { return AppendToFile(path, "four\n", &reason); }));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(ReadAll(path), QByteArray("one\ntwo\n"));

    EXPECT_EQ(DropCutLastLine("one\ntwo\nthr"), QByteArray("one\ntwo\n"));
    EXPECT_EQ(DropCutLastLine("cut"), QByteArray());
    EXPECT_EQ(DropCutLastLine("whole\n"), QByteArray("whole\n"));
}
