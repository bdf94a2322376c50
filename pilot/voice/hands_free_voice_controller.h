#pragma once
// Voice input as a conversation loop: wait until the user starts speaking, record the
// utterance with a fresh capture session, hand its transcript over, and listen again once the
// owner resumes. Owns the recognizer and the monitor it is given. Like the session it has no
// timer: the owner's tick calls CheckLimits and, when told to stop, FinishUtteranceAsync.
//
// The controller runs one operation at a time, in the order they were called. PauseAsync and
// DisposeAsync end a pending wait at once and make every earlier operation superseded: a
// superseded operation begins no capture, and a capture it started is dropped by the pause,
// so at most one recording is ever current. Events of the recognizer, the monitor and the
// session arrive on the controller's thread (each is received with the controller or the
// session as context), so no field is written from two threads.

#include "pilot/pilot_export.h"
#include "pilot/voice/operation_turns.h"
#include "pilot/voice/voice_activity_monitor.h"
#include "pilot/voice/voice_capture_session.h"

#include <QObject>

#include <memory>
#include <optional>

namespace pilot {

enum class HandsFreeState : int32_t {
    Idle = 0,
    Capturing = 1,
    Processing = 2,
    Listening = 3,
    Error = 4,
};

struct VoiceTranscriptEventArgs {
    QString Text;
    bool operator==(const VoiceTranscriptEventArgs& other) const = default;
};

class PILOT_EXPORT HandsFreeVoiceController : public QObject {
    Q_OBJECT
public:
    // A null recognizer or monitor is an ArgumentNullError; an empty clock is the system's.
    HandsFreeVoiceController(std::shared_ptr<ISpeechRecognizer> recognizer,
        std::shared_ptr<IVoiceActivityMonitor> monitor, VoiceSettings settings, VoiceClock clock = {},
        QObject* parent = nullptr);
    ~HandsFreeVoiceController() override;

    HandsFreeState State() const { return m_state; }
    bool IsActive() const { return m_state != HandsFreeState::Idle; }
    const QString& Prompt() const { return m_prompt; }
    // The interim transcript of the capture in progress.
    const QString& LiveText() const { return m_liveText; }
    // The last delivered transcript, or the cue of the last resume.
    const QString& LastText() const { return m_lastText; }
    // The message of the last VoiceInputException.
    const std::optional<platform::LocalizedMessage>& Error() const { return m_error; }
    double Level() const { return m_level; }
    std::chrono::steady_clock::duration CaptureElapsed() const;
    // The capture of the utterance in progress, or null.
    const VoiceCaptureSession* CurrentSession() const { return m_session.get(); }

    // Only from Idle. A non-empty cue waits for speech first; the capture begins however the
    // wait ended. A null cue is an ArgumentNullError (an empty one skips the wait).
    QCoro::Task<void> StartAsync(QString prompt, QString cue, platform::CancellationToken token);
    // From any state but Idle: waits for speech after a non-empty cue, then captures.
    QCoro::Task<void> ResumeListeningAsync(QString cue, platform::CancellationToken token);
    // While listening: ends the wait and captures at once.
    QCoro::Task<void> CaptureNowAsync();
    // While capturing: the utterance's text, or empty text, when recording starts again at once.
    QCoro::Task<QString> FinishUtteranceAsync(VoiceStopReason reason);
    VoiceLimitCheck CheckLimits() const;
    // Ends everything under way and goes Idle; Error stays as it was.
    QCoro::Task<void> PauseAsync();
    // Pauses, then releases the recognizer and the monitor. Later calls do nothing.
    QCoro::Task<void> DisposeAsync();

Q_SIGNALS:
    // State, text or level changed.
    void stateChanged();
    void transcriptReady(const pilot::VoiceTranscriptEventArgs& args);

private:
    struct SessionDeleter {
        void operator()(VoiceCaptureSession* session) const { session->deleteLater(); }
    };
    using SessionPointer = std::shared_ptr<VoiceCaptureSession>;

    bool IsSuperseded(quint64 generation) const { return generation != m_generation || m_disposed; }
    platform::CancellationToken SourceToken() const;
    QCoro::Task<void> WaitForSpeechAsync(QString cue, platform::CancellationToken token);
    QCoro::Task<void> BeginCaptureAsync(platform::CancellationToken token, quint64 generation);
    QCoro::Task<void> DropCaptureAsync();
    // Ends a pending wait and makes every operation called so far superseded.
    void Interrupt();
    QCoro::Task<void> PauseWithTurnAsync();
    void SetState(HandsFreeState state);
    void OnCaptureStateChanged();
    void OnMonitorLevel(double level);

    std::shared_ptr<ISpeechRecognizer> m_recognizer;
    std::shared_ptr<IVoiceActivityMonitor> m_monitor;
    VoiceSettings m_settings;
    VoiceClock m_clock;
    SessionPointer m_session;
    std::unique_ptr<platform::CancellationSource> m_source;
    QString m_prompt = QStringLiteral("");
    QString m_liveText = QStringLiteral("");
    QString m_lastText = QStringLiteral("");
    std::optional<platform::LocalizedMessage> m_error;
    HandsFreeState m_state = HandsFreeState::Idle;
    double m_level = 0;
    OperationTurns m_turns;
    quint64 m_generation = 0;
    bool m_disposed = false;
    QMetaObject::Connection m_monitorLevel;
};

} // namespace pilot

Q_DECLARE_METATYPE(pilot::VoiceTranscriptEventArgs)
