#pragma once
// Waits for speech by the energy of the sound: a 20 ms frame whose level reaches what a
// capture counts as sound is voiced, and speech has begun once voiced frames add up to the
// onset time, short pauses inside the hang-over time not breaking the run.

#include "pilot/voice/linux/pcm_source.h"
#include "pilot/voice/linux/speech_export.h"
#include "pilot/voice/voice_activity_monitor.h"

#include "platform/async.h"

#include <QObject>

#include <memory>

namespace pilot {

class PILOT_SPEECH_EXPORT EnergySpeechDetector {
public:
    // The level of a voiced frame: the capture session's sound level.
    static const double Threshold;
    static constexpr int OnsetMilliseconds = 120;
    static constexpr int HangOverMilliseconds = 300;

    void Reset();
    // Takes whole samples of any count; true once speech has begun.
    bool Feed(const int16_t* samples, qsizetype count);
    bool SpeechBegan() const { return m_began; }
    // The level of the last whole frame.
    double Level() const { return m_level; }

private:
    void JudgeFrame(const int16_t* frame);

    QList<int16_t> m_pending;
    int m_voicedMilliseconds = 0;
    int m_gapMilliseconds = 0;
    double m_level = 0;
    bool m_began = false;
};

class PILOT_SPEECH_EXPORT EnergyVoiceActivityMonitor : public IVoiceActivityMonitor {
    Q_OBJECT
public:
    // Each wait listens to a new source of the factory, made on this object's thread.
    explicit EnergyVoiceActivityMonitor(PcmSourceFactory sources, QObject* parent = nullptr);
    ~EnergyVoiceActivityMonitor() override;

    // Completes when speech begins; a source that ends or fails first is a
    // VoiceInputException; Stop and the token end it with OperationCanceled.
    QCoro::Task<void> WaitForSpeechAsync(QString cue, platform::CancellationToken token) override;
    void Stop() override;
    QCoro::Task<void> DisposeAsync() override;

private:
    enum class Outcome { None, Speech, Stopped, Ended, Failed };
    // One wait: how it ended, and what wakes it.
    struct Wait {
        Outcome outcome = Outcome::None;
        QString failure;
        platform::Waker waker;
    };
    void Finish(Outcome outcome, const QString& detail = QString());
    void OnSamples(const QByteArray& samples);

    PcmSourceFactory m_sources;
    std::unique_ptr<PcmSource> m_source;
    std::shared_ptr<Wait> m_wait;
    EnergySpeechDetector m_detector;
};

} // namespace pilot
