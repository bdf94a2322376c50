// The save-file download against a real FTP server (pyftpdlib on loopback) that serves a file
// at the save file's path: SITE NAMEFMT is refused there, SIZE and RETR are plain FTP, and the
// downloaded file must equal the served one byte for byte (compared by cmp) and be verified.
// Skips itself when Debian's python3-pyftpdlib is not installed.

#include "keel/backup/library_backup_service.h"
#include "pyftpd_server.h"
#include "testsupport/tasks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace keel {
namespace {

TEST(BackupInterop, DownloadsASaveFileFromPyftpdlib)
{
    ftptest::PyFtpdServer server(QStringLiteral(BRIDGE_TEST_DATA_DIR "/pyftpdlib_server.py"));
    if (server.Port() == 0)
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    const QString served = QDir(server.Folder()).filePath(QStringLiteral("QSYS.LIB/MYLIB.LIB/BK.FILE"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(served).path()));
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator random(20240315);
    for (char& byte : content)
        byte = char(random.bounded(256));
    QFile file(served);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QTemporaryDir local;
    const BackupOptions options(QStringLiteral("127.0.0.1"), QLatin1String(ftptest::PyFtpdServer::User),
        QLatin1String(ftptest::PyFtpdServer::Password), QStringLiteral("MYLIB"), QStringLiteral("MYLIB"),
        QStringLiteral("BK"), local.path(), QDateTime::currentDateTime(), {}, server.Port(), true, false, 300,
        std::nullopt, 0);
    LibraryBackupService service;
    const SaveFileDownloadResult result
        = testsupport::Run(service.DownloadSaveFileAsync(options, {}, platform::CancellationToken()));
    ASSERT_TRUE(result.Succeeded()) << qPrintable(result.Message().ToString()) << qPrintable(result.Detail());
    EXPECT_TRUE(result.SizeVerified());
    EXPECT_EQ(result.RemoteBytes(), content.size());
    EXPECT_EQ(result.LocalPath(), options.LocalFilePath());
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {served, options.LocalFilePath()}), 0);
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
} // namespace keel
