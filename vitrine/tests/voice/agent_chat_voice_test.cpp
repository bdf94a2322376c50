// The agent chat's voice input over the stand-in speech components, their events raised on a
// worker thread: push-to-talk fills the question (asked at once, or marked spoken for the next
// ask), the recording's time, hands-free greetings and questions, the on-screen reply of an
// answer that cannot be spoken, and the stops: no answer, a question waiting for the sign-in,
// a failing start.

#include "vitrine/agents/agent_chat_view_model.h"
#include "vitrine/agents/agent_chat_voice.h"

#include "chat_stand_ins.h"

#include "pilot/agents/agent_chat_text.h"
#include "pilot/voice/voice_input_exception.h"
#include "platform/errors.h"
#include "testsupport/voice_fakes.h"
#include "vitrine/toolkit/localization_service.h"

#include <QTemporaryDir>
#include <QThread>

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace vitrine {
namespace {

using testsupport::FakeSpeechRecognizer;
using testsupport::FakeVoiceActivityMonitor;

// Looks the expected wording up by its key through the view models' own lookup, so the
// expectations follow the language SetUp selects instead of repeating its sentences.
QString Tr(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

class Session : public TerminalSessionViewModel {
public:
    using TerminalSessionViewModel::SetHost;
};

using chatstandins::Agent;
using chatstandins::OnWorkerThread;

class ChatVoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Fixes the interface language, on which both the compared texts and the recognizer's
        // expected language "en" depend.
        LocalizationService::Instance()->SetLanguage(0);
        m_files = std::make_shared<pilot::AgentFileStore>(m_dir.filePath(QStringLiteral("Agents")));
        m_history = std::make_shared<pilot::AgentHistoryStore>(m_dir.filePath(QStringLiteral("History")));
        m_voiceStore = std::make_shared<pilot::VoiceSettingsStore>(m_dir.filePath(QStringLiteral("voice.json")));
    }

    std::unique_ptr<AgentChatViewModel> Make(pilot::AgentChatMode mode = pilot::AgentChatMode::Typing,
        pilot::VoiceSettings settings = pilot::VoiceSettings::Default(), bool withSpeech = true)
    {
        const pilot::AgentDefinition definition = Agent(mode);
        m_files->Save(definition);
        AgentChatServices services;
        services.dataSource = m_source;
        services.modelClients = m_models;
        services.aiSettings = loupe::AiSettings();
        services.fileStore = m_files;
        services.historyStore = m_history;
        // A fixed morning time, so that the hands-free test can compute the same greeting from the
        // same date and hour.
        services.clock = [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 30)); };
        if (withSpeech) {
            services.voice.recognizerFactory = [this](const pilot::VoiceSettings& used) {
                // Noted on each creation, so an empty list also proves that no recognizer was
                // made.
                m_languages.append(used.Language());
                m_recognizer = std::make_shared<FakeSpeechRecognizer>();
                // The script runs before the recognizer is handed over, so a scripted refusal is
                // in place by the time the chat starts it.
                if (m_scriptRecognizer)
                    m_scriptRecognizer(*m_recognizer);
                return m_recognizer;
            };
            services.voice.monitorFactory = [this] {
                m_monitor = std::make_shared<FakeVoiceActivityMonitor>();
                return m_monitor;
            };
            // The order matters: "Desk microphone" is second, so choosing it must store index 1.
            services.voice.audioCatalogFactory = [] {
                return std::make_shared<testsupport::FakeAudioInputCatalog>(
                    QStringList{QStringLiteral("Headset"), QStringLiteral("Desk microphone")});
            };
        }
        services.voice.settings = settings;
        services.voice.settingsStore = m_voiceStore;
        // Separate from the chat's fixed clock above: advancing m_clock moves the voice timing and
        // leaves the greeting's time of day alone.
        services.voice.clock = m_clock.Clock();
        auto chat = std::make_unique<AgentChatViewModel>(definition, &m_session, services);
        chat->Initialize();
        return chat;
    }

    // Runs the events until the condition holds.
    static bool Eventually(const std::function<bool()>& condition) { return testsupport::WaitUntil(condition, 5s); }

    QTemporaryDir m_dir;
    Session m_session;
    std::shared_ptr<chatstandins::Source> m_source = std::make_shared<chatstandins::Source>();
    std::shared_ptr<chatstandins::ScriptedModels> m_models = std::make_shared<chatstandins::ScriptedModels>();
    std::shared_ptr<pilot::AgentFileStore> m_files;
    std::shared_ptr<pilot::AgentHistoryStore> m_history;
    std::shared_ptr<pilot::VoiceSettingsStore> m_voiceStore;
    testsupport::FakeVoiceClock m_clock;
    std::shared_ptr<FakeSpeechRecognizer> m_recognizer;
    std::shared_ptr<FakeVoiceActivityMonitor> m_monitor;
    // Set it before a recording starts; it is applied to each recognizer made from then on. When
    // empty, the recognizer keeps its default behaviour.
    std::function<void(FakeSpeechRecognizer&)> m_scriptRecognizer;
    QStringList m_languages;
};

} // namespace

