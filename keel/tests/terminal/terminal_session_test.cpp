// The session against the loopback host: the records it reads and the answers it writes
// unasked, the keys it sends, its trace hooks, the end of the stream, malformed records,
// disposal and the failures of its connect.

#include "keel/terminal/connection_failure.h"
#include "keel/terminal/data_stream_exception.h"
#include "keel/terminal/gds_header.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "keel/terminal/terminal_session.h"
#include "platform/errors.h"
#include "telnet_test_support.h"
#include "testing/host5250/record_builder.h"
#include "testsupport/test_pki.h"

#include <testsupport/refused_port.h>
#include <testsupport/tasks.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace keel;
using namespace telnettest;
using namespace std::chrono_literals;
using host5250::ClientEvent;
using host5250::HostConnection;
using host5250::RecordBuilder;

namespace keel {

inline void PrintTo(const platform::LocalizedMessage& message, std::ostream* os)
{
    *os << message.ToString().toStdString();
}

} // namespace keel

namespace {

// Blocks until the connect has finished. An exception from it passes through to the caller, which
// FailureOf depends on.
std::unique_ptr<TerminalSession> Connect(const ConnectionOptions& options)
{
    return testsupport::Run(TerminalSession::ConnectAsync(options));
}

// Receives until the keyboard is unlocked; false when the host closes first.
bool ReceiveUntilUnlocked(TerminalSession& session)
{
    // The body runs before the test, so at least one record is read even if the keyboard is
    // already unlocked. The 10 seconds apply to each record, not to the whole wait.
    do {
        if (!testsupport::Run(session.ReceiveAsync(), 10s))
            return false;
    } while (session.Emulator().KeyboardLocked());
    return true;
}

QString Row(const TerminalSession& session, int row)
{
    return session.Emulator().Screen().RowText(row).trimmed();
}

// Feeds the session's hooks into a trace buffer, as the terminal view does.
void TraceTo(TerminalSession& session, ProtocolTraceBuffer& trace)
{
    // Both hooks hold the trace by reference, so it must outlive their last call. The outbound
    // hook hands over the whole OutboundRecord, whose hidden ranges mark what to mask; the bytes
    // alone would not tell the buffer where a password is.
    session.SetInboundTrace([&trace](const QByteArray& record) { trace.Add(TraceDirection::Inbound, record); });
    session.SetOutboundTrace([&trace](const OutboundRecord& record) { trace.Add(record); });
}

// The 5250 data after the record header.
QByteArray Payload(const QByteArray& record)
{
    return record.mid(GdsHeader::Size);
}

// Needs a record with a readable header, since the parse result is used without a check. The
// operation code is the last of the ten header bytes, for example 03 in 000D 12A0 0000 04 0000 03.
quint8 Opcode(const QByteArray& record)
{
    return GdsHeader::TryParse(record)->Opcode();
}

// Seven bytes: the command 04F3 and a structured field of five bytes, whose leading 0005 counts
// itself. The offset expected in the malformed record test rests on this length.
const QByteArray Query = Hex("04F3 0005 D97000");
// An input screen: one field on row 5, Read MDT Fields.
QByteArray InputScreen()
{
    // The field's attribute takes column 10, so its data starts at column 11, which the responses
    // show as 050B. The closing read is what unlocks the keyboard; a screen without it stays
    // locked.
    return RecordBuilder()
        .ClearUnit()
        .WriteToDisplay()
        .SetBufferAddress(5, 10)
        .StartField({0x40, 0x00}, 0x24, 8)
        .ReadMdtFields()
        .Build();
}

// A host that negotiates, sends its records and then keeps what the client sends.
struct ScriptedHost {
    QList<QByteArray> records;
    // Filled by Play while the test runs, so a test has to wait for the count it needs before it
    // looks inside.
    QList<ClientEvent> events;
    // Play stops collecting at this number. With 0 it collects nothing and just waits for the
    // connection to close.
    int expectedEvents = 0;
    bool closeAfterwards = false;

    host5250::ScenarioFactory Factory()
    {
        // The scenario keeps a pointer to this object, so the script must outlive the host. The
        // tests declare the script first, which makes the host go first at the end of the scope.
        return host5250::ScriptFactory([this](HostConnection& c) { return Play(c); });
    }

