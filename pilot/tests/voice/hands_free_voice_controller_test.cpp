// The hands-free loop over a scripted recognizer and monitor: every transition of its state
// table, its failures, and operations that overlap.

#include "pilot/voice/hands_free_voice_controller.h"
#include "pilot/voice/voice_input_exception.h"
#include "platform/errors.h"

#include "testsupport/tasks.h"
#include "testsupport/voice_fakes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using pilot::HandsFreeState;
using pilot::HandsFreeVoiceController;
using pilot::VoiceLimitCheck;
using pilot::VoiceSettings;
using pilot::VoiceStopReason;
using pilot::VoiceTranscriptEventArgs;
using testsupport::FakeSpeechRecognizer;
using testsupport::FakeVoiceActivityMonitor;
using testsupport::FakeVoiceClock;
using testsupport::WaitUntil;

namespace {

// Both cues hold text, which is what sends a start or a resume through Listening; a blank cue
// skips the wait for speech.
const QString Greeting = QStringLiteral("Buenos d\u00EDas, \u00BFqu\u00E9 quiere saber?");
const QString FollowUp = QStringLiteral("\u00BFAlgo m\u00E1s?");

platform::LocalizedMessage Refusal()
{
    return platform::LocalizedMessage::Create(QStringLiteral("Voice.NoModelForLanguage"), {QStringLiteral("es")});
}

// The co_return makes this a coroutine that finishes as soon as it is called, so pending holds a
// completed task until a test assigns a real operation.
QCoro::Task<void> Nothing()
{
    co_return;
}

// A controller over fresh fakes, and the steps that bring it into each state.
struct ControllerRig {
    // The lambda captures this, so a rig has to stay where it was built.
    ControllerRig()
    {
        QObject::connect(&controller, &HandsFreeVoiceController::transcriptReady, &controller,
            [this](const VoiceTranscriptEventArgs& args) { transcripts.append(args.Text); });
    }

    // Runs the events until the pending operations have settled.
    static void Settle()
    {
        // Five passes, because handling one event can resume a coroutine that posts another, which
        // a later pass picks up. processEvents returns once nothing is queued, so an operation
        // that is still held does not block here.
        QEventLoop loop;
        for (int i = 0; i < 5; ++i)
            loop.processEvents(QEventLoop::AllEvents);
    }

    // Leaves StartAsync unfinished in pending, suspended in the monitor's wait. A test has to end
    // that wait, by DetectSpeech, CaptureNowAsync, PauseAsync or disposal, before it runs pending
    // to its end.
    void ToListening()
    {
        pending = controller.StartAsync(QStringLiteral("CLIENTES"), Greeting, {});
        ASSERT_TRUE(WaitUntil([this] { return monitor->IsWaiting(); }));
        ASSERT_EQ(controller.State(), HandsFreeState::Listening);
    }
    // The empty cue lets StartAsync run to its end here, so pending is not used and the monitor is
    // not asked to wait.
    void ToCapturing()
    {
        testsupport::Run(controller.StartAsync(QStringLiteral("CLIENTES"), QStringLiteral(""), {}));
        ASSERT_EQ(controller.State(), HandsFreeState::Capturing);
    }
    // The stop is scripted before the utterance is finished, since the recognizer takes its script
    // when it is stopped. On a fresh rig this leaves one transcript delivered and one recognizer
    // start counted.
    void ToProcessing()
    {
        ToCapturing();
        recognizer->ScriptStop(FakeSpeechRecognizer::Stop::Text, QStringLiteral("cu\u00E1ntos clientes hay"));
        testsupport::Run(controller.FinishUtteranceAsync(VoiceStopReason::Silence));
        ASSERT_EQ(controller.State(), HandsFreeState::Processing);
    }
    // A refused start does not throw out of StartAsync: the controller turns it into the Error
    // state. This start uses the script up, so the next one succeeds unless a test scripts it
    // again.
    void ToError()
    {
        recognizer->ScriptStart(FakeSpeechRecognizer::Start::Refuse, Refusal());
        testsupport::Run(controller.StartAsync(QString(), QStringLiteral(""), {}));
        ASSERT_EQ(controller.State(), HandsFreeState::Error);
    }

