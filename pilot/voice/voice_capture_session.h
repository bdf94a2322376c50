#pragma once
// Drives a speech recognizer through the capture of one utterance at a time: start, follow
// the interim text and the input level, tell the owner when a limit is reached, stop and
// normalize the transcript. It has no timer: the owner polls CheckLimits from its tick.
//
// The session lives on the thread that made it. It takes the recognizer's events with itself
// as the receiving context, so events raised on a worker thread arrive queued on the
// session's thread: every field is written there only, and no lock is needed.

#include "pilot/pilot_export.h"
#include "pilot/voice/speech_recognizer.h"
#include "pilot/voice/voice_clock.h"
#include "pilot/voice/voice_settings.h"
#include "platform/localized_message.h"

#include <QObject>

#include <memory>
#include <optional>

namespace pilot {

enum class VoiceCaptureState : int32_t {
    Idle = 0,
    Recording = 1,
    Transcribing = 2,
};

enum class VoiceStopReason : int32_t {
    User = 0,
    Silence = 1,
    TimeLimit = 2,
    Cancelled = 3,
    Failed = 4,
};

// The outcome of a stop.
class PILOT_EXPORT VoiceCaptureResult {
public:
    VoiceCaptureResult(VoiceStopReason reason, QString text, std::optional<platform::LocalizedMessage> message);

    VoiceStopReason Reason() const { return m_reason; }
    // The normalized transcript, never null; empty when nothing usable was heard.
    const QString& Text() const { return m_text; }
    // What to tell the user when there is no text.
    const std::optional<platform::LocalizedMessage>& Message() const { return m_message; }
    bool HasText() const { return !m_text.trimmed().isEmpty(); }

    bool operator==(const VoiceCaptureResult& other) const = default;

private:
    VoiceStopReason m_reason;
    QString m_text;
    std::optional<platform::LocalizedMessage> m_message;
};

struct VoiceLimitCheck {
    bool ShouldStop = false;
    VoiceStopReason Reason = VoiceStopReason::User;

    static VoiceLimitCheck NoStop() { return {}; }
    static VoiceLimitCheck Stop(VoiceStopReason reason) { return {true, reason}; }
    bool operator==(const VoiceLimitCheck& other) const = default;
};

class PILOT_EXPORT VoiceCaptureSession : public QObject {
    Q_OBJECT
public:
    // A level of at least this much counts as sound.
    static constexpr double SoundLevel = 0.04;
    // The message of a capture in which nothing was understood.
    static platform::LocalizedMessage NothingUnderstoodMessage();

    // A null recognizer is an ArgumentNullError; an empty clock is the system's. An owning
    // session disposes the recognizer when it is disposed; any other only cancels it.
    VoiceCaptureSession(std::shared_ptr<ISpeechRecognizer> recognizer, VoiceSettings settings, VoiceClock clock = {},
        bool ownsRecognizer = false, QObject* parent = nullptr);
    ~VoiceCaptureSession() override;

    VoiceCaptureState State() const { return m_state; }
    const QString& Transcript() const { return m_transcript; }
    double Level() const { return m_level; }
    const VoiceSettings& Settings() const { return m_settings; }
    // Zero while idle; otherwise the time since the capture started, also while transcribing.
    std::chrono::steady_clock::duration Elapsed() const;
    bool IsRecording() const { return m_state == VoiceCaptureState::Recording; }
    bool IsNearTimeLimit() const;

    // Does nothing unless idle. A failure of the recognizer's start leaves the session idle
    // (stateChanged raised) and escapes to the caller.
    QCoro::Task<void> StartAsync(QString prompt, platform::CancellationToken token);
    // Unless recording, gives (reason, empty text, no message) at once. A VoiceInputException
    // of the recognizer gives Failed with its message, a cancellation Cancelled; any other
    // failure escapes after the session has gone back to idle.
    QCoro::Task<VoiceCaptureResult> StopAndTranscribeAsync(VoiceStopReason reason, platform::CancellationToken token);
    QCoro::Task<void> CancelAsync();
    // The time limit first, then the silence limit.
    VoiceLimitCheck CheckLimits() const;
    // Detaches from the recognizer, then disposes or cancels it. Raises no event.
    QCoro::Task<void> DisposeAsync();

Q_SIGNALS:
    // After changes of state, transcript or level.
    void stateChanged();

private:
    void SubscribeRecognizer();
    void UnsubscribeRecognizer();
    void OnPartialText(const QString& text);
    void OnLevelChanged(double level);
    void ResetToIdle();
    std::chrono::steady_clock::time_point Now() const { return m_clock(); }

    std::shared_ptr<ISpeechRecognizer> m_recognizer;
    VoiceSettings m_settings;
    VoiceClock m_clock;
    bool m_ownsRecognizer;
    VoiceCaptureState m_state = VoiceCaptureState::Idle;
    QString m_transcript = QStringLiteral("");
    double m_level = 0;
    std::chrono::steady_clock::time_point m_startedAt{};
    std::chrono::steady_clock::time_point m_lastSoundAt{};
    QList<QMetaObject::Connection> m_subscriptions;
};

} // namespace pilot
