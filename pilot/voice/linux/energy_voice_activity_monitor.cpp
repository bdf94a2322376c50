/*
 * Turns a stream of 16-bit samples into one answer: whether speech has begun. The detector cuts
 * blocks of varying size into 20 ms frames and adds up voiced time; the monitor feeds it from a
 * new source for each wait and suspends a coroutine on a Waker. Source signals, Stop and a newer
 * wait all go through Finish, where the first outcome wins, while the token wakes the Waker
 * directly. The resumed coroutine, not Finish, releases the source and turns the outcome into a
 * return or an exception.
 */
#include "pilot/voice/linux/energy_voice_activity_monitor.h"

#include "pilot/voice/voice_capture_session.h"
#include "pilot/voice/voice_input_exception.h"
#include "platform/errors.h"

namespace pilot {
namespace {

constexpr const char* InputStoppedKey = "Voice.InputStopped";
constexpr const char* InputUnavailableKey = "Voice.InputUnavailable";
// 320 * 1000 / 16000 = 20; multiplying before dividing keeps the integer result exact.
constexpr int FrameMilliseconds = PcmSource::FrameSamples * 1000 / PcmSource::SampleRate;

} // namespace

const double EnergySpeechDetector::Threshold = VoiceCaptureSession::SoundLevel;

void EnergySpeechDetector::Reset()
{
    m_pending.clear();
    m_voicedMilliseconds = 0;
    m_gapMilliseconds = 0;
    m_level = 0;
    m_began = false;
}

bool EnergySpeechDetector::Feed(const int16_t* samples, qsizetype count)
{
    qsizetype used = 0;
    // A frame begun by the last block is completed first.
    if (!m_pending.isEmpty()) {
        // With 100 samples pending and 500 arriving, 220 complete the frame and the other 280, too
        // few for a frame, become the new pending ones.
        const qsizetype take = std::min<qsizetype>(PcmSource::FrameSamples - m_pending.size(), count);
        m_pending.append(QList<int16_t>(samples, samples + take));
        used = take;
        if (m_pending.size() == PcmSource::FrameSamples) {
            JudgeFrame(m_pending.constData());
            m_pending.clear();
        }
    }
    for (; count - used >= PcmSource::FrameSamples; used += PcmSource::FrameSamples)
        JudgeFrame(samples + used);
    if (used < count)
        m_pending.append(QList<int16_t>(samples + used, samples + count));
    return m_began;
}

void EnergySpeechDetector::JudgeFrame(const int16_t* frame)
{
    m_level = PcmLevel(frame, PcmSource::FrameSamples);
    if (m_level >= Threshold) {
        m_voicedMilliseconds += FrameMilliseconds;
        m_gapMilliseconds = 0;
    } else if (m_voicedMilliseconds > 0) {
        m_gapMilliseconds += FrameMilliseconds;
        // Fifteen quiet frames, exactly 300 ms, keep the run; the sixteenth makes 320 ms and
        // clears it.
        if (m_gapMilliseconds > HangOverMilliseconds) {
            m_voicedMilliseconds = 0;
            m_gapMilliseconds = 0;
        }
    }
    // Six voiced frames reach 120 ms and need not be adjacent. Once set, m_began survives later
    // gaps until Reset.
    if (m_voicedMilliseconds >= OnsetMilliseconds)
        m_began = true;
}

EnergyVoiceActivityMonitor::EnergyVoiceActivityMonitor(PcmSourceFactory sources, QObject* parent)
    : IVoiceActivityMonitor(parent)
    , m_sources(std::move(sources))
{
    platform::ThrowIfNull(m_sources, "sources");
}

EnergyVoiceActivityMonitor::~EnergyVoiceActivityMonitor()
{
    if (m_source)
        m_source->Stop();
}

QCoro::Task<void> EnergyVoiceActivityMonitor::WaitForSpeechAsync(QString, platform::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    // One wait at a time: a new one ends the one before.
    Stop();
    m_detector.Reset();
    // The local copy keeps this wait's outcome readable even after a newer wait has replaced
    // m_wait.
    const auto wait = std::make_shared<Wait>();
    m_wait = wait;
    m_source = m_sources();
    connect(m_source.get(), &PcmSource::samplesReady, this, &EnergyVoiceActivityMonitor::OnSamples);
    connect(m_source.get(), &PcmSource::ended, this, [this] { Finish(Outcome::Ended); });
    connect(
        m_source.get(), &PcmSource::failed, this, [this](const QString& detail) { Finish(Outcome::Failed, detail); });
    const platform::CancellationRegistration registration = wait->waker.WakeOnCancel(token);
    m_source->Start();
    // A source may have said everything before Start returned.
    if (wait->outcome == Outcome::None)
        co_await qCoro(&wait->waker, &platform::Waker::woke);
    // When a newer wait has taken over, m_source is that wait's source and must be left alone.
    if (m_wait == wait) {
        m_wait.reset();
        m_source->Stop();
        m_source.reset();
    }
    switch (wait->outcome) {
    case Outcome::Speech:
        co_return;
    // None means the Waker was woken without Finish, as the token does.
    case Outcome::None:
    case Outcome::Stopped:
        token.ThrowIfCancellationRequested();
        throw platform::OperationCanceled(QStringLiteral("The wait for speech was stopped."));
    case Outcome::Ended:
        throw VoiceInputException(platform::LocalizedMessage::Create(QString::fromLatin1(InputStoppedKey)));
    case Outcome::Failed:
        throw VoiceInputException(
            platform::LocalizedMessage::Create(QString::fromLatin1(InputUnavailableKey)), wait->failure);
    }
}

void EnergyVoiceActivityMonitor::Stop()
{
    Finish(Outcome::Stopped);
}

QCoro::Task<void> EnergyVoiceActivityMonitor::DisposeAsync()
{
    Stop();
    co_return;
}

void EnergyVoiceActivityMonitor::Finish(Outcome outcome, const QString& detail)
{
    if (!m_wait || m_wait->outcome != Outcome::None)
        return;
    m_wait->outcome = outcome;
    m_wait->failure = detail;
    // The source is stopped but not destroyed, because this call may be running inside one of its
    // own signals.
    if (m_source)
        m_source->Stop();
    m_wait->waker.Wake(platform::Waker::Reason::Signal);
}

void EnergyVoiceActivityMonitor::OnSamples(const QByteArray& samples)
{
    if (!m_wait || m_wait->outcome != Outcome::None)
        return;
    const auto* data = reinterpret_cast<const int16_t*>(samples.constData());
    const bool began = m_detector.Feed(data, samples.size() / 2);
    // Raised before Finish, so listeners also get the level of the block that completed the onset.
    Q_EMIT levelChanged(m_detector.Level());
    if (began)
        Finish(Outcome::Speech);
}

} // namespace pilot