    // The controller is initialized from the recognizer, the monitor and the clock, so those
    // members have to be declared before it. The rig keeps its own shared pointers, through which
    // tests read the fakes' counts even after the controller is disposed.
    std::shared_ptr<FakeSpeechRecognizer> recognizer = std::make_shared<FakeSpeechRecognizer>();
    std::shared_ptr<FakeVoiceActivityMonitor> monitor = std::make_shared<FakeVoiceActivityMonitor>();
    // Time stands still until a test calls Advance, so elapsed times can be compared exactly.
    FakeVoiceClock clock;
    HandsFreeVoiceController controller{recognizer, monitor, VoiceSettings::Default(), clock.Clock()};
    QStringList transcripts;
    // An operation left running while the test acts.
    QCoro::Task<void> pending = Nothing();
};

class HandsFreeVoiceControllerTest : public ::testing::Test, protected ControllerRig { };

// Each row runs on a rig of its own: from brings it into the starting state, event acts on it, and
// the loop at the end checks what was reached. An empty from leaves the controller Idle.
TEST_F(HandsFreeVoiceControllerTest, EveryRowOfTheStateTable)
{
    using Fixture = ControllerRig;
    const struct Row {
        const char* name;
        std::function<void(Fixture&)> from;
        std::function<void(Fixture&)> event;
        HandsFreeState to;
    } rows[] = {
        {"Idle, start with a cue: listening, then capturing once speech begins", [](Fixture&) {},
            [](Fixture& f) {
                // ToListening serves as the event here, because the start itself is what this row
                // tests. DetectSpeech then ends the wait, and pending carries on to the
                // recognizer's start.
                f.ToListening();
                EXPECT_EQ(f.monitor->LastCue(), Greeting);
                f.monitor->DetectSpeech();
                testsupport::Run(std::move(f.pending));
            },
            HandsFreeState::Capturing},
        {"Idle, start with an empty cue: capturing without a wait", [](Fixture&) {},
            [](Fixture& f) {
                // The cue is two spaces: blank text counts as empty, not just a string of length
                // zero.
                testsupport::Run(f.controller.StartAsync(QStringLiteral("CLIENTES"), QStringLiteral("  "), {}));
                EXPECT_EQ(f.monitor->WaitCalls(), 0);
            },
            HandsFreeState::Capturing},
        {"Listening, the wait fails: capturing, the failure kept", [](Fixture&) {},
            [](Fixture& f) {
                // A failed wait does not stop the start; the controller goes on to capture without
                // having heard speech. Error() can therefore hold a message while the state is
                // Capturing, so it cannot stand in for a check of the state.
                f.monitor->RefuseNextWait(Refusal());
                testsupport::Run(f.controller.StartAsync(QString(), Greeting, {}));
                EXPECT_EQ(f.controller.Error(), Refusal());
            },
            HandsFreeState::Capturing},
        {"Listening, the wait is cancelled: capturing", [](Fixture&) {},
            [](Fixture& f) {
                // The caller's token ends the wait but not the start: the controller goes on to
                // Capturing, whereas PauseAsync from the same state leads to Idle.
                platform::CancellationSource source;
                f.pending = f.controller.StartAsync(QString(), Greeting, source.Token());
                ASSERT_TRUE(WaitUntil([&f] { return f.monitor->IsWaiting(); }));
                source.Cancel();
                testsupport::Run(std::move(f.pending));
            },
            HandsFreeState::Capturing},
        {"Listening, capture now: capturing", [](Fixture& f) { f.ToListening(); },
            [](Fixture& f) {
                // Two operations now want a capture, the pending start and CaptureNowAsync. Both
                // are run to their end before the count, and the single start shows that they did
                // not each begin one.
                testsupport::Run(f.controller.CaptureNowAsync());
                testsupport::Run(std::move(f.pending));
                EXPECT_EQ(f.recognizer->StartCalls(), 1);
            },
            HandsFreeState::Capturing},
        {"Capturing, finished with text: processing, the transcript delivered", [](Fixture& f) { f.ToCapturing(); },
            [](Fixture& f) {
                // The recognizer's raw text has no question marks; normalizing adds them because
                // the sentence opens with a question word. The return value, the signal and
                // LastText() all carry the normalized form.
                f.recognizer->ScriptStop(FakeSpeechRecognizer::Stop::Text, QStringLiteral("cu\u00E1ntos clientes hay"));
                const QString text = testsupport::Run(f.controller.FinishUtteranceAsync(VoiceStopReason::Silence));
                EXPECT_EQ(text, QStringLiteral("\u00BFcu\u00E1ntos clientes hay?"));
                EXPECT_EQ(f.transcripts, QStringList{text});
                EXPECT_EQ(f.controller.LastText(), text);
                EXPECT_EQ(f.controller.CurrentSession(), nullptr);
            },
            HandsFreeState::Processing},
        {"Capturing, finished without text: capturing again at once", [](Fixture& f) { f.ToCapturing(); },
            [](Fixture& f) {
                // Bracketed noise normalizes to an empty string, which is not delivered as a
                // transcript. The controller opens a new session instead, so the recognizer's
                // starts go from 1 to 2.
                f.recognizer->ScriptStop(FakeSpeechRecognizer::Stop::Text, QStringLiteral("[m\u00FAsica]"));
                const auto* first = f.controller.CurrentSession();
                EXPECT_EQ(
                    testsupport::Run(f.controller.FinishUtteranceAsync(VoiceStopReason::Silence)), QStringLiteral(""));
                EXPECT_TRUE(f.transcripts.isEmpty());
                EXPECT_EQ(f.recognizer->StartCalls(), 2);
                EXPECT_NE(f.controller.CurrentSession(), nullptr);
                EXPECT_NE(f.controller.CurrentSession(), first);
            },
            HandsFreeState::Capturing},
        {"Processing, resume with a cue: listening, then capturing", [](Fixture& f) { f.ToProcessing(); },
            [](Fixture& f) {
                // The resume stays in pending because it cannot finish until the monitor's wait
                // ends. Its cue replaces the transcript in LastText().
                f.pending = f.controller.ResumeListeningAsync(FollowUp, {});
                ASSERT_TRUE(WaitUntil([&f] { return f.monitor->IsWaiting(); }));
                EXPECT_EQ(f.controller.State(), HandsFreeState::Listening);
                EXPECT_EQ(f.controller.LastText(), FollowUp);
                f.monitor->DetectSpeech();
                testsupport::Run(std::move(f.pending));
            },
            HandsFreeState::Capturing},
        {"Error, resume with a cue: listening, then capturing", [](Fixture& f) { f.ToError(); },
            [](Fixture& f) {
                f.pending = f.controller.ResumeListeningAsync(FollowUp, {});
                ASSERT_TRUE(WaitUntil([&f] { return f.monitor->IsWaiting(); }));
                EXPECT_EQ(f.controller.State(), HandsFreeState::Listening);
                f.monitor->DetectSpeech();
                testsupport::Run(std::move(f.pending));
            },
            HandsFreeState::Capturing},
        {"Processing, resume with an empty cue: capturing", [](Fixture& f) { f.ToProcessing(); },
            [](Fixture& f) {
                testsupport::Run(f.controller.ResumeListeningAsync(QStringLiteral(""), {}));
                EXPECT_EQ(f.monitor->WaitCalls(), 0);
            },
            HandsFreeState::Capturing},
        {"Error, resume with an empty cue: capturing", [](Fixture& f) { f.ToError(); },
            [](Fixture& f) { testsupport::Run(f.controller.ResumeListeningAsync(QStringLiteral(""), {})); },
            HandsFreeState::Capturing},
        {"Listening, pause: idle", [](Fixture& f) { f.ToListening(); },
            [](Fixture& f) {
                // The pause ends the monitor's wait; pending can then finish, and it must notice
                // the pause and not start the recognizer.
                testsupport::Run(f.controller.PauseAsync());
                testsupport::Run(std::move(f.pending));
                EXPECT_EQ(f.recognizer->StartCalls(), 0);
            },
            HandsFreeState::Idle},
        {"Capturing, pause: idle", [](Fixture& f) { f.ToCapturing(); },
            [](Fixture& f) { testsupport::Run(f.controller.PauseAsync()); }, HandsFreeState::Idle},
        {"Processing, pause: idle", [](Fixture& f) { f.ToProcessing(); },
            [](Fixture& f) { testsupport::Run(f.controller.PauseAsync()); }, HandsFreeState::Idle},
        {"Error, pause: idle", [](Fixture& f) { f.ToError(); },
            [](Fixture& f) { testsupport::Run(f.controller.PauseAsync()); }, HandsFreeState::Idle},
        {"Idle, the capture fails to start: error", [](Fixture&) {}, [](Fixture& f) { f.ToError(); },
            HandsFreeState::Error},
        {"Processing, the capture fails to start: error", [](Fixture& f) { f.ToProcessing(); },
            [](Fixture& f) {
                // Scripted here and not in from, because ToProcessing makes a recognizer start of
                // its own that would take the refusal.
                f.recognizer->ScriptStart(FakeSpeechRecognizer::Start::Refuse, Refusal());
                testsupport::Run(f.controller.ResumeListeningAsync(QStringLiteral(""), {}));
            },
            HandsFreeState::Error},
        {"Listening, the capture fails to start: error", [](Fixture& f) { f.ToListening(); },
            [](Fixture& f) {
                // The start is already under way but reaches the recognizer after speech is
                // detected, so the refusal has to be scripted before DetectSpeech. The failure
                // becomes the Error state, and pending completes without throwing.
                f.recognizer->ScriptStart(FakeSpeechRecognizer::Start::Refuse, Refusal());
                f.monitor->DetectSpeech();
                testsupport::Run(std::move(f.pending));
            },
            HandsFreeState::Error},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ControllerRig rig;
        row.from(rig);
        row.event(rig);
        EXPECT_EQ(rig.controller.State(), row.to);
        // For every row, a session exists and the recognizer records exactly when the state is
        // Capturing, so a transition that forgets to drop a session or to end a recording fails
        // here.
        EXPECT_EQ(rig.controller.CurrentSession() != nullptr, row.to == HandsFreeState::Capturing);
        EXPECT_EQ(rig.recognizer->IsRecording(), row.to == HandsFreeState::Capturing);
        testsupport::Run(rig.controller.DisposeAsync());
    }
}

TEST_F(HandsFreeVoiceControllerTest, AFailedStartGivesErrorWithItsMessageAndNoSession)
{
    ToError();
    EXPECT_EQ(controller.Error(), Refusal());
    EXPECT_EQ(controller.CurrentSession(), nullptr);
    EXPECT_FALSE(recognizer->IsRecording());
    // Resuming tries again.
    testsupport::Run(controller.ResumeListeningAsync(QStringLiteral(""), {}));
    EXPECT_EQ(controller.State(), HandsFreeState::Capturing);
    // The refused start counts too: one refusal and one success make 2.
    EXPECT_EQ(recognizer->StartCalls(), 2);
    // A start that fails otherwise escapes, and its session stays current.
    recognizer->ScriptStop(FakeSpeechRecognizer::Stop::Text, QStringLiteral("[ruido]"));
    // The bracketed text normalizes to empty, so FinishUtteranceAsync begins another capture, and
    // that start takes the Break. Its IoError comes out of the finish call, unlike a refusal,
    // which becomes the Error state.
    recognizer->ScriptStart(FakeSpeechRecognizer::Start::Break);
    EXPECT_THROW(testsupport::Run(controller.FinishUtteranceAsync(VoiceStopReason::Silence)), platform::IoError);
    EXPECT_NE(controller.CurrentSession(), nullptr);
}

TEST_F(HandsFreeVoiceControllerTest, OperationsOutOfTheirStateDoNothing)
{
    // Resume and finish while idle.
    testsupport::Run(controller.ResumeListeningAsync(FollowUp, {}));
    EXPECT_EQ(testsupport::Run(controller.FinishUtteranceAsync(VoiceStopReason::User)), QStringLiteral(""));
    EXPECT_EQ(controller.State(), HandsFreeState::Idle);
    EXPECT_EQ(monitor->WaitCalls(), 0);

    // Finish while listening.
    ToListening();
    EXPECT_EQ(testsupport::Run(controller.FinishUtteranceAsync(VoiceStopReason::User)), QStringLiteral(""));
    EXPECT_EQ(controller.State(), HandsFreeState::Listening);
    EXPECT_TRUE(monitor->IsWaiting());
    monitor->DetectSpeech();
    testsupport::Run(std::move(pending));

    // Start and capture-now while capturing.
    testsupport::Run(controller.StartAsync(QString(), QStringLiteral(""), {}));
    testsupport::Run(controller.CaptureNowAsync());
    // The one start is the capture that followed DetectSpeech; neither the second StartAsync nor
    // CaptureNowAsync adds to it.
    EXPECT_EQ(recognizer->StartCalls(), 1);
    EXPECT_EQ(monitor->StopCalls(), 0);

    // Finish while processing.
    recognizer->ScriptStop(FakeSpeechRecognizer::Stop::Text, QStringLiteral("ventas"));
    testsupport::Run(controller.FinishUtteranceAsync(VoiceStopReason::User));
    EXPECT_EQ(testsupport::Run(controller.FinishUtteranceAsync(VoiceStopReason::User)), QStringLiteral(""));
    EXPECT_EQ(controller.State(), HandsFreeState::Processing);
    EXPECT_EQ(transcripts.size(), 1);
    // A null cue is an error, while an empty one asks for a capture without a wait. QString() and
    // QStringLiteral("") compare equal and differ in isNull(), so the two are easily confused.
    EXPECT_THROW(testsupport::Run(controller.ResumeListeningAsync(QString(), {})), platform::ArgumentNullError);
}

TEST_F(HandsFreeVoiceControllerTest, LiveTextAndLevelFollowTheCaptureAndThePauseClearsThemButNotTheError)
{
    // The refused wait gives a capture and an error message at once, which the later checks need:
    // the pause must clear the one and keep the other.
    monitor->RefuseNextWait(Refusal());
    testsupport::Run(controller.StartAsync(QStringLiteral("CLIENTES"), Greeting, {}));
    ASSERT_EQ(controller.State(), HandsFreeState::Capturing);
    EXPECT_EQ(recognizer->LastPrompt(), QStringLiteral("CLIENTES"));
    int changes = 0;
    // Connected after the start, so changes counts the partial text and the level, 1 + 1 = 2, and
    // none of the start's own transitions.
    QObject::connect(&controller, &HandsFreeVoiceController::stateChanged, &controller, [&changes] { ++changes; });
    recognizer->EmitPartial(QStringLiteral("cu\u00E1ntos"));
    recognizer->EmitLevel(0.3);
    EXPECT_EQ(controller.LiveText(), QStringLiteral("cu\u00E1ntos"));
    EXPECT_EQ(controller.Level(), 0.3);
    EXPECT_EQ(changes, 2);
    // By now the last sound is 60 s old as well, long past the silence limit; TimeLimit is the
    // answer because time goes before silence.
    clock.Advance(60s);
    EXPECT_EQ(controller.CheckLimits(), VoiceLimitCheck::Stop(VoiceStopReason::TimeLimit));
    EXPECT_EQ(controller.CaptureElapsed(), 60s);

    testsupport::Run(controller.PauseAsync());
    EXPECT_EQ(controller.State(), HandsFreeState::Idle);
    EXPECT_EQ(controller.LiveText(), QStringLiteral(""));
    EXPECT_EQ(controller.LastText(), QStringLiteral(""));
    EXPECT_EQ(controller.Level(), 0);
    EXPECT_EQ(controller.Error(), Refusal());
    EXPECT_EQ(controller.CheckLimits(), VoiceLimitCheck::NoStop());
    EXPECT_EQ(controller.CaptureElapsed(), std::chrono::steady_clock::duration::zero());
    // The dropped session's recognizer speaks to nobody any more.
    const int before = changes;
    recognizer->EmitLevel(0.9);
    EXPECT_EQ(controller.Level(), 0);
    EXPECT_EQ(changes, before);
}

// Level() has two sources: the monitor while it waits for speech, and the recognizer during a
// capture. Once the wait is over the monitor's reports are ignored, so they cannot overwrite the
// recognizer's.
TEST_F(HandsFreeVoiceControllerTest, TheMonitorsLevelShowsOnlyWhileItWaits)
{
    ToListening();
    monitor->EmitLevel(0.2);
    EXPECT_EQ(controller.Level(), 0.2);
    monitor->DetectSpeech();
    testsupport::Run(std::move(pending));
    EXPECT_EQ(controller.Level(), 0);
    monitor->EmitLevel(0.6);
    EXPECT_EQ(controller.Level(), 0);
}

TEST_F(HandsFreeVoiceControllerTest, CaptureNowDuringAPendingStartLeavesExactlyOneCapture)
{
    // While the start waits for speech.
    ToListening();
    testsupport::Run(controller.CaptureNowAsync());
    testsupport::Run(std::move(pending));
    EXPECT_EQ(controller.State(), HandsFreeState::Capturing);
    EXPECT_EQ(recognizer->StartCalls(), 1);
    EXPECT_TRUE(recognizer->IsRecording());
    testsupport::Run(controller.PauseAsync());

    // While the recognizer's start is still under way.
    recognizer->ScriptStart(FakeSpeechRecognizer::Start::Hold);
    ToListening();
    monitor->DetectSpeech();
    ASSERT_TRUE(WaitUntil([this] { return recognizer->IsStartPending(); }));
    // The state becomes Capturing once the recognizer's start has completed, so it is still
    // Listening while that start is held.
    EXPECT_EQ(controller.State(), HandsFreeState::Listening);
    // Kept as a task so that it overlaps the held start. Settle lets it get as far as it can
    // before ReleaseStart; running it to its end first could wait on a start that nobody releases.
    auto captureNow = controller.CaptureNowAsync();
    Settle();
    recognizer->ReleaseStart();
    testsupport::Run(std::move(pending));
    testsupport::Run(std::move(captureNow));
    EXPECT_EQ(controller.State(), HandsFreeState::Capturing);
    // One start from the first half and one from this half; CaptureNowAsync did not add a third.
    EXPECT_EQ(recognizer->StartCalls(), 2);
    EXPECT_TRUE(recognizer->IsRecording());
}

TEST_F(HandsFreeVoiceControllerTest, PauseDuringAPendingStartLeavesNoCaptureAndNoRecording)
{
    // While the start waits for speech: no capture begins.
    ToListening();
    testsupport::Run(controller.PauseAsync());
    testsupport::Run(std::move(pending));
    EXPECT_EQ(controller.State(), HandsFreeState::Idle);
    EXPECT_EQ(recognizer->StartCalls(), 0);
    EXPECT_EQ(controller.CurrentSession(), nullptr);

    // While the recognizer's start is under way and ignores the pause's cancellation (a
    // resume starts with the caller's signal, which the pause does not cancel): the
    // recording that begins is cancelled again.
    ToProcessing();
    recognizer->ScriptStart(FakeSpeechRecognizer::Start::Hold);
    pending = controller.ResumeListeningAsync(QStringLiteral(""), {});
    ASSERT_TRUE(WaitUntil([this] { return recognizer->IsStartPending(); }));
    // The pause is kept as a task because the recognizer's start stays held until ReleaseStart.
    // Settle puts the pause ahead of the release, so the recording begins when it is no longer
    // wanted.
    auto pause = controller.PauseAsync();
    Settle();
    recognizer->ReleaseStart();
    testsupport::Run(std::move(pending));
    testsupport::Run(std::move(pause));
    EXPECT_EQ(controller.State(), HandsFreeState::Idle);
    EXPECT_EQ(controller.CurrentSession(), nullptr);
    EXPECT_FALSE(recognizer->IsRecording());

    // And with the start's own signal, which the pause cancels.
    recognizer->ScriptStart(FakeSpeechRecognizer::Start::Hold);
    // The pause ends this held start through its signal, so no ReleaseStart is needed and the
    // pause can be run straight to its end.
    pending = controller.StartAsync(QString(), QStringLiteral(""), {});
    ASSERT_TRUE(WaitUntil([this] { return recognizer->IsStartPending(); }));
    testsupport::Run(controller.PauseAsync());
    testsupport::Run(std::move(pending));
    EXPECT_EQ(controller.State(), HandsFreeState::Idle);
    EXPECT_EQ(controller.CurrentSession(), nullptr);
    EXPECT_FALSE(recognizer->IsRecording());

    // Started again, the controller works as before.
    ToCapturing();
    EXPECT_TRUE(recognizer->IsRecording());
}

TEST_F(HandsFreeVoiceControllerTest, DisposalReleasesTheRecognizerAndTheMonitorOnce)
{
    ToListening();
    // Disposal during a wait must also let the pending start finish, or running pending on the
    // next line would not return.
    testsupport::Run(controller.DisposeAsync());
    testsupport::Run(std::move(pending));
    EXPECT_EQ(controller.State(), HandsFreeState::Idle);
    EXPECT_EQ(recognizer->DisposeCalls(), 1);
    EXPECT_EQ(monitor->DisposeCalls(), 1);
    EXPECT_GE(monitor->StopCalls(), 1);
    testsupport::Run(controller.DisposeAsync());
    // After disposal, a second DisposeAsync and a StartAsync return quietly; the counts below show
    // that neither reaches the recognizer.
    testsupport::Run(controller.StartAsync(QString(), QStringLiteral(""), {}));
    EXPECT_EQ(recognizer->DisposeCalls(), 1);
    EXPECT_EQ(recognizer->StartCalls(), 0);
    EXPECT_EQ(controller.State(), HandsFreeState::Idle);
    EXPECT_THROW(HandsFreeVoiceController(nullptr, monitor, VoiceSettings::Default()), platform::ArgumentNullError);
    EXPECT_THROW(HandsFreeVoiceController(recognizer, nullptr, VoiceSettings::Default()), platform::ArgumentNullError);
}

} // namespace
