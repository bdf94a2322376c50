// Transfers of a gigabyte against the loopback FTP host, which makes the bytes as it sends
// them: what the client holds stays flat whatever the size. They take seconds, so they carry
// the label "large" and run once, in the optimized build.

#include "keel/ftp/host_file_transfer_service.h"
#include "testing/ftphost/ftp_host_server.h"
#include "testsupport/bounds.h"
#include "testsupport/tasks.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace keel {
namespace {

constexpr qint64 Gigabyte = qint64(1) << 30;
constexpr qint64 HeapBound = 150LL * 1024 * 1024;

TEST(LargeTransfer, AGigabyteTextDownloadStaysFlat)
{
    ftphost::FtpHostServer host(ftphost::FtpHostState::Sample());
    ASSERT_TRUE(host.Listen());
    const QString served = QStringLiteral("/home/TESTUSR/large.txt");
    host.State().generatedFiles.insert(served, ftphost::FtpHostState::TextLines(Gigabyte));
    QTemporaryDir folder;
    const QString local = folder.filePath(QStringLiteral("large.txt"));
    const FileTransferRequest request(QStringLiteral("127.0.0.1"), host.Port(), QStringLiteral("TESTUSR"),
        QStringLiteral("TESTPSW"), HostFileLocation::ForStreamFile(served), local, TransferMode::Text, false);
    HostFileTransferService service;
    testsupport::PeakHeapGrowth heap;
    const TransferProgress none;
    const FileTransferResult result = testsupport::Run(
        service.DownloadAsync(request, none, platform::CancellationToken()), std::chrono::minutes(5));
    ASSERT_TRUE(result.Success()) << qPrintable(result.Message().ToString()) << qPrintable(result.Detail());
    EXPECT_EQ(result.Bytes(), Gigabyte);
    // Lines of 80 bytes, each "line " and 12 digits once its blanks and CR LF are gone.
    const qint64 lines = (Gigabyte + 79) / 80;
    EXPECT_EQ(result.Lines(), lines);
    EXPECT_EQ(QFileInfo(local).size(), lines * 18);
    EXPECT_LT(heap.Bytes(), HeapBound);
}

} // namespace
} // namespace keel