    QCoro::Task<void> Play(HostConnection& c)
    {
        co_await c.Negotiate();
        for (const QByteArray& record : std::as_const(records))
            c.SendRecord(record);
        // This path leaves before the event loop, so a closing script records nothing from the
        // client, whatever expectedEvents says.
        if (closeAfterwards) {
            c.Close();
            co_return;
        }
        while (events.size() < expectedEvents) {
            const std::optional<ClientEvent> event = co_await c.NextEvent();
            // No event means that the client's side has ended. Leaving the loop here keeps a short
            // session from waiting for events that cannot come.
            if (!event)
                break;
            events.append(*event);
        }
        // The script does not finish after its last event but stays until the connection closes,
        // so the test decides when the session ends.
        co_await c.WaitClosed();
    }
};

} // namespace

// The whole road: sign-on screen, the user's key, the host's query answered on the way, the
// main menu; the trace sees every record in order with the password masked.
TEST(TerminalSession, SignsOnThroughTheHostAndTracesEveryRecord)
{
    LoopbackHost host(QStringLiteral("signon"));
    auto session = Connect(host.Options());
    ProtocolTraceBuffer trace(500);
    // The hooks are set before the first receive; otherwise the sign-on screen would be missing
    // and the entry positions checked below would shift.
    TraceTo(*session, trace);

    ASSERT_TRUE(ReceiveUntilUnlocked(*session));
    EXPECT_EQ(Row(*session, 1), QStringLiteral("Sign On"));
    TerminalEmulator& emulator = session->Emulator();
    EXPECT_EQ(emulator.TypeText(QStringLiteral("testusr")), EditResult::Ok);
    emulator.Tab();
    EXPECT_EQ(emulator.TypeText(QStringLiteral("testpsw")), EditResult::Ok);

    const AidSendResult sent = testsupport::Run(session->SendAidAsync(TerminalKey::Enter));
    // The second value is false although the next line finds the keyboard locked: it tells whether
    // a lock refused the key, not the state after sending.
    EXPECT_EQ(sent, AidSendResult(true, false, FieldCheckResult::None()));
    EXPECT_TRUE(emulator.KeyboardLocked());
    ASSERT_TRUE(ReceiveUntilUnlocked(*session)) << "the host closed instead of showing its menu";
    EXPECT_TRUE(Row(*session, 1).endsWith(QStringLiteral("IBM i Main Menu"))) << Row(*session, 1).toStdString();
    EXPECT_EQ(emulator.CursorRow(), 20);

    // Oldest first: the sign-on screen, the read response, the query and its reply, the menu.
    QList<TraceEntry> entries = trace.Snapshot();
    // The snapshot comes newest first. Reversing it makes the index follow time, so that a reply
    // stands at its request's index plus one.
    std::reverse(entries.begin(), entries.end());
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(entries[0].Direction(), TraceDirection::Inbound);
    const TraceEntry& response = entries[1];
    EXPECT_EQ(response.Direction(), TraceDirection::Outbound);
    // A read response starts with the cursor's row and column and the key's code: 07 is row 7, 3C
    // is column 60 and F1 is Enter.
    EXPECT_TRUE(Payload(response.Data()).startsWith(Hex("073C F1")));
    // EBCDIC for TESTUSR: the lower-case letters typed above go out as capitals.
    EXPECT_TRUE(response.Data().contains(Hex("E3C5E2E3E4E2D9"))) << "the user is sent as typed";
    // EBCDIC for TESTPSW. The check after this one looks for seven 5C bytes, EBCDIC asterisks, so
    // the masked password keeps its length.
    EXPECT_FALSE(response.Data().contains(Hex("E3C5E2E3D7E2E6"))) << "the password reached the trace";
    EXPECT_TRUE(response.Data().contains(Hex("5C5C5C5C5C5C5C")));
    qsizetype query = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].Direction() == TraceDirection::Inbound && Payload(entries[i].Data()).startsWith(Query))
            query = i;
    }
    ASSERT_GE(query, 0) << "the host sent no query";
    // Guards the index used next: a query that was the last entry would have no reply to look at.
    ASSERT_LT(query + 1, entries.size());
    EXPECT_EQ(entries[query + 1].Direction(), TraceDirection::Outbound);
    EXPECT_EQ(entries[query + 1].Data().size(), 71);
    // A query reply carries operation code 0, while the response to a key carries 3.
    EXPECT_EQ(Opcode(entries[query + 1].Data()), 0);
    EXPECT_EQ(entries.last().Direction(), TraceDirection::Inbound);
    testsupport::Run(session->DisposeAsync());
}

