// The emulator against real hosts: the records of a session recorded with an IBM i host,
// where typing what the recorded user typed must give the bytes the recorded client sent,
// and the loopback host, signed on to over Telnet.

#include "emulator_fixture.h"
#include "keel/terminal/gds_header.h"
#include "keel/terminal/telnet_connector.h"
#include "recorded_flows.h"
#include "telnet_test_support.h"
#include "testing/host5250/ibmi_screens.h"
#include "testing/host5250/read_response.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace keel;
using namespace keel::testing;
using namespace std::chrono_literals;

namespace {

// The 5250 records the recorded client sent, without their Telnet framing.
QList<QByteArray> ClientRecords(const QString& flowName)
{
    QList<QByteArray> records;
    for (const auto& entry : host5250::Flow::Load(RecordedFile(flowName)).entries) {
        if (entry.side != host5250::FlowEntry::Side::Client || !entry.data.endsWith("\xFF\xEF"))
            continue;
        QByteArray record = entry.data.chopped(2);
        record.replace("\xFF\xFF", "\xFF");
        records.append(record);
    }
    return records;
}

} // namespace

TEST(EmulatorRecorded, SignOnAndMenuChoiceSendWhatTheRecordedClientSent)
{
    REQUIRE_RECORDED_FLOWS();
    const QList<QByteArray> host = HostRecords(QStringLiteral("login.yml"));
    const QList<QByteArray> client = ClientRecords(QStringLiteral("login.yml"));
    ASSERT_GE(host.size(), 4);
    ASSERT_EQ(client.size(), 3); // sign-on, query reply, menu choice

    TerminalEmulator emulator(ConnectionOptions{});
    emulator.ProcessRecord(host[0]);
    ASSERT_FALSE(emulator.KeyboardLocked());
    EXPECT_EQ(emulator.TypeText(QStringLiteral("TESTUSR")), EditResult::Ok);
    emulator.Tab();
    EXPECT_EQ(emulator.TypeText(QStringLiteral("TESTPSW")), EditResult::Ok);
    OutboundRecord signOn;
    FieldCheckResult check;
    ASSERT_TRUE(emulator.TryBuildAidResponse(TerminalKey::Enter, signOn, check));

    // The recorded client put operation code 0 in its header; ours says put/get (3), as a
    // read response's header does. The 5250 data after the header is the same.
    EXPECT_EQ(ToHex(signOn.bytes.first(GdsHeader::Size)), "00 21 12 A0 00 00 04 00 00 03");
    EXPECT_EQ(ToHex(client[0].first(GdsHeader::Size)), "00 21 12 A0 00 00 04 00 00 00");
    EXPECT_EQ(ToHex(signOn.bytes.sliced(GdsHeader::Size)), ToHex(client[0].sliced(GdsHeader::Size)));
    // The password (the second field's seven bytes) is what the trace masks.
    EXPECT_EQ(signOn.hidden, (QList<HiddenRange>{{26, 7}}));
    EXPECT_EQ(signOn.bytes.mid(26, 7), QByteArray("\xE3\xC5\xE2\xE3\xD7\xE2\xE6"));

    // The host's query, answered as the recorded client answered it.
    emulator.ProcessRecord(host[1]);
    OutboundRecord reply;
    ASSERT_TRUE(emulator.TryGetQueryReply(reply));
    EXPECT_EQ(ToHex(reply.bytes), ToHex(client[1]));

    // Message light off, then the main menu: option 1 typed on its command line.
    emulator.ProcessRecord(host[2]);
    emulator.ProcessRecord(host[3]);
    ASSERT_FALSE(emulator.KeyboardLocked());
    EXPECT_EQ(emulator.TypeText(QStringLiteral("1")), EditResult::Ok);
    OutboundRecord choice;
    ASSERT_TRUE(emulator.TryBuildAidResponse(TerminalKey::Enter, choice, check));
    EXPECT_EQ(ToHex(choice.bytes.sliced(GdsHeader::Size)), ToHex(client[2].sliced(GdsHeader::Size)));
    EXPECT_TRUE(choice.hidden.isEmpty());
}

TEST(EmulatorRecorded, LowerCaseTypedIntoTheMonocaseSignOnFieldsGoesOutInUpperCase)
{
    REQUIRE_RECORDED_FLOWS();
    const QList<QByteArray> host = HostRecords(QStringLiteral("login.yml"));
    const QList<QByteArray> client = ClientRecords(QStringLiteral("login.yml"));
    ASSERT_FALSE(host.isEmpty());
    ASSERT_FALSE(client.isEmpty());

    TerminalEmulator emulator(ConnectionOptions{});
    emulator.ProcessRecord(host[0]);
    emulator.TypeText(QStringLiteral("testusr"));
    emulator.Tab();
    emulator.TypeText(QStringLiteral("testpsw"));
    OutboundRecord signOn;
    FieldCheckResult check;
    ASSERT_TRUE(emulator.TryBuildAidResponse(TerminalKey::Enter, signOn, check));
    EXPECT_EQ(ToHex(signOn.bytes.sliced(GdsHeader::Size)), ToHex(client[0].sliced(GdsHeader::Size)));
}

