// The terminal session view model against the loopback host: connecting and signing on, one
// screen change per host record, refused and failing keys, the ends of a session, cancelling
// and the time limit, quick reconnects, and disposal.

#include "vitrine/terminal/terminal_session_view_model.h"

#include "keel/terminal/connection_failure.h"
#include "keel/tests/terminal/telnet_test_support.h"
#include "platform/errors.h"
#include "testing/host5250/record_builder.h"
#include "vitrine/terminal/terminal_alarm.h"
#include "vitrine/terminal/terminal_control.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/view_model_base.h"

#include "qml_harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <testsupport/bounds.h>
#include <testsupport/tasks.h>

#include <functional>
#include <memory>
#include <vector>

// Readable failures: texts print as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using host5250::ClientEvent;
using host5250::HostConnection;
using host5250::RecordBuilder;
using keel::TerminalKey;
using telnettest::LoopbackHost;
using vitrine::TerminalSessionViewModel;
using vitrine::ViewModelBase;
using namespace std::chrono_literals;

namespace {

QString Text(const char* key)
{
    return ViewModelBase::Text(QString::fromLatin1(key));
}

// Whether the text is the key's text with some argument in place of {0}.
bool IsFormatOf(const QString& text, const char* key)
{
    const QString marker = QStringLiteral("\uE000");
    const QStringList parts = ViewModelBase::FormatText(QString::fromLatin1(key), marker).split(marker);
    return parts.size() == 2 && text.size() > parts[0].size() + parts[1].size() && text.startsWith(parts[0])
        && text.endsWith(parts[1]);
}

QString Row(const TerminalSessionViewModel& vm, int row)
{
    return vm.Terminal() ? vm.Terminal()->Screen().RowText(row).trimmed() : QStringLiteral("<no terminal>");
}

void Connect(TerminalSessionViewModel& vm, const keel::ConnectionOptions& options)
{
    testsupport::Run(vm.ConnectAsync(options));
}

void Dispose(TerminalSessionViewModel& vm)
{
    testsupport::Run(vm.DisposeAsync());
}

class CountingAlarm : public vitrine::ITerminalAlarm {
public:
    void Sound() override { ++count; }
    int count = 0;
};

// A host that negotiates, sends its records in one segment, then keeps the client's records
// and commands until the client closes (or closes itself right after the records).
struct ScriptedHost {
    QList<QByteArray> records;
    bool closeAfterwards = false;
    QList<ClientEvent> events;

    host5250::ScenarioFactory Factory()
    {
        return host5250::ScriptFactory([this](HostConnection& c) { return Play(c); });
    }

    QCoro::Task<void> Play(HostConnection& c)
    {
        co_await c.Negotiate();
        c.SendRecords(records);
        if (closeAfterwards) {
            c.Close();
            co_return;
        }
        for (;;) {
            const std::optional<ClientEvent> event = co_await c.TakeEvent([](const ClientEvent& e) {
                return e.kind == ClientEvent::Kind::Record || e.kind == ClientEvent::Kind::Command;
            });
            if (!event)
                break;
            events.append(*event);
        }
    }
};

// A screen with one input field on row 5 (attribute at column 10) and text on row 1.
QByteArray InputScreen(std::array<quint8, 2> formatWord, bool withRead, const QString& title = {})
{
    RecordBuilder record;
    record.ClearUnit().WriteToDisplay().SetBufferAddress(1, 2).Text(title);
    record.SetBufferAddress(5, 10).StartField(formatWord, host5250::attribute::Underline, 8);
    if (withRead)
        record.ReadMdtFields();
    return record.Build();
}

} // namespace

