/*
 * Gives an agent chat voice input in two ways, as a state object that a user interface can bind to
 * and drive through commands. In push-to-talk, a start creates a capture session, tick() polls its
 * time limits, and a stop transcribes it into the chat's question, which may then be sent. In
 * hands-free, a controller raises a transcript per utterance, the chat is asked, and the reply
 * goes back to the controller as it resumes listening. The current session and controller also
 * serve as identity marks: work that was posted or suspended compares its own pointer with them
 * before it changes state. Since the object can be destroyed while a coroutine is suspended, the
 * longer coroutines hold a QPointer to it and test that after waiting.
 */
#include "vitrine/agents/agent_chat_voice.h"

#include "pilot/agents/agent_chat_text.h"
#include "pilot/voice/recognition_prompt_builder.h"
#include "pilot/voice/voice_input_exception.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "platform/message_source.h"
#include "vitrine/agents/agent_chat_view_model.h"
#include "vitrine/agents/agent_message_view_model.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/messages.h"

#include <QLocale>
#include <QThread>

namespace vitrine {

namespace {

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// The speech components are QObjects that may still have events queued to them when they go.
template <typename T>
std::shared_ptr<T> Own(T* object)
{
    // Deletion is deferred to the object's event loop, so the last reference may be dropped even
    // inside a slot that the object itself is calling.
    return std::shared_ptr<T>(object, [](T* gone) { gone->deleteLater(); });
}

// The catalog is taken by value, so the coroutine frame keeps it alive until disposal ends, after
// the caller has returned.
QCoro::Task<void> DisposeCatalog(std::shared_ptr<pilot::IAudioInputCatalog> catalog)
{
    co_await catalog->DisposeAsync();
}

// Disposes a capture or a controller whose owner has gone.
template <typename T>
QCoro::Task<void> DisposeDetached(std::shared_ptr<T> component)
{
    // The caller does not wait for this, so an exception has no one to go to and ends here.
    try {
        co_await component->DisposeAsync();
    } catch (...) {
        // Its owner is gone; there is nobody to tell.
    }
}

// Turns a stored exception into display text by rethrowing it and letting the handlers sort it by
// type. Something that is neither a platform error nor a standard exception gives an empty string.
QString FailureMessage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::Error& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

// The settings are read from m_services and not from the parameter, which has been moved from by
// then. Without supplied settings the defaults apply. The level history starts at its full length,
// filled with zeros.
AgentChatVoice::AgentChatVoice(AgentChatViewModel* chat, AgentChatVoiceServices services, ChatInputMode mode)
    : ViewModelBase(chat)
    , m_chat(chat)
    , m_services(std::move(services))
    , m_settings(m_services.settings ? *m_services.settings : pilot::VoiceSettings::Default())
    , m_inputMode(mode)
    , m_levelHistory(LevelHistoryLength, 0.0)
{
    platform::ThrowIfNull(chat, "chat");
    // The state text is built on request and the notice is a localizable message, so neither value
    // changes with the language. Raising their signals makes bound views read them again in the
    // new one.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        Q_EMIT handsFreeStateChanged();
        Q_EMIT voiceNoticeChanged();
    });
}

AgentChatVoice::~AgentChatVoice()
{
    // The microphone is let go with the chat; nothing reaches this object any more.
    if (m_capture) {
        // Disconnecting comes first, so that signals raised during the disposal cannot reach a
        // half-destroyed object. The reference then moves into the detached coroutine, which keeps
        // the session alive until it has been disposed.
        disconnect(m_capture.get(), nullptr, this, nullptr);
        platform::FireAndForget(DisposeDetached(std::move(m_capture)), Key(CrashSource));
    }
    if (m_controller) {
        disconnect(m_controller.get(), nullptr, this, nullptr);
        platform::FireAndForget(DisposeDetached(std::move(m_controller)), Key(CrashSource));
    }
}

// -- state --------------------------------------------------------------------------------

