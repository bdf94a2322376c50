/*
 * Recognizes speech with pocketsphinx on a thread of its own, so that model loading and decoding
 * stay off the owner's thread. A public coroutine posts a numbered request through workRequested;
 * the worker carries it out and answers through the relay with the same number, and the answer
 * waits in m_outcomes until SendAsync takes it. Number 0 marks a request whose answer nobody
 * awaits. Between Begin and Finish the worker feeds samples to the decoder and raises levels and
 * partial text on the owner, which is why the owner shuts the worker down in its destructor.
 */
#include "pilot/voice/linux/pocketsphinx_recognizer.h"

#include "pilot/voice/voice_input_exception.h"
#include "pilot/voice/voice_log.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <pocketsphinx.h>

namespace pilot {
namespace {

constexpr const char* NoModelForLanguageKey = "Voice.NoModelForLanguage";
constexpr const char* ModelMissingKey = "Voice.SpeechModelMissing";
constexpr const char* InputUnavailableKey = "Voice.InputUnavailable";
constexpr const char* NotRespondingKey = "Voice.RecognizerNotResponding";
// The running hypothesis is asked for after every this many samples (200 ms of sound).
constexpr qsizetype PartialEverySamples = PcmSource::SampleRate / 5;
constexpr std::chrono::milliseconds ShutDownLimit{10'000};

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Both "en-US" and "en_US" give "en".
QString PrimaryLanguage(const QString& code)
{
    return code.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).trimmed();
}

} // namespace

bool PocketSphinxModel::Recognizes(const QString& code) const
{
    // A model without a language recognizes nothing, not even an empty code.
    return !language.isEmpty() && platform::EqualsOrdinalIgnoreCase(PrimaryLanguage(code), language);
}

// Lives on the recognizer's thread: the decoder, the source, and the utterance under way.
class PocketSphinxRecognizer::Worker : public QObject {
    Q_OBJECT
public:
    Worker(PocketSphinxModel model, PcmSourceFactory sources, PocketSphinxRecognizer* owner)
        : m_model(std::move(model))
        , m_sources(std::move(sources))
        , m_owner(owner)
    {
    }
    ~Worker() override
    {
        // The source goes first, so that no block can reach a decoder that has been freed.
        EndSource();
        if (m_decoder)
            ps_free(m_decoder);
        if (m_config)
            cmd_ln_free_r(m_config);
    }

    void Begin(quint64 id)
    {
        // A begin during an utterance drops that utterance and starts afresh.
        Discard();
        QString failure;
        if (!EnsureDecoder(failure)) {
            Complete(id, QString(), failure, false);
            return;
        }
        if (ps_start_utt(m_decoder) < 0) {
            Complete(id, QString(), QStringLiteral("pocketsphinx refused to begin an utterance."), false);
            return;
        }
        // Set before the source starts: blocks may arrive inside Start, and OnSamples ignores them
        // outside an utterance.
        m_inUtterance = true;
        m_samplesSincePartial = 0;
        m_lastPartial.clear();
        // Cleared so that the check after Start sees only a failure of this source.
        m_sourceFailure.clear();
        m_source = m_sources();
        // The ended signal is not connected: a source that runs out leaves the utterance open
        // until Finish asks for the text.
        connect(m_source.get(), &PcmSource::samplesReady, this, &Worker::OnSamples);
        connect(m_source.get(), &PcmSource::failed, this, &Worker::OnSourceFailed);
        // A file source has been fed to the decoder in full by the time this returns.
        m_source->Start();
        // Only a failure raised before Start returns fails the begin. A later one is just logged
        // and kept, and the sound heard until then still counts.
        if (!m_sourceFailure.isEmpty() && m_inUtterance) {
            const QString reason = m_sourceFailure;
            Discard();
            Complete(id, QString(), reason, true);
            return;
        }
        Complete(id, QString(), QString(), false);
    }

    void Finish(quint64 id)
    {
        // A finish with nothing under way answers with empty text, not with a failure.
        if (!m_inUtterance) {
            Complete(id, QString(), QString(), false);
            return;
        }
        // Ended before the utterance is closed, so no block arrives after ps_end_utt.
        EndSource();
        ps_end_utt(m_decoder);
        m_inUtterance = false;
        int32 score = 0;
        const char* hypothesis = ps_get_hyp(m_decoder, &score);
        // The decoder returns null when it has no hypothesis, which becomes empty text. The text
        // is copied because the pointer belongs to the decoder.
        Complete(id, hypothesis ? QString::fromUtf8(hypothesis) : QString(), QString(), false);
    }

    void Cancel(quint64 id)
    {
        Discard();
        Complete(id, QString(), QString(), false);
    }