// The main road: the sign-on screen, typing, the report that hides the password, Enter
// through the key command, the wait for the host's answer and the main menu's command line.
TEST(TerminalSessionViewModel, ConnectsSignsOnAndFindsTheCommandLine)
{
    LoopbackHost host(QStringLiteral("signon"));
    TerminalSessionViewModel vm;
    EXPECT_EQ(vm.Status(), Text(TerminalSessionViewModel::NotConnectedKey));
    EXPECT_EQ(vm.BuildScreenReport(), Text(TerminalSessionViewModel::NotConnectedKey));
    EXPECT_EQ(vm.CursorPositionText(), QStringLiteral("01 / 001"));

    Connect(vm, host.Options().WithUserName(QStringLiteral("testusr")));
    EXPECT_TRUE(IsFormatOf(vm.Status(), TerminalSessionViewModel::ConnectedKey)) << vm.Status().toStdString();
    EXPECT_TRUE(vm.IsConnected());
    EXPECT_FALSE(vm.IsConnecting());
    EXPECT_EQ(vm.ConnectingText(), QString());
    EXPECT_EQ(vm.ElapsedText(), QString());
    EXPECT_FALSE(vm.HasFailure());
    EXPECT_EQ(vm.Endpoint(), QStringLiteral("127.0.0.1:%1").arg(host.Server().Port()));
    EXPECT_EQ(vm.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(vm.User(), QStringLiteral("testusr"));
    EXPECT_EQ(vm.DeviceName(), QString());
    EXPECT_EQ(vm.CodePage(), 37);
    ASSERT_NE(vm.Terminal(), nullptr);

    ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.IsKeyboardLocked(); }));
    EXPECT_EQ(Row(vm, 1), QStringLiteral("Sign On"));
    EXPECT_EQ(vm.CursorPositionText(), QStringLiteral("06 / 053"));
    EXPECT_FALSE(vm.HasCommandLine()) << "the sign-on fields are short";

    keel::TerminalEmulator& emulator = *vm.Terminal();
    EXPECT_EQ(emulator.TypeText(QStringLiteral("testusr")), keel::EditResult::Ok);
    emulator.Tab();
    EXPECT_EQ(emulator.TypeText(QStringLiteral("testpsw")), keel::EditResult::Ok);
    const QString report = vm.BuildScreenReport();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Screen: 24x80\n"))) << report.toStdString();
    EXPECT_EQ(report.count(QRegularExpression(QStringLiteral("^\\d\\d\\|"), QRegularExpression::MultilineOption)), 24);
    EXPECT_TRUE(report.contains(QStringLiteral("Row: 06 Col:053 Width:010 [TESTUSR]"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("TESTPSW"), Qt::CaseInsensitive)) << "the password left the screen";

    const qint32 before = vm.ScreenVersion();
    testsupport::Run(vm.SendKeyCommand()->ExecuteAsync(QVariant::fromValue(TerminalKey::Enter)));
    EXPECT_TRUE(testsupport::Run(vm.WaitForHostAnswerAsync(before, platform::CancellationToken())));
    EXPECT_TRUE(Row(vm, 1).endsWith(QStringLiteral("IBM i Main Menu"))) << Row(vm, 1).toStdString();
    EXPECT_TRUE(vm.HasCommandLine());
    EXPECT_EQ(vm.CursorPositionText(), QStringLiteral("20 / 007"));
    EXPECT_EQ(vm.Notice(), QString());
    EXPECT_FALSE(vm.IsKeyboardLocked());

    // The tab's trace saw it all, and a trace window can be opened over it.
    std::unique_ptr<vitrine::ProtocolTraceViewModel> trace(vm.createProtocolTraceViewModel());
    EXPECT_GE(trace->Entries()->rowCount(), 4);
    EXPECT_EQ(&trace->Buffer(), vm.TraceBuffer().get());
    Dispose(vm);
}

