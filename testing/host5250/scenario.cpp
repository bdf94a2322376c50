/*
 * Supplies the host's behaviour on a connection: a plain welcome screen, awkwardly cut or joined
 * data, early closes, oversized input and floods. A name is looked up first among the display,
 * program and wide-screen sessions and then in Catalogue(), whose coroutines are wrapped in a
 * ScriptScenario. Most of them negotiate first, then send records from the samples namespace,
 * whole through SendRecord or framed by hand when the exact bytes matter. Because the connection
 * closes when Run returns, a scenario that wants the client to react must wait before it ends.
 */
#include "testing/host5250/scenario.h"

#include "testing/host5250/ibmi_screens.h"
#include "testing/host5250/program_scenarios.h"
#include "testing/host5250/record_builder.h"
#include "testing/host5250/wide_screens.h"

#include <algorithm>
#include <limits>
#include <map>

namespace host5250 {
namespace {

// Adapts a coroutine function to the Scenario interface. The callable is kept as a member because
// a coroutine lambda reads its captures from the closure object, so this object must live until
// the task from Run has finished.
class ScriptScenario : public Scenario {
public:
    explicit ScriptScenario(ScenarioScript script)
        : m_script(std::move(script))
    {
    }
    QCoro::Task<void> Run(HostConnection& connection) override { return m_script(connection); }

private:
    ScenarioScript m_script;
};

// How long a fault scenario keeps the connection open for the client to read and react.
constexpr std::chrono::milliseconds Linger = 30s;

QCoro::Task<void> Basic(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    // Returning here ends the scenario, and the connection is closed with it. No record goes out
    // unless the negotiation completed.
    if (!negotiation.completed)
        co_return;
    c.SendRecord(samples::WelcomeScreen());
    for (;;) {
        // An hour without a record ends the loop the same way as any other empty result, so an
        // idle test connection is not held forever.
        const std::optional<QByteArray> record = co_await c.NextRecord(std::chrono::hours(1));
        if (!record)
            break;
        c.SendRecord(samples::WelcomeScreen());
    }
}

QCoro::Task<void> JoinedRecords(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    if (!negotiation.completed)
        co_return;
    QList<QByteArray> records;
    records << samples::WelcomeScreen() << samples::SecondScreen();
    // Both records are handed over in one call. Two SendRecord calls would allow them to arrive
    // apart, and the client would not have to split them.
    c.SendRecords(records);
    co_await c.WaitClosed(Linger);
}

// Sends the bytes cut at the given offsets, each piece its own segment.
QCoro::Task<void> SendInPieces(HostConnection& c, const QByteArray& bytes, QList<qsizetype> cuts)
{
    // The offsets must be ascending. Appending the size makes the rest of the data the last piece:
    // 100 bytes cut at 4, 50 and 99 go out as 4, 46, 49 and 1 bytes. The bytes are taken by
    // reference, so the caller has to keep them alive until this task finishes, as the callers
    // here do by awaiting it directly.
    qsizetype from = 0;
    cuts.append(bytes.size());
    for (qsizetype cut : cuts) {
        c.SendRaw(bytes.mid(from, cut - from));
        from = cut;
        // The pause gives a piece time to leave before the next one is written; without it the
        // pieces could be merged into one segment.
        co_await c.Pause(30ms);
    }
}

QCoro::Task<void> SplitRecord(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    if (!negotiation.completed)
        co_return;
    // Framed by hand, since SendRecord would leave no place to cut.
    const QByteArray framed = FrameRecord(samples::WelcomeScreen());
    // Inside the header, in the middle of the data, and between IAC and EOR.
    QList<qsizetype> cuts;
    // The last cut leaves just the EOR byte for the final piece, so the client has to remember a
    // pending IAC from one read to the next.
    cuts << 4 << framed.size() / 2 << framed.size() - 1;
    co_await SendInPieces(c, framed, cuts);
    co_await c.WaitClosed(Linger);
}

QCoro::Task<void> IacInData(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    if (!negotiation.completed)
        co_return;
    // The sample's length field is 00 FF, which framing turns into 00 FF FF. Offset 2 therefore
    // falls between the doubled bytes, and a search from offset 4 passes over that pair to the
    // first 0xFF of the data.
    const QByteArray framed = FrameRecord(samples::RecordWithIacBytes());
    // Cut between the two bytes of the doubled 0xFF of the length and of the first one of the data.
    const qsizetype firstDataIac = framed.indexOf(char(0xFF), 4);
    QList<qsizetype> cuts;
    cuts << 2 << firstDataIac + 1;
    co_await SendInPieces(c, framed, cuts);
    co_await c.WaitClosed(Linger);
}

QCoro::Task<void> ScreenWithNegotiation(HostConnection& c)
{
    // The option exchange is written out here instead of calling Negotiate, because the last
    // requests have to share a write with the first screen.
    c.SendRaw(OptionCommand(tn::DO, tn::TERMINAL_TYPE));
    co_await c.TakeEvent([](const ClientEvent& e) { return e.kind == ClientEvent::Kind::Option; });
    // 18 01 is TERMINAL-TYPE SEND. It goes out after an option answer has arrived, as the client
    // must agree to the option before it is asked for its value.
    c.SendRaw(Subnegotiation(QByteArray::fromHex("1801")));
    co_await c.TakeEvent([](const ClientEvent& e) { return e.kind == ClientEvent::Kind::Subnegotiation; });
    // The screen follows without waiting for the answers to these four requests, so the client
    // must process the options and then treat the rest of the same data as a record.
    c.SendRaw(OptionCommand(tn::DO, tn::END_OF_RECORD) + OptionCommand(tn::WILL, tn::END_OF_RECORD)
        + OptionCommand(tn::DO, tn::BINARY) + OptionCommand(tn::WILL, tn::BINARY)
        + FrameRecord(samples::WelcomeScreen()));
    co_await c.WaitClosed(Linger);
}

QCoro::Task<void> CloseInNegotiation(HostConnection& c)
{
    c.SendRaw(OptionCommand(tn::DO, tn::NEW_ENVIRON) + OptionCommand(tn::DO, tn::TERMINAL_TYPE));
    // Two option answers are awaited, one for each request. Their kind is all that is checked, so
    // a refusal counts as well as an agreement.
    for (int answers = 0; answers < 2; ++answers)
        co_await c.TakeEvent([](const ClientEvent& e) { return e.kind == ClientEvent::Kind::Option; });
    c.Close();
}

QCoro::Task<void> CloseInRecord(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    if (!negotiation.completed)
        co_return;
    const QByteArray framed = FrameRecord(samples::WelcomeScreen());
    // Half of the framed record carries no IAC EOR, so the client is left with an incomplete
    // record when the connection closes.
    c.SendRaw(framed.left(framed.size() / 2));
    co_await c.Pause(30ms);
    c.Close();
}

QCoro::Task<void> OversizedRecord(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    if (!negotiation.completed)
        co_return;
    // 0x40 is never an IAC, so nothing in these chunks can end the record. Eight chunks make
    // exactly 65536 bytes, the ninth goes past 64 KiB, and ten make 81920. The loop stops early
    // once the client has closed the connection.
    const QByteArray chunk(8192, char(0x40));
    for (int i = 0; i < 10 && c.IsOpen(); ++i) {
        c.SendRaw(chunk);
        co_await c.Pause(5ms);
    }
    co_await c.WaitClosed(Linger);
}

QCoro::Task<void> OversizedSubnegotiation(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    if (!negotiation.completed)
        co_return;
    // FF FA 18 opens a TERMINAL-TYPE subnegotiation. The 5000 letters after it contain no IAC SE,
    // so it stays open while growing beyond 4 KiB.
    QByteArray endless = QByteArray::fromHex("FFFA18");
    endless.append(QByteArray(5000, 'x'));
    c.SendRaw(endless);
    co_await c.WaitClosed(Linger);
}

// What a flooding host keeps unsent at most: its flood waits for the client, not in its memory.
constexpr qint64 FloodBacklog = 64 * 1024;

// Sends the bytes again and again, as fast as the client takes them, `count` times or until
// the connection closes or stalls for Linger.
QCoro::Task<void> Flood(HostConnection& c, const QByteArray& bytes, qint64 count)
{
    // Several copies per write: one record per write would make the host the slow side.
    const qint64 perWrite = std::max<qint64>(1, 4096 / std::max<qsizetype>(1, bytes.size()));
    // The full batch is built once and reused. A sequence of 6 bytes is repeated 682 times, giving
    // 4092 bytes per write; one longer than 4096 bytes is sent singly.
    QByteArray batch = bytes.repeated(perWrite);
    for (qint64 sent = 0; sent < count;) {
        // Waiting before each write bounds the unsent data. Without it, a client that stops
        // reading would make the host's queue grow until memory runs out.
        const bool room = co_await c.WaitForRoom(FloodBacklog, Linger);
        if (!room)
            co_return;
        // The last write is shortened so that the total is exactly the count asked for, whatever
        // the batch size.
        const qint64 now = std::min(perWrite, count - sent);
        c.SendRaw(now == perWrite ? batch : bytes.repeated(now));
        sent += now;
    }
}

QCoro::Task<void> FloodReadScreen(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    if (!negotiation.completed)
        co_return;
    c.SendRecord(samples::WelcomeScreen());
    c.StopReading();
    // The count is practically endless, so the flood ends when there is no more room to be had
    // within Linger.
    co_await Flood(c, FrameRecord(samples::ReadScreenRequest()), std::numeric_limits<qint64>::max());
    co_await c.Pause(Linger);
}

QCoro::Task<void> StopReading(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    if (!negotiation.completed)
        co_return;
    // Reading stops after the negotiation, because Negotiate needs the client's answers.
    c.StopReading();
    // Each answer is the whole screen; the wide terminal types have 27x132 positions.
    const bool wide = negotiation.terminalType == QLatin1String("IBM-3180-2")
        || negotiation.terminalType == QLatin1String("IBM-3477-FC");
    // An answer is counted as one byte per screen position. For 307200 bytes that makes 160
    // requests at 1920 positions, or 86 at 3564.
    const qint64 requests = samples::StallingAnswerBytes / (wide ? 27 * 132 : 24 * 80);
    QList<QByteArray> records;
    for (qint64 i = 0; i < requests; ++i)
        records.append(samples::ReadScreenRequest());
    // The screen comes last, so the client meets it after all the requests whose answers fill the
    // buffers.
    records.append(samples::WelcomeScreen());
    c.SendRecords(records);
    co_await c.Pause(Linger);
}

QCoro::Task<void> FloodRecords(HostConnection& c)
{
    const NegotiationResult negotiation = co_await c.Negotiate();
    if (!negotiation.completed)
        co_return;
    // Unlike the endless floods, this one has a fixed count, and the host goes on reading
    // throughout.
    co_await Flood(c, FrameRecord(samples::SmallRecord()), samples::FloodRecordCount);
    co_await c.WaitClosed(Linger);
}

QCoro::Task<void> RepeatOptions(HostConnection& c)
{
    c.StopReading();
    // DO and DONT alternate so that the option keeps changing state; repeating a single request
    // would ask for a state already reached, which Telnet leaves unanswered.
    co_await Flood(
        c, OptionCommand(tn::DO, tn::BINARY) + OptionCommand(tn::DONT, tn::BINARY), std::numeric_limits<qint64>::max());
    co_await c.Pause(Linger);
}

QCoro::Task<void> Silent(HostConnection& c)
{
    co_await c.WaitClosed(std::chrono::hours(1));
}

// Maps names to the coroutines above. A new one has to be entered here to be found by
// BuiltInScenario and listed by BuiltInScenarioNames. The map is built on the first call and
// shared afterwards.
const std::map<QString, QCoro::Task<void> (*)(HostConnection&)>& Catalogue()
{
    static const std::map<QString, QCoro::Task<void> (*)(HostConnection&)> scenarios{
        {QStringLiteral("basic"), &Basic},
        {QStringLiteral("joined-records"), &JoinedRecords},
        {QStringLiteral("split-record"), &SplitRecord},
        {QStringLiteral("iac-in-data"), &IacInData},
        {QStringLiteral("screen-with-negotiation"), &ScreenWithNegotiation},
        {QStringLiteral("close-in-negotiation"), &CloseInNegotiation},
        {QStringLiteral("close-in-record"), &CloseInRecord},
        {QStringLiteral("oversized-record"), &OversizedRecord},
        {QStringLiteral("oversized-subnegotiation"), &OversizedSubnegotiation},
        {QStringLiteral("silent"), &Silent},
        {QStringLiteral("flood-read-screen"), &FloodReadScreen},
        {QStringLiteral("stop-reading"), &StopReading},
        {QStringLiteral("flood-records"), &FloodRecords},
        {QStringLiteral("repeat-options"), &RepeatOptions},
    };
    return scenarios;
}

} // namespace

std::unique_ptr<Scenario> MakeScenario(ScenarioScript script)
{
    return std::make_unique<ScriptScenario>(std::move(script));
}

ScenarioFactory ScriptFactory(ScenarioScript script)
{
    // The script is captured by value and copied again on each call. State it captures by value
    // starts fresh for every scenario, while state behind a pointer or reference is shared between
    // them.
    return [script] { return MakeScenario(script); };
}

std::unique_ptr<Scenario> BuiltInScenario(const QString& name)
{
    return BuiltInScenario(name, HostOptions());
}

std::unique_ptr<Scenario> BuiltInScenario(const QString& name, const HostOptions& options)
{
    // The session families are asked before the catalogue, so a name known to both would get the
    // session. Only the families receive the options; the catalogue's scenarios do not use them.
    if (auto session = DisplaySessionScenario(name, options))
        return session;
    if (auto program = ProgramSessionScenario(name, options))
        return program;
    if (auto wide = WideSessionScenario(name, options))
        return wide;
    const auto& catalogue = Catalogue();
    const auto it = catalogue.find(name);
    if (it == catalogue.end())
        return nullptr;
    return MakeScenario(it->second);
}

QStringList BuiltInScenarioNames()
{
    QStringList names;
    for (const auto& entry : Catalogue())
        names.append(entry.first);
    names.append(DisplaySessionScenarioNames());
    names.append(ProgramSessionScenarioNames());
    names.append(WideSessionScenarioNames());
    // The lists are joined family by family, so the sort is what puts the names into one order.
    names.sort();
    return names;
}

namespace samples {

QByteArray WelcomeScreen()
{
    // An attribute takes up a screen position of its own. The field's attribute sits at 6,52, its
    // ten data positions are 53 to 62, and the normal attribute at 63 ends the underlining. The
    // cursor is put on the first data position, 6,53.
    return RecordBuilder()
        .ClearUnit()
        .WriteToDisplay(0x00, 0x18)
        .SetBufferAddress(1, 33)
        .Attribute(attribute::High)
        .Text(QStringLiteral("Welcome"))
        .SetBufferAddress(6, 17)
        .Attribute(attribute::Normal)
        .Text(QStringLiteral("User  . . . . . . ."))
        .SetBufferAddress(6, 52)
        .StartField({0x40, 0x00}, attribute::Underline, 10)
        .SetBufferAddress(6, 63)
        .Attribute(attribute::Normal)
        .InsertCursor(6, 53)
        .ReadMdtFields()
        .Build();
}

QByteArray SecondScreen()
{
    // There is no Clear Unit here, so after the welcome screen this adds row 24 and leaves the
    // rest standing. Both records can then be seen to have arrived.
    return RecordBuilder()
        .WriteToDisplay(0x00, 0x18)
        .SetBufferAddress(24, 2)
        .Attribute(attribute::High)
        .Text(QStringLiteral("Second record"))
        .ReadMdtFields()
        .Build();
}

QByteArray ReadScreenRequest()
{
    return RecordBuilder().ReadScreen().Build();
}

QByteArray SmallRecord()
{
    // The text goes to the same position every time, so repeating the record does not fill the
    // screen.
    return RecordBuilder().WriteToDisplay().SetBufferAddress(1, 1).Text(QStringLiteral("x")).Build();
}

QByteArray RecordWithIacBytes()
{
    RecordBuilder builder;
    builder.WriteToDisplay().SetBufferAddress(2, 2).Bytes(QByteArray::fromHex("FF40FFFF40FF"));
    // Built once just to measure it. Each letter adds one byte, so a probe of 23 bytes would get
    // 232 letters. The length is taken before framing, which doubles the 0xFF bytes.
    QByteArray probe = builder.Build();
    // Fill up to 255 bytes in all, so that the length field reads 00 FF.
    builder.Text(QString(255 - probe.size(), QLatin1Char('A')));
    return builder.Build();
}

} // namespace samples

} // namespace host5250