// One record asking for the query reply, the saved screen and an immediate read: three records
// back, in that order, each traced after the record that asked.
TEST(TerminalSession, AnswersEveryRequestOfARecordInOrder)
{
    ScriptedHost script;
    // The second record asks in three ways: the structured field is the query, 0472 the immediate
    // read, and the save is requested by the header's operation code alone.
    script.records = {InputScreen(),
        RecordBuilder(host5250::opcode::SaveScreen)
            .WriteStructuredField(Hex("0005 D97000"))
            .Bytes(Hex("0472"))
            .Build()};
    script.expectedEvents = 3;
    LoopbackHost host(script.Factory());
    auto session = Connect(host.Options());
    QList<std::pair<TraceDirection, QByteArray>> seen;
    session->SetInboundTrace([&](const QByteArray& record) { seen.append({TraceDirection::Inbound, record}); });
    session->SetOutboundTrace([&](const OutboundRecord& record) {
        seen.append({TraceDirection::Outbound, record.bytes});
    });

    ASSERT_TRUE(testsupport::Run(session->ReceiveAsync()));
    const auto second = testsupport::Run(session->ReceiveAsync());
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, script.records[1]);
    // The host collects its events separately from the session, so the receive may return before
    // all three answers have been noted.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return script.events.size() == 3; }));

    QList<quint8> opcodes;
    for (const ClientEvent& event : std::as_const(script.events)) {
        // Checked before the header is parsed, since a Telnet command event has no record header
        // to read.
        ASSERT_EQ(event.kind, ClientEvent::Kind::Record) << event.ToString().toStdString();
        opcodes.append(Opcode(event.data));
    }
    EXPECT_EQ(opcodes, (QList<quint8>{0x00, 0x04, 0x06}));
    EXPECT_EQ(script.events[0].data.size(), 71);
    // Two records in and three answers out. The answers therefore sit at positions 2 to 4,
    // matching events 0 to 2.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[1], std::make_pair(TraceDirection::Inbound, script.records[1]));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(seen[2 + i], std::make_pair(TraceDirection::Outbound, script.events[i].data));
    testsupport::Run(session->DisposeAsync());
}

// The trace is for diagnostics: hooks that throw change nothing the host sees.
TEST(TerminalSession, ThrowingTraceHooksDoNotBreakTheReceivePath)
{
    ScriptedHost script;
    script.records = {GdsHeader::BuildRecord(Query, 3)};
    script.expectedEvents = 1;
    LoopbackHost host(script.Factory());
    auto session = Connect(host.Options());
    int calls = 0;
    // The two hooks throw different exception types, so the session has to withstand both.
    session->SetInboundTrace([&](const QByteArray&) {
        ++calls;
        throw std::runtime_error("viewer broke");
    });
    session->SetOutboundTrace([&](const OutboundRecord&) {
        ++calls;
        throw platform::InvalidOperationError(QStringLiteral("viewer broke"));
    });

    EXPECT_TRUE(testsupport::Run(session->ReceiveAsync()));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !script.events.isEmpty(); }));
    EXPECT_EQ(script.events[0].data.size(), 71);
    // Shows that both hooks really ran, one for the query and one for the reply; otherwise the
    // test would pass without anything having been thrown.
    EXPECT_EQ(calls, 2);
    testsupport::Run(session->DisposeAsync());
}

