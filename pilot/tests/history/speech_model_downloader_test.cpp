// Model downloads against loopback servers: our responder playing good and faulty servers,
// and Python's own HTTP server.

#include "pilot/history/speech_model_downloader.h"
#include "pilot/voice/voice_input_exception.h"
#include "platform/errors.h"
#include "platform/folders.h"

#include "testsupport/http_responder.h"
#include "testsupport/tasks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pilot::DownloadProgress;
using pilot::SpeechModelDownloader;
using pilot::SpeechModelInfo;
using pilot::VoiceInputException;
using testsupport::HttpResponder;

namespace {

// Bytes that differ from one position to the next, so a piece out of place shows.
QByteArray ModelBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The factor 31 is odd, so i * 31 takes all 256 byte values before it repeats, and i / 251
    // shifts the pattern as it goes on. Byte 0 is 0, while byte 256 is (7936 + 1) % 256 = 1, so
    // data displaced by a whole 256-byte block shows too.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251) % 256);
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    // A file that is missing and one that is empty both read as no bytes, so tests that care about
    // the difference ask QFile::exists as well.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the requests the downloader makes.
class CountingNetwork : public QNetworkAccessManager {
public:
    // Counted on the client's side, so it also sees requests to hosts other than the responder,
    // which responder.RequestCount() cannot.
    int requests = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// Gives each test its own folder, network, downloader and responder. Served() describes a model
// the responder delivers and Download() runs one to its end while keeping its reports. Failure()
// does the same for a download that must be refused.
class SpeechModelDownloaderTest : public ::testing::Test {
protected:
    SpeechModelInfo Model(const QString& url, const QString& sha256 = QString()) const
    {
        return SpeechModelInfo(QStringLiteral("base"), 142, url, sha256);
    }
    SpeechModelInfo Served(const QString& sha256 = QString()) const
    {
        return Model(responder.Url(QStringLiteral("/ggml-base.bin")).toString(), sha256);
    }
    // Blocks until the download has ended and returns the path of the model. A failure or a cancel
    // comes out as the exception it was thrown as. Reports are appended, so a test with several
    // downloads clears the list itself when it needs each one's own.
    QString Download(const SpeechModelInfo& model, platform::CancellationToken token = {})
    {
        return testsupport::Run(downloader.DownloadAsync(
            model,
            [this](const DownloadProgress& p) {
                // Rebuilt from the two sizes alone, so the elapsed time, which differs from run to
                // run, does not enter comparisons with expected reports.
                reports.append(DownloadProgress(p.Received(), p.Total()));
                timed.append(p);
            },
            token));
    }
    // The failure of a download that must fail with the model's message.
    VoiceInputException Failure(const SpeechModelInfo& model)
    {
        // Only VoiceInputException is caught. An exception of another type passes through and
        // fails the test, so each use of this helper also checks the type.
        try {
            Download(model);
        } catch (const VoiceInputException& e) {
            return e;
        }
        // ADD_FAILURE does not leave the function, so an empty exception is returned for the
        // caller's remaining checks to run on.
        ADD_FAILURE() << "the download did not fail";
        return VoiceInputException();
    }
    // The path follows from the model and not from its address: downloads from other URLs, such as
    // /moved, are looked for here too.
    QString FinalPath() const { return downloader.GetModelPath(Served()); }
    QString TemporaryPath() const { return FinalPath() + QStringLiteral(".dload"); }