// The terminal control bound as the main view binds it: the user types on the sign-on screen
// and presses Enter through the control, and the view model's state follows.
TEST(TerminalSessionViewModel, DrivesTheTerminalControlThroughItsBindings)
{
    testsupport::QmlHarness harness;
    // The control comes with the session, whose palette and guide mode it binds beside it.
    QQuickItem* root = harness.Load(QStringLiteral(R"(
import QtQuick
import Bridge
Item {
    id: root
    width: 900; height: 700
    property TerminalSessionViewModel session: null
    Loader {
        anchors.fill: parent
        active: root.session !== null
        sourceComponent: TerminalControl {
            objectName: "terminal"
            session: root.session
            paletteName: root.session.paletteName
            guideMode: root.session.guideMode
        }
    }
})"));
    ASSERT_NE(root, nullptr) << harness.TakeWarnings().join(u'\n').toStdString();
    LoopbackHost host(QStringLiteral("signon"));
    TerminalSessionViewModel vm;
    vm.SetGuideMode(1);
    root->setProperty("session", QVariant::fromValue(&vm));
    ASSERT_TRUE(testsupport::WindowHarness::Exposed(harness.Window()));
    auto* control = qobject_cast<vitrine::TerminalControl*>(
        testsupport::WindowHarness::Find(harness.Window(), QStringLiteral("terminal")));
    ASSERT_NE(control, nullptr);
    Connect(vm, host.Options());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.IsKeyboardLocked(); }));
    EXPECT_EQ(control->Emulator(), vm.Terminal());
    EXPECT_EQ(control->ScreenVersion(), vm.ScreenVersion());
    EXPECT_EQ(control->KeyCommand(), vm.SendKeyCommand());
    EXPECT_EQ(control->PaletteName(), vitrine::TerminalPalette::GreenPhosphor().Name());
    EXPECT_EQ(control->GuideMode(), 1);

    control->forceActiveFocus();
    for (const char* c = "testusr"; *c; ++c)
        QTest::keyClick(&harness.Window(), *c);
    EXPECT_EQ(vm.CursorPositionText(), QStringLiteral("06 / 060")) << "the control's edits reach the status";
    QTest::keyClick(&harness.Window(), Qt::Key_Insert);
    EXPECT_TRUE(vm.IsInsertMode());
    QTest::keyClick(&harness.Window(), Qt::Key_Tab);
    for (const char* c = "testpsw"; *c; ++c)
        QTest::keyClick(&harness.Window(), *c);
    QTest::keyClick(&harness.Window(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Row(vm, 1).endsWith(QStringLiteral("IBM i Main Menu")); }))
        << Row(vm, 1).toStdString();
    EXPECT_EQ(control->ScreenVersion(), vm.ScreenVersion());
    EXPECT_EQ(vm.Notice(), QString());

    // A key on the locked keyboard: the view model's notice reaches the control.
    vm.Terminal()->SetKeyboardLocked(true);
    QTest::keyClick(&harness.Window(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.Notice().isEmpty(); }));
    EXPECT_EQ(control->Notice(), vm.Notice());

    Dispose(vm);
    EXPECT_EQ(control->Emulator(), nullptr);
    const QStringList warnings = harness.TakeWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// Three records in one segment are three screen changes, each taken in before the next
// record is read; the host's alarm rings once, or not at all when switched off.
TEST(TerminalSessionViewModel, EachHostRecordRaisesOneScreenChange)
{
    for (const bool alarmEnabled : {true, false}) {
        SCOPED_TRACE(alarmEnabled ? "alarm on" : "alarm off");
        ScriptedHost script;
        const auto screen = [](const char* title, quint8 cc2) {
            return RecordBuilder()
                .ClearUnit()
                .WriteToDisplay(0x00, cc2)
                .SetBufferAddress(1, 2)
                .Text(QString::fromLatin1(title))
                .Build();
        };
        script.records = {screen("A", 0x04), screen("B", 0x00), screen("C", 0x00)};
        LoopbackHost host(script.Factory());
        auto alarm = std::make_shared<CountingAlarm>();
        TerminalSessionViewModel vm(alarm);
        vm.SetIsAlarmEnabled(alarmEnabled);
        QStringList seen;
        QObject::connect(&vm, &TerminalSessionViewModel::screenVersionChanged, &vm, [&] { seen.append(Row(vm, 1)); });

        Connect(vm, host.Options());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return vm.ScreenVersion() == 4; })) << vm.ScreenVersion();
        EXPECT_EQ(seen.join(u','), QStringLiteral(",A,B,C"));
        EXPECT_EQ(alarm->count, alarmEnabled ? 1 : 0);
        EXPECT_TRUE(vm.IsConnected());
        Dispose(vm);
    }
}

