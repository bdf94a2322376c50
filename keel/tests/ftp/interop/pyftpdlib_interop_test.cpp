// The client against a real FTP server (pyftpdlib on loopback), which knows nothing of IBM i:
// login, binary transfers, SIZE, DELE, and SITE NAMEFMT refused after the CWD fallback; the
// file transfer service stops there before it stores anything.
// Skips itself when Debian's python3-pyftpdlib is not installed.

#include "keel/ftp/ftp_client.h"
#include "keel/ftp/host_file_transfer_service.h"
#include "platform/errors.h"
#include "pyftpd_server.h"
#include "testsupport/tasks.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace keel {
namespace {

using platform::CancellationToken;

// Runs one FTP session step by step against a live server, waiting for each coroutine to finish
// before the next command goes out on the control connection. What the client reports is compared
// with what lies in the server's folder on disk, so an upload is not judged by the client's own
// download alone. The second test goes one layer up and hands a complete request to the transfer
// service, then looks at the localized message, the protocol detail and the folder.
FtpReply Await(QCoro::Task<FtpReply> task)
{
    return testsupport::Run(std::move(task));
}

TEST(FtpInterop, AgainstPyftpdlib)
{
    // Declared first and so destroyed last: the client and the open file below are gone before the
    // server ends and its temporary folder is removed.
    ftptest::PyFtpdServer server(QStringLiteral(BRIDGE_TEST_DATA_DIR "/pyftpdlib_server.py"));
    if (server.Port() == 0)
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    auto client
        = testsupport::Run(FtpClient::ConnectAsync(QStringLiteral("127.0.0.1"), server.Port(), CancellationToken()));
    EXPECT_EQ(client->Greeting().Code(), 220);
    EXPECT_EQ(
        Await(client->LoginAsync(QStringLiteral("bridge"), QStringLiteral("s3cret"), CancellationToken())).Code(), 230);
    // The type must be set before the first transfer, because ASCII mode may translate line ends
    // and the byte comparisons below would fail.
    EXPECT_EQ(Await(client->SetTransferTypeAsync(false, CancellationToken())).Code(), 200);

    QByteArray original(1024 * 1024, Qt::Uninitialized);
    // 7919 is odd, so the low eleven bits of the product run through all 2048 values and every
    // byte value occurs, CR, LF and NUL included. For i = 1 the byte is 7919 >> 3 = 989, cut to
    // 0xDD.
    for (qsizetype i = 0; i < original.size(); ++i)
        original[i] = char((i * 7919) >> 3);
    QBuffer source;
    source.setData(original);
    source.open(QIODevice::ReadOnly);
    EXPECT_EQ(Await(client->UploadAsync(QStringLiteral("round.bin"), source, {}, CancellationToken())).Code(), 226);
    QFile stored(QDir(server.Folder()).filePath(QStringLiteral("round.bin")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll() == original);

    QByteArray received;
    QBuffer destination(&received);
    destination.open(QIODevice::WriteOnly);
    EXPECT_EQ(
        Await(client->DownloadAsync(QStringLiteral("round.bin"), destination, {}, CancellationToken())).Code(), 226);
    // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of bytes twice.
    EXPECT_TRUE(received == original);

    EXPECT_EQ(testsupport::Run(client->RemoteFileExistsAsync(QStringLiteral("round.bin"), CancellationToken())),
        std::optional<bool>(true));
    // An optional holding false differs from an empty one, so a missing file has to give a
    // definite no.
    EXPECT_EQ(testsupport::Run(client->RemoteFileExistsAsync(QStringLiteral("missing.bin"), CancellationToken())),
        std::optional<bool>(false));
    EXPECT_EQ(Await(client->SendCommandAsync(QStringLiteral("DELE round.bin"), CancellationToken())).Code(), 250);
    EXPECT_FALSE(QFile::exists(stored.fileName()));

    // A server without NAMEFMT: refused, CWD / taken, refused again.
    const FtpReply format = Await(client->SetNameFormatAsync(1, CancellationToken()));
    EXPECT_FALSE(format.IsPositive());
    // A 5xx code is a permanent refusal; a temporary 4xx would not do here.
    EXPECT_GE(format.Code(), 500) << qPrintable(format.Text());
    testsupport::Run(client->DisposeAsync());
}

TEST(FtpInterop, FileTransferStopsAtTheNameFormatOfAServerThatIsNoIbmI)
{
    ftptest::PyFtpdServer server(QStringLiteral(BRIDGE_TEST_DATA_DIR "/pyftpdlib_server.py"));
    if (server.Port() == 0)
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    QTemporaryDir local;
    QFile file(local.filePath(QStringLiteral("up.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bytes for a stream file");
    // Closing flushes the buffered bytes, so the service finds the whole file on disk.
    file.close();
    const QString host = QStringLiteral("127.0.0.1");
    const FileTransferRequest request(host, server.Port(), QLatin1String(ftptest::PyFtpdServer::User),
        QLatin1String(ftptest::PyFtpdServer::Password), HostFileLocation::ForStreamFile(QStringLiteral("/up.bin")),
        file.fileName(), TransferMode::Binary, true);
    HostFileTransferService service;
    const TransferProgress none;
    const FileTransferResult result = testsupport::Run(service.UploadAsync(request, none, CancellationToken()));
    EXPECT_FALSE(result.Success());
    EXPECT_EQ(result.Message(),
        platform::LocalizedMessage::Create(
            QString::fromLatin1(HostFileTransferService::NameFormatRefusedKey), {host, qint32(1)}));
    // The detail holds the command as sent and then the reply; only the reply's first digit is
    // fixed.
    EXPECT_TRUE(result.Detail().startsWith(QStringLiteral("> SITE NAMEFMT 1\n5"))) << qPrintable(result.Detail());
    EXPECT_TRUE(QDir(server.Folder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

} // namespace
} // namespace keel