    // The order of these members matters: the downloader's initializer uses dir and network, so
    // both must be built before it, and they are destroyed after it.
    QTemporaryDir dir;
    CountingNetwork network;
    SpeechModelDownloader downloader{&network, dir.filePath(QStringLiteral("models"))};
    HttpResponder responder;
    // The sizes of each report, and each report whole with its time.
    QList<DownloadProgress> reports;
    QList<DownloadProgress> timed;
};

TEST_F(SpeechModelDownloaderTest, WholePiecesArriveByteEqualWithOneReportEach)
{
    const QByteArray body = ModelBytes(200'000);
    HttpResponder::Response response;
    response.body = body;
    response.contentType = "application/octet-stream";
    response.pieceBytes = SpeechModelDownloader::BufferBytes;
    // The pause keeps the pieces apart on their way. Without it several could reach the downloader
    // together, and the reports could not be predicted one by one.
    response.pieceInterval = 30ms;
    responder.SetResponse(response);

    const QString path = Download(Served());
    EXPECT_EQ(path, QDir(dir.filePath(QStringLiteral("models"))).filePath(QStringLiteral("ggml-base.bin")));
    EXPECT_EQ(ReadFile(path), body);
    EXPECT_FALSE(QFile::exists(TemporaryPath()));
    // Two full pieces of 81'920 bytes make 163'840, and the last piece brings the remaining 36'160
    // to reach 200'000.
    EXPECT_EQ(reports, (QList<DownloadProgress>{{81'920, 200'000}, {163'840, 200'000}, {200'000, 200'000}}));
    EXPECT_EQ(reports.last().Fraction(), 1.0);
    EXPECT_EQ(responder.LastRequest().method, QByteArray("GET"));
    EXPECT_TRUE(downloader.IsModelInstalled(Served()));
}

TEST_F(SpeechModelDownloaderTest, PythonsHttpServerDeliversTheSameBytes)
{
    const QByteArray body = ModelBytes(200'000);
    QTemporaryDir served;
    {
        // The block closes the file before the server starts, so all its bytes are written by the
        // time they are asked for.
        QFile file(served.filePath(QStringLiteral("model.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
    }
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty());
    QProcess server;
    // Stops the server on each way out, also when an ASSERT below returns from the test early.
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(10000);
    });
    // Port 0 lets the system pick a free port, so runs side by side do not collide. The -u switch
    // turns off Python's output buffering. Without it the line naming the port could stay in the
    // server's buffer, and the wait below would run out.
    server.start(python,
        {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
            QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), served.path()});
    QByteArray banner;
    const QRegularExpression portPattern(QStringLiteral("port (\\d+)"));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            // Output may come in several portions, so it is gathered and the whole is searched
            // each time. A port cut in two would otherwise be missed.
            banner += server.readAllStandardOutput();
            return portPattern.match(QString::fromUtf8(banner)).hasMatch();
        },
        20s))
        << banner.toStdString() << server.readAllStandardError().toStdString();
    const QString port = portPattern.match(QString::fromUtf8(banner)).captured(1);