// A refused key writes nothing and says why; the host's first client record or command
// after the refused Enter is the Attention that follows it.
TEST(TerminalSessionViewModel, RefusedKeysWriteNothingAndShowTheirNotice)
{
    struct Case {
        const char* name;
        QByteArray screen;
        std::function<QString()> notice;
    };
    const std::vector<Case> cases = {
        {"keyboard locked", InputScreen({0x40, 0x00}, false),
            [] { return Text(TerminalSessionViewModel::KeyboardLockedKey); }},
        {"mandatory entry", InputScreen({0x40, 0x08}, true),
            [] {
                return ViewModelBase::FormatText(
                    QString::fromLatin1(TerminalSessionViewModel::MandatoryEntryAtKey), qint32(5), qint32(11));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost script;
        script.records = {c.screen};
        LoopbackHost host(script.Factory());
        TerminalSessionViewModel vm;
        Connect(vm, host.Options());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return vm.ScreenVersion() == 2; }));

        testsupport::Run(vm.SendKeyAsync(TerminalKey::Enter));
        EXPECT_EQ(vm.Notice(), c.notice());
        testsupport::Run(vm.SendAttentionAsync());
        EXPECT_EQ(vm.Notice(), Text(TerminalSessionViewModel::AttentionSentKey));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !script.events.isEmpty(); }));
        EXPECT_EQ(script.events[0].kind, ClientEvent::Kind::Command) << script.events[0].ToString().toStdString();
        EXPECT_TRUE(vm.IsConnected());
        Dispose(vm);
    }
}

// The host closing keeps the last screen (a 27x132 one) with the closed status; a malformed
// record ends the session with the data-stream status. Disconnecting then clears the screen.
TEST(TerminalSessionViewModel, TheEndOfASessionKeepsItsLastScreen)
{
    const QByteArray wide = RecordBuilder()
                                .ClearUnitAlternate()
                                .WriteToDisplay()
                                .SetBufferAddress(1, 2)
                                .Text(QStringLiteral("Last words"))
                                .Build();
    struct Case {
        const char* name;
        QList<QByteArray> records;
        bool close;
        std::function<bool(const QString&)> isStatus;
    };
    const std::vector<Case> cases = {
        {"closed by the host", {wide}, true,
            [](const QString& s) { return s == Text(TerminalSessionViewModel::ClosedByHostKey); }},
        {"malformed record", {wide, RecordBuilder().Bytes(QByteArray::fromHex("0499")).Build()}, false,
            [](const QString& s) { return IsFormatOf(s, TerminalSessionViewModel::DataStreamErrorKey); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost script;
        script.records = c.records;
        script.closeAfterwards = c.close;
        LoopbackHost host(script.Factory());
        TerminalSessionViewModel vm;
        Connect(vm, host.Options());

        ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.IsConnected(); }));
        EXPECT_TRUE(c.isStatus(vm.Status())) << vm.Status().toStdString();
        ASSERT_NE(vm.Terminal(), nullptr) << "the last screen is kept";
        EXPECT_EQ(Row(vm, 1), QStringLiteral("Last words"));
        EXPECT_EQ(vm.BuildScreenReport().count(
                      QRegularExpression(QStringLiteral("^\\d\\d\\|"), QRegularExpression::MultilineOption)),
            27);
        EXPECT_FALSE(vm.HasFailure());

        testsupport::Run(vm.DisconnectCommand()->ExecuteAsync());
        EXPECT_EQ(vm.Status(), Text(TerminalSessionViewModel::DisconnectedKey));
        EXPECT_EQ(vm.Terminal(), nullptr);
        testsupport::Run(vm.SendKeyAsync(TerminalKey::Enter)); // no session: nothing at all
        EXPECT_EQ(vm.Status(), Text(TerminalSessionViewModel::DisconnectedKey));
        Dispose(vm);
    }
}

