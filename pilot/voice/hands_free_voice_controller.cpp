/*
 * Drives a listen, record and deliver cycle as coroutines that queue for turns. Start, resume,
 * capture-now and finish check the state, note m_generation, wait for their turn and then check
 * both again, since either may have changed in the queue. Captures begin in BeginCaptureAsync, and
 * a finished one either yields text and leaves the state at Processing until a resume, or is
 * replaced by a new capture. Interrupt acts outside the queue: it raises m_generation, which the
 * running operation compares with its noted value after its awaits.
 */
#include "pilot/voice/hands_free_voice_controller.h"

#include "pilot/voice/voice_input_exception.h"
#include "pilot/voice/voice_log.h"
#include "platform/async.h"
#include "platform/errors.h"

namespace pilot {

HandsFreeVoiceController::HandsFreeVoiceController(std::shared_ptr<ISpeechRecognizer> recognizer,
    std::shared_ptr<IVoiceActivityMonitor> monitor, VoiceSettings settings, VoiceClock clock, QObject* parent)
    : QObject(parent)
    , m_recognizer(std::move(recognizer))
    , m_monitor(std::move(monitor))
    , m_settings(std::move(settings))
    , m_clock(clock ? std::move(clock) : SystemVoiceClock())
{
    // The checks read the members because the parameters have already been moved from.
    platform::ThrowIfNull(m_recognizer, "recognizer");
    platform::ThrowIfNull(m_monitor, "monitor");
}

HandsFreeVoiceController::~HandsFreeVoiceController()
{
    // The session is released through deleteLater and can outlive this object, so it is cut off
    // here, before the members its slot uses are destroyed.
    if (m_session)
        disconnect(m_session.get(), nullptr, this, nullptr);
}

std::chrono::steady_clock::duration HandsFreeVoiceController::CaptureElapsed() const
{
    return m_session ? m_session->Elapsed() : std::chrono::steady_clock::duration::zero();
}

platform::CancellationToken HandsFreeVoiceController::SourceToken() const
{
    return m_source ? m_source->Token() : platform::CancellationToken();
}

QCoro::Task<void> HandsFreeVoiceController::StartAsync(QString prompt, QString cue, platform::CancellationToken token)
{
    // In a coroutine this error is stored in the task and reaches the caller when the task is
    // awaited, not at the call itself.
    if (cue.isNull())
        throw platform::ArgumentNullError(QStringLiteral("cue"));
    // Checked as called and again once it is this operation's turn.
    if (m_state != HandsFreeState::Idle)
        co_return;
    // Noted before queueing, so that a pause called while this operation waits for its turn is
    // detected; read afterwards, it would already hold the new value.
    const quint64 generation = m_generation;
    const OperationTurns::Turn turn = co_await m_turns.WaitForTurn(m_turns.TakeTicket());
    if (IsSuperseded(generation) || m_state != HandsFreeState::Idle)
        co_return;
    m_prompt = prompt.isNull() ? QStringLiteral("") : prompt;
    m_error.reset();
    // Linked, so that either the caller's token or Interrupt ends this run. Later captures from
    // CaptureNowAsync and FinishUtteranceAsync use the same source.
    m_source = platform::CancellationSource::CreateLinked(token);
    const platform::CancellationToken sourceToken = m_source->Token();

    std::exception_ptr waitFailure;
    if (!cue.trimmed().isEmpty()) {
        try {
            co_await WaitForSpeechAsync(cue, sourceToken);
        } catch (...) {
            waitFailure = std::current_exception();
        }
    }
    if (!IsSuperseded(generation))
        co_await BeginCaptureAsync(sourceToken, generation);
    // Rethrown only now, so the caller learns of the failed wait although the capture has been
    // started.
    if (waitFailure)
        std::rethrow_exception(waitFailure);
}

// Unlike a start, this keeps the prompt and the recorded error, and it passes on the caller's
// token without linking it to m_source; Interrupt ends the wait here by stopping the monitor.
QCoro::Task<void> HandsFreeVoiceController::ResumeListeningAsync(QString cue, platform::CancellationToken token)
{
    if (cue.isNull())
        throw platform::ArgumentNullError(QStringLiteral("cue"));
    if (m_state == HandsFreeState::Idle)
        co_return;
    const quint64 generation = m_generation;
    const OperationTurns::Turn turn = co_await m_turns.WaitForTurn(m_turns.TakeTicket());
    if (IsSuperseded(generation) || m_state == HandsFreeState::Idle)
        co_return;
    std::exception_ptr waitFailure;
    if (!cue.trimmed().isEmpty()) {
        m_lastText = cue;
        try {
            co_await WaitForSpeechAsync(cue, token);
        } catch (...) {
            waitFailure = std::current_exception();
        }
    }
    if (!IsSuperseded(generation) && m_state != HandsFreeState::Idle)
        co_await BeginCaptureAsync(token, generation);
    if (waitFailure)
        std::rethrow_exception(waitFailure);
}

QCoro::Task<void> HandsFreeVoiceController::CaptureNowAsync()
{
    // The wait under way ends now; the operation that waited then begins the capture, and
    // this one finds the controller capturing and leaves it so.
    if (m_state != HandsFreeState::Listening)
        co_return;
    m_monitor->Stop();
    const quint64 generation = m_generation;
    const OperationTurns::Turn turn = co_await m_turns.WaitForTurn(m_turns.TakeTicket());
    if (IsSuperseded(generation) || m_state != HandsFreeState::Listening)
        co_return;
    // Reached when the earlier operation left the state at Listening, for example because its
    // capture failed with something other than a VoiceInputException.
    m_monitor->Stop();
    co_await BeginCaptureAsync(SourceToken(), generation);
}

QCoro::Task<QString> HandsFreeVoiceController::FinishUtteranceAsync(VoiceStopReason reason)
{
    if (!m_session || m_state != HandsFreeState::Capturing)
        co_return QStringLiteral("");
    const quint64 generation = m_generation;
    const OperationTurns::Turn turn = co_await m_turns.WaitForTurn(m_turns.TakeTicket());
    if (IsSuperseded(generation) || !m_session || m_state != HandsFreeState::Capturing)
        co_return QStringLiteral("");
    // The empty token keeps a pause from cancelling the transcription; the result is discarded by
    // the generation check below instead.
    const VoiceCaptureResult result = co_await m_session->StopAndTranscribeAsync(reason, {});
    co_await DropCaptureAsync();
    m_liveText = QStringLiteral("");
    // A pause called meanwhile wins: nothing is delivered and nothing starts again.
    if (IsSuperseded(generation))
        co_return QStringLiteral("");
    if (!result.HasText()) {
        co_await BeginCaptureAsync(SourceToken(), generation);
        co_return QStringLiteral("");
    }
    m_lastText = result.Text();
    // The state and the last text are set before the signal, so a slot that resumes listening
    // finds the controller active; its operation then queues behind this one.
    SetState(HandsFreeState::Processing);
    Q_EMIT transcriptReady(VoiceTranscriptEventArgs{result.Text()});
    co_return result.Text();
}

VoiceLimitCheck HandsFreeVoiceController::CheckLimits() const
{
    if (m_state == HandsFreeState::Capturing && m_session)
        return m_session->CheckLimits();
    return VoiceLimitCheck::NoStop();
}

QCoro::Task<void> HandsFreeVoiceController::PauseAsync()
{
    // Done before queueing, since otherwise the pause would sit behind the very wait it is meant
    // to end.
    Interrupt();
    const OperationTurns::Turn turn = co_await m_turns.WaitForTurn(m_turns.TakeTicket());
    co_await PauseWithTurnAsync();
}

QCoro::Task<void> HandsFreeVoiceController::DisposeAsync()
{
    if (m_disposed)
        co_return;
    Interrupt();
    // Set before the turn is awaited, so operations already queued and calls made from now on both
    // count as superseded.
    m_disposed = true;
    const OperationTurns::Turn turn = co_await m_turns.WaitForTurn(m_turns.TakeTicket());
    // PauseAsync would queue for a turn while this operation holds one and so never finish. The
    // pause also drops the session before the recognizer it uses is released.
    co_await PauseWithTurnAsync();
    m_source.reset();
    co_await m_recognizer->DisposeAsync();
    disconnect(m_monitor.get(), nullptr, this, nullptr);
    co_await m_monitor->DisposeAsync();
}

void HandsFreeVoiceController::Interrupt()
{
    // Raised first, so an operation that Stop or Cancel wakes at once already sees the change: one
    // that noted 4 finds 5 and begins no capture.
    ++m_generation;
    m_monitor->Stop();
    if (m_source)
        m_source->Cancel();
}

QCoro::Task<void> HandsFreeVoiceController::PauseWithTurnAsync()
{
    co_await DropCaptureAsync();
    // Cleared before SetState, so a slot on stateChanged reads the emptied values.
    m_liveText = QStringLiteral("");
    m_lastText = QStringLiteral("");
    m_level = 0;
    SetState(HandsFreeState::Idle);
}

QCoro::Task<void> HandsFreeVoiceController::WaitForSpeechAsync(QString cue, platform::CancellationToken token)
{
    SetState(HandsFreeState::Listening);
    m_monitorLevel = connect(m_monitor.get(), &IVoiceActivityMonitor::levelChanged, this,
        &HandsFreeVoiceController::OnMonitorLevel, Qt::AutoConnection);
    std::exception_ptr failure;
    try {
        co_await m_monitor->WaitForSpeechAsync(std::move(cue), token);
    } catch (const VoiceInputException& e) {
        // A voice failure is recorded and not rethrown, so the capture still follows; other
        // failures are held until the level connection is undone.
        m_error = e.Error();
    } catch (const platform::OperationCanceled&) {
        // A stopped or cancelled wait ends as one that heard speech: the capture begins.
    } catch (...) {
        failure = std::current_exception();
    }
    disconnect(m_monitorLevel);
    m_monitorLevel = {};
    m_level = 0;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> HandsFreeVoiceController::BeginCaptureAsync(platform::CancellationToken token, quint64 generation)
{
    co_await DropCaptureAsync();
    if (IsSuperseded(generation))
        co_return;
    // With deleteLater, dropping the last reference inside one of the session's own signals does
    // not destroy it in mid-emission.
    const SessionPointer session(new VoiceCaptureSession(m_recognizer, m_settings, m_clock, false), SessionDeleter{});
    connect(session.get(), &VoiceCaptureSession::stateChanged, this, &HandsFreeVoiceController::OnCaptureStateChanged);
    // Assigned before the start, because OnCaptureStateChanged ignores signals from a session that
    // is not the current one.
    m_session = session;

    std::optional<platform::LocalizedMessage> refused;
    std::exception_ptr failure;
    try {
        co_await session->StartAsync(m_prompt, token);
    } catch (const VoiceInputException& e) {
        // Kept for later because co_await is not allowed inside a catch handler, and dropping the
        // session needs it.
        refused = e.Error();
    } catch (...) {
        failure = std::current_exception();
    }
    if (IsSuperseded(generation)) {
        // The pause that superseded this start drops the session, and with it the recording.
        if (failure)
            qCDebug(lcVoice).noquote() << "A superseded capture failed to start:"
                                       << platform::DescribeException(failure);
        co_return;
    }
    if (refused) {
        m_error = refused;
        // Error is not Idle, so the way on from here is a resume or a pause; StartAsync would
        // return without effect.
        SetState(HandsFreeState::Error);
        co_await DropCaptureAsync();
        co_return;
    }
    if (failure)
        std::rethrow_exception(failure);
    SetState(HandsFreeState::Capturing);
}

QCoro::Task<void> HandsFreeVoiceController::DropCaptureAsync()
{
    if (!m_session)
        co_return;
    // The member is emptied before the await, so nothing reaches a session that is being disposed
    // of and a second drop finds nothing to do.
    const SessionPointer session = std::exchange(m_session, nullptr);
    disconnect(session.get(), nullptr, this, nullptr);
    co_await session->DisposeAsync();
}

void HandsFreeVoiceController::SetState(HandsFreeState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void HandsFreeVoiceController::OnCaptureStateChanged()
{
    if (!m_session || sender() != m_session.get())
        return;
    m_liveText = m_session->Transcript();
    m_level = m_session->Level();
    Q_EMIT stateChanged();
}

void HandsFreeVoiceController::OnMonitorLevel(double level)
{
    // A level queued before the wait ended belongs to a wait that is over.
    if (!m_monitorLevel)
        return;
    m_level = level;
    Q_EMIT stateChanged();
}

} // namespace pilot