TEST(ChatVoiceText, TheRecordingTimeIsMinutesAndTwoDigitSeconds)
{
    struct Case {
        std::chrono::milliseconds elapsed;
        const char* shown;
    };
    // Fractions of a second are dropped, not rounded: 65,400 ms is 65 whole seconds, shown as
    // 1:05, and 59,999 ms stays 0:59 instead of becoming 1:00. Minutes are not padded, but take a
    // second digit when they need one, as 600 s does with 10:00.
    for (const Case c : {Case{0ms, "0:00"}, Case{65'400ms, "1:05"}, Case{600s, "10:00"}, Case{59'999ms, "0:59"}})
        EXPECT_EQ(AgentChatVoice::FormatElapsed(c.elapsed), QString::fromLatin1(c.shown)) << c.shown;
}

TEST_F(ChatVoice, PushToTalkFillsTheQuestionFromEventsOfAWorkerThreadAndMarksTheNextAskSpoken)
{
    m_scriptRecognizer = [](FakeSpeechRecognizer& r) {
        r.ScriptStop(FakeSpeechRecognizer::Stop::Text, QStringLiteral("orders today"));
    };
    // The limit is raised to 120 seconds so that the 65 seconds advanced below stay within it;
    // under the default settings, 61 seconds are enough to stop a recording, as the AutoSend test
    // shows.
    auto chat = Make(pilot::AgentChatMode::Typing, pilot::VoiceSettings::Default().WithMaxSeconds(120));
    AgentChatVoice& voice = *chat->Voice();
    EXPECT_TRUE(voice.IsPushToTalkMode());
    EXPECT_TRUE(voice.CanUseVoice());
    EXPECT_FALSE(voice.CanUseHandsFree()) << "push-to-talk mode offers no hands-free";
    EXPECT_TRUE(voice.HasInputDevices());
    EXPECT_EQ(voice.LevelHistory(), QList<double>(16, 0.0));

    // The draft ends in three blanks on purpose: the recognized text must be joined to it with
    // exactly one, giving "How many orders today".
    chat->SetQuestion(QStringLiteral("How many   "));
    testsupport::Run(voice.StartRecordingCommand()->ExecuteAsync({}));
    ASSERT_TRUE(voice.IsRecording());
    EXPECT_EQ(m_languages, QStringList{QStringLiteral("en")}) << "the interface's language";

    // The recognizer speaks from its own thread; what the chat shows changes on the UI thread.
    std::atomic<bool> fromUiThread{true};
    QObject::connect(&voice, &AgentChatVoice::levelHistoryChanged, &voice,
        [&] { fromUiThread = fromUiThread && QThread::currentThread() == voice.thread(); });
    OnWorkerThread([&] {
        m_recognizer->EmitPartial(QStringLiteral("orders"));
        m_recognizer->EmitLevel(0.5);
    });
    ASSERT_TRUE(Eventually([&] { return voice.Transcript() == QStringLiteral("orders"); }));
    ASSERT_TRUE(Eventually([&] { return voice.LevelHistory().last() == 0.5; }));
    EXPECT_TRUE(fromUiThread);
    // New levels enter at the end of the 16 values and push the older ones towards the front, so
    // after a single level the first value is still zero.
    EXPECT_EQ(voice.LevelHistory().first(), 0.0);

    // 65 seconds in, with sound just now: the time shows, nothing stops.
    m_clock.Advance(65s);
    // A value other than the earlier 0.5, so that the wait below can tell this event from the
    // previous one.
    OnWorkerThread([&] { m_recognizer->EmitLevel(0.3); });
    ASSERT_TRUE(Eventually([&] { return voice.LevelHistory().last() == 0.3; }));
    testsupport::Run(voice.MonitorRecordingAsync());
    EXPECT_EQ(voice.RecordingTime(), QStringLiteral("1:05"));
    EXPECT_TRUE(voice.IsRecording());

    // The stop button gives no reason: the user stops.
    testsupport::Run(voice.StopRecordingCommand()->ExecuteAsync({}));
    EXPECT_FALSE(voice.IsRecording());
    EXPECT_EQ(m_recognizer->StopCalls(), 1);
    EXPECT_EQ(m_recognizer->DisposeCalls(), 1) << "each recording's recognizer goes with it";
    EXPECT_EQ(chat->Question(), QStringLiteral("How many orders today"));
    EXPECT_EQ(voice.RecordingTime(), QStringLiteral("0:00"));
    EXPECT_EQ(voice.LevelHistory(), QList<double>(16, 0.0));
    EXPECT_EQ(voice.CaptureSession(), nullptr);
    EXPECT_TRUE(chat->MessageList().isEmpty()) << "without AutoSend the question waits";
    EXPECT_TRUE(voice.NextQuestionSpoken());

    // The user's own send asks it, marked spoken, and the mark goes.
    m_models->Answer(QStringLiteral("Seven."), QStringLiteral("Seven."));
    testsupport::Run(chat->AskCommand()->ExecuteAsync({}));
    // Each ask adds two messages, the question and then its answer, so index 2 further down is the
    // second question.
    ASSERT_EQ(chat->MessageList().size(), 2);
    EXPECT_TRUE(chat->MessageList().first()->IsSpoken());
    EXPECT_FALSE(voice.NextQuestionSpoken());
    chat->SetQuestion(QStringLiteral("And yesterday?"));
    m_models->Answer(QStringLiteral("Three."), QStringLiteral("Three."));
    testsupport::Run(chat->AskAsync());
    ASSERT_EQ(chat->MessageList().size(), 4);
    EXPECT_FALSE(chat->MessageList()[2]->IsSpoken()) << "a typed question is not spoken";
}