QVariantList AgentChatVoice::LevelHistoryVariant() const
{
    QVariantList levels;
    for (const double level : m_levelHistory)
        levels.append(level);
    return levels;
}

// States without a case of their own, Idle among them, read as off.
QString AgentChatVoice::HandsFreeStateText() const
{
    switch (m_handsFreeState) {
    case pilot::HandsFreeState::Capturing:
        return Text(Key(StateCapturingKey));
    case pilot::HandsFreeState::Processing:
        return Text(Key(StateTranscribingKey));
    case pilot::HandsFreeState::Listening:
        return Text(Key(StateListeningKey));
    case pilot::HandsFreeState::Error:
        return Text(Key(StateFailedKey));
    default:
        return Text(Key(StateOffKey));
    }
}

bool AgentChatVoice::CanUseVoice() const
{
    return m_chat && !m_chat->IsBusy() && m_services.recognizerFactory && m_settings.Enabled();
}

bool AgentChatVoice::CanUseHandsFree() const
{
    return IsHandsFreeMode() && m_services.recognizerFactory && m_services.monitorFactory;
}

// Recognition follows the chat's interface language when there is a chat, and the saved language
// otherwise. The result is a separate value; m_settings keeps its own language.
pilot::VoiceSettings AgentChatVoice::CurrentVoiceSettings() const
{
    return m_settings.WithLanguage(m_chat ? m_chat->UiLanguageCode() : m_settings.Language());
}

void AgentChatVoice::OnBusyChanged()
{
    Q_EMIT canUseVoiceChanged();
    // Commands are created on first request, so this one may not exist yet.
    if (m_startRecordingCommand)
        m_startRecordingCommand->RaiseCanExecuteChanged();
}

// Reads and clears the mark in one step, so it counts for one question. StopRecordingAsync sets it
// when a transcript is left in the question box for the user to send.
bool AgentChatVoice::TakeNextQuestionSpoken()
{
    const bool spoken = m_nextQuestionSpoken;
    SetNextQuestionSpoken(false);
    return spoken;
}

void AgentChatVoice::SetIsRecording(bool value)
{
    if (SetField(m_isRecording, value))
        Q_EMIT isRecordingChanged();
}

void AgentChatVoice::SetIsHandsFreeActive(bool value)
{
    if (SetField(m_isHandsFreeActive, value))
        Q_EMIT isHandsFreeActiveChanged();
}

void AgentChatVoice::SetHandsFreeState(pilot::HandsFreeState state)
{
    if (SetField(m_handsFreeState, state))
        Q_EMIT handsFreeStateChanged();
}

void AgentChatVoice::SetVoiceNotice(const platform::LocalizedMessage& value)
{
    if (SetField(m_voiceNotice, value))
        Q_EMIT voiceNoticeChanged();
}

void AgentChatVoice::SetInputMode(ChatInputMode mode)
{
    if (SetField(m_inputMode, mode))
        Q_EMIT inputModeChanged();
}

void AgentChatVoice::ClearLevels()
{
    m_levelHistory.fill(0.0);
    Q_EMIT levelHistoryChanged();
}