// A refused key writes nothing; the AID-only key goes whatever the keyboard; Attention is
// IAC IP on its own, untraced.
TEST(TerminalSession, SendsKeysAsTheHostExpectsThem)
{
    ScriptedHost script;
    script.records = {RecordBuilder()
                          .ClearUnit()
                          .WriteToDisplay()
                          .SetBufferAddress(5, 10)
                          .StartField({0x40, 0x08}, 0x24, 8) // mandatory enter
                          .Build()};
    // The AID-only key, Attention, PA1 and the last Enter. The two refused Enters must not reach
    // the host, or they would take places in this list.
    script.expectedEvents = 4;
    LoopbackHost host(script.Factory());
    auto session = Connect(host.Options());
    int traced = 0;
    session->SetOutboundTrace([&](const OutboundRecord&) { ++traced; });
    TerminalEmulator& emulator = session->Emulator();

    ASSERT_TRUE(testsupport::Run(session->ReceiveAsync()));
    ASSERT_TRUE(emulator.KeyboardLocked()) << "the screen has no read";
    EXPECT_EQ(testsupport::Run(session->SendAidAsync(TerminalKey::Enter)),
        AidSendResult(false, true, FieldCheckResult::None()));
    EXPECT_EQ(traced, 0);

    // Row 24, column 80, keyboard locked.
    emulator.SetCursorPosition(24 * 80 - 1);
    testsupport::Run(session->SendAidOnlyAsync());
    testsupport::Run(session->SendAttentionAsync());
    // Only the AID-only record was counted; Attention is a Telnet command and does not pass
    // through the outbound hook.
    EXPECT_EQ(traced, 1);

    // A field check refuses Enter and sends nothing; PA1 carries no field data and goes.
    emulator.ProcessRecord(GdsHeader::BuildRecord(Hex("0452 0000"), 3));
    // The record just fed in supplies the read that the screen lacked. That unlocks the keyboard
    // but leaves the mandatory field empty, so this refusal comes from the field check and not
    // from a lock.
    const AidSendResult refused = testsupport::Run(session->SendAidAsync(TerminalKey::Enter));
    EXPECT_FALSE(refused.Sent());
    EXPECT_FALSE(refused.KeyboardLocked());
    EXPECT_EQ(refused.FieldCheck().Kind(), FieldCheckKind::MandatoryEntry);
    EXPECT_EQ(testsupport::Run(session->SendAidAsync(TerminalKey::PA1)),
        AidSendResult(true, false, FieldCheckResult::None()));
    EXPECT_TRUE(emulator.KeyboardLocked());
    // Sending PA1 locked the keyboard again, so another read is needed before anything can be
    // typed. It goes straight into the emulator, not through the host.
    emulator.ProcessRecord(GdsHeader::BuildRecord(Hex("0452 0000"), 3));
    // Positions count from 0 along the rows: 4 * 80 + 10 = 330 is row 5, column 11.
    emulator.SetCursorPosition(4 * 80 + 10); // the field's first data position
    EXPECT_EQ(emulator.TypeText(QStringLiteral("A")), EditResult::Ok);
    EXPECT_TRUE(testsupport::Run(session->SendAidAsync(TerminalKey::Enter)).Sent());
    EXPECT_EQ(traced, 3);

    ASSERT_TRUE(testsupport::WaitUntil([&] { return script.events.size() == 4; }));
    EXPECT_EQ(script.events[0].kind, ClientEvent::Kind::Record);
    // 000D is the length, 13: ten header bytes and three of data. 1850 is row 24, column 80, the
    // cursor position set above.
    EXPECT_EQ(script.events[0].data, Hex("000D 12A0 0000 04 0000 03 1850F7"));
    EXPECT_EQ(script.events[1].kind, ClientEvent::Kind::Command);
    // 0xF4 is the Telnet command IP, Interrupt Process.
    EXPECT_EQ(script.events[1].verb, 0xF4);
    EXPECT_EQ(Payload(script.events[2].data), Hex("050B 6C"));
    // Typing moved the cursor to column 12 (0C). After Enter's F1 comes the changed field: 11
    // introduces its address, row 5 and column 11, and C1 is the EBCDIC letter A.
    EXPECT_EQ(Payload(script.events[3].data), Hex("050C F1 11050B C1"));
    testsupport::Run(session->DisposeAsync());
}

