/*
 * Runs each capture as a state machine, from Idle to Recording to Transcribing and back, around a
 * shared recognizer. The recognizer's signals update the interim text, the level and the time of
 * the last sound, which CheckLimits weighs against the clock. CheckLimits only answers; the owner
 * must then call StopAndTranscribeAsync. Start, stop and cancel change the state before they await
 * the recognizer, so a call made meanwhile sees the new state.
 */
#include "pilot/voice/voice_capture_session.h"

#include "pilot/voice/spoken_text_normalizer.h"
#include "pilot/voice/voice_input_exception.h"
#include "platform/errors.h"

namespace pilot {
namespace {

constexpr const char* NothingUnderstoodKey = "Voice.NothingUnderstood";

using Seconds = std::chrono::duration<double>;
using Milliseconds = std::chrono::duration<double, std::milli>;

} // namespace

// Turns a null text into an empty one, so callers can pass QString() for no text.
VoiceCaptureResult::VoiceCaptureResult(
    VoiceStopReason reason, QString text, std::optional<platform::LocalizedMessage> message)
    : m_reason(reason)
    , m_text(text.isNull() ? QStringLiteral("") : std::move(text))
    , m_message(std::move(message))
{
}

platform::LocalizedMessage VoiceCaptureSession::NothingUnderstoodMessage()
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(NothingUnderstoodKey));
}

VoiceCaptureSession::VoiceCaptureSession(std::shared_ptr<ISpeechRecognizer> recognizer, VoiceSettings settings,
    VoiceClock clock, bool ownsRecognizer, QObject* parent)
    : QObject(parent)
    , m_recognizer(std::move(recognizer))
    , m_settings(std::move(settings))
    , m_clock(clock ? std::move(clock) : SystemVoiceClock())
    , m_ownsRecognizer(ownsRecognizer)
{
    // Tests the member, since the parameter has been moved from by now.
    platform::ThrowIfNull(m_recognizer, "recognizer");
}

VoiceCaptureSession::~VoiceCaptureSession()
{
    // The recognizer is shared and may outlive the session. Cancelling or disposing it is left to
    // DisposeAsync, as a destructor cannot await.
    UnsubscribeRecognizer();
}

std::chrono::steady_clock::duration VoiceCaptureSession::Elapsed() const
{
    // The start time is kept after a capture ends, so without this test an idle session would seem
    // to go on counting.
    if (m_state == VoiceCaptureState::Idle)
        return std::chrono::steady_clock::duration::zero();
    return Now() - m_startedAt;
}

bool VoiceCaptureSession::IsNearTimeLimit() const
{
    return IsRecording() && Seconds(Elapsed()).count() >= double(m_settings.NearLimitSeconds());
}

QCoro::Task<void> VoiceCaptureSession::StartAsync(QString prompt, platform::CancellationToken token)
{
    if (m_state != VoiceCaptureState::Idle)
        co_return;
    // Comes before the recognizer starts, so that its first events are not missed.
    SubscribeRecognizer();
    m_transcript = QStringLiteral("");
    m_level = 0;
    m_startedAt = Now();
    // Must be the very same reading as the start: CheckLimits takes equality of the two to mean
    // that no sound has come yet.
    m_lastSoundAt = m_startedAt;
    m_state = VoiceCaptureState::Recording;
    Q_EMIT stateChanged();
    try {
        co_await m_recognizer->StartAsync(std::move(prompt), m_settings.Language(), token);
    } catch (...) {
        m_state = VoiceCaptureState::Idle;
        Q_EMIT stateChanged();
        throw;
    }
}