// Runs the action at once when already on this object's thread, otherwise queues it there. A
// queued action runs later, so it must check again that what it refers to is still current; Qt
// drops it if this object has been destroyed.
void AgentChatVoice::PostToUi(std::function<void()> action)
{
    if (QThread::currentThread() == thread())
        action();
    else
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void AgentChatVoice::CopyCaptureState()
{
    if (!m_capture)
        return;
    SetTranscript(m_capture->Transcript());
    // One level leaves at the front as one joins at the end, so the history keeps its fixed
    // length. This relies on the list never being empty, which the constructor and ClearLevels()
    // preserve by filling instead of clearing.
    m_levelHistory.removeFirst();
    m_levelHistory.append(m_capture->Level());
    Q_EMIT levelHistoryChanged();
}

void AgentChatVoice::CopyControllerState()
{
    if (!m_controller)
        return;
    SetHandsFreeState(m_controller->State());
    SetVoiceLevel(m_controller->Level());
    // Between utterances the live text is empty and the last finished text stays visible instead.
    SetLiveTranscript(m_controller->LiveText().isEmpty() ? m_controller->LastText() : m_controller->LiveText());
    const std::optional<platform::LocalizedMessage>& notice = m_controller->Error();
    // No error gives an empty message, which also removes a notice left by an earlier state.
    SetVoiceNotice(notice ? *notice : platform::LocalizedMessage());
}

// -- devices ------------------------------------------------------------------------------

void AgentChatVoice::LoadInputDevices()
{
    QStringList devices;
    const std::shared_ptr<pilot::IAudioInputCatalog> catalog
        = m_services.audioCatalogFactory ? m_services.audioCatalogFactory() : nullptr;
    if (catalog) {
        try {
            devices = catalog->GetInputDevices();
        } catch (const pilot::VoiceInputException&) {
        } catch (const platform::IoError&) {
            // A list the platform cannot give is an empty one.
        }
        // Disposal runs on its own, so the list is available without waiting for it.
        platform::FireAndForget(DisposeCatalog(catalog), Key(CrashSource));
    }
    // The list must be in place before the saved device is resolved, as the resolution works on
    // m_inputDevices.
    SetInputDevices(devices);
    const std::optional<QString> resolved = m_settings.ResolveInputDevice(&m_inputDevices);
    // Choosing the device here restores a saved preference and is not a choice by the user.
    // Without the flag, SetInputDevice() would write it back to the store on each load.
    m_suppressSave = true;
    // A resolved name counts only if it is in the current list; otherwise the selection is empty.
    SetInputDevice(resolved && !resolved->isEmpty() && m_inputDevices.contains(*resolved) ? *resolved : QString());
    m_suppressSave = false;
}

void AgentChatVoice::SetInputDevice(const QString& name)
{
    if (!SetField(m_inputDevice, name))
        return;
    Q_EMIT inputDeviceChanged();
    PersistInputDevice();
}

// An empty selection is not written, so a preferred device that is unplugged now stays the saved
// preference for when it returns.
void AgentChatVoice::PersistInputDevice()
{
    if (m_suppressSave || m_inputDevice.isEmpty())
        return;
    // The position is stored beside the name and is -1 if the name is not in the list.
    const qint32 index = qint32(m_inputDevices.indexOf(m_inputDevice));
    m_settings = m_settings.WithInputDeviceName(m_inputDevice).WithInputDeviceIndex(index);
    // Over the stored record, so that what the voice settings window saved meanwhile stays.
    if (m_services.settingsStore)
        m_services.settingsStore->Save(
            m_services.settingsStore->Load().WithInputDeviceName(m_inputDevice).WithInputDeviceIndex(index));
}

// -- push-to-talk -------------------------------------------------------------------------

QString AgentChatVoice::FormatElapsed(std::chrono::steady_clock::duration elapsed)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const qint64 minutes = seconds / 60;
    return QLocale::c().toString(minutes) + u':' + QStringLiteral("%1").arg(seconds % 60, 2, 10, QChar(u'0'));
}