// A record the processor refuses is traced and reaches the caller; nothing answers it, and the
// session reads on.
TEST(TerminalSession, MalformedRecordIsTracedThenRaisedAndNeverAnswered)
{
    ScriptedHost script;
    // The query in front is valid and would be answered on its own, so a reply sent before the
    // whole record had been checked would show up as an outbound call.
    const QByteArray malformed = GdsHeader::BuildRecord(Query + Hex("0499"), 3);
    script.records = {malformed, InputScreen()};
    script.expectedEvents = 1;
    LoopbackHost host(script.Factory());
    auto session = Connect(host.Options());
    QList<QByteArray> inbound;
    int outbound = 0;
    session->SetInboundTrace([&](const QByteArray& record) { inbound.append(record); });
    session->SetOutboundTrace([&](const OutboundRecord&) { ++outbound; });

    try {
        testsupport::Run(session->ReceiveAsync());
        ADD_FAILURE() << "the malformed record was accepted";
    } catch (const DataStreamException& error) {
        // Counted from the end of the header: the query fills offsets 0 to 6, 04 stands at 7 and
        // the refused 99 at 8.
        EXPECT_EQ(error.Offset(), 8);
    }
    EXPECT_EQ(inbound, QList<QByteArray>{malformed});
    EXPECT_EQ(outbound, 0);

    ASSERT_TRUE(ReceiveUntilUnlocked(*session));
    EXPECT_TRUE(testsupport::Run(session->SendAidAsync(TerminalKey::Enter)).Sent());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !script.events.isEmpty(); }));
    // Nothing was typed, so the response ends after the cursor position and the key. A late answer
    // to the query would have arrived first and failed this check.
    EXPECT_EQ(Payload(script.events[0].data), Hex("050B F1")) << "the host's first record from us is the key";
    testsupport::Run(session->DisposeAsync());
}

// The end of the stream is a result and not an error: the receive returns no value, and does so
// again when repeated. The inbound hook runs for records only, hence a count of 1.
TEST(TerminalSession, HostClosingEndsTheStreamWithoutAHookCall)
{
    ScriptedHost script;
    script.records = {InputScreen()};
    script.closeAfterwards = true;
    LoopbackHost host(script.Factory());
    auto session = Connect(host.Options());
    int traced = 0;
    session->SetInboundTrace([&](const QByteArray&) { ++traced; });

    EXPECT_TRUE(testsupport::Run(session->ReceiveAsync()));
    EXPECT_EQ(testsupport::Run(session->ReceiveAsync()), std::nullopt);
    EXPECT_EQ(testsupport::Run(session->ReceiveAsync()), std::nullopt);
    EXPECT_EQ(traced, 1);
    testsupport::Run(session->DisposeAsync());
}

// Disposal wakes a pending receive, and every later operation fails without touching the
// emulator.
TEST(TerminalSession, DisposalEndsThePendingReceiveAndLaterOperations)
{
    ScriptedHost script;
    script.records = {InputScreen()};
    LoopbackHost host(script.Factory());
    auto session = Connect(host.Options());
    ASSERT_TRUE(ReceiveUntilUnlocked(*session));

    // A QCoro task starts running when it is called, so this receive is already waiting when the
    // session is disposed. The host has no more records to send, so only the disposal can end it.
    auto pending = session->ReceiveAsync();
    testsupport::Run(session->DisposeAsync());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return pending.isReady(); }));
    EXPECT_THROW(testsupport::Run(std::move(pending)), platform::ObjectDisposedError);
    // A second disposal must be accepted quietly.
    testsupport::Run(session->DisposeAsync());
    EXPECT_TRUE(session->IsDisposed());

    EXPECT_THROW(testsupport::Run(session->ReceiveAsync()), platform::ObjectDisposedError);
    EXPECT_THROW(testsupport::Run(session->SendAidAsync(TerminalKey::Enter)), platform::ObjectDisposedError);
    EXPECT_FALSE(session->Emulator().KeyboardLocked()) << "a key that cannot go must not lock the keyboard";
    EXPECT_THROW(testsupport::Run(session->SendAidOnlyAsync()), platform::ObjectDisposedError);
    EXPECT_THROW(testsupport::Run(session->SendAttentionAsync()), platform::ObjectDisposedError);
}

// ---- connect failures, as the terminal view turns them into messages ----