TEST_F(ChatVoice, WithAutoSendTheRecognizedQuestionIsAskedAtOnceAndBlanksAskNothing)
{
    QString spoken = QStringLiteral("orders today");
    // Captures spoken by reference and runs whenever a recognizer is made, so assigning spoken
    // changes what the next recording hears. The assignment must therefore come before
    // StartRecordingAsync.
    m_scriptRecognizer = [&spoken](FakeSpeechRecognizer& r) { r.ScriptStop(FakeSpeechRecognizer::Stop::Text, spoken); };
    auto chat = Make(pilot::AgentChatMode::Typing, pilot::VoiceSettings::Default().WithAutoSend(true));
    AgentChatVoice& voice = *chat->Voice();
    m_models->Answer(QStringLiteral("Seven."), QStringLiteral("Seven."));
    testsupport::Run(voice.StartRecordingAsync());
    testsupport::Run(voice.StopRecordingAsync());
    ASSERT_EQ(chat->MessageList().size(), 2);
    EXPECT_TRUE(chat->MessageList().first()->IsSpoken());
    EXPECT_EQ(chat->MessageList().first()->Text(), QStringLiteral("orders today"));
    EXPECT_TRUE(chat->MessageList().last()->IsCompleted()) << chat->MessageList().last()->Text().toStdString();
    EXPECT_TRUE(chat->Question().isEmpty());

    // Nothing but blanks heard: nothing asked, the question box as it was.
    spoken = QStringLiteral("   ");
    // A draft is set first, so that the test can tell an untouched question box from one that was
    // cleared or had blanks added.
    chat->SetQuestion(QStringLiteral("draft"));
    testsupport::Run(voice.StartRecordingAsync());
    testsupport::Run(voice.StopRecordingAsync());
    EXPECT_EQ(chat->MessageList().size(), 2);
    EXPECT_EQ(chat->Question(), QStringLiteral("draft"));

    // A limit stops it as the tick finds it: the time limit says so.
    spoken = QStringLiteral("orders this week");
    // The draft is removed, since recognized text is added to what the box already holds and would
    // otherwise be asked along with it.
    chat->SetQuestion(QString());
    m_models->Answer(QStringLiteral("Nine."), QStringLiteral("Nine."));
    testsupport::Run(voice.StartRecordingAsync());
    // One second past a minute, which exceeds the default time limit. No sound level arrives
    // meanwhile, yet the status must name the time limit as the reason.
    m_clock.Advance(61s);
    testsupport::Run(voice.MonitorRecordingAsync());
    EXPECT_FALSE(voice.IsRecording());
    // Two more messages: a recording stopped by its limit is sent automatically, just like one the
    // user stops.
    EXPECT_EQ(chat->MessageList().size(), 4);
    EXPECT_EQ(chat->StatusMessage(), Tr(AgentChatVoice::TimeLimitReachedKey));
}

