#pragma once
// Stand-ins for the platform's speech components, for tests of voice input and of the screens
// that use it: starts and transcripts played from a script, waits that end on command,
// failures on request, and counters of every call. Events are raised on the calling thread;
// a test raises them from a worker thread by calling the Emit functions there. A clock that
// moves only when told to.

#include "pilot/voice/audio_input_catalog.h"
#include "pilot/voice/speech_recognizer.h"
#include "pilot/voice/voice_activity_monitor.h"
#include "pilot/voice/voice_clock.h"
#include "platform/localized_message.h"

#include <QList>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace testsupport {

class FakeSpeechRecognizer : public pilot::ISpeechRecognizer {
    Q_OBJECT
public:
    enum class Start {
        Succeed,
        // Pending until ReleaseStart or FailStart; a cancellation of its token ends it.
        Hold,
        // A VoiceInputException with the scripted message.
        Refuse,
        // An IoError.
        Break,
    };
    enum class Stop {
        Text,
        // Pending until ReleaseStop, then gives the scripted text.
        Hold,
        Refuse,
        Cancel,
        Break,
    };

    using ISpeechRecognizer::ISpeechRecognizer;

    // Each start takes the next scripted behaviour; with none left it succeeds.
    void ScriptStart(Start behaviour, platform::LocalizedMessage message = {});
    void ReleaseStart();
    void ReleaseStop();
    // What every stop gives: the text, or a failure (with its message when refused).
    void ScriptStop(Stop behaviour, QString text = QString(), platform::LocalizedMessage message = {});

    void EmitPartial(const QString& text) { Q_EMIT partialTextChanged(text); }
    void EmitLevel(double level) { Q_EMIT levelChanged(level); }

    QCoro::Task<void> StartAsync(QString prompt, QString language, platform::CancellationToken token) override;
    QCoro::Task<QString> StopAndTranscribeAsync(platform::CancellationToken token) override;
    QCoro::Task<void> CancelAsync() override;
    QCoro::Task<void> DisposeAsync() override;

    // Started and neither stopped, cancelled nor disposed since.
    bool IsRecording() const { return m_recording; }
    bool IsStartPending() const { return m_startPending; }
    bool IsStopPending() const { return m_stopPending; }
    int StartCalls() const { return m_startCalls; }
    int StopCalls() const { return m_stopCalls; }
    int CancelCalls() const { return m_cancelCalls; }
    int DisposeCalls() const { return m_disposeCalls; }
    const QString& LastPrompt() const { return m_lastPrompt; }
    const QString& LastLanguage() const { return m_lastLanguage; }

Q_SIGNALS:
    void startReleased();
    void stopReleased();

private:
    struct ScriptedStart {
        Start behaviour;
        platform::LocalizedMessage message;
    };
    QList<ScriptedStart> m_starts;
    Stop m_stop = Stop::Text;
    QString m_stopText = QStringLiteral("");
    platform::LocalizedMessage m_stopMessage;
    bool m_recording = false;
    bool m_startPending = false;
    bool m_stopPending = false;
    int m_startCalls = 0;
    int m_stopCalls = 0;
    int m_cancelCalls = 0;
    int m_disposeCalls = 0;
    QString m_lastPrompt;
    QString m_lastLanguage;
};

class FakeVoiceActivityMonitor : public pilot::IVoiceActivityMonitor {
    Q_OBJECT
public:
    using IVoiceActivityMonitor::IVoiceActivityMonitor;

    // The next wait fails at once with a VoiceInputException of this message.
    void RefuseNextWait(platform::LocalizedMessage message);
    // A pending wait completes.
    void DetectSpeech();
    void EmitLevel(double level) { Q_EMIT levelChanged(level); }

    QCoro::Task<void> WaitForSpeechAsync(QString cue, platform::CancellationToken token) override;
    // A pending wait ends with OperationCanceled.
    void Stop() override;
    QCoro::Task<void> DisposeAsync() override;

    bool IsWaiting() const { return m_waiting; }
    int WaitCalls() const { return m_waitCalls; }
    int StopCalls() const { return m_stopCalls; }
    int DisposeCalls() const { return m_disposeCalls; }
    const QString& LastCue() const { return m_lastCue; }

Q_SIGNALS:
    void waitEnded();

private:
    std::optional<platform::LocalizedMessage> m_refusal;
    bool m_waiting = false;
    bool m_detected = false;
    int m_waitCalls = 0;
    int m_stopCalls = 0;
    int m_disposeCalls = 0;
    QString m_lastCue;
};

class FakeAudioInputCatalog : public pilot::IAudioInputCatalog {
public:
    explicit FakeAudioInputCatalog(QStringList devices = {})
        : m_devices(std::move(devices))
    {
    }
    // The listing fails with an IoError.
    void BreakListing() { m_broken = true; }
    QStringList GetInputDevices() override;
    QCoro::Task<void> DisposeAsync() override;
    int ListCalls() const { return m_listCalls; }
    int DisposeCalls() const { return m_disposeCalls; }

private:
    QStringList m_devices;
    bool m_broken = false;
    int m_listCalls = 0;
    int m_disposeCalls = 0;
};

// Starts at an arbitrary point; copies of Clock() read the same time.
class FakeVoiceClock {
public:
    FakeVoiceClock();
    pilot::VoiceClock Clock() const;
    std::chrono::steady_clock::time_point Now() const;
    void Advance(std::chrono::steady_clock::duration by);

private:
    std::shared_ptr<std::chrono::steady_clock::time_point> m_now;
};

} // namespace testsupport
