// The voice controls of the agents window, driven through the window offscreen over a real
// agent panel, the stand-in speech components raising their events on a worker thread and the
// window's own 200 ms timer doing the ticks: Ctrl+Space starts and stops push-to-talk and fills
// the question, the recording bar shows the time, ticks that come while the last one waits do
// nothing twice, hands-free answers a greeting, asks a question and stops for the sign-in; the
// recording bar and the hands-free panel after a language switch, at 900x640 and the smallest.

#include "chat_stand_ins.h"
#include "cut_texts.h"
#include "main_view_fixture.h"

#include "pilot/agents/agent_chat_text.h"
#include "testsupport/voice_fakes.h"
#include "vitrine/agents/agent_chat_view_model.h"
#include "vitrine/agents/agent_panel_view_model.h"

#include <QPointer>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTemporaryDir>

using mainviewtest::MainViewTest;
using namespace overlaytest;
using testsupport::FakeSpeechRecognizer;
using testsupport::FakeVoiceActivityMonitor;
using vitrine::AgentChatViewModel;
using vitrine::AgentChatVoice;
using vitrine::AgentPanelViewModel;

namespace {

// Drives a real window, loaded from QML, over a real panel view model, with scripted speech
// objects below it. OpenChat fills m_panel and m_window, which the other helpers dereference, so
// it has to come first. m_recognizer and m_monitor stay null until the speech services call their
// factories, hence the waits for recording or listening before a test uses them. Time runs on two
// tracks: m_clock jumps only by Advance, while the window's timer ticks in real time during
// Eventually, and such a tick is what notices the jump.
class AgentsWindowVoice : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // A fatal failure in SetUp skips the test body but not TearDown, which therefore has to
        // cope with a window that was never opened.
        ASSERT_NE(Open(true), nullptr);
    }

    void TearDown() override
    {
        // The QPointer is null both when OpenChat never ran and when the window is already
        // deleted. Closing hides the window, and the handler connected in OpenChat then queues its
        // deletion.
        if (m_window)
            m_window->close();
        // Carries out that queued deletion now, while the base fixture and the view models the
        // window is bound to still exist.
        WindowHarness::RunDeferredDeletes();
        MainViewTest::TearDown();
    }

    // The window over the chat with the agent, its speech components the stand-ins.
    AgentChatViewModel& OpenChat(pilot::AgentChatMode mode, pilot::VoiceSettings settings)
    {
        // The agent is saved before the panel is built, so that ReloadAgents finds it in the same
        // store.
        auto files = std::make_shared<pilot::AgentFileStore>(m_dir.filePath(QStringLiteral("Agents")));
        files->Save(chatstandins::Agent(mode));
        vitrine::AgentPanelServices services;
        services.fileStore = files;
        services.modelClients = m_models;
        services.dataSource = m_source;
        services.historyStore = std::make_shared<pilot::AgentHistoryStore>(m_dir.filePath(QStringLiteral("History")));
        services.voiceSettingsStore
            = std::make_shared<pilot::VoiceSettingsStore>(m_dir.filePath(QStringLiteral("voice.json")));
        // Applied over whatever settings the test passes, so the voice tip counts as dismissed in
        // every chat opened here.
        services.voiceSettings = settings.WithVoiceTipDismissed(true);
        // This clock stands still at 9:30 and Greeting() repeats the same moment; change both
        // together, or the expected greeting may belong to another time of day.
        services.clock = [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 30)); };
        // m_stop and m_spoken are read when the factory is called, not when OpenChat runs. A later
        // change to them reaches an existing recognizer only through ScriptStop, as in Say. Each
        // call also replaces m_recognizer, so call counts read through it belong to the newest
        // one.
        services.speech.recognizerFactory = [this](const pilot::VoiceSettings&) {
            m_recognizer = std::make_shared<FakeSpeechRecognizer>();
            m_recognizer->ScriptStop(m_stop, m_spoken);
            return m_recognizer;
        };
        services.speech.monitorFactory = [this] {
            m_monitor = std::make_shared<FakeVoiceActivityMonitor>();
            return m_monitor;
        };
        // Separate from the clock above: advancing m_clock ages recordings and silences but leaves
        // the time of day for the greeting alone.
        services.speech.clock = m_clock.Clock();
        // The root view model owns the panel as its parent; m_panel only watches it. The services
        // are moved from here on and must not be read again.
        m_panel = new AgentPanelViewModel(&Session(), std::move(services), m_root.get());
        m_panel->ReloadAgents();

        QQmlComponent component(
            &m_harness.Engine(), QUrl(QStringLiteral("qrc:/qt/qml/Bridge/views/agents/AgentsWindow.qml")));
        // The function returns a reference, so it can neither use ASSERT, which needs a void
        // function, nor return something harmless. Aborting ends the whole test program, after the
        // QML errors are recorded.
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            std::abort();
        }
        m_window = qobject_cast<QQuickWindow*>(
            component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(m_panel.data())},
                {QStringLiteral("initialState"), int(Qt::WindowNoState)}}));
        EXPECT_NE(m_window, nullptr);
        // The window is also the context of the connection, so the handler cannot outlive the
        // pointer it captures. It uses deleteLater because it runs inside a signal of the very
        // object to be deleted.
        QObject::connect(m_window, &QWindow::visibleChanged, m_window, [window = m_window](bool visible) {
            if (!visible)
                window->deleteLater();
        });
        m_window->resize(1440, 900);
        m_window->show();
        EXPECT_TRUE(WindowHarness::Exposed(*m_window));
        // first() needs a non-empty list, which the agent saved above provides.
        m_panel->OpenChat(m_panel->AllItems().first());
        EXPECT_NE(m_panel->CurrentChat(), nullptr) << m_panel->StatusMessage().toStdString();
        // Grabbing a frame makes the scene lay itself out and draw, so the visibility read next is
        // that of the opened chat.
        m_window->grabWindow();
        EXPECT_TRUE(In("agentChatView").isVisible());
        return *m_panel->CurrentChat();
    }

    // Finds the item by name anew on each call. A missing item throws, which fails the test with
    // the name instead of crashing on a null pointer.
    QQuickItem& In(const char* name)
    {
        QQuickItem* item = WindowHarness::Find(*m_window, QString::fromLatin1(name));
        if (item == nullptr)
            throw std::runtime_error(std::string("no item ") + name);
        return *item;
    }
    // Draws first, then reads the effective visibility, which is false also when a parent is
    // hidden. The item must exist even when hidden: expecting false for a name that is not there
    // throws.
    bool Shown(const char* name)
    {
        m_window->grabWindow();
        return In(name).isVisible();
    }
    QObject& Timer()
    {
        // A QML Timer is an object but not a visual item, so it needs the object search instead of
        // the one in In().
        QObject* timer = FindObject(*m_window->contentItem(), QStringLiteral("agentVoiceTimer"));
        if (timer == nullptr)
            throw std::runtime_error("no voice timer");
        return *timer;
    }
    // Read by name through the property system; an unknown property would give an invalid value
    // and so read as false.
    bool TimerRuns() { return Timer().property("running").toBool(); }

    void PushToTalkKey() { QTest::keyClick(m_window, Qt::Key_Space, Qt::ControlModifier); }

    // Until the condition holds, the window drawn and its timer left to tick meanwhile.
    bool Eventually(const std::function<bool()>& condition)
    {
        // The five seconds are real time and have nothing to do with m_clock. On a timeout the
        // result is false, so callers have to assert it.
        return testsupport::WaitUntil(
            [&] {
                m_window->grabWindow();
                return condition();
            },
            std::chrono::seconds(5));
    }

    // An utterance heard in hands-free mode: speech starts, its level comes from the worker
    // thread, and three quiet seconds later the window's ticks end it.
    void Say(const QString& text)
    {
        // Scripted before the speech starts, so that the stop, whenever a tick causes it, already
        // has this text and the current m_stop. Both the recognizer and the monitor must exist by
        // now.
        m_recognizer->ScriptStop(m_stop, text);
        chatstandins::OnWorkerThread([&] { m_monitor->DetectSpeech(); });
        // A failed ASSERT here leaves only Say; the calling test goes on and fails at its own next
        // wait.
        ASSERT_TRUE(Eventually([&] { return Voice().HandsFreeState() == pilot::HandsFreeState::Capturing; }));
        chatstandins::OnWorkerThread([&] { m_recognizer->EmitLevel(0.6); });
        // The level has to be taken in before the clock jumps. Were it to arrive afterwards, the
        // speech would be dated at the new time and no quiet would follow it.
        ASSERT_TRUE(Eventually([&] { return Voice().VoiceLevel() > 0; }));
        m_clock.Advance(std::chrono::seconds(3));
    }

    // Valid only while a chat is open, since neither the current chat nor its voice is checked for
    // null.
    AgentChatVoice& Voice() { return *m_panel->CurrentChat()->Voice(); }

    QTemporaryDir m_dir;
    // Shared with the panel's services, so a test can still change the sign-in, queue answers or
    // read the questions after the window is up.
    std::shared_ptr<chatstandins::Source> m_source = std::make_shared<chatstandins::Source>();
    std::shared_ptr<chatstandins::ScriptedModels> m_models = std::make_shared<chatstandins::ScriptedModels>();
    testsupport::FakeVoiceClock m_clock;
    std::shared_ptr<FakeSpeechRecognizer> m_recognizer;
    std::shared_ptr<FakeVoiceActivityMonitor> m_monitor;
    FakeSpeechRecognizer::Stop m_stop = FakeSpeechRecognizer::Stop::Text;
    QString m_spoken;
    QPointer<AgentPanelViewModel> m_panel;
    QPointer<QQuickWindow> m_window;
};

