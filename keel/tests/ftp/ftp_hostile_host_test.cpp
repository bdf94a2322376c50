// The FTP client against a host that means harm: data connections that are reset or closed
// early before a 226, a control connection flooded while data flows, a data connection that
// never closes, a server that stops reading an upload. Each ends within its limit, in flat
// memory, and no short file passes for a whole one.

#include "ftp_test_support.h"

#include "platform/text.h"
#include "testsupport/bounds.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLocale>

namespace keel {
namespace {

using namespace std::chrono_literals;
using ftphost::FtpHostFault;
using ftphost::FtpHostState;
using ftptest::FtpHost;
using platform::CancellationToken;

constexpr qint64 FileSize = 8 * 1024 * 1024;
const QString Served = QStringLiteral("/home/TESTUSR/served.bin");
// What a hostile host may make the client hold, at most.
constexpr qint64 HeapBound = 150LL * 1024 * 1024;

std::chrono::milliseconds Since(const QElapsedTimer& clock)
{
    return std::chrono::milliseconds(clock.elapsed());
}

template <typename Error, typename Call>
std::optional<Error> Catch(Call call)
{
    try {
        call();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

TEST(FtpHostileHost, ADownloadCountsOnlyWhenItsDataConnectionEndedInOrderAndWhole)
{
    const struct {
        const char* name;
        FtpHostFault fault;
        bool binary;
        bool askSize;
        bool announce;
        bool broken;
        bool detected;
    } cases[] = {
        {"reset, then 226, binary", FtpHostFault::DataResetThenComplete, true, false, false, true, true},
        {"reset, then 226, text", FtpHostFault::DataResetThenComplete, false, false, false, true, true},
        {"early close, then 226, binary, SIZE known", FtpHostFault::DataShortThenComplete, true, true, false, false,
            true},
        {"early close, then 226, binary, size in the 150 reply", FtpHostFault::DataShortThenComplete, true, false, true,
            false, true},
        // SIZE counts the bytes of the type in force; a 150 reply's size is the stored file's,
        // which a text transfer converts, so it says nothing there.
        {"early close, then 226, text, SIZE known", FtpHostFault::DataShortThenComplete, false, true, false, false,
            true},
        {"early close, then 226, text, size in the 150 reply", FtpHostFault::DataShortThenComplete, false, false, true,
            false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FtpHost host;
        host.State().generatedFiles.insert(Served, FtpHostState::Pattern(FileSize));
        host.State().announceSizes = c.announce;
        host.AddFault(c.fault);
        auto client = host.Logon();
        ASSERT_TRUE(testsupport::Run(client->SetNameFormatAsync(1, CancellationToken())).IsPositive());
        ASSERT_TRUE(testsupport::Run(client->SetTransferTypeAsync(!c.binary, CancellationToken())).IsPositive());
        std::optional<qint64> size;
        if (c.askSize)
            size = testsupport::Run(client->RemoteSizeAsync(Served, CancellationToken()));
        ftptest::CountingSink sink;
        std::optional<FtpReply> reply;
        const auto error = Catch<IncompleteDownloadError>(
            [&] { reply = testsupport::Run(client->DownloadAsync(Served, sink, size, {}, CancellationToken())); });
        if (!c.detected) {
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(reply->Code(), 226);
            ftptest::Dispose(*client);
            continue;
        }
        ASSERT_TRUE(error.has_value()) << (reply ? qPrintable(reply->Text()) : "no reply");
        EXPECT_EQ(error->Broken(), c.broken);
        EXPECT_EQ(error->Received(), sink.Count());
        EXPECT_LT(error->Received(), FileSize);
        if (c.askSize || (c.binary && c.announce))
            EXPECT_EQ(error->Expected(), std::optional<qint64>(FileSize));
        else
            EXPECT_EQ(error->Expected(), std::nullopt);
        EXPECT_TRUE(error->Message().contains(QLocale::c().toString(error->Received())))
            << qPrintable(error->Message());
        // The completion reply was read: the connection is still in step.
        EXPECT_EQ(ftptest::Send(*client, QStringLiteral("NOOP")).Code(), 200);
        ftptest::Dispose(*client);
    }
}

// A text read of a record file through ReadWholeAsync: an IBM i converts the EBCDIC records
// and may count SIZE its own way, so a text of whole lines that differs from SIZE is the
// member whole; a binary read is held to SIZE exactly, and a text that ends inside a line
// is cut whatever 226 says.
TEST(FtpHostileHost, ATextReadIsHeldToWholeLinesWhereSizeCountsTheRecordsOtherwise)
{
    const QString path = QStringLiteral("MYLIB/QRPGLESRC.LINES");
    const QStringList lines{QStringLiteral("     H* Three lines of a member"),
        QStringLiteral("     C                   EVAL      X = 1"), QStringLiteral("     C                   RETURN")};
    const struct {
        const char* name;
        bool binary;
        qint64 surplus;
        bool cut;
        bool refused;
    } cases[] = {
        {"text, SIZE counts more (the records with their sequence areas)", false, 1000, false, false},
        {"text, SIZE counts less", false, -3, false, false},
        {"binary, SIZE counts more", true, 1000, false, true},
        {"text, closed inside a line, then 226", false, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FtpHost host;
        ibmi::HostMember member{QStringLiteral("LINES"), QStringLiteral("RPG"), QString(), {}};
        for (qsizetype i = 0; i < lines.size(); ++i)
            member.lines.append({int(i + 1) * 100, QStringLiteral("240101"), lines.at(i)});
        host.State()
            .library.FindSourceFile(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"))
            ->members.append(member);
        if (c.surplus != 0) {
            host.AddFault(FtpHostFault::SizeWrong);
            host.State().sizeSurplus = c.surplus;
        }
        if (c.cut)
            host.AddFault(FtpHostFault::DataShortThenComplete);
        auto client = host.Logon();
        ASSERT_TRUE(testsupport::Run(client->SetNameFormatAsync(0, CancellationToken())).IsPositive());
        ASSERT_TRUE(testsupport::Run(client->SetTransferTypeAsync(!c.binary, CancellationToken())).IsPositive());
        QByteArray received;
        QBuffer sink(&received);
        sink.open(QIODevice::WriteOnly);
        std::optional<FtpReply> reply;
        const auto error = Catch<IncompleteDownloadError>(
            [&] { reply = testsupport::Run(client->ReadWholeAsync(path, sink, {}, CancellationToken())); });
        if (c.refused) {
            ASSERT_TRUE(error.has_value()) << (reply ? qPrintable(reply->Text()) : "no reply");
            EXPECT_FALSE(error->Broken());
            ASSERT_TRUE(error->Expected().has_value());
            EXPECT_NE(*error->Expected(), error->Received());
        } else {
            ASSERT_FALSE(error.has_value()) << qPrintable(error->Message());
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(reply->Code(), 226);
            QStringList got = QString::fromLatin1(received).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            for (QString& line : got)
                line = platform::TrimEnd(line); // the host sends whole records
            EXPECT_EQ(got, lines);
        }
        // In step either way.
        EXPECT_EQ(ftptest::Send(*client, QStringLiteral("NOOP")).Code(), 200);
        ftptest::Dispose(*client);
    }
}

TEST(FtpHostileHost, TheAnnouncedSizeIsReadFromThe150Reply)
{
    EXPECT_EQ(FtpClient::AnnouncedSize(FtpReply(150,
                  QStringLiteral("Opening BINARY mode data connection for f (1234 "
                                 "bytes)."))),
        std::optional<qint64>(1234));
    EXPECT_EQ(FtpClient::AnnouncedSize(FtpReply(150, QStringLiteral("Retrieving member M in file F in library L."))),
        std::nullopt);
    EXPECT_EQ(FtpClient::AnnouncedSize(FtpReply(125, QStringLiteral("Transfer starting (12 bytes)."))), std::nullopt);
    EXPECT_EQ(
        FtpClient::AnnouncedSize(FtpReply(150, QStringLiteral("Opening (99999999999999999999 bytes)"))), std::nullopt);
}

// The host floods the control connection as fast as it is taken while the file flows; nothing
// reads it then, so TCP holds the host back, and the junk where the 226 should be ends the
// transfer at the reply's own bound.
TEST(FtpHostileHost, AControlFloodDuringADownloadMeetsFlowControlNotOurMemory)
{
    FtpHost host;
    // Long enough for a client that reads the control connection into memory to hold more
    // than the bound by its end.
    constexpr qint64 size = 256 * 1024 * 1024;
    host.State().generatedFiles.insert(Served, FtpHostState::Pattern(size));
    host.AddFault(FtpHostFault::ControlFlood);
    auto client = host.Logon();
    testsupport::Run(client->SetTransferTypeAsync(false, CancellationToken()));
    testsupport::PeakHeapGrowth heap;
    ftptest::CountingSink sink;
    EXPECT_THROW(testsupport::Run(client->DownloadAsync(Served, sink, {}, CancellationToken())), platform::IoError);
    EXPECT_EQ(sink.Count(), size);
    EXPECT_LT(heap.Bytes(), HeapBound);
    ftptest::Dispose(*client);
}

// Both ways a data connection can hang: the host sends the file and never closes, or takes a
// little of an upload and reads no more. The shortened idle limit ends each, with its own error.
TEST(FtpHostileHost, AStalledDataConnectionEndsAtTheIdleLimit)
{
    const FtpClient::ScopedDataIdleTimeout shortened(500ms);
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "STOR, never read" : "RETR, never closed");
        FtpHost host;
        host.State().generatedFiles.insert(Served, FtpHostState::Pattern(1024 * 1024));
        host.AddFault(upload ? FtpHostFault::StoreStopsReading : FtpHostFault::DataNeverCloses);
        auto client = host.Logon();
        testsupport::Run(client->SetTransferTypeAsync(false, CancellationToken()));
        QElapsedTimer clock;
        clock.start();
        const auto error = Catch<DataConnectionStalledError>([&] {
            if (upload) {
                ftptest::GeneratedSource source(256 * 1024 * 1024);
                testsupport::Run(
                    client->UploadAsync(QStringLiteral("/home/TESTUSR/up.bin"), source, {}, CancellationToken()));
            } else {
                ftptest::CountingSink sink;
                testsupport::Run(client->DownloadAsync(Served, sink, {}, CancellationToken()));
            }
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->Limit(), 500ms);
        EXPECT_GE(Since(clock), 450ms);
        EXPECT_LE(Since(clock), 500ms + testsupport::TimeSlack);
        EXPECT_FALSE(client->CanSendCommands());
        ftptest::Dispose(*client);
    }
}

} // namespace
} // namespace keel