// A key whose send fails on a closed connection becomes a notice and a status; the command
// completes without an error. The status is the interface's own sentence, in its language
// and following a switch, with the transport's text behind it; the notice goes with the
// next session.
TEST(TerminalSessionViewModel, AFailedKeySendBecomesATranslatedStatusWithItsDetail)
{
    ScriptedHost script;
    script.records = {InputScreen({0x40, 0x00}, true)};
    script.closeAfterwards = true;
    LoopbackHost host(script.Factory());
    TerminalSessionViewModel vm;
    Connect(vm, host.Options());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.IsConnected(); }));
    ASSERT_FALSE(vm.IsKeyboardLocked());

    EXPECT_NO_THROW(testsupport::Run(vm.SendKeyCommand()->ExecuteAsync(QVariant::fromValue(TerminalKey::Enter))));
    EXPECT_EQ(vm.Notice(), Text(TerminalSessionViewModel::KeyNotSentKey));
    EXPECT_EQ(vm.Status(),
        ViewModelBase::FormatText(QString::fromLatin1(TerminalSessionViewModel::KeySendFailedKey), vm.Endpoint()));
    EXPECT_FALSE(vm.StatusDetail().isEmpty()) << "the transport's text stays reachable";
    EXPECT_FALSE(vm.Status().contains(vm.StatusDetail()));
    EXPECT_FALSE(vm.IsConnected());

    auto* languages = vitrine::LocalizationService::Instance();
    languages->SetLanguage(1);
    EXPECT_EQ(vm.Status(),
        ViewModelBase::FormatText(QString::fromLatin1(TerminalSessionViewModel::KeySendFailedKey), vm.Endpoint()));
    EXPECT_EQ(vm.Notice(), Text(TerminalSessionViewModel::KeyNotSentKey));
    EXPECT_NE(vm.Notice(), QStringLiteral("The key was not sent")) << "the notice follows the switch";
    languages->SetLanguage(0);

    LoopbackHost next(QStringLiteral("signon"));
    Connect(vm, next.Options());
    ASSERT_TRUE(vm.IsConnected());
    EXPECT_EQ(vm.Notice(), QString()) << "a new session starts without the old notice";
    EXPECT_EQ(vm.StatusDetail(), QString());
    Dispose(vm);
}

// Hosts that stop reading what the session sends, whether it answers their Read Screen flood
// or a key pressed behind answers they never took: the session ends within the connection's
// limit with its failure (the key's or the connection's), whose detail says the host stopped
// reading, and the heap stays small meanwhile.
TEST(TerminalSessionViewModel, AHostThatStopsReadingEndsTheSessionWithinTheLimit)
{
    constexpr auto limit = 2s;
    const struct {
        const char* scenario;
        bool pressEnter;
    } cases[] = {{"flood-read-screen", false}, {"stop-reading", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        LoopbackHost host(QString::fromLatin1(c.scenario));
        host.Server().SetReceiveBufferSize(4096);
        TerminalSessionViewModel vm;
        testsupport::PeakHeapGrowth heap;
        Connect(vm, host.Options().WithConnectTimeout(limit));
        ASSERT_TRUE(vm.IsConnected());
        QElapsedTimer clock;
        clock.start();
        if (c.pressEnter) {
            ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.IsKeyboardLocked(); }));
            clock.restart();
            testsupport::Run(vm.SendKeyCommand()->ExecuteAsync(QVariant::fromValue(TerminalKey::Enter)));
            EXPECT_EQ(vm.Notice(), Text(TerminalSessionViewModel::KeyNotSentKey));
        }
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !vm.IsConnected(); }, limit + 5s));
        EXPECT_LE(clock.elapsed(), std::chrono::milliseconds(limit + testsupport::TimeSlack).count());
        // The key's failure and the receive loop's both end the session; either may speak last.
        EXPECT_TRUE(IsFormatOf(vm.Status(), TerminalSessionViewModel::ConnectionErrorKey)
            || (c.pressEnter && IsFormatOf(vm.Status(), TerminalSessionViewModel::KeySendFailedKey)))
            << vm.Status().toStdString();
        EXPECT_TRUE(vm.StatusDetail().contains(QLatin1String("stopped reading"))) << vm.StatusDetail().toStdString();
        EXPECT_LT(heap.Bytes(), 32 * 1024 * 1024);
        Dispose(vm);
    }
}