TEST_F(ChatVoice, WithoutARecognizerOrWithVoiceOffOrWhileBusyTheMicrophoneIsNotOffered)
{
    EXPECT_FALSE(Make(pilot::AgentChatMode::Typing, pilot::VoiceSettings::Default(), false)->Voice()->CanUseVoice());
    auto off = Make(pilot::AgentChatMode::Typing, pilot::VoiceSettings::Default().WithEnabled(false));
    EXPECT_FALSE(off->Voice()->CanUseVoice());
    // Calls the method itself and not the button's command, so the refusal has to come from the
    // start and not only from a disabled button.
    testsupport::Run(off->Voice()->StartRecordingAsync());
    EXPECT_FALSE(off->Voice()->IsRecording());
    EXPECT_TRUE(m_languages.isEmpty()) << "no recognizer was made";

    // A refused start says why and leaves nothing recording.
    m_scriptRecognizer = [](FakeSpeechRecognizer& r) {
        r.ScriptStart(FakeSpeechRecognizer::Start::Refuse,
            platform::LocalizedMessage::Create(QStringLiteral("Voice.InputUnavailable")));
    };
    auto chat = Make();
    testsupport::Run(chat->Voice()->StartRecordingAsync());
    EXPECT_FALSE(chat->Voice()->IsRecording());
    EXPECT_EQ(chat->Voice()->CaptureSession(), nullptr);
    EXPECT_EQ(chat->StatusMessage(), Tr("Voice.InputUnavailable"));

    // The chosen device is remembered over the stored record.
    m_voiceStore->Save(pilot::VoiceSettings::Default().WithMaxSeconds(200));
    chat->Voice()->SetInputDevice(QStringLiteral("Desk microphone"));
    EXPECT_EQ(m_voiceStore->Load().InputDeviceName(), QStringLiteral("Desk microphone"));
    EXPECT_EQ(m_voiceStore->Load().InputDeviceIndex(), 1);
    EXPECT_EQ(m_voiceStore->Load().MaxSeconds(), 200);
}