// Starts a push-to-talk session, or does nothing if one exists or voice cannot be used now. A
// VoiceInputException is shown in the chat and ends here; other failures are rethrown to the
// caller once the session has been disposed.
QCoro::Task<void> AgentChatVoice::StartRecordingAsync(platform::CancellationToken cancellation)
{
    if (m_isRecording || m_capture || !CanUseVoice())
        co_return;
    m_chat->SetStatusMessage({});
    m_chat->SetErrorMessage({});
    const pilot::VoiceSettings settings = CurrentVoiceSettings();
    const std::shared_ptr<pilot::ISpeechRecognizer> recognizer = m_services.recognizerFactory(settings);
    if (!recognizer)
        co_return;
    const std::shared_ptr<pilot::VoiceCaptureSession> capture
        = Own(new pilot::VoiceCaptureSession(recognizer, settings, m_services.clock, true));
    // Stored before the start is awaited, so that a stop or cancel can find the session while it
    // is still starting and a second start is refused.
    m_capture = capture;
    // The handlers hold a raw pointer, since a shared one inside the session's own connection
    // would keep the session alive. They compare it and never dereference it, so a late call from
    // a replaced session is ignored.
    pilot::VoiceCaptureSession* const session = capture.get();
    connect(session, &pilot::VoiceCaptureSession::stateChanged, this, [this, session] {
        PostToUi([this, session] {
            if (m_capture.get() == session)
                CopyCaptureState();
        });
    });
    const QString prompt = pilot::RecognitionPromptBuilder::Build(m_chat->Definition());
    const QPointer<AgentChatViewModel> chat(m_chat);
    // Either object may be destroyed while the start is awaited, so both are watched separately.
    const QPointer<AgentChatVoice> self(this);
    std::exception_ptr failure;
    try {
        co_await capture->StartAsync(prompt, cancellation);
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is kept and dealt
        // with below, where the session can be disposed with an await.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        bool known = false;
        try {
            std::rethrow_exception(failure);
        } catch (const pilot::VoiceInputException& error) {
            known = true;
            if (chat) {
                chat->SetStatusMessage(error.Error(), true);
                chat->SetErrorMessage(PlainMessage(error.Detail()));
            }
        } catch (...) {
        }
        // A cancel or stop during the start may already have taken this session away; a newer one
        // must not be disposed in its place. After this wait only local variables are used, as
        // this object may be gone.
        if (m_capture == capture)
            co_await DisposeCaptureAsync();
        if (!known)
            std::rethrow_exception(failure);
        co_return;
    }
    // Cancelled or stopped while it started.
    if (m_capture == capture)
        SetIsRecording(true);
}