    // Called from this thread's event loop, so requests run one at a time in the order posted; a
    // cancel waits behind a begin that is still loading the model.
    void Handle(int request, quint64 id)
    {
        switch (Request(request)) {
        case Request::Begin:
            Begin(id);
            break;
        case Request::Finish:
            Finish(id);
            break;
        case Request::Cancel:
            Cancel(id);
            break;
        }
    }

private:
    // Raised from this thread on the owner's relay, which the owner receives queued.
    void Complete(quint64 id, const QString& text, const QString& failure, bool inputFailed)
    {
        Q_EMIT m_owner->m_relay.completed(id, text, failure, inputFailed);
    }

    bool EnsureDecoder(QString& failure)
    {
        // The model is loaded by the first Begin and kept for later utterances, so the first start
        // is the slow one and its loading time counts against StartLimit.
        if (m_decoder)
            return true;
        // The three byte arrays are named locals so that the pointers passed to cmd_ln_init stay
        // valid through the call.
        const QByteArray hmm = QFile::encodeName(m_model.acousticModelFolder);
        const QByteArray lm = QFile::encodeName(m_model.languageModelFile);
        const QByteArray dict = QFile::encodeName(m_model.dictionaryFile);
        // Its log goes nowhere: failures are told by what the calls return.
        m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
            dict.constData(), "-logfn", "/dev/null", nullptr);
        if (m_config)
            m_decoder = ps_init(m_config);
        if (!m_decoder) {
            failure = QStringLiteral("The speech model in %1 could not be loaded.").arg(m_model.acousticModelFolder);
            return false;
        }
        return true;
    }

    void EndSource()
    {
        if (!m_source)
            return;
        // Disconnected first, so that stopping cannot signal back into the worker.
        m_source->disconnect(this);
        m_source->Stop();
        m_source.reset();
    }

    void Discard()
    {
        EndSource();
        // An utterance left open would make the next ps_start_utt fail.
        if (m_inUtterance) {
            ps_end_utt(m_decoder);
            m_inUtterance = false;
        }
    }

    void OnSamples(const QByteArray& bytes)
    {
        if (!m_inUtterance)
            return;
        const qsizetype count = bytes.size() / 2;
        // The decoder takes samples in the machine's byte order, while the source delivers
        // little-endian bytes.
        QList<int16_t> samples(count);
        for (qsizetype i = 0; i < count; ++i)
            samples[i] = qFromLittleEndian<int16_t>(bytes.constData() + 2 * i);
        // The two flags ask for the search to run now, not later, and say that this block is only
        // part of the utterance.
        ps_process_raw(m_decoder, samples.constData(), size_t(count), FALSE, FALSE);
        // Raised on this thread; receivers that live elsewhere get them queued.
        Q_EMIT m_owner->levelChanged(PcmLevel(reinterpret_cast<const int16_t*>(bytes.constData()), count));
        m_samplesSincePartial += count;
        // Blocks of 320 samples reach the 3200 needed after ten of them. Any surplus is dropped by
        // the reset below, not carried over.
        if (m_samplesSincePartial < PartialEverySamples)
            return;
        m_samplesSincePartial = 0;
        int32 score = 0;
        const char* hypothesis = ps_get_hyp(m_decoder, &score);
        const QString partial = hypothesis ? QString::fromUtf8(hypothesis) : QString();
        // Only a changed, non-empty text is announced; a repeated hypothesis stays silent.
        if (!partial.isEmpty() && partial != m_lastPartial) {
            m_lastPartial = partial;
            Q_EMIT m_owner->partialTextChanged(partial);
        }
    }

    void OnSourceFailed(const QString& detail)
    {
        // What was heard so far is still decoded at the stop.
        m_sourceFailure = detail;
        qCInfo(lcVoice).noquote() << "The recognizer's audio input failed:" << detail;
    }

    PocketSphinxModel m_model;
    PcmSourceFactory m_sources;
    PocketSphinxRecognizer* m_owner;
    cmd_ln_t* m_config = nullptr;
    ps_decoder_t* m_decoder = nullptr;
    std::unique_ptr<PcmSource> m_source;
    bool m_inUtterance = false;
    qsizetype m_samplesSincePartial = 0;
    QString m_lastPartial;
    QString m_sourceFailure;
};

// The model is copied into m_model before the parameter is moved to the worker, so the checks in
// StartAsync read a copy that the worker's thread does not touch.
PocketSphinxRecognizer::PocketSphinxRecognizer(PocketSphinxModel model, PcmSourceFactory sources, QObject* parent)
    : ISpeechRecognizer(parent)
    , m_model(model)
    , m_worker(nullptr)
{
    platform::ThrowIfNull(sources, "sources");
    // Created without a parent, because Qt does not move an object with a parent to another
    // thread.
    m_worker = new Worker(std::move(model), std::move(sources), this);
    m_worker->moveToThread(&m_thread);
    // Requests go over a queued signal rather than posted functions: Qt copies them itself.
    connect(this, &PocketSphinxRecognizer::workRequested, m_worker, &Worker::Handle);
    // Every connection between the two is made here, before the thread starts. The worker's
    // outcomes come through a relay of this thread that nothing else connects to, so Qt
    // never tidies a connection of ours up on the worker's thread.
    connect(&m_relay, &CompletionRelay::completed, this,
        [this](quint64 id, const QString& text, const QString& failure, bool inputFailed) {
            // Nobody would ever take an answer numbered 0, so storing it would only fill the map.
            if (id == 0)
                return;
            m_outcomes.insert(id, Outcome{text, failure, inputFailed});
            // Wakes every SendAsync that is waiting; each then looks for its own number.
            Q_EMIT requestCompleted();
        });
    m_thread.setObjectName(QStringLiteral("pocketsphinx"));
    m_thread.start();
}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    ShutDownWorker();
}