// Follows the conversation by the monitor's WaitCalls, which grows by one each time listening
// begins: 1 after the start, then 2, 3 and 4 after the greeting, the question and the table.
// LastCue is what the user was told before that listening, so it is read only after the count has
// been reached.
TEST_F(ChatVoice, HandsFreeAnswersAGreetingAsksAQuestionAndTellsATableIsOnScreen)
{
    auto chat = Make(pilot::AgentChatMode::Voice);
    AgentChatVoice& voice = *chat->Voice();
    ASSERT_TRUE(voice.IsHandsFreeMode());
    ASSERT_TRUE(voice.CanUseHandsFree());
    // Its start waits for the first utterance: the button does not wait for it.
    ASSERT_TRUE(voice.StartHandsFreeCommand()->Execute({}));
    ASSERT_TRUE(voice.IsHandsFreeActive());
    const QString greeting
        = ViewModelBase::MessageText(pilot::AgentChatText::TimeGreeting(QDateTime(QDate(2026, 3, 2), QTime(9, 30))));
    ASSERT_TRUE(Eventually([&] { return m_monitor->IsWaiting(); }));
    EXPECT_EQ(m_monitor->LastCue(), greeting);

    // An utterance, its level from the worker thread.
    const auto say = [&](const QString& text) {
        m_recognizer->ScriptStop(FakeSpeechRecognizer::Stop::Text, text);
        OnWorkerThread([&] { m_monitor->DetectSpeech(); });
        ASSERT_TRUE(Eventually([&] { return voice.HandsFreeState() == pilot::HandsFreeState::Capturing; }));
        OnWorkerThread([&] { m_recognizer->EmitLevel(0.6); });
        ASSERT_TRUE(Eventually([&] { return voice.VoiceLevel() > 0; }));
        m_clock.Advance(3s);
        testsupport::Run(voice.FinishUtteranceAsync());
    };

    // A greeting is answered, not asked.
    say(QStringLiteral("hola"));
    ASSERT_TRUE(Eventually([&] { return m_monitor->WaitCalls() == 2; }));
    EXPECT_EQ(m_monitor->LastCue(), greeting);
    EXPECT_TRUE(chat->MessageList().isEmpty());

    // A question is asked, spoken, and its short answer told back.
    m_models->Answer(QStringLiteral("Seven orders."), QStringLiteral("Seven orders."));
    say(QStringLiteral("how many orders today"));
    ASSERT_TRUE(Eventually([&] { return m_monitor->WaitCalls() == 3; }));
    ASSERT_EQ(chat->MessageList().size(), 2);
    EXPECT_TRUE(chat->MessageList().first()->IsSpoken());
    EXPECT_EQ(m_monitor->LastCue(), QStringLiteral("Seven orders."));

    // A good answer that is a table cannot be spoken: it is on screen, and listening goes on.
    m_models->Answer(QStringLiteral("| ID |\n|---|\n| 7 |"), QString());
    say(QStringLiteral("list the orders"));
    ASSERT_TRUE(Eventually([&] { return m_monitor->WaitCalls() == 4; }));
    ASSERT_EQ(chat->MessageList().size(), 4);
    EXPECT_TRUE(chat->MessageList().last()->IsCompleted());
    EXPECT_EQ(m_monitor->LastCue(), Tr(AgentChatVoice::AnswerOnScreenKey));
    EXPECT_TRUE(voice.IsHandsFreeActive());

    // Back to push-to-talk ends hands-free and lets the microphone go.
    testsupport::Run(voice.SetInputModeCommand()->ExecuteAsync(0));
    EXPECT_FALSE(voice.IsHandsFreeActive());
    EXPECT_EQ(voice.HandsFreeState(), pilot::HandsFreeState::Idle);
    EXPECT_EQ(voice.HandsFreeController(), nullptr);
    EXPECT_EQ(m_monitor->DisposeCalls(), 1);
}

TEST_F(ChatVoice, HandsFreeStopsForAQuestionThatWaitsForTheSignIn)
{
    // Set before the chat is made, so that the source asks for a sign-in from the beginning.
    m_source->signInFirst = true;
    auto chat = Make(pilot::AgentChatMode::Voice);
    AgentChatVoice& voice = *chat->Voice();
    ASSERT_TRUE(voice.StartHandsFreeCommand()->Execute({}));
    ASSERT_TRUE(Eventually([&] { return m_monitor->IsWaiting(); }));
    // The same steps in the same order as the say helper of the previous test, written out because
    // this utterance ends the session instead of leading to another wait.
    m_recognizer->ScriptStop(FakeSpeechRecognizer::Stop::Text, QStringLiteral("how many orders today"));
    OnWorkerThread([&] { m_monitor->DetectSpeech(); });
    ASSERT_TRUE(Eventually([&] { return voice.HandsFreeState() == pilot::HandsFreeState::Capturing; }));
    OnWorkerThread([&] { m_recognizer->EmitLevel(0.6); });
    ASSERT_TRUE(Eventually([&] { return voice.VoiceLevel() > 0; }));
    m_clock.Advance(3s);
    testsupport::Run(voice.FinishUtteranceAsync());
    // Waited for, since hands-free may end only in events that run after FinishUtteranceAsync has
    // completed.
    ASSERT_TRUE(Eventually([&] { return !voice.IsHandsFreeActive(); }));
    EXPECT_TRUE(chat->ShowConnectForm());
    // The question is kept for after the sign-in and not lost, although the model has not seen it.
    EXPECT_EQ(chat->PendingQuestion(), QStringLiteral("how many orders today"));
    EXPECT_TRUE(m_models->questions.isEmpty()) << "nothing reached the model";
    EXPECT_EQ(voice.HandsFreeState(), pilot::HandsFreeState::Idle);
    EXPECT_EQ(m_monitor->DisposeCalls(), 1);
    EXPECT_EQ(m_monitor->WaitCalls(), 1) << "no listening again for an utterance that would be dropped";
    // The voice notice repeats the chat's last message, so the user reads the same reason in both
    // places.
    EXPECT_EQ(voice.VoiceNotice(), chat->MessageList().last()->Text());
}

} // namespace vitrine
