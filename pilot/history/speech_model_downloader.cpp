/*
 * Fetches a model over the network into a temporary file and gives it its final name once the
 * transfer has passed its checks. DownloadAsync answers at once for an installed model, refuses a
 * disallowed address, claims the path and hands the work to TransferAsync, which alternates
 * between draining the reply and sleeping in WaitForActivityAsync. Failures travel as exceptions
 * back to DownloadAsync, which deletes the temporary file and turns them into one user-facing
 * exception, while a cancellation keeps its own type. The claimed paths are state shared by the
 * whole process, behind a mutex.
 */
#include "pilot/history/speech_model_downloader.h"

#include "pilot/voice/voice_input_exception.h"
#include "pilot/voice/voice_log.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "platform/folders.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>

#include <filesystem>

namespace pilot {
namespace {

constexpr const char* ModelsFolderName = "stt";
// Appended to the full final name, so the temporary file lies in the same folder and the closing
// rename stays within one directory. IsModelInstalled looks at the final name, so a partial file
// does not count as a model.
constexpr const char* TemporarySuffix = ".dload";
constexpr const char* DownloadFailedKey = "Voice.ModelDownloadFailed";
// The reply holds at most this much beyond what has been read: two buffers' worth, so that a
// whole piece can gather while the previous one is written.
constexpr qint64 ReplyBufferBytes = 2 * SpeechModelDownloader::BufferBytes;

// A transfer or a check that failed: the download ends with the model's failure message.
class DownloadRefused : public platform::Error {
public:
    using platform::Error::Error;
    const char* TypeName() const noexcept override { return "DownloadRefused"; }
};

// The coroutine can be resumed from inside one of the reply's own signals, so the reply is left to
// the event loop instead of being destroyed while it may still be emitting.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// A download under way of a model file, by any downloader of the process: two forms over one
// models folder (a second voice settings window) must not write one temporary file.
class InFlightEntry {
public:
    // False when the file is being fetched already.
    static bool TryClaim(const QString& path)
    {
        // The look-up and the insertion share one lock; with two separate locks, two threads could
        // both find the path absent and both claim it.
        const QMutexLocker lock(&Mutex());
        if (Paths().contains(path))
            return false;
        Paths().insert(path);
        return true;
    }

    // Takes over a claim that TryClaim has already made and inserts nothing itself. Building an
    // entry after TryClaim returned false would release the other download's claim on destruction.
    explicit InFlightEntry(QString path)
        : m_path(std::move(path))
    {
    }
    // A copy would release the path when the first of the two is destroyed, while the download
    // still runs.
    InFlightEntry(const InFlightEntry&) = delete;
    InFlightEntry& operator=(const InFlightEntry&) = delete;
    ~InFlightEntry()
    {
        const QMutexLocker lock(&Mutex());
        Paths().remove(m_path);
    }

private:
    static QMutex& Mutex()
    {
        // A function-local static is built on first use, and the language makes that safe between
        // threads.
        static QMutex mutex;
        return mutex;
    }
    static QSet<QString>& Paths()
    {
        static QSet<QString> paths;
        return paths;
    }

