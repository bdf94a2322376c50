#pragma once
// Fetches the catalogue's speech models into the models folder, streamed to disk through one
// buffer with a progress report after each piece written, and tells whether a model is
// installed. A download goes to a temporary file that takes the model's name only once it is
// whole: every byte the response declared, no HTML page in its place, and the pinned digest
// when the model has one. A native engine parses these files, so only https addresses are
// fetched (plain http only from this machine's loopback, which the tests use).
//
// The downloader must outlive the downloads it runs. Progress is reported on the thread that
// runs the download.

#include "pilot/pilot_export.h"
#include "pilot/voice/speech_model_catalog.h"
#include "platform/cancellation.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace pilot {

class PILOT_EXPORT DownloadProgress {
public:
    DownloadProgress(qint64 received, qint64 total, std::chrono::milliseconds elapsed = {})
        : m_received(received)
        , m_total(total)
        , m_elapsed(elapsed)
    {
    }
    // Bytes written to the temporary file so far.
    qint64 Received() const { return m_received; }
    // The declared length of the response, 0 when it declared none.
    qint64 Total() const { return m_total; }
    // Received / Total, or -1 for an unknown size.
    double Fraction() const { return m_total > 0 ? double(m_received) / double(m_total) : -1.0; }
    // Time since the download began; with Received, the rate a slow server keeps, so the user
    // sees why a download that never stalls for the idle limit takes so long.
    std::chrono::milliseconds Elapsed() const { return m_elapsed; }
    // Received per second of Elapsed, 0 before any time has passed.
    qint64 BytesPerSecond() const;
    QString ToString() const;

    bool operator==(const DownloadProgress& other) const = default;

private:
    qint64 m_received;
    qint64 m_total;
    std::chrono::milliseconds m_elapsed;
};

using DownloadProgressReceiver = std::function<void(const DownloadProgress&)>;

class PILOT_EXPORT SpeechModelDownloader {
public:
    // One write and one report per piece of at most this many bytes.
    static constexpr qint64 BufferBytes = 81920;
    // A piece that gathers slower than this is written as it stands, with its report.
    static constexpr std::chrono::milliseconds DefaultReportInterval{1000};
    // No model of the catalogue comes near this; a response beyond it is not a model.
    static constexpr qint64 MaximumModelBytes = qint64(4) * 1024 * 1024 * 1024;
    // How long the response may stay silent, before its headers or inside its body.
    static constexpr std::chrono::milliseconds DefaultIdleLimit{30'000};

    static QString DefaultFolderName();
    // The network is used, never deleted; a null one is replaced by one of the downloader's
    // own. A null or empty folder is the models folder in the application data folder.
    // Creates nothing.
    explicit SpeechModelDownloader(QNetworkAccessManager* network = nullptr, const QString& modelsFolder = QString());
    ~SpeechModelDownloader();
    SpeechModelDownloader(const SpeechModelDownloader&) = delete;
    SpeechModelDownloader& operator=(const SpeechModelDownloader&) = delete;

    const QString& ModelsFolder() const { return m_modelsFolder; }
    QString GetModelPath(const SpeechModelInfo& model) const;
    // A file longer than 0 bytes under the model's name.
    bool IsModelInstalled(const SpeechModelInfo& model) const;
    // The model's final path. An installed model sends nothing. Cancellation deletes the
    // temporary file and ends with OperationCanceled; every other failure of the transfer,
    // the check or the files deletes it and ends with a VoiceInputException naming the model,
    // the cause as its detail. A download of a model already under way in this process, by
    // any downloader, fails at once.
    QCoro::Task<QString> DownloadAsync(
        SpeechModelInfo model, DownloadProgressReceiver progress, platform::CancellationToken token);
    // True when a file was deleted.
    bool DeleteModel(const SpeechModelInfo& model) const;
    // Deletes the file when it exists; failures are ignored.
    static void TryDeleteFile(const QString& path);

    // Whether an address may be fetched: https, or http to a loopback address.
    static bool IsAllowedAddress(const QUrl& address);

    // Tests shorten the idle limit.
    void SetIdleLimit(std::chrono::milliseconds limit) { m_idleLimit = limit; }
    std::chrono::milliseconds IdleLimit() const { return m_idleLimit; }
    void SetReportInterval(std::chrono::milliseconds interval) { m_reportInterval = interval; }

private:
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager* m_network;
    QString m_modelsFolder;
    std::chrono::milliseconds m_idleLimit = DefaultIdleLimit;
    std::chrono::milliseconds m_reportInterval = DefaultReportInterval;
};

} // namespace pilot
