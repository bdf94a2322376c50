// One capture over a scripted recognizer and a clock moved by hand: the limits, the results
// of a stop, the failures, and events raised on a worker thread.

#include "pilot/voice/voice_capture_session.h"
#include "pilot/voice/voice_input_exception.h"
#include "platform/errors.h"

#include "testsupport/tasks.h"
#include "testsupport/voice_fakes.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using pilot::VoiceCaptureResult;
using pilot::VoiceCaptureSession;
using pilot::VoiceCaptureState;
using pilot::VoiceLimitCheck;
using pilot::VoiceSettings;
using pilot::VoiceStopReason;
using testsupport::FakeSpeechRecognizer;
using testsupport::FakeVoiceClock;

namespace {

class VoiceCaptureSessionTest : public ::testing::Test {
protected:
    // The sessions of a test share one recognizer and one event counter, so their counts add up
    // from one session to the next unless the test resets them.
    std::unique_ptr<VoiceCaptureSession> MakeSession(
        VoiceSettings settings = VoiceSettings::Default(), bool owns = false)
    {
        auto session = std::make_unique<VoiceCaptureSession>(recognizer, std::move(settings), clock.Clock(), owns);
        QObject::connect(session.get(), &VoiceCaptureSession::stateChanged, [this] { ++events; });
        return session;
    }
    // What StartAsync throws comes out of Run, which the test of failed starts depends on.
    void Start(VoiceCaptureSession& session) { testsupport::Run(session.StartAsync(QStringLiteral("CLIENTES"), {})); }