// Refreshes the elapsed time and the near-limit warning, and stops the recording once the session
// reports that a limit is reached. It is called from tick().
QCoro::Task<void> AgentChatVoice::MonitorRecordingAsync()
{
    if (!m_capture || !m_isRecording || m_monitoring)
        co_return;
    SetRecordingTime(FormatElapsed(m_capture->Elapsed()));
    SetIsNearTimeLimit(m_capture->IsNearTimeLimit());
    const pilot::VoiceLimitCheck check = m_capture->CheckLimits();
    if (!check.ShouldStop)
        co_return;
    const QPointer<AgentChatVoice> self(this);
    // Stopping includes transcription and perhaps the whole ask, during which further ticks
    // arrive. The flag keeps them from starting a second stop.
    m_monitoring = true;
    std::exception_ptr failure;
    try {
        co_await StopRecordingAsync(check.Reason);
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag is cleared after a failure too, or later recordings would no longer be monitored;
    // the failure is then passed on.
    if (self)
        m_monitoring = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Ends the session, transcribes it and adds the text to the chat's question. With automatic
// sending on, the question is asked at once; otherwise it waits for the user, marked as spoken.
QCoro::Task<void> AgentChatVoice::StopRecordingAsync(pilot::VoiceStopReason reason)
{
    if (!m_capture)
        co_return;
    // The local reference keeps the session alive through the transcription, even if a cancel
    // clears m_capture meanwhile.
    const std::shared_ptr<pilot::VoiceCaptureSession> capture = m_capture;
    const QPointer<AgentChatVoice> self(this);
    std::optional<pilot::VoiceCaptureResult> result;
    std::exception_ptr failure;
    try {
        result = co_await capture->StopAndTranscribeAsync(reason, {});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    SetIsRecording(false);
    SetTranscript(QString());
    // A cancel during the transcription may have disposed the session already.
    if (m_capture == capture)
        co_await DisposeCaptureAsync();
    if (failure)
        std::rethrow_exception(failure);
    // The disposal above was another wait, so both objects are checked again.
    if (!self || !m_chat)
        co_return;
    // Without a failure the result is set, so it can be dereferenced from here on.
    if (!result->HasText()) {
        if (result->Message())
            m_chat->SetStatusMessage(*result->Message(), true);
        co_return;
    }
    const QString typed = m_chat->Question();
    // Only trailing white space is cut, so one space joins the two parts: "Compare " and "the
    // totals" become "Compare the totals". A question that is blank throughout is replaced by the
    // transcript.
    QString kept = typed;
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    m_chat->SetQuestion(typed.trimmed().isEmpty() ? result->Text() : kept + u' ' + result->Text());
    const bool cut = reason == pilot::VoiceStopReason::TimeLimit;
    if (cut)
        m_chat->SetStatusMessage(PanelMessage(Key(TimeLimitReachedKey)), true);
    if (!m_settings.AutoSend()) {
        SetNextQuestionSpoken(true);
        co_return;
    }
    const QPointer<AgentChatViewModel> chat(m_chat);
    co_await chat->AskAsync(true);
    // The ask clears the status: a question cut by the time limit still says so.
    if (chat && cut && chat->StatusMessage().isEmpty())
        chat->SetStatusMessage(PanelMessage(Key(TimeLimitReachedKey)), true);
}

// Drops the recording: the partial transcript is cleared and the chat's question stays as it was.
QCoro::Task<void> AgentChatVoice::CancelRecordingAsync()
{
    if (!m_capture)
        co_return;
    const std::shared_ptr<pilot::VoiceCaptureSession> capture = m_capture;
    const QPointer<AgentChatVoice> self(this);
    co_await capture->CancelAsync();
    if (!self)
        co_return;
    SetIsRecording(false);
    SetTranscript(QString());
    if (m_capture == capture)
        co_await DisposeCaptureAsync();
}

// Resets the display even when there is no session, the time going back to "0:00". The session is
// taken out of m_capture before the wait, so updates already posted for it fail their identity
// check.
QCoro::Task<void> AgentChatVoice::DisposeCaptureAsync()
{
    ClearLevels();
    SetRecordingTime(FormatElapsed({}));
    SetIsNearTimeLimit(false);
    if (!m_capture)
        co_return;
    const std::shared_ptr<pilot::VoiceCaptureSession> capture = std::move(m_capture);
    m_capture.reset();
    disconnect(capture.get(), nullptr, this, nullptr);
    co_await capture->DisposeAsync();
}

// -- hands-free ---------------------------------------------------------------------------

QString AgentChatVoice::GreetingText() const
{
    return MessageText(pilot::AgentChatText::TimeGreeting(m_chat ? m_chat->Now() : QDateTime::currentDateTime()));
}

// An exception that carries its own localized message is shown with it, provided the message has a
// key. Anything else gets the general failure text, a separator and the plain text from
// FailureMessage().
platform::LocalizedMessage AgentChatVoice::ExceptionMessage(std::exception_ptr failure) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::IMessageSource& source) {
        const platform::LocalizedMessage message = source.UserMessage();
        if (!message.Key().isEmpty())
            return message;
    } catch (...) {
    }
    return ConcatMessage({PanelMessage(Key(VoiceFailedKey)), PlainMessage(QString::fromUtf8(FailedSeparator)),
        PlainMessage(FailureMessage(failure))});
}

QCoro::Task<void> AgentChatVoice::ChangeInputModeAsync(ChatInputMode mode)
{
    SetInputMode(mode);
    // The mode is already changed while hands-free shuts down. Switching to hands-free does not
    // start listening; that needs StartHandsFreeAsync().
    if (mode == ChatInputMode::PushToTalk && m_isHandsFreeActive)
        co_await StopHandsFreeAsync();
}

// Builds a controller, connects it and starts it with a greeting. Cancellation leads to a quiet
// stop, while other failures leave the error state and a notice behind.
QCoro::Task<void> AgentChatVoice::StartHandsFreeAsync(platform::CancellationToken cancellation)
{
    if (m_isHandsFreeActive || !CanUseHandsFree())
        co_return;
    m_chat->SetStatusMessage({});
    m_chat->SetErrorMessage({});
    SetVoiceNotice({});
    const pilot::VoiceSettings settings = CurrentVoiceSettings();
    const std::shared_ptr<pilot::ISpeechRecognizer> recognizer = m_services.recognizerFactory(settings);
    const std::shared_ptr<pilot::IVoiceActivityMonitor> monitor = m_services.monitorFactory();
    if (!recognizer || !monitor)
        co_return;
    const std::shared_ptr<pilot::HandsFreeVoiceController> controller
        = Own(new pilot::HandsFreeVoiceController(recognizer, monitor, settings, m_services.clock));
    // As with a recording, the controller is stored and marked active before the wait, so a second
    // start is refused and a stop during the start finds it.
    m_controller = controller;
    pilot::HandsFreeVoiceController* const raw = controller.get();
    connect(raw, &pilot::HandsFreeVoiceController::stateChanged, this, [this, raw] {
        PostToUi([this, raw] {
            if (m_controller.get() == raw)
                CopyControllerState();
        });
    });
    connect(raw, &pilot::HandsFreeVoiceController::transcriptReady, this,
        [this, raw](const pilot::VoiceTranscriptEventArgs& args) {
            // The arguments are copied into the posted action, because the signal's reference may
            // no longer be valid when it runs.
            PostToUi([this, raw, args] {
                if (m_controller.get() == raw)
                    platform::FireAndForget(ProcessTranscriptAsync(args), Key(CrashSource));
            });
        });
    SetIsHandsFreeActive(true);
    const QString prompt = pilot::RecognitionPromptBuilder::Build(m_chat->Definition());
    const QString greeting = GreetingText();
    const QPointer<AgentChatVoice> self(this);
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        co_await controller->StartAsync(prompt, greeting, cancellation);
    } catch (const platform::OperationCanceled&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (cancelled)
        co_await StopHandsFreeAsync();
    else if (failure)
        co_await FailHandsFreeAsync(failure);
}

QCoro::Task<void> AgentChatVoice::FailHandsFreeAsync(std::exception_ptr failure)
{
    const QPointer<AgentChatVoice> self(this);
    // The stop comes first because it sets the state to Idle; in the other order it would wipe out
    // the error state set below.
    co_await StopHandsFreeAsync();
    if (!self)
        co_return;
    SetHandsFreeState(pilot::HandsFreeState::Error);
    SetVoiceNotice(ExceptionMessage(failure));
    if (m_chat)
        m_chat->SetErrorMessage(PlainMessage(FailureMessage(failure)));
}

// Can be called at any time, also without a controller, when it just resets the state. It leaves
// the voice notice alone, so callers can set one afterwards that stays.
QCoro::Task<void> AgentChatVoice::StopHandsFreeAsync()
{
    const QPointer<AgentChatVoice> self(this);
    if (m_controller) {
        // The member is emptied before the wait, so a second stop does not dispose the same
        // controller again, and posted transcripts or states from it are ignored.
        const std::shared_ptr<pilot::HandsFreeVoiceController> controller = std::move(m_controller);
        m_controller.reset();
        disconnect(controller.get(), nullptr, this, nullptr);
        try {
            co_await controller->DisposeAsync();
        } catch (...) {
            // Going is all that is asked of it.
        }
    }
    if (!self)
        co_return;
    SetIsHandsFreeActive(false);
    SetHandsFreeState(pilot::HandsFreeState::Idle);
    SetVoiceLevel(0.0);
    SetLiveTranscript(QString());
}

QCoro::Task<void> AgentChatVoice::CaptureNowAsync()
{
    if (!m_controller)
        co_return;
    const std::shared_ptr<pilot::HandsFreeVoiceController> controller = m_controller;
    co_await controller->CaptureNowAsync();
}

// Called from tick(); ends the utterance in progress when the controller reports that a limit is
// reached. The flag m_finishing keeps later ticks out while this is running. Cancellation is not
// treated as a failure, but other exceptions end hands-free.
QCoro::Task<void> AgentChatVoice::FinishUtteranceAsync()
{
    if (!m_controller || !m_isHandsFreeActive || m_finishing)
        co_return;
    const pilot::VoiceLimitCheck check = m_controller->CheckLimits();
    if (!check.ShouldStop)
        co_return;
    const std::shared_ptr<pilot::HandsFreeVoiceController> controller = m_controller;
    const QPointer<AgentChatVoice> self(this);
    m_finishing = true;
    std::exception_ptr failure;
    try {
        co_await controller->FinishUtteranceAsync(check.Reason);
    } catch (const platform::OperationCanceled&) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_finishing = false;
    if (failure)
        co_await FailHandsFreeAsync(failure);
}

void AgentChatVoice::tick()
{
    const QPointer<AgentChatVoice> self(this);
    // The lambda captures nothing and takes the pointer as a parameter, which is copied into the
    // coroutine frame. A capture would live in the lambda object, which is gone once tick()
    // returns while the coroutine may still be suspended.
    const auto run = [](QPointer<AgentChatVoice> voice) -> QCoro::Task<void> {
        co_await voice->MonitorRecordingAsync();
        // The first step may wait through a whole transcription, so the object is checked again
        // before the second.
        if (voice)
            co_await voice->FinishUtteranceAsync();
    };
    platform::FireAndForget(run(self), Key(CrashSource));
}

// Handles one utterance and keeps hands-free going if that fails: the error goes to the chat and
// the controller resumes listening with a failure cue. Only if resuming fails too does hands-free
// stop, with that second failure as its notice. The arguments are taken by value because the
// caller does not wait.
QCoro::Task<void> AgentChatVoice::ProcessTranscriptAsync(pilot::VoiceTranscriptEventArgs args)
{
    if (!m_controller)
        co_return;
    const std::shared_ptr<pilot::HandsFreeVoiceController> controller = m_controller;
    const QPointer<AgentChatVoice> self(this);
    std::exception_ptr failure;
    try {
        co_await HandleUtteranceAsync(controller, args.Text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    if (m_chat)
        m_chat->SetErrorMessage(PlainMessage(FailureMessage(failure)));
    const QString cue = Text(Key(AgentChatViewModel::RunFailedKey));
    std::exception_ptr second;
    try {
        co_await controller->ResumeListeningAsync(cue, {});
    } catch (...) {
        second = std::current_exception();
    }
    if (!self || !second)
        co_return;
    co_await StopHandsFreeAsync();
    if (!self)
        co_return;
    SetHandsFreeState(pilot::HandsFreeState::Error);
    SetVoiceNotice(ExceptionMessage(second));
}

// Finds what to say after an ask by walking the messages from the newest back, skipping those that
// are not answers. The newest answer decides: a failed one gives its failure message, a completed
// one its spoken text. If it is unfinished the search ends, so with a completed answer followed by
// an unfinished one, the older is not repeated and hasReply stays false.
platform::LocalizedMessage AgentChatVoice::ReplyForLastAnswer(bool& hasReply) const
{
    hasReply = false;
    if (!m_chat)
        return PanelMessage(Key(NoAnswerKey));
    const QList<AgentMessageViewModel*> messages = m_chat->MessageList();
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const AgentMessageViewModel* message = *it;
        if (!message->IsAnswer())
            continue;
        if (message->IsFailed()) {
            hasReply = true;
            return message->FailureMessage();
        }
        if (!message->IsCompleted())
            break;
        hasReply = true;
        // A good answer that cannot be spoken is on the screen: listening goes on.
        return message->SpokenText().isEmpty() ? PanelMessage(Key(AnswerOnScreenKey))
                                               : PlainMessage(message->SpokenText());
    }
    return PanelMessage(Key(NoAnswerKey));
}

QCoro::Task<void> AgentChatVoice::HandleUtteranceAsync(
    std::shared_ptr<pilot::HandsFreeVoiceController> controller, QString text)
{
    const QPointer<AgentChatVoice> self(this);
    const QPointer<AgentChatViewModel> chat(m_chat);
    // A bare greeting is answered with a greeting and never reaches the chat as a question.
    if (pilot::AgentChatText::IsGreeting(text)) {
        const QString greeting = GreetingText();
        co_await controller->ResumeListeningAsync(greeting, {});
        co_return;
    }
    if (!chat)
        co_return;
    chat->SetQuestion(text);
    co_await chat->AskAsync(true);
    // Hands-free may have been stopped, or stopped and started again, while the question was being
    // answered. The reply then belongs to a controller no longer in use and is dropped.
    if (!self || !chat || m_controller != controller)
        co_return;
    bool hasReply = false;
    const platform::LocalizedMessage reply = ReplyForLastAnswer(hasReply);
    // Listening again would capture the next utterance only to drop it: a question waiting for
    // the sign-in, or one without an answer, ends hands-free here, the reply as its notice.
    if (chat->ShowConnectForm() || !hasReply) {
        co_await StopHandsFreeAsync();
        // Set after the stop, on a view that no longer listens, so the reply is read there and not
        // spoken.
        if (self)
            SetVoiceNotice(reply);
        co_return;
    }
    const QString spoken = MessageText(reply);
    co_await controller->ResumeListeningAsync(spoken, {});
}

// -- commands -----------------------------------------------------------------------------

AsyncCommand* AgentChatVoice::SetInputModeCommand()
{
    // The commands are created on first request and have this object as parent, so Qt deletes them
    // along with it.
    if (!m_setInputModeCommand)
        m_setInputModeCommand = new AsyncCommand(
            [this](QVariant parameter) {
                // The value 1 selects the second mode and any other number the first, so a
                // parameter such as 7 cannot produce an invalid mode.
                return ChangeInputModeAsync(static_cast<ChatInputMode>(IntegerParameter(parameter) == 1 ? 1 : 0));
            },
            {}, this);
    return m_setInputModeCommand;
}

AsyncCommand* AgentChatVoice::StartHandsFreeCommand()
{
    if (!m_startHandsFreeCommand)
        m_startHandsFreeCommand = new AsyncCommand([this](QVariant) { return StartHandsFreeAsync(); }, {}, this);
    return m_startHandsFreeCommand;
}

AsyncCommand* AgentChatVoice::StopHandsFreeCommand()
{
    if (!m_stopHandsFreeCommand)
        m_stopHandsFreeCommand = new AsyncCommand([this](QVariant) { return StopHandsFreeAsync(); }, {}, this);
    return m_stopHandsFreeCommand;
}

AsyncCommand* AgentChatVoice::CaptureNowCommand()
{
    if (!m_captureNowCommand)
        m_captureNowCommand = new AsyncCommand([this](QVariant) { return CaptureNowAsync(); }, {}, this);
    return m_captureNowCommand;
}

AsyncCommand* AgentChatVoice::StartRecordingCommand()
{
    // This command has a condition, so OnBusyChanged() has to tell it when the chat becomes busy
    // or free.
    if (!m_startRecordingCommand)
        m_startRecordingCommand = new AsyncCommand(
            [this](QVariant) { return StartRecordingAsync(); }, [this] { return CanUseVoice(); }, this);
    return m_startRecordingCommand;
}

AsyncCommand* AgentChatVoice::StopRecordingCommand()
{
    if (!m_stopRecordingCommand)
        m_stopRecordingCommand = new AsyncCommand(
            [this](QVariant parameter) {
                // The button and the shortcut give none: the user stops.
                const pilot::VoiceStopReason reason = parameter.isValid() && !parameter.isNull()
                    ? static_cast<pilot::VoiceStopReason>(IntegerParameter(parameter))
                    : pilot::VoiceStopReason::User;
                return StopRecordingAsync(reason);
            },
            {}, this);
    return m_stopRecordingCommand;
}

AsyncCommand* AgentChatVoice::CancelRecordingCommand()
{
    if (!m_cancelRecordingCommand)
        m_cancelRecordingCommand = new AsyncCommand([this](QVariant) { return CancelRecordingAsync(); }, {}, this);
    return m_cancelRecordingCommand;
}

} // namespace vitrine
