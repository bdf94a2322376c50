#pragma once
// A speech recognizer over pocketsphinx: the sound of a PCM source is decoded on a worker
// thread as it arrives; the level of each block and the running hypothesis are raised from
// that thread as levelChanged and partialTextChanged, and the stop ends the utterance and
// gives the best hypothesis. pocketsphinx takes no prompt, so the prompt is not used. Only the
// model's language is recognized: a capture in any other fails to start.

#include "pilot/voice/linux/pcm_source.h"
#include "pilot/voice/linux/speech_export.h"
#include "pilot/voice/speech_recognizer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <chrono>

namespace pilot {

// The files of one pocketsphinx model and the language it recognizes.
struct PILOT_SPEECH_EXPORT PocketSphinxModel {
    QString language;
    QString acousticModelFolder;
    QString languageModelFile;
    QString dictionaryFile;

    // Debian's US English model (package pocketsphinx-en-us). Inline, with the model folder
    // this library passes on to its users: the program asks whether the model is installed
    // before it loads the library.
    static PocketSphinxModel DebianEnglish()
    {
        const QDir folder(QStringLiteral(BRIDGE_POCKETSPHINX_MODEL_DIR "/en-us"));
        return {QStringLiteral("en"), folder.filePath(QStringLiteral("en-us")),
            folder.filePath(QStringLiteral("en-us.lm.bin")), folder.filePath(QStringLiteral("cmudict-en-us.dict"))};
    }
    bool IsInstalled() const
    {
        return QFileInfo(QDir(acousticModelFolder).filePath(QStringLiteral("mdef"))).isFile()
            && QFileInfo(languageModelFile).isFile() && QFileInfo(dictionaryFile).isFile();
    }
    // Whether a two-letter code, or one with a region ("en-GB"), is the model's language.
    bool Recognizes(const QString& language) const;
};

// The worker's outcomes, raised on the worker's thread.
class CompletionRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void completed(quint64 id, const QString& text, const QString& failure, bool inputFailed);
};

class PILOT_SPEECH_EXPORT PocketSphinxRecognizer : public ISpeechRecognizer {
    Q_OBJECT
public:
    // How long the worker may take to begin (the model loads with the first capture), to
    // give its transcript, and to stop.
    static constexpr std::chrono::milliseconds StartLimit{60'000};
    static constexpr std::chrono::milliseconds StopLimit{30'000};
    static constexpr std::chrono::milliseconds CancelLimit{10'000};

    // Each capture records from a new source of the factory, made on the worker thread.
    PocketSphinxRecognizer(PocketSphinxModel model, PcmSourceFactory sources, QObject* parent = nullptr);
    ~PocketSphinxRecognizer() override;

    QCoro::Task<void> StartAsync(QString prompt, QString language, platform::CancellationToken token) override;
    QCoro::Task<QString> StopAndTranscribeAsync(platform::CancellationToken token) override;
    QCoro::Task<void> CancelAsync() override;
    QCoro::Task<void> DisposeAsync() override;

    class Worker;

    enum class Request { Begin, Finish, Cancel };

Q_SIGNALS:
    // Between this object and its worker only: a request for the worker, and its outcome
    // taken in on this object's thread.
    void workRequested(int request, quint64 id);
    void requestCompleted();

private:
    struct Outcome {
        QString text;
        QString failure;
        bool inputFailed = false;
    };
    // Hands the request to the worker; the outcome of request 0 is not waited for.
    void Post(Request request, quint64 id);
    // Posts the request and waits for its outcome. A silent worker is a VoiceInputException
    // once the limit has passed; the token ends the wait with OperationCanceled.
    QCoro::Task<Outcome> SendAsync(Request request, std::chrono::milliseconds limit, platform::CancellationToken token);
    void ShutDownWorker();

    PocketSphinxModel m_model;
    CompletionRelay m_relay;
    QThread m_thread;
    Worker* m_worker;
    quint64 m_lastRequest = 0;
    QHash<quint64, Outcome> m_outcomes;
    bool m_disposed = false;
};

} // namespace pilot