    QString m_path;
};

// Compares prefixes because the header may carry parameters: "Text/HTML; charset=utf-8" is lowered
// and still matches. A missing header gives an empty text and so false.
bool IsHtml(const QNetworkReply& reply)
{
    const QString type = reply.header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    return type.startsWith(QLatin1String("text/html")) || type.startsWith(QLatin1String("application/xhtml+xml"));
}

// Waits until the reply shows a sign of life (headers, data, its end). Throws TimeoutError
// when it stays silent for the limit, OperationCanceled when the token fires.
QCoro::Task<void> WaitForActivityAsync(
    QNetworkReply* reply, std::chrono::milliseconds idleLimit, platform::CancellationToken token)
{
    // The caller must look at the reply's state before waiting. A signal emitted before the
    // connections below exist is not seen, and the wait would then run on to the idle limit.
    token.ThrowIfCancellationRequested();
    platform::Waker waker;
    const auto wake = [&waker] { waker.Wake(platform::Waker::Reason::Signal); };
    const QList<QMetaObject::Connection> connections{
        QObject::connect(reply, &QNetworkReply::readyRead, &waker, wake),
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &waker, wake),
        QObject::connect(reply, &QNetworkReply::finished, &waker, wake),
    };
    // The timer is new for each wait, so the limit measures silence and not the length of the
    // download: with a limit of 30 s, a server that sends something every 20 s never times out.
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &waker, [&waker] { waker.Wake(platform::Waker::Reason::Timeout); });
    idle.start(idleLimit);
    const platform::CancellationRegistration registration = waker.WakeOnCancel(token);
    co_await qCoro(&waker, &platform::Waker::woke);
    // The reply outlives this wait and is waited on many times, so each wait takes its own
    // connections away.
    for (const QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
    // Cancellation is tested before the timeout, so it wins when both have happened.
    token.ThrowIfCancellationRequested();
    if (waker.reason() == platform::Waker::Reason::Timeout)
        throw platform::TimeoutError(
            QStringLiteral("The server sent nothing for %1 ms.").arg(qint64(idleLimit.count())));
}

// What one transfer needs, passed by value so that the coroutine owns it across its suspensions.
// An empty pinnedSha256 means that no digest is checked.
struct Transfer {
    QUrl address;
    QString temporaryPath;
    QString pinnedSha256;
    DownloadProgressReceiver progress;
    std::chrono::milliseconds idleLimit;
    std::chrono::milliseconds reportInterval;
};

// Streams the response into the temporary file; throws DownloadRefused, TimeoutError,
// IoError or OperationCanceled.
QCoro::Task<void> TransferAsync(QNetworkAccessManager* network, Transfer transfer, platform::CancellationToken token)
{
    QNetworkRequest request(transfer.address);
    // Each redirect is checked as the first address was.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(request));
    // Without a limit the reply would gather the body in memory whenever the network outruns the
    // disk.
    reply->setReadBufferSize(ReplyBufferBytes);
    // Shared with the handler below, because the reply is deleted later and can outlive this
    // function's locals.
    const auto refusedRedirect = std::make_shared<QUrl>();
    QObject::connect(
        reply.get(), &QNetworkReply::redirected, reply.get(), [r = reply.get(), refusedRedirect](const QUrl& target) {
            // Under this policy a redirect is followed only after redirectAllowed. A refused
            // target is remembered before the abort, so that the failure can name it instead of
            // reporting a plain aborted request.
            if (SpeechModelDownloader::IsAllowedAddress(target)) {
                Q_EMIT r->redirectAllowed();
            } else {
                *refusedRedirect = target;
                r->abort();
            }
        });
    // Declared after the reply, so it is destroyed first and never outlives the reply it refers
    // to.
    const platform::AbortOnCancel abortOnCancel(token, reply.get());

    // Until the headers of the last response: a redirect that is followed has headers too.
    const auto awaitingHeaders = [r = reply.get()] {
        // A finished reply ends the wait even without a status, as when the connection failed.
        // Otherwise a 302 with a Location keeps waiting for the next response, while a 200, or a
        // 304 without a Location, is taken as the last one.
        if (r->isFinished())
            return false;
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return !status.isValid() || (status.toInt() >= 300 && status.toInt() <= 399 && r->hasRawHeader("Location"));
    };
    while (awaitingHeaders())
        co_await WaitForActivityAsync(reply.get(), transfer.idleLimit, token);
    // Cancellation comes first and the refused redirect second: both leave an aborted reply
    // behind, which the status tests below would report as an ordinary network failure.
    token.ThrowIfCancellationRequested();
    if (!refusedRedirect->isEmpty())
        throw DownloadRefused(
            QStringLiteral("Redirected to %1, which is not an https address.").arg(refusedRedirect->toDisplayString()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw DownloadRefused(reply->errorString());
    if (status.toInt() < 200 || status.toInt() > 299)
        throw DownloadRefused(QStringLiteral("HTTP %1 %2")
                                  .arg(status.toInt())
                                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    if (IsHtml(*reply))
        throw DownloadRefused(QStringLiteral("The server sent a web page in place of the model."));
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    // Zero stands for an unknown length: the progress then has no fraction and the final length
    // check is skipped.
    const qint64 total = declared.isValid() ? declared.toLongLong() : 0;
    if (total > SpeechModelDownloader::MaximumModelBytes)
        throw DownloadRefused(QStringLiteral("The server declares %1 bytes, more than a model has.").arg(total));

    // Truncation discards what an earlier attempt left behind. The file is a local, so an
    // exception closes it before DownloadAsync deletes it.
    QFile file(transfer.temporaryPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::IoError(
            QStringLiteral("Could not open %1 for writing: %2").arg(transfer.temporaryPath, file.errorString()));
    // The digest is built from the pieces as they are written, which saves reading a large file a
    // second time.
    std::optional<QCryptographicHash> hash;
    if (!transfer.pinnedSha256.isEmpty())
        hash.emplace(QCryptographicHash::Sha256);
    QByteArray buffer(SpeechModelDownloader::BufferBytes, Qt::Uninitialized);
    // filled counts bytes gathered in the buffer but not yet written, received those already
    // written. The buffer starts uninitialized, so only its first filled bytes may be used.
    qint64 filled = 0;
    qint64 received = 0;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    // The order matters: bytes are counted and reported only after the write succeeded. The size
    // is tested here as well as against the declared length, because a response may declare none.
    const auto writePiece = [&] {
        if (file.write(buffer.constData(), filled) != filled)
            throw platform::IoError(
                QStringLiteral("Could not write %1: %2").arg(transfer.temporaryPath, file.errorString()));
        if (hash)
            hash->addData(QByteArrayView(buffer.constData(), filled));
        received += filled;
        filled = 0;
        sinceWrite.restart();
        if (received > SpeechModelDownloader::MaximumModelBytes)
            throw DownloadRefused(QStringLiteral("The server sent more bytes than a model has."));
        if (transfer.progress)
            transfer.progress(DownloadProgress(received, total, std::chrono::milliseconds(sinceStart.elapsed())));
    };
    for (;;) {
        token.ThrowIfCancellationRequested();
        // Whatever has come is taken at once, so the reply's bounded buffer never stands full
        // waiting for us while we wait for it (a body without a length would stop there). A
        // piece is written whole, or what has gathered when the body ends or has trickled
        // for the report interval, so a slow download still shows its progress and rate.
        while (filled < SpeechModelDownloader::BufferBytes) {
            const qint64 read = reply->read(buffer.data() + filled, SpeechModelDownloader::BufferBytes - filled);
            if (read <= 0)
                break;
            filled += read;
        }
        // The reply can finish while bytes still wait to be read, so both conditions are needed to
        // avoid cutting off the tail.
        const bool ended = reply->isFinished() && reply->bytesAvailable() == 0;
        // With an interval of 1000 ms, 5000 gathered bytes wait at 400 ms and are written at 1200
        // ms, or at once when the body has ended. The interval is tested only when the loop runs,
        // not by a timer of its own.
        if (filled == SpeechModelDownloader::BufferBytes
            || (filled > 0 && (ended || sinceWrite.elapsed() >= transfer.reportInterval.count()))) {
            writePiece();
            // More data may have arrived during the write, so the reply is read again before any
            // wait.
            continue;
        }
        if (ended)
            break;
        co_await WaitForActivityAsync(reply.get(), transfer.idleLimit, token);
    }
    if (!refusedRedirect->isEmpty())
        throw DownloadRefused(
            QStringLiteral("Redirected to %1, which is not an https address.").arg(refusedRedirect->toDisplayString()));
    // A connection lost inside the body also finishes the reply and ends the loop normally, so the
    // error has to be asked for.
    if (reply->error() != QNetworkReply::NoError)
        throw DownloadRefused(reply->errorString());
    // With 1000 bytes declared and 900 received the file is refused, even if the reply itself
    // reports no error.
    if (total > 0 && received != total)
        throw DownloadRefused(QStringLiteral("The server declared %1 bytes and sent %2.").arg(total).arg(received));
    if (hash) {
        const QString digest = QString::fromLatin1(hash->result().toHex());
        if (digest.compare(transfer.pinnedSha256.trimmed(), Qt::CaseInsensitive) != 0)
            throw DownloadRefused(QStringLiteral("The file's SHA-256 is %1, not the %2 it must have.")
                                      .arg(digest, transfer.pinnedSha256));
    }
    // QFile buffers its writes, so a full disk may show only here. The file must be closed before
    // the caller renames it, since some platforms refuse to rename an open file.
    if (!file.flush())
        throw platform::IoError(
            QStringLiteral("Could not write %1: %2").arg(transfer.temporaryPath, file.errorString()));
    file.close();
}

} // namespace

// Multiplies before dividing to keep the precision: 81920 bytes in 250 ms give 327680. Even 4 GiB
// times 1000 fits into 64 bits.
qint64 DownloadProgress::BytesPerSecond() const
{
    return m_elapsed.count() > 0 ? m_received * 1000 / m_elapsed.count() : 0;
}

QString DownloadProgress::ToString() const
{
    return QStringLiteral("Received = %1, Total = %2, Fraction = %3, BytesPerSecond = %4")
        .arg(m_received)
        .arg(m_total)
        .arg(QString::number(Fraction(), 'g', 6))
        .arg(BytesPerSecond());
}

QString SpeechModelDownloader::DefaultFolderName()
{
    return QString::fromLatin1(ModelsFolderName);
}

// m_network reads m_ownNetwork, which works because members are initialized in the order of their
// declaration; m_ownNetwork must stay declared first.
SpeechModelDownloader::SpeechModelDownloader(QNetworkAccessManager* network, const QString& modelsFolder)
    : m_ownNetwork(network ? nullptr : std::make_unique<QNetworkAccessManager>())
    , m_network(network ? network : m_ownNetwork.get())
    , m_modelsFolder(
          modelsFolder.isEmpty() ? QDir(platform::ApplicationDataFolder()).filePath(DefaultFolderName()) : modelsFolder)
{
}

SpeechModelDownloader::~SpeechModelDownloader() = default;

QString SpeechModelDownloader::GetModelPath(const SpeechModelInfo& model) const
{
    return QDir(m_modelsFolder).filePath(model.FileName());
}

// Looks at the size alone and does not check the digest again. An empty file counts as missing, so
// the next download replaces it.
bool SpeechModelDownloader::IsModelInstalled(const SpeechModelInfo& model) const
{
    const QFileInfo info(GetModelPath(model));
    return info.isFile() && info.size() > 0;
}

bool SpeechModelDownloader::IsAllowedAddress(const QUrl& address)
{
    if (!address.isValid() || address.isRelative() || address.host().isEmpty())
        return false;
    if (address.scheme() == QLatin1String("https"))
        return true;
    if (address.scheme() != QLatin1String("http"))
        return false;
    // QHostAddress parses literal addresses and resolves no names, so localhost needs its own
    // comparison, and any other host name fails the loopback test.
    const QString host = address.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

QCoro::Task<QString> SpeechModelDownloader::DownloadAsync(
    SpeechModelInfo model, DownloadProgressReceiver progress, platform::CancellationToken token)
{
    const QString finalPath = GetModelPath(model);
    if (IsModelInstalled(model))
        co_return finalPath;
    // Holds the model by reference, which is valid because the parameter lives in the coroutine's
    // frame.
    const auto failed = [&model](const QString& detail, std::shared_ptr<const platform::Error> inner) {
        return VoiceInputException(
            platform::LocalizedMessage::Create(QString::fromLatin1(DownloadFailedKey), {model.Name()}), detail,
            std::move(inner));
    };
    const QUrl address(model.DownloadUrl());
    if (!IsAllowedAddress(address))
        throw failed(
            QStringLiteral("Models are downloaded over https only, not from %1.").arg(model.DownloadUrl()), nullptr);
    // The claim uses the absolute, cleaned path, so that downloaders given differently written
    // paths to one folder, such as "a/../stt" and "stt", still collide.
    const QString claimedPath = QDir::cleanPath(QFileInfo(finalPath).absoluteFilePath());
    // Refused before the try block, so the temporary file of the running download is left alone.
    if (!InFlightEntry::TryClaim(claimedPath))
        throw failed(QStringLiteral("A download of this model is already under way."), nullptr);
    // Lives until the coroutine ends, so the path is released only after the temporary file has
    // been renamed or its deletion attempted.
    const InFlightEntry entry(claimedPath);
    const QString temporaryPath = finalPath + QLatin1String(TemporarySuffix);

    std::exception_ptr failure;
    try {
        if (!QDir().mkpath(m_modelsFolder))
            throw platform::IoError(QStringLiteral("Could not create the folder %1.").arg(m_modelsFolder));
        // A named value: g++ 12 destroys a braced temporary argument of a coroutine twice.
        Transfer transfer{address, temporaryPath, model.Sha256(), std::move(progress), m_idleLimit, m_reportInterval};
        co_await TransferAsync(m_network, std::move(transfer), token);
        std::error_code error;
        // Replaces an existing target, which QFile::rename would refuse to do; an empty file under
        // the final name is thus no obstacle. The error_code form lets a failure join the others
        // as an IoError.
        std::filesystem::rename(
            QFile::encodeName(temporaryPath).toStdString(), QFile::encodeName(finalPath).toStdString(), error);
        if (error)
            throw platform::IoError(QStringLiteral("Could not move %1 to %2: %3")
                                        .arg(temporaryPath, finalPath, QString::fromStdString(error.message())));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return finalPath;
    // Rethrown to sort it by type. The stored pointer also lets the second handler pass the
    // original error on as the cause.
    try {
        std::rethrow_exception(failure);
    } catch (const platform::OperationCanceled&) {
        TryDeleteFile(temporaryPath);
        throw;
    } catch (const platform::Error& e) {
        TryDeleteFile(temporaryPath);
        qCInfo(lcVoice).noquote() << "Download of the model" << model.Name() << "failed:" << e.Message();
        throw failed(e.Message(), platform::CaptureError(failure));
    }
}

// False means either that there was no file or that it could not be removed.
bool SpeechModelDownloader::DeleteModel(const SpeechModelInfo& model) const
{
    const QString path = GetModelPath(model);
    if (!QFileInfo::exists(path))
        return false;
    return QFile::remove(path);
}

// Logs instead of throwing, because it runs inside exception handlers, where a new exception would
// hide the original failure.
void SpeechModelDownloader::TryDeleteFile(const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qCInfo(lcVoice).noquote() << "Could not delete" << path;
}

} // namespace pilot