QCoro::Task<VoiceCaptureResult> VoiceCaptureSession::StopAndTranscribeAsync(
    VoiceStopReason reason, platform::CancellationToken token)
{
    if (m_state != VoiceCaptureState::Recording)
        co_return VoiceCaptureResult(reason, QString(), std::nullopt);
    m_state = VoiceCaptureState::Transcribing;
    Q_EMIT stateChanged();

    std::optional<VoiceCaptureResult> result;
    // Holds an unexpected failure until the session is idle and has signalled it, so that every
    // way out of the try block shares the same clean-up.
    std::exception_ptr escaping;
    try {
        const QString raw = co_await m_recognizer->StopAndTranscribeAsync(token);
        const QString text = SpokenTextNormalizer::Normalize(raw, m_settings.Language());
        // Empty text keeps the caller's reason and is told apart by its message alone.
        result.emplace(reason, text, text.isEmpty() ? std::optional(NothingUnderstoodMessage()) : std::nullopt);
    } catch (const VoiceInputException& e) {
        result.emplace(VoiceStopReason::Failed, QString(), e.Error());
    } catch (const platform::OperationCanceled&) {
        result.emplace(VoiceStopReason::Cancelled, QString(), std::nullopt);
    } catch (...) {
        escaping = std::current_exception();
    }
    ResetToIdle();
    Q_EMIT stateChanged();
    if (escaping)
        std::rethrow_exception(escaping);
    // Each path that leaves result empty has set escaping and thrown just above.
    co_return *result;
}

QCoro::Task<void> VoiceCaptureSession::CancelAsync()
{
    if (m_state == VoiceCaptureState::Idle)
        co_return;
    // Idle before the await, so a stop asked for meanwhile returns at once with no text.
    ResetToIdle();
    co_await m_recognizer->CancelAsync();
    Q_EMIT stateChanged();
}

VoiceLimitCheck VoiceCaptureSession::CheckLimits() const
{
    if (m_state != VoiceCaptureState::Recording)
        return VoiceLimitCheck::NoStop();
    const auto now = Now();
    if (Seconds(now - m_startedAt).count() >= double(m_settings.MaxSeconds()))
        return VoiceLimitCheck::Stop(VoiceStopReason::TimeLimit);
    // A recognizer that reports neither level nor text is stopped only by the time limit or
    // the user.
    const bool heard = m_level > 0 || !m_transcript.isEmpty() || m_lastSoundAt != m_startedAt;
    // A level below SoundLevel, or text alone, counts as heard without moving m_lastSoundAt; the
    // silence is then measured from the start of the capture.
    if (!heard)
        return VoiceLimitCheck::NoStop();
    // With a limit of 2000 ms and the last sound 5 s into the capture, this holds from 7 s on.
    if (Milliseconds(now - m_lastSoundAt).count() >= double(m_settings.SilenceMilliseconds()))
        return VoiceLimitCheck::Stop(VoiceStopReason::Silence);
    return VoiceLimitCheck::NoStop();
}

QCoro::Task<void> VoiceCaptureSession::DisposeAsync()
{
    UnsubscribeRecognizer();
    if (m_ownsRecognizer)
        co_await m_recognizer->DisposeAsync();
    else
        co_await m_recognizer->CancelAsync();
}

void VoiceCaptureSession::SubscribeRecognizer()
{
    // Connections stay from one capture to the next; connecting again would deliver each event
    // twice.
    if (!m_subscriptions.isEmpty())
        return;
    // This object as the context: Qt queues events from other threads onto this one.
    m_subscriptions.append(connect(m_recognizer.get(), &ISpeechRecognizer::partialTextChanged, this,
        &VoiceCaptureSession::OnPartialText, Qt::AutoConnection));
    m_subscriptions.append(connect(m_recognizer.get(), &ISpeechRecognizer::levelChanged, this,
        &VoiceCaptureSession::OnLevelChanged, Qt::AutoConnection));
}

void VoiceCaptureSession::UnsubscribeRecognizer()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_subscriptions))
        disconnect(connection);
    // The empty list is also the sign by which the two handlers ignore events still queued.
    m_subscriptions.clear();
}

void VoiceCaptureSession::OnPartialText(const QString& text)
{
    // An event queued before the session detached is not one it listens to any more.
    if (m_subscriptions.isEmpty())
        return;
    m_transcript = text.isNull() ? QStringLiteral("") : text;
    Q_EMIT stateChanged();
}

void VoiceCaptureSession::OnLevelChanged(double level)
{
    if (m_subscriptions.isEmpty())
        return;
    m_level = level;
    // Quieter input still updates the level shown but does not put off the silence limit.
    if (level >= SoundLevel)
        m_lastSoundAt = Now();
    Q_EMIT stateChanged();
}

// Leaves both time stamps for StartAsync to overwrite and raises no signal, so callers emit
// stateChanged themselves.
void VoiceCaptureSession::ResetToIdle()
{
    m_state = VoiceCaptureState::Idle;
    m_transcript = QStringLiteral("");
    m_level = 0;
}

} // namespace pilot