// ---- the loopback host, over Telnet ----

namespace {

// What a session does with the emulator: every record through it, the answers it asks for
// written back, until the host waits for the keyboard.
class LoopbackDisplay {
public:
    explicit LoopbackDisplay(const ConnectionOptions& options)
        : m_connection(testsupport::Run(TelnetConnector::ConnectAsync(options)))
        , m_emulator(options)
    {
    }
    ~LoopbackDisplay() { testsupport::Run(m_connection->DisposeAsync()); }

    TerminalEmulator& Emulator() { return m_emulator; }

    // False when the host closed first.
    bool WaitForKeyboard()
    {
        while (m_emulator.KeyboardLocked()) {
            const std::optional<QByteArray> record = testsupport::Run(m_connection->ReadRecordAsync(), 10s);
            if (!record)
                return false;
            m_emulator.ProcessRecord(*record);
            OutboundRecord answer;
            if (m_emulator.TryGetQueryReply(answer))
                Write(answer);
            if (m_emulator.TryGetSaveScreenResponse(answer))
                Write(answer);
            if (m_emulator.TryGetImmediateReadResponse(answer))
                Write(answer);
        }
        return true;
    }

    bool Press(TerminalKey key)
    {
        OutboundRecord record;
        FieldCheckResult check;
        if (!m_emulator.TryBuildAidResponse(key, record, check))
            return false;
        Write(record);
        return WaitForKeyboard();
    }

    QString Row(int row) const { return m_emulator.Screen().RowText(row).trimmed(); }

private:
    void Write(const OutboundRecord& record) { testsupport::Run(m_connection->WriteRecordAsync(record.bytes)); }

    std::unique_ptr<TelnetConnection> m_connection;
    TerminalEmulator m_emulator;
};

} // namespace

TEST(EmulatorLoopbackHost, SignsOnAfterAWrongPasswordAndRunsACommand)
{
    host5250::HostOptions options;
    options.user = QStringLiteral("ALICE");
    options.password = QStringLiteral("WONDER1");
    telnettest::LoopbackHost host([options] { return host5250::BuiltInScenario(QStringLiteral("signon"), options); });
    LoopbackDisplay display(host.Options());
    ASSERT_TRUE(display.WaitForKeyboard());
    ASSERT_EQ(display.Row(1), QStringLiteral("Sign On"));
    TerminalEmulator& e = display.Emulator();
    EXPECT_EQ(e.CursorRow(), host5250::layout::UserRow);

    e.TypeText(QStringLiteral("alice"));
    e.Tab();
    e.TypeText(QStringLiteral("wrong"));
    ASSERT_TRUE(display.Press(TerminalKey::Enter));
    EXPECT_EQ(display.Row(24), QStringLiteral("Password not correct for user profile."));
    EXPECT_EQ(e.CursorRow(), host5250::layout::PasswordRow);

    // The user stays in its field; only the password is typed again.
    e.TypeText(QStringLiteral("wonder1"));
    ASSERT_TRUE(display.Press(TerminalKey::Enter));
    ASSERT_TRUE(display.Row(1).endsWith(QStringLiteral("IBM i Main Menu"))) << display.Row(1).toStdString();
    EXPECT_EQ(e.CursorRow(), host5250::layout::CommandRow);
    EXPECT_EQ(e.CursorColumn(), host5250::layout::CommandColumn);

    e.TypeText(QStringLiteral("NOSUCHCMD"));
    ASSERT_TRUE(display.Press(TerminalKey::Enter));
    EXPECT_TRUE(display.Row(24).contains(QStringLiteral("NOSUCHCMD"))) << display.Row(24).toStdString();
    EXPECT_EQ(e.Screen().FieldText(*e.FieldAtCursor()), QStringLiteral("NOSUCHCMD"));

    // The legend F3=Exit names the key that signs off.
    const QList<ScreenToken> legends = e.FindScreenTokens();
    const auto exit
        = std::find_if(legends.begin(), legends.end(), [](const ScreenToken& t) { return t.Text() == "Exit"; });
    ASSERT_NE(exit, legends.end());
    ASSERT_TRUE(display.Press(exit->Key()));
    EXPECT_EQ(display.Row(1), QStringLiteral("Sign On"));
}
