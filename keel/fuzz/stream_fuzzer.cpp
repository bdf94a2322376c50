// Feeds arbitrary bytes from the host through the client's Telnet negotiation and the 5250
// data stream processor, as a session does, and checks on every record what must hold for
// any input: only the data stream's own error comes out, the screen's readers work, the trace
// describes the record, and the saved screen restores to the same screen. The same records
// also go through an emulator, which an operator then works on: whatever fields the host
// defined, editing and the answers to the host raise nothing and stay inside their records.

#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/data_stream_processor.h"
#include "keel/terminal/gds_header.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "keel/terminal/query_reply_builder.h"
#include "keel/terminal/save_screen_writer.h"
#include "keel/terminal/telnet_errors.h"
#include "keel/terminal/telnet_negotiator.h"
#include "keel/terminal/terminal_emulator.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <vector>

using namespace keel;

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "stream_fuzzer: %s\n", what);
    std::abort();
}

using FieldKey = std::tuple<int, int, uint8_t, int, int>;

std::vector<FieldKey> Fields(const ScreenBuffer& screen)
{
    std::vector<FieldKey> fields;
    for (const ScreenFieldPtr& f : screen.AllFields())
        fields.emplace_back(f->AttributePosition(), f->Length(), f->Attribute().Value(),
            f->Format() ? f->Format()->First() : -1, f->Format() ? f->Format()->Second() : -1);
    std::sort(fields.begin(), fields.end());
    return fields;
}

void CheckSaveAndRestore(const ScreenBuffer& screen)
{
    const QByteArray saved = SaveScreenWriter::Build(screen);
    ScreenBuffer restored(
        screen.Size() == ScreenSize::Wide() ? ScreenSize::Standard() : ScreenSize::Wide(), screen.Codec());
    DataStreamProcessor processor(restored);
    try {
        processor.ProcessRecord(GdsHeader::BuildRecord(QByteArray("\x04\x12", 2) + saved, 3));
    } catch (const DataStreamException&) {
        Fail("the saved screen does not process");
    }
    if (restored.Size() != screen.Size() || restored.Cursor() != screen.Cursor())
        Fail("the restored screen differs in size or cursor");
    for (int i = 0; i < screen.Size().CellCount(); ++i) {
        if (restored.GetByte(i) != screen.GetByte(i))
            Fail("the restored screen differs in its bytes");
    }
    if (Fields(restored) != Fields(screen))
        Fail("the restored screen differs in its fields");
}

void CheckSavedRecord(const ScreenBuffer& screen, ProtocolTraceBuffer& trace)
{
    const OutboundRecord saved = SaveScreenWriter::BuildRecord(screen);
    for (const HiddenRange& range : saved.hidden) {
        if (range.offset < GdsHeader::Size || range.length < 1 || range.offset + range.length > saved.bytes.size())
            Fail("a hidden range lies outside the saved screen's data");
    }
    if (trace.Add(saved).Data().size() != saved.bytes.size())
        Fail("the traced saved screen differs in length");
}

// Each text read walks the screen from its start: reading every field of a screen with
// thousands of them after every record would spend the run there.
void ReadEverything(const ScreenBuffer& screen, qsizetype fieldLimit)
{
    (void)screen.Snapshot();
    (void)screen.ReadText(1, 1, screen.Size().CellCount());
    (void)screen.RowText(screen.Size().Rows());
    for (const ScreenFieldPtr& field : screen.AllFields().first(std::min(fieldLimit, screen.AllFields().size()))) {
        (void)screen.FieldText(*field);
        (void)screen.FieldData(*field);
        (void)screen.IsFieldEmpty(*field);
        (void)screen.FieldAt(field->DataStart());
    }
}

void CheckOutbound(const OutboundRecord& record, ProtocolTraceBuffer& trace)
{
    if (!GdsHeader::TryParse(record.bytes))
        Fail("an answer to the host has no record header");
    for (const HiddenRange& range : record.hidden) {
        if (range.offset < GdsHeader::Size || range.length < 1 || range.offset + range.length > record.bytes.size())
            Fail("a hidden range lies outside its record");
    }
    (void)trace.Add(record).Text();
}

// The answers a session sends after the record, then an operator at the keyboard: a fixed
// round of typing and editing keys wherever the host put the cursor and its fields, and Enter.
void OperateEmulator(TerminalEmulator& emulator, ProtocolTraceBuffer& trace)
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
    (void)emulator.ReadScreenBlock(1, 1, emulator.Screen().Size().Rows(), emulator.Columns());
    (void)emulator.FindScreenTokens();
    FieldCheckResult check;
    if (emulator.TryBuildAidResponse(TerminalKey::Enter, answer, check))
        CheckOutbound(answer, trace);
    else if (check.IsOk())
        Fail("an unlocked keyboard refused Enter without a failed check");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TelnetNegotiator negotiator(ConnectionOptions()
                                    .WithTerminalType(QStringLiteral("IBM-3477-FC"))
                                    .WithDeviceName(QStringLiteral("DSP01"))
                                    .WithUserName(QStringLiteral("QUSER")));
    try {
        negotiator.Feed(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const TelnetProtocolException&) {
        // the session ends here; the records before the fault are still processed
    }
    QByteArray reply;
    while (negotiator.TryDequeueReply(reply)) { }

    ScreenBuffer screen(ScreenSize::Standard(), CodePageCatalog::Get(37));
    DataStreamProcessor processor(screen);
    ProtocolTraceBuffer trace(4);
    TerminalEmulator emulator(ScreenSize::Standard(), CodePageCatalog::Get(37));
    QByteArray record;
    while (negotiator.TryDequeueRecord(record)) {
        try {
            emulator.ProcessRecord(record);
        } catch (const DataStreamException&) {
        }
        OperateEmulator(emulator, trace);
        const TraceEntry entry = trace.Add(TraceDirection::Inbound, record);
        (void)entry.Text();
        (void)entry.HexDump();
        try {
            processor.ProcessRecord(record);
        } catch (const DataStreamException&) {
            // malformed host data: the session reports it
        }
        ReadEverything(screen, 16);
        CheckSaveAndRestore(screen);
        if (processor.SaveScreenRequested())
            CheckSavedRecord(screen, trace);
        if (processor.QueryRequested() && QueryReplyBuilder::Build().size() != 71)
            Fail("the query reply is not 71 bytes");
        processor.ClearQueryRequest();
        processor.ClearSaveScreenRequest();
        processor.ClearPendingRead();
        (void)processor.TakeAlarm();
    }
    ReadEverything(screen, screen.AllFields().size());
    CheckSavedRecord(screen, trace);
    return 0;
}