QCoro::Task<void> PocketSphinxRecognizer::StartAsync(QString, QString language, platform::CancellationToken token)
{
    if (m_disposed)
        throw platform::ObjectDisposedError(QStringLiteral("The recognizer has been disposed."));
    // Language and installation are checked here, before the worker is involved, so these two
    // failures come without starting the microphone.
    if (!m_model.Recognizes(language))
        throw VoiceInputException(Message(NoModelForLanguageKey, {language}));
    if (!m_model.IsInstalled())
        throw VoiceInputException(Message(ModelMissingKey), m_model.acousticModelFolder);
    std::optional<Outcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await SendAsync(Request::Begin, StartLimit, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A begin that still goes through records nothing.
        Post(Request::Cancel, 0);
        std::rethrow_exception(failure);
    }
    if (outcome->failure.isEmpty())
        co_return;
    // The same failure text goes along as detail in both cases; inputFailed only chooses which
    // message is shown.
    throw VoiceInputException(Message(outcome->inputFailed ? InputUnavailableKey : ModelMissingKey), outcome->failure);
}

QCoro::Task<QString> PocketSphinxRecognizer::StopAndTranscribeAsync(platform::CancellationToken token)
{
    if (m_disposed)
        co_return QString();
    std::optional<Outcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await SendAsync(Request::Finish, StopLimit, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A token cancelled beforehand means the finish was never posted, so this request is what
        // ends the recording. After a timeout it queues behind the finish and does no harm to its
        // result.
        Post(Request::Cancel, 0);
        std::rethrow_exception(failure);
    }
    co_return outcome->text;
}

QCoro::Task<void> PocketSphinxRecognizer::CancelAsync()
{
    if (m_disposed)
        co_return;
    try {
        co_await SendAsync(Request::Cancel, CancelLimit, {});
    } catch (const VoiceInputException&) {
        // Quietly: a cancellation never fails its caller.
    }
}

QCoro::Task<void> PocketSphinxRecognizer::DisposeAsync()
{
    if (m_disposed)
        co_return;
    // Awaited before m_disposed is set, because CancelAsync returns at once on a disposed
    // recognizer.
    co_await CancelAsync();
    m_disposed = true;
    ShutDownWorker();
}

void PocketSphinxRecognizer::Post(Request request, quint64 id)
{
    // After the shutdown m_worker is null and requests are dropped.
    if (m_worker)
        Q_EMIT workRequested(int(request), id);
}

QCoro::Task<PocketSphinxRecognizer::Outcome> PocketSphinxRecognizer::SendAsync(
    Request request, std::chrono::milliseconds limit, platform::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    const quint64 id = ++m_lastRequest;
    Post(request, id);
    const QDeadlineTimer deadline(limit);
    // The signal says that some request was answered, not which one, so the map is checked after
    // each wake. Only the time left is waited for: with a limit of 5 s and a wake after 2 s, the
    // next wait gets 3 s.
    while (!m_outcomes.contains(id)) {
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (left.count() <= 0) {
            qCWarning(lcVoice) << "The recognizer did not answer within" << limit.count() << "ms";
            throw VoiceInputException(Message(NotRespondingKey), QString(),
                std::make_shared<platform::TimeoutError>(QStringLiteral("No answer from the recognizer's thread.")));
        }
        co_await platform::WaitForSignal(this, &PocketSphinxRecognizer::requestCompleted, left, token);
    }
    // Taking the answer also removes it from the map.
    co_return m_outcomes.take(id);
}

void PocketSphinxRecognizer::ShutDownWorker()
{
    // Both DisposeAsync and the destructor come here; the second call finds nothing to do.
    if (!m_worker)
        return;
    // The thread deletes the worker as it ends.
    m_worker->deleteLater();
    // Cleared at once, so that Post sends nothing more to an object about to be deleted.
    m_worker = nullptr;
    m_thread.quit();
    // Blocks the calling thread for up to 10 s, since a decoding step under way has to finish
    // before the thread's event loop can quit.
    if (!m_thread.wait(QDeadlineTimer(ShutDownLimit)))
        qCWarning(lcVoice) << "The recognizer's thread did not end in time.";
}

} // namespace pilot

#include "pocketsphinx_recognizer.moc"