// While the host floods records, the loop gives the event loop its turns: a timer fires on
// time, and a disconnect ends the session at once.
TEST(TerminalSessionViewModel, ARecordFloodLeavesTheWindowRunning)
{
    LoopbackHost host(QStringLiteral("flood-records"));
    TerminalSessionViewModel vm;
    testsupport::PeakHeapGrowth heap;
    Connect(vm, host.Options());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return vm.ScreenVersion() > 1000; }));

    QElapsedTimer clock;
    clock.start();
    bool fired = false;
    QTimer::singleShot(50ms, [&] { fired = true; });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fired; }, 5s));
    EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(50ms + testsupport::TimeSlack / 2).count());
    EXPECT_GT(vm.ScreenVersion(), 1000);

    clock.restart();
    testsupport::Run(vm.DisconnectAsync(), 5s);
    EXPECT_LT(clock.elapsed(), testsupport::TimeSlack.count());
    EXPECT_EQ(vm.Status(), Text(TerminalSessionViewModel::DisconnectedKey));
    EXPECT_LT(heap.Bytes(), 32 * 1024 * 1024);
    Dispose(vm);
}

// While an attempt runs it shows its progress; the user's cancel gives the cancelled status
// and no failure.
TEST(TerminalSessionViewModel, ACancelShowsTheCancelledStatusWithoutAFailure)
{
    LoopbackHost host(QStringLiteral("silent"));
    TerminalSessionViewModel vm;
    QCoro::Task<void> attempt = vm.ConnectAsync(host.Options());
    ASSERT_TRUE(vm.IsConnecting());
    EXPECT_EQ(vm.Status(),
        ViewModelBase::FormatText(QString::fromLatin1(TerminalSessionViewModel::ConnectingKey), vm.Endpoint()));
    EXPECT_EQ(vm.ConnectingText(),
        ViewModelBase::FormatText(QString::fromLatin1(TerminalSessionViewModel::ConnectingProgressKey), vm.Endpoint()));
    EXPECT_EQ(vm.ElapsedText(), vitrine::ElapsedTimeTicker::FormatElapsed(0s));

    vm.CancelConnectCommand()->Execute();
    testsupport::Run(std::move(attempt));
    EXPECT_TRUE(IsFormatOf(vm.Status(), TerminalSessionViewModel::CancelledKey)) << vm.Status().toStdString();
    EXPECT_FALSE(vm.HasFailure());
    EXPECT_FALSE(vm.IsConnecting());
    EXPECT_FALSE(vm.IsConnected());
    EXPECT_EQ(vm.ConnectingText(), QString());
    EXPECT_EQ(vm.ElapsedText(), QString());
    EXPECT_EQ(vm.Terminal(), nullptr);
    Dispose(vm);
}

