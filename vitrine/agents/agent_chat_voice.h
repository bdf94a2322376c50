#pragma once
// The voice half of the agent chat. Push-to-talk: the user starts a recording, speaks and
// stops it (or the time or silence limit does); the recognized text goes into the question box
// and, as the voice settings say, is asked at once or waits to be sent, marked as spoken.
// Hands-free: the chat keeps listening; each utterance is answered with a greeting or asked as
// a question, and the answer's spoken text is handed back before listening goes on. An answer
// that cannot be spoken (a table, a long text) is told as "on screen", so listening goes on;
// no answer, or a question waiting for the sign-in, ends hands-free.
//
//   chat.voice.startRecordingCommand.execute()      chat.voice.stopRecordingCommand.execute()
//   Timer { interval: 200; onTriggered: chat.voice.tick() }
//   VoiceOrb { handsFreeState: chat.voice.handsFreeState; level: chat.voice.voiceLevel }
//
// The speech components raise their events on threads of their own: every handler here only
// posts its work to the UI thread, where all of this runs. Without a recognizer factory (no
// speech components on the platform) voice input is not offered.

#include "pilot/agents/agent_enums.h"
#include "pilot/history/voice_settings_store.h"
#include "pilot/voice/audio_input_catalog.h"
#include "pilot/voice/hands_free_voice_controller.h"
#include "pilot/voice/speech_recognizer.h"
#include "pilot/voice/voice_activity_monitor.h"
#include "pilot/voice/voice_capture_session.h"
#include "pilot/voice/voice_clock.h"
#include "pilot/voice/voice_settings.h"
#include "platform/cancellation.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vitrine {

class AgentChatViewModel;

enum class ChatInputMode : qint32 { PushToTalk = 0, HandsFree = 1 };

// The speech components and settings of a chat; every member may be left empty (no
// recognizer: no voice input; no monitor: no hands-free; no catalogue: no devices listed;
// no settings: the defaults; no store: a chosen device is not remembered; no clock: the
// system's).
struct AgentChatVoiceServices {
    std::function<std::shared_ptr<pilot::ISpeechRecognizer>(const pilot::VoiceSettings&)> recognizerFactory;
    std::function<std::shared_ptr<pilot::IVoiceActivityMonitor>()> monitorFactory;
    std::function<std::shared_ptr<pilot::IAudioInputCatalog>()> audioCatalogFactory;
    std::optional<pilot::VoiceSettings> settings;
    std::shared_ptr<pilot::VoiceSettingsStore> settingsStore;
    pilot::VoiceClock clock;
};

class VITRINE_EXPORT AgentChatVoice : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the agent chat.")
    Q_PROPERTY(int inputMode READ InputModeValue NOTIFY inputModeChanged)
    Q_PROPERTY(bool isPushToTalkMode READ IsPushToTalkMode NOTIFY inputModeChanged)
    Q_PROPERTY(bool isHandsFreeMode READ IsHandsFreeMode NOTIFY inputModeChanged)
    Q_PROPERTY(bool isRecording READ IsRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isNotRecording READ IsNotRecording NOTIFY isRecordingChanged)
    BRIDGE_READONLY_PROPERTY(QString, transcript, Transcript)
    BRIDGE_READONLY_PROPERTY(QString, recordingTime, RecordingTime, QStringLiteral("0:00"))
    BRIDGE_READONLY_PROPERTY(bool, isNearTimeLimit, IsNearTimeLimit, false)
    // The last 16 input levels, oldest first.
    Q_PROPERTY(QVariantList levelHistory READ LevelHistoryVariant NOTIFY levelHistoryChanged)
    BRIDGE_READONLY_PROPERTY(QStringList, inputDevices, InputDevices)
    // Empty when none is chosen.
    Q_PROPERTY(QString inputDevice READ InputDevice WRITE SetInputDevice NOTIFY inputDeviceChanged)
    Q_PROPERTY(bool hasInputDevices READ HasInputDevices NOTIFY inputDevicesChanged)
    Q_PROPERTY(bool isHandsFreeActive READ IsHandsFreeActive NOTIFY isHandsFreeActiveChanged)
    Q_PROPERTY(bool isHandsFreeInactive READ IsHandsFreeInactive NOTIFY isHandsFreeActiveChanged)
    // A pilot::HandsFreeState: 0 off, 1 capturing, 2 transcribing, 3 listening, 4 failed.
    Q_PROPERTY(int handsFreeState READ HandsFreeStateValue NOTIFY handsFreeStateChanged)
    Q_PROPERTY(QString handsFreeStateText READ HandsFreeStateText NOTIFY handsFreeStateChanged)
    BRIDGE_READONLY_PROPERTY(double, voiceLevel, VoiceLevel, 0.0)
    BRIDGE_READONLY_PROPERTY(QString, liveTranscript, LiveTranscript)
    Q_PROPERTY(QString voiceNotice READ VoiceNotice NOTIFY voiceNoticeChanged)
    Q_PROPERTY(bool hasVoiceNotice READ HasVoiceNotice NOTIFY voiceNoticeChanged)
    BRIDGE_READONLY_PROPERTY(bool, nextQuestionSpoken, NextQuestionSpoken, false)
    Q_PROPERTY(bool canUseVoice READ CanUseVoice NOTIFY canUseVoiceChanged)
    Q_PROPERTY(bool canUseHandsFree READ CanUseHandsFree NOTIFY inputModeChanged)
    Q_PROPERTY(vitrine::AsyncCommand* setInputModeCommand READ SetInputModeCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* startHandsFreeCommand READ StartHandsFreeCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* stopHandsFreeCommand READ StopHandsFreeCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* captureNowCommand READ CaptureNowCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* startRecordingCommand READ StartRecordingCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* stopRecordingCommand READ StopRecordingCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* cancelRecordingCommand READ CancelRecordingCommand CONSTANT)

