// The emulator under an operator: arbitrary host records, and after each of them the answers a
// session sends unasked and a round of typing and editing keys wherever the host put the cursor
// and its fields, then Enter. Nothing raises, and every answer is a record whose hidden ranges
// lie inside it. The emulator is made once and cleared before each input.

#include "fuzz_support.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/data_stream_exception.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "keel/terminal/terminal_emulator.h"

using namespace keel;

namespace {

constexpr int OperatedRecords = 16;

void CheckOutbound(const OutboundRecord& record, ProtocolTraceBuffer& trace)
{
    if (!GdsHeader::TryParse(record.bytes))
        fuzz::Fail("an answer to the host has no record header");
    for (const HiddenRange& range : record.hidden) {
        if (range.offset < GdsHeader::Size || range.length < 1 || range.offset + range.length > record.bytes.size())
            fuzz::Fail("a hidden range lies outside its record");
    }
    (void)trace.Add(record);
}

void Operate(TerminalEmulator& emulator, ProtocolTraceBuffer& trace)
{
    OutboundRecord answer;
    if (emulator.TryGetQueryReply(answer))
        CheckOutbound(answer, trace);
    if (emulator.TryGetSaveScreenResponse(answer))
        CheckOutbound(answer, trace);
    if (emulator.TryGetImmediateReadResponse(answer))
        CheckOutbound(answer, trace);
    if (emulator.KeyboardLocked())
        return;
    emulator.MoveToFirstInputField();
    (void)emulator.TypeText(QStringLiteral("a1-"));
    emulator.Tab();
    emulator.ToggleInsertMode();
    (void)emulator.TypeText(QStringLiteral("9Z"));
    emulator.ToggleInsertMode();
    (void)emulator.Backspace();
    (void)emulator.DeleteChar();
    (void)emulator.FieldMinus();
    (void)emulator.Dup();
    emulator.Backtab();
    (void)emulator.TypeText(QStringLiteral("12345678901234567890"));
    (void)emulator.FieldExit();
    emulator.MoveCursor(-1);
    (void)emulator.EraseToEndOfField();
    FieldCheckResult check;
    if (emulator.TryBuildAidResponse(TerminalKey::Enter, answer, check))
        CheckOutbound(answer, trace);
    else if (check.IsOk())
        fuzz::Fail("an unlocked keyboard refused Enter without a failed check");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzz::MaxInputSize)
        return -1;
    static TerminalEmulator emulator(ScreenSize::Standard(), CodePageCatalog::Get(37));
    static ProtocolTraceBuffer trace(4);
    // Cleared after each input as well as before: what an input builds goes with it, so the
    // heap is the same after every input (and libFuzzer's leak check has nothing to chase).
    const auto reset = [] {
        emulator.ProcessRecord(fuzz::ClearUnitRecord());
        emulator.ResetKeyboard();
        if (emulator.InsertMode())
            emulator.ToggleInsertMode();
        OutboundRecord stale;
        (void)emulator.TryGetQueryReply(stale);
        (void)emulator.TryGetSaveScreenResponse(stale);
        (void)emulator.TryGetImmediateReadResponse(stale);
        trace.Clear();
    };
    reset();

    int records = 0;
    for (QByteArrayView record : fuzz::Records(fuzz::Input(data, size))) {
        const QByteArray bytes = record.toByteArray();
        try {
            emulator.ProcessRecord(bytes);
        } catch (const DataStreamException&) {
        }
        (void)trace.Add(TraceDirection::Inbound, bytes);
        // The operator's round after the first records only: later rounds repeat the work of
        // shorter inputs, whose records the fuzzer can put first.
        if (++records <= OperatedRecords)
            Operate(emulator, trace);
    }
    // The trace's texts of the last entry (each walks its whole record).
    if (const QList<TraceEntry> entries = trace.Snapshot(); !entries.isEmpty()) {
        (void)entries.last().Text();
        (void)entries.last().HexDump();
    }
    // The readers once, on the screen the input left: a block its last bytes choose, and on one
    // input in eight the token scan of the whole screen.
    const QByteArrayView input = fuzz::Input(data, size);
    const auto byte
        = [&input](qsizetype back) { return input.size() > back ? quint8(input[input.size() - 1 - back]) : 0; };
    const ScreenSize screen = emulator.Screen().Size();
    const int row = 1 + byte(0) % screen.Rows();
    const int column = 1 + byte(1) % screen.Columns();
    (void)emulator.ReadScreenBlock(
        row, column, 1 + byte(2) % (screen.Rows() - row + 1), 1 + byte(3) % (screen.Columns() - column + 1));
    if (byte(4) % 8 == 0)
        (void)emulator.FindScreenTokens();
    reset();
    return 0;
}