// The time limit of the attempt is a time-out failure, not a cancel; dismissing clears it.
TEST(TerminalSessionViewModel, TheTimeLimitGivesTheTimeOutFailure)
{
    LoopbackHost host(QStringLiteral("silent"));
    TerminalSessionViewModel vm;
    EXPECT_EQ(vm.ConnectLimitUsed(), 45s);
    vm.SetConnectLimit(300ms);
    QSignalSpy failureChanged(&vm, &TerminalSessionViewModel::failureChanged);

    Connect(vm, host.Options());
    ASSERT_TRUE(vm.HasFailure()) << vm.Status().toStdString();
    EXPECT_EQ(vm.Failure()->Title().Key(), QString::fromLatin1(keel::ConnectionFailure::TimeoutTitleKey));
    EXPECT_EQ(vm.FailureTitle(), ViewModelBase::MessageText(vm.Failure()->Title()));
    EXPECT_FALSE(vm.FailureDetail().isEmpty());
    EXPECT_FALSE(vm.FailureHint().isEmpty());
    EXPECT_EQ(vm.Status(),
        ViewModelBase::FormatText(QString::fromLatin1(TerminalSessionViewModel::FailedKey), vm.FailureTitle()));
    EXPECT_FALSE(vm.IsConnecting());
    EXPECT_EQ(failureChanged.count(), 1);

    vm.DismissFailureCommand()->Execute();
    EXPECT_FALSE(vm.HasFailure());
    EXPECT_EQ(vm.FailureTitle(), QString());
    EXPECT_EQ(failureChanged.count(), 2);
    Dispose(vm);
}

// Fifty quick cycles, each in one of three ways: disconnecting without waiting and connecting
// at once, disconnecting and then connecting, and a connect replaced by another before it
// ends. Whatever the old sessions bring back late, the view model ends on the last one.
TEST(TerminalSessionViewModel, QuickReconnectsEndConnectedToTheLastSession)
{
    // Each connection shows the device name the client asked for.
    LoopbackHost host(host5250::ScriptFactory([](HostConnection& c) -> QCoro::Task<void> {
        const host5250::NegotiationResult negotiated = co_await c.Negotiate();
        const QString device = negotiated.environment.userVariables.value(QStringLiteral("DEVNAME"));
        c.SendRecord(InputScreen({0x40, 0x00}, true, QStringLiteral("Device ") + device));
        co_await c.WaitClosed(1h);
    }));
    TerminalSessionViewModel vm;
    // No old session's end (closed, broken, a replaced attempt's cancel) ever shows.
    QStringList foreignStatuses;
    QObject::connect(&vm, &TerminalSessionViewModel::statusChanged, &vm, [&] {
        const QString status = vm.Status();
        if (!IsFormatOf(status, TerminalSessionViewModel::ConnectingKey)
            && !IsFormatOf(status, TerminalSessionViewModel::ConnectedKey)
            && status != Text(TerminalSessionViewModel::DisconnectedKey))
            foreignStatuses.append(status);
    });
    std::vector<QCoro::Task<void>> unawaited;
    QString device;
    const auto options = [&](int i) {
        device = QStringLiteral("DEV%1").arg(i);
        return host.Options().WithDeviceName(device);
    };
    for (int i = 1; i <= 50; ++i) {
        SCOPED_TRACE(i);
        switch (i % 3) {
        case 0:
            unawaited.push_back(vm.DisconnectAsync());
            Connect(vm, options(i));
            break;
        case 1:
            testsupport::Run(vm.DisconnectAsync());
            Connect(vm, options(i));
            break;
        case 2:
            unawaited.push_back(vm.ConnectAsync(options(i)));
            Connect(vm, options(i + 1000));
            break;
        }
        ASSERT_TRUE(vm.IsConnected()) << vm.Status().toStdString();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Row(vm, 1) == QStringLiteral("Device ") + device; }))
            << Row(vm, 1).toStdString();
    }
    for (QCoro::Task<void>& task : unawaited)
        testsupport::Run(std::move(task));

    // Every old connection has closed, and nothing of theirs came back over the last session.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return host.Server().RunningCount() == 1; }))
        << host.Server().RunningCount();
    QCoreApplication::processEvents();
    EXPECT_TRUE(foreignStatuses.isEmpty()) << foreignStatuses.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(vm.IsConnected());
    EXPECT_TRUE(IsFormatOf(vm.Status(), TerminalSessionViewModel::ConnectedKey)) << vm.Status().toStdString();
    EXPECT_EQ(vm.DeviceName(), device);
    EXPECT_EQ(Row(vm, 1), QStringLiteral("Device ") + device);
    EXPECT_FALSE(vm.IsKeyboardLocked());
    EXPECT_GE(vm.TraceBuffer()->TotalCount(), 50) << "one trace for the tab, across sessions";
    Dispose(vm);
}