public:
    static constexpr int LevelHistoryLength = 16;
    // One text for each hands-free state 1 to 4, one for any other.
    static constexpr const char* StateCapturingKey = "AgentVoice.StateCapturing";
    static constexpr const char* StateTranscribingKey = "AgentVoice.StateTranscribing";
    static constexpr const char* StateListeningKey = "AgentVoice.StateListening";
    static constexpr const char* StateFailedKey = "AgentVoice.StateFailed";
    static constexpr const char* StateOffKey = "AgentVoice.StateOff";
    static constexpr const char* TimeLimitReachedKey = "AgentVoice.TimeLimitReached";
    // Told back in hands-free mode when no answer came.
    static constexpr const char* NoAnswerKey = "AgentVoice.NoAnswer";
    // Told back for a good answer that is not spoken (a table, a long text): it is on screen.
    static constexpr const char* AnswerOnScreenKey = "AgentVoice.AnswerOnScreen";
    // {0}: what went wrong.
    static constexpr const char* VoiceFailedKey = "AgentVoice.Failed";
    static constexpr const char* FailedSeparator = " \u2014 ";
    static constexpr const char* CrashSource = "agent chat voice";

    // The chat is required and outlives this (it is the parent).
    AgentChatVoice(AgentChatViewModel* chat, AgentChatVoiceServices services, ChatInputMode mode);
    ~AgentChatVoice() override;

    ChatInputMode InputMode() const { return m_inputMode; }
    int InputModeValue() const { return static_cast<int>(m_inputMode); }
    bool IsPushToTalkMode() const { return m_inputMode == ChatInputMode::PushToTalk; }
    bool IsHandsFreeMode() const { return m_inputMode == ChatInputMode::HandsFree; }
    bool IsRecording() const { return m_isRecording; }
    bool IsNotRecording() const { return !m_isRecording; }
    const QList<double>& LevelHistory() const { return m_levelHistory; }
    QVariantList LevelHistoryVariant() const;
    const QString& InputDevice() const { return m_inputDevice; }
    void SetInputDevice(const QString& name);
    bool HasInputDevices() const { return m_inputDevices.size() > 1; }
    bool IsHandsFreeActive() const { return m_isHandsFreeActive; }
    bool IsHandsFreeInactive() const { return !m_isHandsFreeActive; }
    pilot::HandsFreeState HandsFreeState() const { return m_handsFreeState; }
    int HandsFreeStateValue() const { return static_cast<int>(m_handsFreeState); }
    QString HandsFreeStateText() const;
    // Kept as a message, so that it follows a language switch.
    QString VoiceNotice() const { return MessageText(m_voiceNotice); }
    bool HasVoiceNotice() const { return !m_voiceNotice.IsEmpty(); }
    bool CanUseVoice() const;
    bool CanUseHandsFree() const;
    const pilot::VoiceSettings& Settings() const { return m_settings; }
    // The voice settings in the interface's language.
    pilot::VoiceSettings CurrentVoiceSettings() const;
    const pilot::VoiceCaptureSession* CaptureSession() const { return m_capture.get(); }
    const pilot::HandsFreeVoiceController* HandsFreeController() const { return m_controller.get(); }

    // The devices of the audio catalogue, the stored one chosen when it is there.
    void LoadInputDevices();
    // The question box came from speech: the next ask is marked spoken, and the mark goes.
    bool TakeNextQuestionSpoken();
    // The chat's busy flag moved.
    void OnBusyChanged();

    // Push-to-talk.
    QCoro::Task<void> StartRecordingAsync(platform::CancellationToken cancellation = {});
    QCoro::Task<void> StopRecordingAsync(pilot::VoiceStopReason reason = pilot::VoiceStopReason::User);
    QCoro::Task<void> CancelRecordingAsync();
    // Hands-free.
    QCoro::Task<void> ChangeInputModeAsync(ChatInputMode mode);
    QCoro::Task<void> StartHandsFreeAsync(platform::CancellationToken cancellation = {});
    QCoro::Task<void> StopHandsFreeAsync();
    QCoro::Task<void> CaptureNowAsync();
    // The window's 200 ms tick: the recording's time and limits, then the utterance's. A tick
    // that comes while the last one still waits does nothing.
    QCoro::Task<void> MonitorRecordingAsync();
    QCoro::Task<void> FinishUtteranceAsync();
    Q_INVOKABLE void tick();

    // Minutes, a colon and two-digit seconds (1:05 for 65 s).
    static QString FormatElapsed(std::chrono::steady_clock::duration elapsed);
    // Runs the action now on the UI thread, else posts it there.
    void PostToUi(std::function<void()> action);

    AsyncCommand* SetInputModeCommand();
    AsyncCommand* StartHandsFreeCommand();
    AsyncCommand* StopHandsFreeCommand();
    AsyncCommand* CaptureNowCommand();
    AsyncCommand* StartRecordingCommand();
    // Without a parameter the user stops; else a pilot::VoiceStopReason.
    AsyncCommand* StopRecordingCommand();
    AsyncCommand* CancelRecordingCommand();

