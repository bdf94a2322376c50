// Transfers of a gigabyte against the loopback FTP host, which makes the bytes as it sends
// them: what the client holds stays flat whatever the size. They take seconds, so they carry
// the label "large" and run once, in the optimized build.

#include "keel/ftp/host_file_transfer_service.h"
#include "keel/ftp/spool_command_text.h"
#include "keel/ftp/spooled_file_exporter.h"
#include "testing/ftphost/ftp_host_server.h"
#include "testsupport/bounds.h"
#include "testsupport/tasks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

// A spooled report of the size, in pages of 60 lines of 80 bytes, exported in the format: the
// export holds a piece of the download and a page of the file it writes, whatever the size.
struct SpoolCase {
    const char* name;
    SpoolExportFormat format;
    qint64 size;
};

class LargeSpooledFileExport : public ::testing::TestWithParam<SpoolCase> { };

TEST_P(LargeSpooledFileExport, StaysFlat)
{
    const SpoolCase& c = GetParam();
    ftphost::FtpHostServer host(ftphost::FtpHostState::Sample());
    ASSERT_TRUE(host.Listen());
    const ibmi::HostSpooledFile& file = host.State().library.spooledFiles.front();
    const HostObjectListEntry entry = HostObjectListEntry()
                                          .WithName(file.name)
                                          .WithNumber(file.number)
                                          .WithJobName(file.jobName)
                                          .WithJobUser(file.jobUser)
                                          .WithJobNumber(file.jobNumber);
    host.State().generatedFiles.insert(
        SpoolCommandText::HostPath(entry, false), ftphost::FtpHostState::ReportLines(c.size));
    QTemporaryDir folder;
    const SpooledFileExportOptions options
        = SpooledFileExportOptions().WithFormat(c.format).WithPdfSource(SpoolPdfSource::Local).WithSheetPerPage(true);
    const SpooledFileExportRequest request(QStringLiteral("127.0.0.1"), host.Port(), QStringLiteral("TESTUSR"),
        QStringLiteral("TESTPSW"), {entry}, folder.path(), options);
    SpooledFileExporter exporter;
    QElapsedTimer clock;
    clock.start();
    testsupport::PeakHeapGrowth heap;
    const SpooledFileExportResult result
        = testsupport::Run(exporter.ExportAsync(request, {}, platform::CancellationToken()), std::chrono::minutes(10));
    const qint64 peak = heap.Bytes();
    ASSERT_EQ(result.Exported().size(), 1) << qPrintable(result.ToString());
    const QString written = *result.Items().front().OutputPath();
    std::printf("%s: %lld MB in %.1f s, written %lld MB, peak heap growth %.1f MB\n", c.name,
        static_cast<long long>(c.size >> 20), double(clock.elapsed()) / 1000,
        static_cast<long long>(QFileInfo(written).size() >> 20), double(peak) / (1 << 20));
    EXPECT_LT(peak, HeapBound);
    // Only the file: nothing of the download is left.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(written).fileName()});
    if (c.format == SpoolExportFormat::Text) {
        // Each line "line " and 12 digits, pages apart by a line holding a form feed.
        const qint64 lines = (c.size + 79) / 80;
        const qint64 pages = (lines + 59) / 60;
        EXPECT_EQ(QFileInfo(written).size(), lines * 18 + (pages - 1) * 2);
        QFile text(written);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_EQ(text.read(36), QByteArray("line 000000000000\nline 000000000001\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LargeSpooledFileExport,
    ::testing::Values(SpoolCase{"Text", SpoolExportFormat::Text, Gigabyte},
        SpoolCase{"Pdf", SpoolExportFormat::Pdf, Gigabyte},
        SpoolCase{"Workbook", SpoolExportFormat::Workbook, Gigabyte / 4}),
    [](const ::testing::TestParamInfo<SpoolCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace keel