namespace {

platform::LocalizedMessage M(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// Turns the exception of a failed connect into the ConnectionFailure to be checked, using the same
// options. If the connect succeeds, the test is marked as failed and an empty failure is returned,
// so the caller can still run its comparisons.
ConnectionFailure FailureOf(const ConnectionOptions& options)
{
    try {
        auto session = Connect(options);
        testsupport::Run(session->DisposeAsync());
    } catch (...) {
        return ConnectionFailure::FromException(std::current_exception(), options);
    }
    ADD_FAILURE() << "connected to " << options.Host().toStdString() << ":" << options.Port();
    return ConnectionFailure({}, {}, {}, {});
}

} // namespace

TEST(TerminalSessionConnect, FailuresPassUnchangedToTheConnectionFailure)
{
    const QString loopback = QStringLiteral("127.0.0.1");
    {
        SCOPED_TRACE("refused port");
        const testsupport::RefusedPort closed;
        const auto options = ConnectionOptions().WithHost(loopback).WithPort(closed.Port());
        const auto failure = FailureOf(options);
        EXPECT_EQ(failure.Title(), M("ConnectionRefusedTitle"));
        EXPECT_EQ(failure.Detail(), M("ConnectionRefusedDetail", {loopback, qint32(options.Port())}));
        EXPECT_EQ(failure.Hint(), M("ConnectionRefusedHint"));
    }
    {
        SCOPED_TRACE("name that does not resolve");
        // The .invalid domain is reserved and is never given to a real host.
        const QString name = QStringLiteral("no-such-host.invalid");
        const auto failure = FailureOf(ConnectionOptions().WithHost(name).WithConnectTimeout(10s));
        EXPECT_EQ(failure.Title(), M("HostNotFoundTitle"));
        EXPECT_EQ(failure.Detail(), M("HostNotFoundDetail", {name}));
        EXPECT_EQ(failure.Hint(), M("HostNotFoundHint"));
    }
    {
        SCOPED_TRACE("connect time-out");
        FullBacklogListener listener;
        // If the queue did not fill, a connect could succeed instead of hanging, so this case is
        // passed over.
        if (listener.Full()) {
            const auto failure
                = FailureOf(ConnectionOptions().WithHost(loopback).WithPort(listener.Port()).WithConnectTimeout(300ms));
            EXPECT_EQ(failure.Title(), M("ConnectTimeoutTitle"));
            EXPECT_EQ(
                failure.Detail(), M("ConnectTimeoutDetail", {QStringLiteral("127.0.0.1:%1").arg(listener.Port())}));
            EXPECT_EQ(failure.Hint(), M("ConnectTimeoutHint"));
        }
    }
    {
        SCOPED_TRACE("refused certificate");
        LoopbackHost host(QStringLiteral("signon"));
        const auto certificate = testsupport::TestPki::SelfSigned({QStringLiteral("localhost")});
        ASSERT_TRUE(host.Server().UseTls(certificate.certificate, certificate.key));
        // The host name matches the certificate, and neither an authority file nor accept-any is
        // set, so the self-signed chain is what gets refused.
        const auto options = host.Options(QStringLiteral("localhost")).WithUseTls(true);
        const auto failure = FailureOf(options);
        EXPECT_EQ(failure.Title(), M("TlsFailedTitle"));
        EXPECT_EQ(failure.Detail(), M("TlsFailedDetail", {QStringLiteral("localhost:%1").arg(options.Port())}));
        EXPECT_EQ(failure.Hint(), M("TlsCertificateHint"));
    }
    {
        // The plain port answers the handshake in Telnet: the port, not the certificate.
        SCOPED_TRACE("TLS against a plain Telnet port");
        LoopbackHost host(QStringLiteral("signon"));
        // Only the client is told to use TLS; UseTls is not called on this host.
        const auto options = host.Options().WithUseTls(true);
        const auto failure = FailureOf(options);
        EXPECT_EQ(failure.Title(), M("TlsNotSpokenTitle")) << failure.TechnicalDetails().toStdString();
        EXPECT_EQ(failure.Detail(), M("TlsNotSpokenDetail", {QStringLiteral("127.0.0.1:%1").arg(options.Port())}));
        // 992 is the registered port for Telnet over TLS, which the hint offers in place of the
        // plain one.
        EXPECT_EQ(failure.Hint(), M("TlsNotSpokenHint", {qint32(992)}));
    }
    {
        SCOPED_TRACE("device name the host rejects");
        LoopbackHost host(QStringLiteral("signon"));
        // The name is given in lower case, while the messages below expect DSPINUSE, so its
        // conversion to capitals is checked too.
        const auto failure = FailureOf(host.Options().WithDeviceName(QStringLiteral("dspinuse")));
        EXPECT_EQ(failure.Title(), M("DeviceNameRejectedTitle"));
        EXPECT_EQ(failure.Detail(),
            M("DeviceNameRejectedDetail",
                {QStringLiteral("127.0.0.1:%1").arg(host.Server().Port()), QStringLiteral("DSPINUSE")}));
        EXPECT_EQ(failure.Hint(), M("DeviceNameInUseHint", {QStringLiteral("DSPINUSE")}));
    }
}