    std::shared_ptr<FakeSpeechRecognizer> recognizer = std::make_shared<FakeSpeechRecognizer>();
    FakeVoiceClock clock;
    int events = 0;
};

// What the recognizer reports, at a time after the start.
struct Report {
    // Measured from the start of the capture, not from the previous report.
    std::chrono::milliseconds at;
    double level;
};

// The silence limit is two seconds. A level of 0.04 at 1,000 ms is sound and 0.0 at 1,500 ms is
// not, so silence comes at 1,000 + 2,000 = 3,000 ms. When the reports are all below 0.04, the two
// seconds count from the start. With no report at all, silence is not given and the time limit
// decides.
TEST_F(VoiceCaptureSessionTest, TheLimitsStopForTimeBeforeSilenceAndCountSilenceFromTheLastSound)
{
    const VoiceLimitCheck none = VoiceLimitCheck::NoStop();
    const VoiceLimitCheck silence = VoiceLimitCheck::Stop(VoiceStopReason::Silence);
    const VoiceLimitCheck time = VoiceLimitCheck::Stop(VoiceStopReason::TimeLimit);
    const struct {
        const char* name;
        int32_t maxSeconds;
        std::vector<Report> reports;
        std::vector<std::pair<std::chrono::milliseconds, VoiceLimitCheck>> checks;
    } cases[] = {
        {"sound three seconds before 59.9 s is silence", 60, {{56'900ms, 0.5}}, {{59'900ms, silence}}},
        {"sound up to exactly 60.0 s is the time limit", 60, {{59'000ms, 0.5}, {60'000ms, 0.5}},
            {{59'999ms, none}, {60'000ms, time}}},
        {"nothing reported stops only at the time limit", 60, {},
            {{2'000ms, none}, {59'999ms, none}, {60'000ms, time}}},
        {"levels below 0.04 count from the start", 60, {{100ms, 0.03}, {1'000ms, 0.03}, {1'900ms, 0.03}},
            {{1'999ms, none}, {2'000ms, silence}}},
        {"0.04 at one second stops at three", 60, {{1'000ms, 0.04}, {1'500ms, 0.0}},
            {{2'999ms, none}, {3'000ms, silence}}},
        {"a short limit", 5, {{4'000ms, 0.9}}, {{4'999ms, none}, {5'000ms, time}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVoiceClock caseClock;
        const auto session = std::make_unique<VoiceCaptureSession>(
            recognizer, VoiceSettings::Default().WithMaxSeconds(c.maxSeconds), caseClock.Clock());
        testsupport::Run(session->StartAsync(QString(), {}));
        const auto start = caseClock.Now();
        // Carries over from one check to the next, so a report is emitted once.
        std::size_t next = 0;
        for (const auto& [at, expected] : c.checks) {
            // Reports due at or before the check are emitted first, each at its own time.
            for (; next < c.reports.size() && c.reports[next].at <= at; ++next) {
                // Advance takes a step, while reports and checks are given as times after the
                // start, hence the subtraction. In the 0.04 case the steps up to the first check
                // are 1,000, 500 and 1,499 ms.
                caseClock.Advance(start + c.reports[next].at - caseClock.Now());
                recognizer->EmitLevel(c.reports[next].level);
            }
            caseClock.Advance(start + at - caseClock.Now());
            EXPECT_EQ(session->CheckLimits(), expected) << "at " << at.count() << " ms";
        }
        // CheckLimits reports that a stop is due without carrying it out, so the capture is
        // cancelled before the shared recognizer serves the next case.
        testsupport::Run(session->CancelAsync());
    }
}

TEST_F(VoiceCaptureSessionTest, AnInterimTranscriptAloneCountsAsHeard)
{
    const auto session = MakeSession();
    Start(*session);
    clock.Advance(500ms);
    recognizer->EmitPartial(QStringLiteral("ventas"));
    EXPECT_EQ(session->Transcript(), QStringLiteral("ventas"));
    // 500 + 1,499 = 1,999 ms after the start, and the next millisecond reaches two seconds. The
    // interim text makes silence count, but from the start of the capture; counted from the text
    // it would come at 2,500 ms.
    clock.Advance(1'499ms);
    EXPECT_EQ(session->CheckLimits(), VoiceLimitCheck::NoStop());
    clock.Advance(1ms);
    EXPECT_EQ(session->CheckLimits(), VoiceLimitCheck::Stop(VoiceStopReason::Silence));
}

TEST_F(VoiceCaptureSessionTest, NearTheLimitTenSecondsBeforeItOrFromOneSecondForShortLimits)
{
    // The warning begins ten seconds before the limit, but not before one second: 60 - 10 = 50 s,
    // while 5 - 10 is negative and 1 s applies.
    for (const auto& [maxSeconds, nearAt] : {std::pair{60, 50'000ms}, std::pair{5, 1'000ms}}) {
        const auto session = MakeSession(VoiceSettings::Default().WithMaxSeconds(maxSeconds));
        EXPECT_FALSE(session->IsNearTimeLimit());
        Start(*session);
        clock.Advance(nearAt - 1ms);
        EXPECT_FALSE(session->IsNearTimeLimit()) << maxSeconds;
        EXPECT_EQ(session->Elapsed(), nearAt - 1ms);
        clock.Advance(1ms);
        EXPECT_TRUE(session->IsNearTimeLimit()) << maxSeconds;
        testsupport::Run(session->CancelAsync());
        // Cancelling ends the running time, so both answers fall back to those of a session that
        // has not started.
        EXPECT_FALSE(session->IsNearTimeLimit());
        EXPECT_EQ(session->Elapsed(), std::chrono::steady_clock::duration::zero());
    }
}

TEST_F(VoiceCaptureSessionTest, AStopGivesTheNormalizedTextOrTheCallersReasonWithTheNothingUnderstoodMessage)
{
    const struct {
        // A null pointer here becomes a null QString, the case of a recognizer that returns no
        // string at all.
        const char16_t* raw;
        const char* language;
        const char16_t* text;
    } cases[] = {
        {u"cu\u00E1ntos clientes hay", "es", u"\u00BFcu\u00E1ntos clientes hay?"},
        {u"how many customers", "en", u"how many customers"},
        {u"[m\u00FAsica]", "es", u""},
        {u"Gracias.", "es", u""},
        {u"   ", "es", u""},
        {nullptr, "es", u""},
    };
    for (const auto& c : cases) {
        const QString raw = c.raw ? QString::fromUtf16(c.raw) : QString();
        SCOPED_TRACE(raw.toStdString());
        recognizer->ScriptStop(FakeSpeechRecognizer::Stop::Text, raw);
        const auto session = MakeSession(VoiceSettings::Default().WithLanguage(QString::fromLatin1(c.language)));
        Start(*session);
        EXPECT_EQ(recognizer->LastLanguage(), QString::fromLatin1(c.language));
        EXPECT_EQ(recognizer->LastPrompt(), QStringLiteral("CLIENTES"));
        const VoiceCaptureResult result
            = testsupport::Run(session->StopAndTranscribeAsync(VoiceStopReason::Silence, {}));
        const QString text = QString::fromUtf16(c.text);
        // The reason stays the caller's even when nothing was understood; the empty text and the
        // message tell that outcome apart.
        EXPECT_EQ(result.Reason(), VoiceStopReason::Silence);
        EXPECT_EQ(result.Text(), text);
        EXPECT_EQ(result.HasText(), !text.isEmpty());
        if (text.isEmpty())
            EXPECT_EQ(result.Message(), VoiceCaptureSession::NothingUnderstoodMessage());
        else
            EXPECT_EQ(result.Message(), std::nullopt);
        EXPECT_EQ(session->State(), VoiceCaptureState::Idle);
        // The stop also resets the live fields, so a level or an interim text does not outlast its
        // capture.
        EXPECT_EQ(session->Level(), 0);
        EXPECT_EQ(session->Transcript(), QStringLiteral(""));
    }
    EXPECT_FALSE(VoiceCaptureSession::NothingUnderstoodMessage().IsEmpty());
}

TEST_F(VoiceCaptureSessionTest, TranscriptionFailuresBecomeResultsExceptTheUnexpectedWhichEscapeAfterTheReset)
{
    const auto refusal
        = platform::LocalizedMessage::Create(QStringLiteral("Voice.NoModelForLanguage"), {QStringLiteral("es")});
    // The caller passes User, and each of these outcomes replaces it: a refusal gives Failed with
    // the recognizer's message, a cancellation gives Cancelled with none.
    const struct {
        FakeSpeechRecognizer::Stop script;
        VoiceStopReason reason;
        std::optional<platform::LocalizedMessage> message;
    } cases[] = {
        {FakeSpeechRecognizer::Stop::Refuse, VoiceStopReason::Failed, refusal},
        {FakeSpeechRecognizer::Stop::Cancel, VoiceStopReason::Cancelled, std::nullopt},
    };
    for (const auto& c : cases) {
        recognizer->ScriptStop(c.script, QString(), refusal);
        const auto session = MakeSession();
        Start(*session);
        const VoiceCaptureResult result = testsupport::Run(session->StopAndTranscribeAsync(VoiceStopReason::User, {}));
        EXPECT_EQ(result, VoiceCaptureResult(c.reason, QString(), c.message));
        EXPECT_EQ(session->State(), VoiceCaptureState::Idle);
    }

    // Break raises an IoError, which is not turned into a result. The state must still be Idle
    // when the exception reaches the caller, or the session would be stuck in a capture that is
    // over.
    recognizer->ScriptStop(FakeSpeechRecognizer::Stop::Break);
    const auto session = MakeSession();
    Start(*session);
    // Cleared after the start, so that the count covers the stop alone.
    events = 0;
    EXPECT_THROW(testsupport::Run(session->StopAndTranscribeAsync(VoiceStopReason::User, {})), platform::IoError);
    EXPECT_EQ(session->State(), VoiceCaptureState::Idle);
    EXPECT_EQ(events, 2); // transcribing, then idle again
}

TEST_F(VoiceCaptureSessionTest, OperationsOutOfTheirStateChangeNothing)
{
    const auto session = MakeSession();
    // Stopping what does not record gives the reason and nothing else, and no event.
    EXPECT_EQ(testsupport::Run(session->StopAndTranscribeAsync(VoiceStopReason::TimeLimit, {})),
        VoiceCaptureResult(VoiceStopReason::TimeLimit, QString(), std::nullopt));
    EXPECT_EQ(session->CheckLimits(), VoiceLimitCheck::NoStop());
    // Cancelling an idle session leaves the recognizer alone.
    testsupport::Run(session->CancelAsync());
    EXPECT_EQ(recognizer->CancelCalls(), 0);
    EXPECT_EQ(events, 0);

    Start(*session);
    EXPECT_EQ(events, 1);
    clock.Advance(1s);
    testsupport::Run(session->StartAsync(QStringLiteral("again"), {}));
    EXPECT_EQ(recognizer->StartCalls(), 1);
    // The ignored second start must not restart the time: the second that passed before it is
    // still counted.
    EXPECT_EQ(session->Elapsed(), 1s);
    EXPECT_EQ(events, 1);

    testsupport::Run(session->CancelAsync());
    EXPECT_EQ(recognizer->CancelCalls(), 1);
    EXPECT_EQ(session->State(), VoiceCaptureState::Idle);
    EXPECT_EQ(events, 2);
    // Idle again, it starts again.
    Start(*session);
    EXPECT_EQ(recognizer->StartCalls(), 2);
}

TEST_F(VoiceCaptureSessionTest, AFailedStartLeavesTheSessionIdleAndTheFailureReachesTheCaller)
{
    const auto message
        = platform::LocalizedMessage::Create(QStringLiteral("Voice.NoModelForLanguage"), {QStringLiteral("es")});
    // Scripts queue up: the first start takes this refusal and the second takes the Break.
    recognizer->ScriptStart(FakeSpeechRecognizer::Start::Refuse, message);
    recognizer->ScriptStart(FakeSpeechRecognizer::Start::Break);
    const auto session = MakeSession();
    // A try block and not EXPECT_THROW, since the message inside the exception is checked as well.
    try {
        Start(*session);
        ADD_FAILURE() << "the refusal did not reach the caller";
    } catch (const pilot::VoiceInputException& e) {
        EXPECT_EQ(e.Error(), message);
    }
    EXPECT_EQ(session->State(), VoiceCaptureState::Idle);
    // A failed start raises two events where a successful one raises one, because the return to
    // Idle is announced too.
    EXPECT_EQ(events, 2);
    // The second start reaches the recognizer again, so the refusal has not left the session
    // blocked.
    EXPECT_THROW(Start(*session), platform::IoError);
    EXPECT_EQ(session->State(), VoiceCaptureState::Idle);
}

TEST_F(VoiceCaptureSessionTest, DisposalCancelsABorrowedRecognizerReleasesAnOwnedOneAndStopsListening)
{
    // The flag decides what disposal does: an owned recognizer is disposed of, while a borrowed
    // one just has its recording cancelled, because its owner may still use it.
    for (const bool owns : {false, true}) {
        const auto own = std::make_shared<FakeSpeechRecognizer>();
        VoiceCaptureSession session(own, VoiceSettings::Default(), clock.Clock(), owns);
        int seen = 0;
        QObject::connect(&session, &VoiceCaptureSession::stateChanged, &session, [&seen] { ++seen; });
        testsupport::Run(session.StartAsync(QString(), {}));
        testsupport::Run(session.DisposeAsync());
        EXPECT_EQ(own->DisposeCalls(), owns ? 1 : 0) << owns;
        EXPECT_EQ(own->CancelCalls(), owns ? 0 : 1) << owns;
        // Read after the disposal, which may raise events of its own; from here on the
        // recognizer's signals must change nothing.
        const int before = seen;
        own->EmitLevel(0.7);
        own->EmitPartial(QStringLiteral("late"));
        EXPECT_EQ(seen, before) << owns;
        EXPECT_EQ(session.Level(), 0) << owns;
    }
    EXPECT_THROW(VoiceCaptureSession(nullptr, VoiceSettings::Default()), platform::ArgumentNullError);
}

TEST_F(VoiceCaptureSessionTest, TenThousandEventsFromAWorkerThreadArriveOnTheSessionsThreadWhileItIsPolled)
{
    constexpr int EventCount = 10'000;
    const auto session = MakeSession();
    Start(*session);
    QThread* const sessionThread = QThread::currentThread();
    int received = 0;
    int offThread = 0;
    // With the session as context, Qt runs this lambda on the session's thread, queued when the
    // signal comes from another one. That is why received and offThread can be plain integers.
    QObject::connect(session.get(), &VoiceCaptureSession::stateChanged, session.get(), [&] {
        ++received;
        if (QThread::currentThread() != sessionThread)
            ++offThread;
    });

    // Atomic because the worker writes it while the polling thread reads it.
    std::atomic<bool> done = false;
    std::thread worker([this, &done] {
        for (int i = 1; i <= EventCount; ++i) {
            // Even numbers emit levels and odd ones text. The last event, 10,000, is divisible by
            // 4 and so a level of 0.5; the last text is number 9,999. These are the values left at
            // the end.
            if (i % 2 == 0)
                recognizer->EmitLevel(i % 4 == 0 ? 0.5 : 0.01);
            else
                recognizer->EmitPartial(QStringLiteral("palabra %1").arg(i));
        }
        done = true;
    });
    // The owner's tick reads the limits and the fields while the events stream in.
    int polls = 0;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            ++polls;
            (void)session->CheckLimits();
            (void)session->Transcript().size();
            (void)session->Level();
            // Both parts are needed: done says that the worker has emitted everything, and the
            // count says that all of it has been delivered to this thread.
            return done && received == EventCount;
        },
        60s));
    worker.join();
    EXPECT_EQ(offThread, 0);
    EXPECT_GT(polls, 0);
    EXPECT_EQ(session->Transcript(), QStringLiteral("palabra %1").arg(EventCount - 1));
    EXPECT_EQ(session->Level(), 0.5);
}

} // namespace
