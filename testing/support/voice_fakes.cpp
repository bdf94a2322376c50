/*
 * Plays the parts of recognizer, activity monitor, device listing and clock from what a test has
 * scripted. The calls a component would receive count themselves first, then succeed, throw, or
 * suspend on one of the object's own signals. A flag is raised just before such a suspension, so a
 * test can see that the call is pending and then end it through a release function or the token.
 */
#include "testsupport/voice_fakes.h"

#include "pilot/voice/voice_input_exception.h"
#include "platform/async.h"
#include "platform/errors.h"

namespace testsupport {

void FakeSpeechRecognizer::ScriptStart(Start behaviour, platform::LocalizedMessage message)
{
    m_starts.append({behaviour, std::move(message)});
}

// Only raises the signal and keeps no record of it: a release with no start pending is lost, and a
// later held start still waits.
void FakeSpeechRecognizer::ReleaseStart()
{
    Q_EMIT startReleased();
}

void FakeSpeechRecognizer::ReleaseStop()
{
    Q_EMIT stopReleased();
}

// Stays in force for later stops until scripted anew. A held stop reads the text after its
// release, so scripting during the hold changes what it returns.
void FakeSpeechRecognizer::ScriptStop(Stop behaviour, QString text, platform::LocalizedMessage message)
{
    m_stop = behaviour;
    m_stopText = std::move(text);
    m_stopMessage = std::move(message);
}

QCoro::Task<void> FakeSpeechRecognizer::StartAsync(QString prompt, QString language, platform::CancellationToken token)
{
    ++m_startCalls;
    m_lastPrompt = std::move(prompt);
    m_lastLanguage = std::move(language);
    // Scripts are used up oldest first: after Refuse and Hold, the first start throws, the second
    // waits and the third succeeds.
    const ScriptedStart scripted = m_starts.isEmpty() ? ScriptedStart{Start::Succeed, {}} : m_starts.takeFirst();
    switch (scripted.behaviour) {
    case Start::Succeed:
        break;
    case Start::Hold: {
        m_startPending = true;
        std::exception_ptr failure;
        try {
            co_await platform::WaitForSignal(
                this, &FakeSpeechRecognizer::startReleased, std::chrono::milliseconds(-1), token);
        } catch (...) {
            // The exception is put aside so that the pending flag is cleared whether the wait was
            // released or cancelled.
            failure = std::current_exception();
        }
        m_startPending = false;
        if (failure)
            std::rethrow_exception(failure);
        break;
    }
    case Start::Refuse:
        throw pilot::VoiceInputException(scripted.message);
    case Start::Break:
        throw platform::IoError(QStringLiteral("the fake recognizer broke"));
    }
    // Reached by a plain or a released start only; one that throws leaves the flag as it was.
    m_recording = true;
}

QCoro::Task<QString> FakeSpeechRecognizer::StopAndTranscribeAsync(platform::CancellationToken token)
{
    ++m_stopCalls;
    // Cleared before the scripted outcome, so recording has ended even when the stop fails.
    m_recording = false;
    switch (m_stop) {
    case Stop::Text:
        break;
    case Stop::Hold:
        m_stopPending = true;
        co_await platform::WaitForSignal(
            this, &FakeSpeechRecognizer::stopReleased, std::chrono::milliseconds(-1), token);
        m_stopPending = false;
        break;
    case Stop::Refuse:
        throw pilot::VoiceInputException(m_stopMessage);
    case Stop::Cancel:
        throw platform::OperationCanceled(QStringLiteral("transcription cancelled"));
    case Stop::Break:
        throw platform::IoError(QStringLiteral("the fake recognizer broke"));
    }
    co_return m_stopText;
}

// Does not touch a held start or stop; those end through their release or their token.
QCoro::Task<void> FakeSpeechRecognizer::CancelAsync()
{
    ++m_cancelCalls;
    m_recording = false;
    co_return;
}

QCoro::Task<void> FakeSpeechRecognizer::DisposeAsync()
{
    ++m_disposeCalls;
    m_recording = false;
    co_return;
}

void FakeVoiceActivityMonitor::RefuseNextWait(platform::LocalizedMessage message)
{
    // Just one refusal is kept, so a second call before the next wait replaces the first.
    m_refusal = std::move(message);
}

void FakeVoiceActivityMonitor::DetectSpeech()
{
    if (!m_waiting)
        return;
    // Must be set before the signal, because the wait that resumes reads it to learn why it ended.
    m_detected = true;
    Q_EMIT waitEnded();
}

QCoro::Task<void> FakeVoiceActivityMonitor::WaitForSpeechAsync(QString cue, platform::CancellationToken token)
{
    ++m_waitCalls;
    m_lastCue = std::move(cue);
    // Takes the refusal out as it throws, so the wait after this one works again. A refused wait
    // never counts as waiting.
    if (m_refusal)
        throw pilot::VoiceInputException(*std::exchange(m_refusal, std::nullopt));
    m_waiting = true;
    // Forgets an earlier detection, which would otherwise make a stopped wait look like speech.
    m_detected = false;
    std::exception_ptr failure;
    try {
        co_await platform::WaitForSignal(
            this, &FakeVoiceActivityMonitor::waitEnded, std::chrono::milliseconds(-1), token);
    } catch (...) {
        failure = std::current_exception();
    }
    m_waiting = false;
    if (failure)
        std::rethrow_exception(failure);
    // DetectSpeech and Stop raise the same signal; without the mark it was Stop, and the wait ends
    // as cancelled.
    if (!m_detected)
        throw platform::OperationCanceled(QStringLiteral("the wait was stopped"));
}

void FakeVoiceActivityMonitor::Stop()
{
    ++m_stopCalls;
    if (m_waiting)
        Q_EMIT waitEnded();
}

// Leaves a pending wait pending; it takes Stop, DetectSpeech or the token to end it.
QCoro::Task<void> FakeVoiceActivityMonitor::DisposeAsync()
{
    ++m_disposeCalls;
    co_return;
}

QStringList FakeAudioInputCatalog::GetInputDevices()
{
    // Counted before the failure, so broken listings show in ListCalls too.
    ++m_listCalls;
    if (m_broken)
        throw platform::IoError(QStringLiteral("the fake catalogue broke"));
    return m_devices;
}

QCoro::Task<void> FakeAudioInputCatalog::DisposeAsync()
{
    ++m_disposeCalls;
    co_return;
}

FakeVoiceClock::FakeVoiceClock()
    : m_now(std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::hours(1000)))
{
}

pilot::VoiceClock FakeVoiceClock::Clock() const
{
    // Shares ownership of the time, so a clock handed out earlier follows Advance and remains
    // usable after this object is gone.
    return [now = m_now] { return *now; };
}

std::chrono::steady_clock::time_point FakeVoiceClock::Now() const
{
    return *m_now;
}

void FakeVoiceClock::Advance(std::chrono::steady_clock::duration by)
{
    *m_now += by;
}

} // namespace testsupport