Q_SIGNALS:
    void inputModeChanged();
    void isRecordingChanged();
    void levelHistoryChanged();
    void inputDeviceChanged();
    void isHandsFreeActiveChanged();
    void handsFreeStateChanged();
    void voiceNoticeChanged();
    void canUseVoiceChanged();

private:
    void SetIsRecording(bool value);
    void SetIsHandsFreeActive(bool value);
    void SetHandsFreeState(pilot::HandsFreeState state);
    void SetVoiceNotice(const platform::LocalizedMessage& value);
    void SetInputMode(ChatInputMode mode);
    void ClearLevels();
    void CopyCaptureState();
    void CopyControllerState();
    void PersistInputDevice();
    QCoro::Task<void> DisposeCaptureAsync();
    QCoro::Task<void> ProcessTranscriptAsync(pilot::VoiceTranscriptEventArgs args);
    QCoro::Task<void> HandleUtteranceAsync(std::shared_ptr<pilot::HandsFreeVoiceController> controller, QString text);
    // What hands-free hands back after a question: the answer's spoken text, a failure's
    // text, the on-screen reply; empty when there is none to give.
    platform::LocalizedMessage ReplyForLastAnswer(bool& hasReply) const;
    QCoro::Task<void> FailHandsFreeAsync(std::exception_ptr failure);
    platform::LocalizedMessage ExceptionMessage(std::exception_ptr failure) const;
    QString GreetingText() const;

    QPointer<AgentChatViewModel> m_chat;
    AgentChatVoiceServices m_services;
    pilot::VoiceSettings m_settings;
    ChatInputMode m_inputMode;
    std::shared_ptr<pilot::VoiceCaptureSession> m_capture;
    std::shared_ptr<pilot::HandsFreeVoiceController> m_controller;
    bool m_isRecording = false;
    QList<double> m_levelHistory;
    QString m_inputDevice;
    bool m_suppressSave = false;
    bool m_isHandsFreeActive = false;
    pilot::HandsFreeState m_handsFreeState = pilot::HandsFreeState::Idle;
    platform::LocalizedMessage m_voiceNotice;
    bool m_monitoring = false;
    bool m_finishing = false;

    AsyncCommand* m_setInputModeCommand = nullptr;
    AsyncCommand* m_startHandsFreeCommand = nullptr;
    AsyncCommand* m_stopHandsFreeCommand = nullptr;
    AsyncCommand* m_captureNowCommand = nullptr;
    AsyncCommand* m_startRecordingCommand = nullptr;
    AsyncCommand* m_stopRecordingCommand = nullptr;
    AsyncCommand* m_cancelRecordingCommand = nullptr;
};

} // namespace vitrine