QString Greeting()
{
    // Built with the same text functions as the application, so the expectation follows the
    // current language instead of fixing a wording.
    return vitrine::ViewModelBase::MessageText(
        pilot::AgentChatText::TimeGreeting(QDateTime(QDate(2026, 3, 2), QTime(9, 30))));
}

} // namespace

TEST_F(AgentsWindowVoice, CtrlSpaceRecordsShowsTheTimeAndFillsTheQuestionWhichWaitsToBeSent)
{
    // Set before the recording starts, because the recognizer takes its text over when it is
    // created.
    m_spoken = QStringLiteral("orders today");
    // No silence limit within the test: a tick between the clock's move and the next level
    // would otherwise end the recording.
    AgentChatViewModel& chat = OpenChat(pilot::AgentChatMode::Typing,
        pilot::VoiceSettings::Default().WithMaxSeconds(120).WithSilenceMilliseconds(100'000));
    EXPECT_TRUE(In("agentMicrophone").isEnabled());
    EXPECT_FALSE(Shown("agentRecordingBar"));
    EXPECT_FALSE(TimerRuns()) << "no voice, no ticks";
    // The three trailing spaces are deliberate: joined with "orders today" the box must read "How
    // many orders today", with a single space.
    TypeInto(In("agentQuestionBox"), QStringLiteral("How many   "));

    PushToTalkKey();
    ASSERT_TRUE(Eventually([&] { return Voice().IsRecording(); }));
    EXPECT_TRUE(Shown("agentRecordingBar"));
    EXPECT_FALSE(In("agentChatInput").isVisible()) << "the question box gives way to the bar";
    EXPECT_TRUE(TimerRuns());
    // m_clock has not moved yet, so the ticks so far, however many, still show zero.
    EXPECT_EQ(TextOf(In("agentRecordingTime")), QStringLiteral("0:00"));

    // What the recognizer hears arrives from its own thread.
    chatstandins::OnWorkerThread([&] {
        m_recognizer->EmitPartial(QStringLiteral("orders"));
        m_recognizer->EmitLevel(0.5);
    });
    ASSERT_TRUE(Eventually([&] { return TextOf(In("agentRecordingTranscript")) == QStringLiteral("orders"); }));
    EXPECT_TRUE(In("agentRecordingTranscript").isVisible());

    // 65 seconds in: the window's ticks show the time and stop nothing.
    m_clock.Advance(std::chrono::seconds(65));
    // 65 seconds are one minute and five, hence "1:05". They stay under both limits set above: 120
    // seconds of recording and 100,000 ms of silence.
    ASSERT_TRUE(Eventually([&] { return TextOf(In("agentRecordingTime")) == QStringLiteral("1:05"); }));
    EXPECT_TRUE(Voice().IsRecording());

    // Ctrl+Space again stops as the user; the question waits, marked spoken.
    PushToTalkKey();
    ASSERT_TRUE(Eventually([&] { return !Voice().IsRecording(); }));
    EXPECT_FALSE(Shown("agentRecordingBar"));
    EXPECT_TRUE(In("agentChatInput").isVisible());
    EXPECT_EQ(m_recognizer->StopCalls(), 1);
    EXPECT_EQ(TextOf(In("agentQuestionBox")), QStringLiteral("How many orders today"));
    EXPECT_EQ(chat.Messages()->Count(), 0) << "without sending at once the question waits";
    // Waited for rather than read once, as the timer may stop a moment after the recording does.
    EXPECT_TRUE(Eventually([&] { return !TimerRuns(); }));

    // The next ask is the spoken one.
    m_models->Answer(QStringLiteral("Seven."), QStringLiteral("Seven."));
    // The question box was hidden during the recording, so the focus is given back explicitly;
    // otherwise Return could go to another item.
    In("agentQuestionBox").forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Return);
    // Two messages are the question and its reply. The busy check is needed as well, since the
    // reply's entry alone does not prove that the run has ended.
    ASSERT_TRUE(Eventually([&] { return chat.Messages()->Count() == 2 && !chat.IsBusy(); }));
    auto* asked = static_cast<vitrine::AgentMessageViewModel*>(chat.Messages()->At(0));
    EXPECT_EQ(asked->Text(), QStringLiteral("How many orders today"));
    EXPECT_TRUE(asked->IsSpoken());
}

TEST_F(AgentsWindowVoice, TheMicrophoneAndEscapeCancelAndTicksThatComeWhileAStopWaitsStopOnce)
{
    m_spoken = QStringLiteral("orders this week");
    // A held stop stays pending until ReleaseStop, which gives ticks time to arrive in between.
    m_stop = FakeSpeechRecognizer::Stop::Hold;
    AgentChatViewModel& chat
        = OpenChat(pilot::AgentChatMode::Typing, pilot::VoiceSettings::Default().WithAutoSend(true).WithMaxSeconds(60));

    // Escape while recording cancels it and closes nothing.
    Press(In("agentMicrophone"));
    ASSERT_TRUE(Eventually([&] { return Voice().IsRecording(); }));
    QTest::keyClick(m_window, Qt::Key_Escape);
    ASSERT_TRUE(Eventually([&] { return !Voice().IsRecording(); }));
    // Escape goes through the recognizer's cancel and not its stop, so the held stop does not
    // delay it and the scripted text never reaches the question.
    EXPECT_EQ(m_recognizer->CancelCalls(), 1);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(chat.Question().isEmpty());

    // The time limit passes: a tick stops the recording, and its transcription takes a while.
    Press(In("agentMicrophone"));
    ASSERT_TRUE(Eventually([&] { return Voice().IsRecording(); }));
    // The signal is named as text because the class behind a QML Timer is not part of Qt's public
    // headers.
    QSignalSpy ticks(&Timer(), SIGNAL(triggered()));
    // Queued before the stop is released, because with automatic sending the question goes out
    // right after it. With no reply left, the scripted model gives up.
    m_models->Answer(QStringLiteral("Nine."), QStringLiteral("Nine."));
    m_clock.Advance(std::chrono::seconds(61));
    // 61 seconds are one past the limit of 60, so the next tick asks for the stop and the
    // recognizer holds it.
    ASSERT_TRUE(Eventually([&] { return m_recognizer->IsStopPending(); }));
    const qsizetype before = ticks.size();
    // Three further ticks of 200 ms find the recording past its limit; each would stop it again if
    // the pending stop were not taken into account.
    ASSERT_TRUE(Eventually([&] { return ticks.size() >= before + 3; })) << "the timer goes on ticking meanwhile";
    EXPECT_EQ(m_recognizer->StopCalls(), 1) << "a tick that came while the stop waited stopped again";
    m_recognizer->ReleaseStop();

    // Sent at once: one question, as heard, the time limit said.
    ASSERT_TRUE(Eventually([&] { return chat.Messages()->Count() == 2 && !chat.IsBusy(); }));
    EXPECT_EQ(m_recognizer->StopCalls(), 1);
    // Counts calls to the model, so a question sent twice would show here even if the chat listed
    // it once.
    EXPECT_EQ(m_models->questions.size(), 1);
    auto* asked = static_cast<vitrine::AgentMessageViewModel*>(chat.Messages()->At(0));
    EXPECT_EQ(asked->Text(), QStringLiteral("orders this week"));
    EXPECT_TRUE(asked->IsSpoken());
    EXPECT_EQ(chat.StatusMessage(), Text(AgentChatVoice::TimeLimitReachedKey));
    EXPECT_TRUE(Shown("agentChatStatus"));
    EXPECT_TRUE(Eventually([&] { return !TimerRuns(); }));
}

TEST_F(AgentsWindowVoice, HandsFreeAnswersAGreetingAsksAQuestionAndTheStopButtonEndsIt)
{
    AgentChatViewModel& chat = OpenChat(pilot::AgentChatMode::Voice, pilot::VoiceSettings::Default());
    EXPECT_FALSE(Shown("agentHandsFreePanel"));
    ASSERT_TRUE(In("agentStartHandsFree").isVisible());
    ASSERT_TRUE(In("agentStartHandsFree").isEnabled());
    Press(In("agentStartHandsFree"));
    // m_monitor is null until hands-free mode calls the factory, so the pointer is tested before
    // it is used.
    ASSERT_TRUE(Eventually([&] { return m_monitor && m_monitor->IsWaiting(); }));
    EXPECT_TRUE(Shown("agentHandsFreePanel"));
    EXPECT_TRUE(In("agentVoiceOrb").isVisible());
    EXPECT_EQ(m_monitor->LastCue(), Greeting());
    EXPECT_EQ(TextOf(In("agentHandsFreeState")), Voice().HandsFreeStateText());
    EXPECT_TRUE(TimerRuns());

    // A greeting is answered with the time of day's, not asked.
    Say(QStringLiteral("hola"));
    // The first wait began when hands-free started; the second shows that listening resumed after
    // the greeting.
    ASSERT_TRUE(Eventually([&] { return m_monitor->WaitCalls() == 2; }));
    EXPECT_EQ(m_monitor->LastCue(), Greeting());
    EXPECT_EQ(chat.Messages()->Count(), 0);

    // A question is asked once, however many ticks come while it is transcribed, and its short
    // answer is told back.
    m_stop = FakeSpeechRecognizer::Stop::Hold;
    // The changed m_stop needs no new recognizer: Say hands it over with the next text.
    m_models->Answer(QStringLiteral("Seven orders."), QStringLiteral("Seven orders."));
    QSignalSpy ticks(&Timer(), SIGNAL(triggered()));
    Say(QStringLiteral("how many orders today"));
    ASSERT_TRUE(Eventually([&] { return m_recognizer->IsStopPending(); }));
    const qsizetype before = ticks.size();
    ASSERT_TRUE(Eventually([&] { return ticks.size() >= before + 3; }));
    m_recognizer->ReleaseStop();
    // The third wait comes after the answer, so the question has been through the model by the
    // time the counts are read.
    ASSERT_TRUE(Eventually([&] { return m_monitor->WaitCalls() == 3; }));
    EXPECT_EQ(m_models->questions.size(), 1);
    ASSERT_EQ(chat.Messages()->Count(), 2);
    EXPECT_TRUE(static_cast<vitrine::AgentMessageViewModel*>(chat.Messages()->At(0))->IsSpoken());
    EXPECT_EQ(m_monitor->LastCue(), QStringLiteral("Seven orders."));
    EXPECT_TRUE(Eventually([&] { return TextOf(In("agentLiveTranscript")) == QStringLiteral("Seven orders."); }));

    Press(In("agentStopHandsFree"));
    ASSERT_TRUE(Eventually([&] { return !Voice().IsHandsFreeActive(); }));
    EXPECT_FALSE(Shown("agentHandsFreePanel"));
    EXPECT_EQ(m_monitor->DisposeCalls(), 1);
    EXPECT_TRUE(Eventually([&] { return !TimerRuns(); }));
}

TEST_F(AgentsWindowVoice, AHandsFreeQuestionThatNeedsTheSignInStopsListeningAndOpensTheForm)
{
    // With this set, ConnectAsync throws the sign-in error instead of returning an executor.
    m_source->signInFirst = true;
    AgentChatViewModel& chat = OpenChat(pilot::AgentChatMode::Voice, pilot::VoiceSettings::Default());
    Press(In("agentStartHandsFree"));
    ASSERT_TRUE(Eventually([&] { return m_monitor && m_monitor->IsWaiting(); }));
    Say(QStringLiteral("how many orders today"));
    ASSERT_TRUE(Eventually([&] { return !Voice().IsHandsFreeActive(); }));
    EXPECT_FALSE(Shown("agentHandsFreePanel"));
    EXPECT_TRUE(In("agentChatSignIn").isVisible());
    EXPECT_EQ(chat.PendingQuestion(), QStringLiteral("how many orders today"));
    EXPECT_TRUE(m_models->questions.isEmpty()) << "nothing reached the model";
    // One wait is the initial listening; a second would mean that listening had resumed behind the
    // sign-in form.
    EXPECT_EQ(m_monitor->WaitCalls(), 1) << "no listening again for an utterance that would be dropped";
    EXPECT_TRUE(Eventually([&] { return !TimerRuns(); }));
}

TEST_F(AgentsWindowVoice, TheRecordingBarAndTheHandsFreePanelFollowALanguageSwitchAndCutNoText)
{
    OpenChat(pilot::AgentChatMode::Voice, pilot::VoiceSettings::Default());
    // An ASSERT inside the lambda leaves only this scan, so the test goes on to its next step.
    const auto scan = [&](const char* shown) {
        for (const QSize size : {QSize(900, 640), m_window->minimumSize()}) {
            m_window->resize(size);
            // Both directions are tried: from 0 to 1, then from 1 to 0. Selecting the old language
            // first makes the second selection a real change whatever was set before.
            for (const qint32 from : {0, 1}) {
                const qint32 to = 1 - from;
                SCOPED_TRACE(std::string(shown) + " " + std::to_string(size.width()) + "x"
                    + std::to_string(size.height()) + (to ? " es" : " en"));
                m_root->SelectLanguageCommand()->Execute(from);
                QCoreApplication::processEvents();
                m_root->SelectLanguageCommand()->Execute(to);
                QCoreApplication::processEvents();
                // Also redraws after the switch, so the texts examined below are laid out in the
                // new language and size.
                ASSERT_TRUE(Shown(shown));
                // Looks for texts still in the language just left, hence the argument from and not
                // to.
                for (const QString& left : cuttexts::LeftOverTexts(*m_window->contentItem(), from))
                    ADD_FAILURE() << "left over: " << left.toStdString();
                for (const QString& cut : cuttexts::CutTexts(*m_window->contentItem(), false))
                    ADD_FAILURE() << "cut: " << cut.toStdString();
            }
        }
        // Back to language 0, so the next steps and the next scan do not depend on where the loops
        // ended.
        m_root->SelectLanguageCommand()->Execute(0);
    };

    // Hands-free listening, its orb and state over the chat.
    Press(In("agentStartHandsFree"));
    ASSERT_TRUE(Eventually([&] { return m_monitor && m_monitor->IsWaiting(); }));
    scan("agentHandsFreePanel");
    Press(In("agentStopHandsFree"));
    ASSERT_TRUE(Eventually([&] { return !Voice().IsHandsFreeActive(); }));

    // Push-to-talk recording, with what was heard so far.
    testsupport::Run(Voice().SetInputModeCommand()->ExecuteAsync(0));
    PushToTalkKey();
    ASSERT_TRUE(Eventually([&] { return Voice().IsRecording(); }));
    chatstandins::OnWorkerThread([&] { m_recognizer->EmitPartial(QStringLiteral("orders")); });
    // The partial text comes from another thread; scanning before it has arrived would examine a
    // bar without a transcript.
    ASSERT_TRUE(Eventually([&] { return Voice().Transcript() == QStringLiteral("orders"); }));
    scan("agentRecordingBar");
    QTest::keyClick(m_window, Qt::Key_Escape);
    ASSERT_TRUE(Eventually([&] { return !Voice().IsRecording(); }));
}