    const QString path = Download(Model(QStringLiteral("http://127.0.0.1:%1/model.bin").arg(port)));
    EXPECT_EQ(ReadFile(path), body);
    ASSERT_FALSE(reports.isEmpty());
    // How the body is cut is up to the server and the network here, so only the last report is
    // fixed. The others need only stay within the size of the body.
    EXPECT_EQ(reports.last(), DownloadProgress(200'000, 200'000));
    for (const DownloadProgress& report : reports)
        EXPECT_LE(report.Received(), 200'000);
}

TEST_F(SpeechModelDownloaderTest, AnInstalledModelSendsNoRequestAndAnEmptyFileIsNotInstalled)
{
    ASSERT_TRUE(QDir().mkpath(downloader.ModelsFolder()));
    {
        QFile file(FinalPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Four bytes are enough to count as installed: the size given in the model info is not
        // compared with the file.
        file.write("kept");
    }
    EXPECT_EQ(Download(Served()), FinalPath());
    EXPECT_EQ(responder.RequestCount(), 0);
    EXPECT_EQ(network.requests, 0);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(ReadFile(FinalPath()), QByteArray("kept"));

    // The file still exists but holds nothing. It must count as not installed, and the next
    // download must put the real bytes in its place.
    QFile(FinalPath()).resize(0);
    EXPECT_FALSE(downloader.IsModelInstalled(Served()));
    HttpResponder::Response response;
    response.body = ModelBytes(1000);
    responder.SetResponse(response);
    Download(Served());
    EXPECT_EQ(ReadFile(FinalPath()), ModelBytes(1000));
    EXPECT_EQ(responder.RequestCount(), 1);
}

TEST_F(SpeechModelDownloaderTest, WithoutADeclaredLengthEveryReportHasAnUnknownFraction)
{
    HttpResponder::Response response;
    response.body = ModelBytes(100'000);
    response.declareLength = false;
    responder.SetResponse(response);
    Download(Served());
    EXPECT_EQ(ReadFile(FinalPath()), ModelBytes(100'000));
    ASSERT_FALSE(reports.isEmpty());
    for (const DownloadProgress& report : reports) {
        // A total of 0 stands for an unknown length, and the fraction is then -1.0 instead of a
        // division by zero.
        EXPECT_EQ(report.Total(), 0);
        EXPECT_EQ(report.Fraction(), -1.0);
    }
    EXPECT_EQ(reports.last().Received(), 100'000);
}

// A body without a length, chunked or ended by closing, arrives whole however it is cut:
// the reply's bounded buffer is emptied as it fills, so nothing waits for the idle limit.
TEST_F(SpeechModelDownloaderTest, ABodyWithoutALengthArrivesWholeChunkedOrEndedByClosing)
{
    // 10 MiB is 128 times the 81'920 bytes of one buffer, so the body can only arrive whole if
    // reading goes on again and again.
    const QByteArray body = ModelBytes(10 * 1024 * 1024);
    struct Case {
        const char* name;
        bool chunked;
        qint64 pieceBytes;
    };
    for (const Case& c : {Case{"closed, whole", false, 0}, Case{"closed, in pieces", false, 100'000},
             Case{"chunked, whole", true, 0}, Case{"chunked, in pieces", true, 100'000}}) {
        SCOPED_TRACE(c.name);
        HttpResponder::Response response;
        response.body = body;
        response.contentType = "application/octet-stream";
        response.declareLength = false;
        response.chunked = c.chunked;
        response.pieceBytes = c.pieceBytes;
        responder.SetResponse(response);
        // The four cases share one fixture, so the reports of the case before must go.
        reports.clear();
        // A body that got stuck would fail here after 10 seconds, and ASSERT_NO_THROW would show
        // it under the name of its case.
        downloader.SetIdleLimit(10s);
        ASSERT_NO_THROW(Download(Served()));
        EXPECT_EQ(ReadFile(FinalPath()), body);
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports.last(), DownloadProgress(body.size(), 0));
        for (const DownloadProgress& report : reports)
            EXPECT_EQ(report.Fraction(), -1.0);
        // An installed model is returned without a request, so leaving the file would make the
        // later cases pass on the first one's bytes.
        ASSERT_TRUE(downloader.DeleteModel(Served()));
    }
}

// A server that trickles keeps the download alive past the idle limit, as it should; its
// reports keep coming, with the rate, until the user cancels.
TEST_F(SpeechModelDownloaderTest, ATrickleIsReportedWithItsRateUntilCancelled)
{
    HttpResponder::Response response;
    response.body = ModelBytes(200);
    response.contentType = "application/octet-stream";
    response.pieceBytes = 1;
    // One byte each 40 ms would take 8 seconds for the 200 bytes. Each gap is a tenth of the 400
    // ms idle limit set below, so the limit must be measured from the last data received and not
    // from the start.
    response.pieceInterval = 40ms;
    responder.SetResponse(response);
    downloader.SetIdleLimit(400ms);
    // Shorter than the gap between two bytes, so the reporting interval does not hold back the
    // report of a byte. Fifteen reports then take about 15 * 40 = 600 ms, which is past the idle
    // limit.
    downloader.SetReportInterval(10ms);
    platform::CancellationSource cancel;
    EXPECT_THROW(testsupport::Run(downloader.DownloadAsync(
                     Served(),
                     [&](const DownloadProgress& p) {
                         timed.append(p);
                         if (timed.size() == 15)
                             cancel.Cancel();
                     },
                     cancel.Token())),
        platform::OperationCanceled);
    ASSERT_GE(timed.size(), 15);
    EXPECT_LT(timed.last().Received(), 200);
    EXPECT_GT(timed.last().Elapsed(), 400ms) << "alive past the idle limit";
    EXPECT_GT(timed.last().BytesPerSecond(), 0);
    // The true rate is near 25 bytes a second. The bounds are wide so that a slow machine does not
    // fail the test.
    EXPECT_LT(timed.last().BytesPerSecond(), 1000);
    EXPECT_FALSE(QFile::exists(TemporaryPath()));
}

TEST_F(SpeechModelDownloaderTest, ANotFoundAnswerFailsWithTheModelsNameAndLeavesNoFile)
{
    HttpResponder::Response response;
    response.status = 404;
    response.body = "no such model";
    responder.SetResponse(response);
    const VoiceInputException failure = Failure(Served());
    // The message for the user is compared whole, with the model's name as its argument. The
    // status code belongs in the technical detail only.
    EXPECT_EQ(failure.Error(),
        platform::LocalizedMessage::Create(QStringLiteral("Voice.ModelDownloadFailed"), {QStringLiteral("base")}));
    EXPECT_TRUE(failure.Detail().contains(QStringLiteral("404"))) << failure.Detail().toStdString();
    EXPECT_NE(failure.Inner(), nullptr);
    EXPECT_FALSE(QFile::exists(TemporaryPath()));
    EXPECT_FALSE(QFile::exists(FinalPath()));
    // The text of the error answer is not part of a model, so it must not be reported as progress.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(SpeechModelDownloaderTest, ACancelMidBodyDeletesTheTemporaryFileAndLeavesTheFinalOneAlone)
{
    ASSERT_TRUE(QDir().mkpath(downloader.ModelsFolder()));
    // An empty final file does not count as installed, so the download goes ahead, yet it can be
    // told whether a cancelled download touched it.
    QFile(FinalPath()).open(QIODevice::WriteOnly);
    HttpResponder::Response response;
    // Four pieces 200 ms apart leave most of the body still to come when the first report cancels.
    response.body = ModelBytes(4 * SpeechModelDownloader::BufferBytes);
    response.pieceBytes = SpeechModelDownloader::BufferBytes;
    response.pieceInterval = 200ms;
    responder.SetResponse(response);

    platform::CancellationSource source;
    bool temporarySeen = false;
    EXPECT_THROW(testsupport::Run(downloader.DownloadAsync(
                     Served(),
                     [&](const DownloadProgress&) {
                         // Looked up while the download is running, since the file is gone
                         // afterwards. This shows that the later check sees a deletion and not a
                         // file that never was.
                         temporarySeen = QFile::exists(TemporaryPath());
                         source.Cancel();
                     },
                     source.Token())),
        platform::OperationCanceled);
    EXPECT_TRUE(temporarySeen);
    EXPECT_FALSE(QFile::exists(TemporaryPath()));
    EXPECT_TRUE(QFile::exists(FinalPath()));
    EXPECT_EQ(QFileInfo(FinalPath()).size(), 0);
}

TEST_F(SpeechModelDownloaderTest, AShortBodyAWebPageAndAWrongDigestAreRefused)
{
    const QByteArray body = ModelBytes(200'000);
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    // A well-formed digest of other bytes, so it is refused for its value and not for its form.
    const QString wrongDigest
        = QString::fromLatin1(QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex());
    HttpResponder::Response shortBody;
    shortBody.body = body.left(100'000);
    // The server promises 200'000 bytes and ends after half of them, so the end of the connection
    // must not pass for the end of the model.
    shortBody.declaredLength = 200'000;
    HttpResponder::Response webPage;
    webPage.body = "<!DOCTYPE html><html><body>Sign in to continue</body></html>";
    webPage.contentType = "text/html; charset=utf-8";
    HttpResponder::Response whole;
    whole.body = body;
    const struct {
        const char* name;
        HttpResponder::Response response;
        QString sha256;
        bool accepted;
    } cases[] = {
        {"a body shorter than declared", shortBody, QString(), false},
        {"a web page", webPage, QString(), false},
        {"a digest that differs", whole, wrongDigest, false},
        {"the pinned digest", whole, digest.toUpper(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        responder.SetResponse(c.response);
        if (c.accepted) {
            EXPECT_EQ(ReadFile(Download(Served(c.sha256))), body);
            // Also clears the way for the checks below, which expect no file after accepted and
            // refused cases alike. The pinned digest was given in capitals, so its case must not
            // matter.
            EXPECT_TRUE(downloader.DeleteModel(Served()));
        } else {
            const VoiceInputException failure = Failure(Served(c.sha256));
            EXPECT_EQ(failure.Error().Key(), QStringLiteral("Voice.ModelDownloadFailed"));
            EXPECT_FALSE(failure.Detail().isEmpty());
        }
        EXPECT_FALSE(QFile::exists(TemporaryPath()));
        EXPECT_FALSE(QFile::exists(FinalPath()));
    }
}

TEST_F(SpeechModelDownloaderTest, ABodyThatStopsMidWayEndsAtTheIdleLimit)
{
    HttpResponder::Response response;
    response.body = ModelBytes(100'000);
    response.declaredLength = 200'000;
    // The connection stays open after half the declared bytes, so no closing ends the wait. Only
    // the idle limit can.
    response.holdOpenAfterBody = true;
    responder.SetResponse(response);
    downloader.SetIdleLimit(300ms);
    const VoiceInputException failure = Failure(Served());
    // Fatal, because the next check dereferences the inner error.
    ASSERT_NE(failure.Inner(), nullptr);
    // The type of the cause tells a stalled server from a body that was cut short, though both
    // carry the same message for the user.
    EXPECT_NE(dynamic_cast<const platform::TimeoutError*>(failure.Inner().get()), nullptr)
        << failure.Inner()->TechnicalText().toStdString();
    EXPECT_FALSE(QFile::exists(TemporaryPath()));
    EXPECT_FALSE(QFile::exists(FinalPath()));
    EXPECT_EQ(SpeechModelDownloader::DefaultIdleLimit, 30s);
}

TEST_F(SpeechModelDownloaderTest, OnlyHttpsAndLoopbackHttpAreFetchedAndARefusedAddressSendsNothing)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://models.example/ggml-base.bin", true},
        {"http://127.0.0.1:8080/ggml-base.bin", true},
        {"http://127.4.5.6/ggml-base.bin", true},
        {"http://[::1]:8080/ggml-base.bin", true},
        {"http://localhost/ggml-base.bin", true},
        {"http://models.example/ggml-base.bin", false},
        {"http://192.0.2.7/ggml-base.bin", false},
        {"ftp://127.0.0.1/ggml-base.bin", false},
        {"file:///etc/hosts", false},
        {"ggml-base.bin", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeechModelDownloader::IsAllowedAddress(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;

    for (const char* url : {"http://models.example/ggml-base.bin", "file:///etc/hosts"}) {
        const VoiceInputException failure = Failure(Model(QString::fromLatin1(url)));
        EXPECT_EQ(failure.Error().Key(), QStringLiteral("Voice.ModelDownloadFailed")) << url;
    }
    // Nothing was handed to the network at all. The responder's own count would not show this, as
    // neither address leads to it.
    EXPECT_EQ(network.requests, 0);
    // The address is checked before the folder is made, so a refusal leaves no trace on the disk.
    EXPECT_FALSE(QDir(downloader.ModelsFolder()).exists());
}

TEST_F(SpeechModelDownloaderTest, ARedirectIsCheckedAsTheFirstAddressWas)
{
    responder.SetHandler([](const HttpResponder::Request& request) {
        HttpResponder::Response response;
        if (request.path == "/moved") {
            response.status = 302;
            // A relative target is resolved against the address that answered, so it stays on
            // loopback and is allowed.
            response.headers = {{"Location", "/ggml-base.bin"}};
        } else if (request.path == "/away") {
            // Refused before anything is sent there.
            response.status = 301;
            response.headers = {{"Location", "http://models.example/ggml-base.bin"}};
        } else {
            response.body = ModelBytes(5000);
        }
        return std::optional(response);
    });
    Download(Model(responder.Url(QStringLiteral("/moved")).toString()));
    EXPECT_EQ(ReadFile(FinalPath()), ModelBytes(5000));
    // One request for /moved and one for the address it points to.
    EXPECT_EQ(responder.RequestCount(), 2);

    // With the model still installed, the next download would return at once and the redirect
    // would not be tried.
    ASSERT_TRUE(downloader.DeleteModel(Served()));
    const VoiceInputException failure = Failure(Model(responder.Url(QStringLiteral("/away")).toString()));
    EXPECT_TRUE(failure.Detail().contains(QStringLiteral("models.example"))) << failure.Detail().toStdString();
    // Only /away itself was added to the two requests before. The detail names the refused host,
    // so the redirect was read and then turned down.
    EXPECT_EQ(responder.RequestCount(), 3);
    EXPECT_FALSE(QFile::exists(FinalPath()));
}

TEST_F(SpeechModelDownloaderTest, ASecondDownloadOfAModelUnderWayFailsAtOnce)
{
    responder.NeverAnswer();
    platform::CancellationSource source;
    // The task runs on without being awaited, so the test can act while this download is under
    // way.
    auto first = downloader.DownloadAsync(Served(), {}, source.Token());
    // Once the request has arrived, the first download surely holds its claim on the model.
    ASSERT_TRUE(testsupport::WaitUntil([this] { return responder.RequestCount() == 1; }));
    const VoiceInputException second = Failure(Served());
    EXPECT_EQ(second.Error().Key(), QStringLiteral("Voice.ModelDownloadFailed"));
    // Another downloader of the process on the same folder, named another way (a second
    // voice settings window), is refused too: both would write one temporary file.
    SpeechModelDownloader other(&network, dir.filePath(QStringLiteral("models/../models/")));
    EXPECT_THROW(testsupport::Run(other.DownloadAsync(Served(), {}, {})), VoiceInputException);
    // Both refusals came before any request was sent.
    EXPECT_EQ(responder.RequestCount(), 1);
    source.Cancel();
    // The first download must have ended before the next one starts, or that one would be refused
    // as well.
    EXPECT_THROW(testsupport::Run(std::move(first)), platform::OperationCanceled);
    // Once it has ended, the model can be downloaded again.
    HttpResponder::Response response;
    response.body = ModelBytes(10);
    responder.SetResponse(response);
    EXPECT_EQ(ReadFile(Download(Served())), ModelBytes(10));
}

TEST_F(SpeechModelDownloaderTest, FoldersPathsAndDeletion)
{
    EXPECT_EQ(SpeechModelDownloader().ModelsFolder(),
        QDir(platform::ApplicationDataFolder()).filePath(SpeechModelDownloader::DefaultFolderName()));
    EXPECT_EQ(SpeechModelDownloader::DefaultFolderName().size(), 3);
    // Working out the path must not create the folder.
    EXPECT_FALSE(QDir(SpeechModelDownloader().ModelsFolder()).exists());
    // False means there was nothing to delete; this is not an error.
    EXPECT_FALSE(downloader.DeleteModel(Served()));
    ASSERT_TRUE(QDir().mkpath(downloader.ModelsFolder()));
    QFile(FinalPath()).open(QIODevice::WriteOnly);
    EXPECT_TRUE(downloader.DeleteModel(Served()));
    EXPECT_FALSE(QFile::exists(FinalPath()));
    // The file was deleted just above, so this covers a path with nothing at it.
    EXPECT_NO_THROW(SpeechModelDownloader::TryDeleteFile(FinalPath()));

    const DownloadProgress half(50, 100);
    EXPECT_EQ(half.Fraction(), 0.5);
    EXPECT_EQ(half, DownloadProgress(50, 100));
    EXPECT_NE(half, DownloadProgress(50, 101));
    EXPECT_EQ(half.ToString(), QStringLiteral("Received = 50, Total = 100, Fraction = 0.5, BytesPerSecond = 0"));
    // 3000 bytes in 1.5 seconds make 2000 a second. Without an elapsed time, as in the text form
    // above, the rate is 0.
    EXPECT_EQ(DownloadProgress(3000, 0, 1500ms).BytesPerSecond(), 2000);
    EXPECT_EQ(DownloadProgress(7, 0).Fraction(), -1.0);
}

} // namespace
