// The zip layer of the Office Open XML writers: the same parts give the same bytes whether a
// part is written whole or in pieces, into memory or into a device of the caller's.

#include "platform/errors.h"
#include "platform/zip_package_writer.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Both writers get the same options, the part time included, so no clock reading can make the two
// archives differ.
ZipPackageWriter::Options Fixed()
{
    return ZipPackageWriter::Options{.packageNoun = QStringLiteral("test package"),
        .partTime = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)),
        .utf8Names = false};
}

} // namespace

TEST(ZipPackageWriter, PiecesAndWholesAndDevicesGiveTheSameBytes)
{
    // 3 + 5000 + 5 = 5008 characters. The cut at 1000 below falls among the x's, and the é makes
    // the UTF-8 form one byte longer than the text.
    const QString text = QStringLiteral("<a>") + QString(5000, u'x') + QStringLiteral("\u00E9</a>");
    ZipPackageWriter whole(Fixed());
    whole.AddText(QStringLiteral("a.xml"), text);
    whole.AddPart(QStringLiteral("b.bin"), QByteArray("\x00\x01\x02", 3));
    whole.Finish();

    QByteArray written;
    QBuffer device(&written);
    device.open(QIODevice::WriteOnly);
    {
        ZipPackageWriter pieces(device, Fixed());
        pieces.BeginPart(QStringLiteral("a.xml"));
        pieces.WriteText(text.left(1000));
        pieces.WriteText(text.mid(1000));
        pieces.EndPart();
        pieces.AddPart(QStringLiteral("b.bin"), QByteArray("\x00\x01\x02", 3));
        pieces.Finish();
        // With a device of the caller's the archive goes there, and the writer keeps no copy to
        // hand out.
        EXPECT_TRUE(pieces.Bytes().isEmpty());
    }
    EXPECT_TRUE(device.isOpen()) << "the caller's device stays open";
    EXPECT_EQ(written, whole.Bytes());
    EXPECT_THROW(whole.AddText(QStringLiteral("late.xml"), text), InvalidOperationError);

    // The skip comes after the byte comparisons, so those count even where unzip is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is installed by scripts/setup";
    const QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("p.zip")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(written);
    // Closing flushes the archive to disk before another process opens it.
    file.close();
    QProcess unzip;
    // With -p unzip prints the part's bare content, which can then be compared with the text as it
    // is.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file.fileName(), QStringLiteral("a.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()), text);
}