// Disposal ends a connected session (the host sees the close) and a running attempt (the
// cancelled status); afterwards the view model does nothing more.
TEST(TerminalSessionViewModel, DisposalEndsTheSessionAndARunningAttempt)
{
    LoopbackHost signon(QStringLiteral("signon"));
    TerminalSessionViewModel connected;
    Connect(connected, signon.Options());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !connected.IsKeyboardLocked(); }));
    Dispose(connected);
    EXPECT_EQ(connected.Terminal(), nullptr);
    EXPECT_FALSE(connected.IsConnected());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return signon.Server().RunningCount() == 0; }));
    Dispose(connected);
    Connect(connected, signon.Options());
    EXPECT_FALSE(connected.IsConnecting());
    EXPECT_EQ(signon.Server().AcceptedCount(), 1);

    LoopbackHost silent(QStringLiteral("silent"));
    TerminalSessionViewModel connecting;
    QCoro::Task<void> attempt = connecting.ConnectAsync(silent.Options());
    ASSERT_TRUE(connecting.IsConnecting());
    Dispose(connecting);
    EXPECT_FALSE(connecting.IsConnecting());
    EXPECT_TRUE(IsFormatOf(connecting.Status(), TerminalSessionViewModel::CancelledKey))
        << connecting.Status().toStdString();
    EXPECT_FALSE(connecting.HasFailure());
    testsupport::Run(std::move(attempt));
}

// Without a session, each operation delegated to the automation fails with the not-connected text.
TEST(TerminalSessionViewModel, MemberOperationsNeedAConnection)
{
    TerminalSessionViewModel vm;
    keel::ISessionAutomation& automation = vm;
    const QString l = QStringLiteral("QGPL"), f = QStringLiteral("QRPGLESRC"), m = QStringLiteral("MEMBER");
    const platform::CancellationToken none;
    // Each operation's own result type is dropped; only its failure counts.
    auto failureOf = []<typename T>(QCoro::Task<T> task) -> QCoro::Task<void> { co_await std::move(task); };
    const std::vector<std::function<QCoro::Task<void>()>> operations = {
        [&] { return failureOf(automation.PrepareSourceFileAsync(l, f, m, {}, none)); },
        [&] { return failureOf(automation.RunMemberCommandAsync(l, f, m, none)); },
        [&] { return failureOf(automation.RemoveMemberAsync(l, f, m, none)); },
        [&] { return failureOf(automation.AddMemberAsync(l, f, m, QStringLiteral("RPGLE"), {}, none)); },
        [&] { return failureOf(automation.ReadSourceMemberAsync(l, f, m, {}, none)); },
        [&] {
            return failureOf(automation.WriteSourceMemberAsync(l, f, m, QStringLiteral("RPGLE"), {}, {}, {}, none));
        },
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            testsupport::Run(operations[i]());
            ADD_FAILURE() << "no error";
        } catch (const keel::SessionAutomationError& e) {
            EXPECT_EQ(e.UserMessage().Key(), QLatin1String(TerminalSessionViewModel::NotConnectedKey));
        }
    }
    Dispose(vm);
}
