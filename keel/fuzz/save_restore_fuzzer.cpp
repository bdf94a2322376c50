// Save and restore: whatever screen arbitrary records leave, the saved screen processes back
// into the same screen (size, cursor, every byte and every field), and the saved record's
// hidden ranges lie inside it. Both screens are made once and cleared before each input.

#include "fuzz_support.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/data_stream_exception.h"
#include "keel/terminal/data_stream_processor.h"
#include "keel/terminal/protocol_trace_buffer.h"
#include "keel/terminal/save_screen_writer.h"
#include "keel/terminal/screen_buffer.h"

#include <algorithm>
#include <tuple>
#include <vector>

using namespace keel;

namespace {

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

// The saved record's data is what a host sends back, after Restore Screen, to restore it.
void CheckSaveAndRestore(const ScreenBuffer& screen, const OutboundRecord& saved, DataStreamProcessor& restorer,
    const ScreenBuffer& restored)
{
    try {
        restorer.ProcessRecord(GdsHeader::BuildRecord(QByteArray("\x04\x12", 2) + saved.bytes.mid(GdsHeader::Size), 3));
    } catch (const DataStreamException&) {
        fuzz::Fail("the saved screen does not process");
    }
    if (restored.Size() != screen.Size() || restored.Cursor() != screen.Cursor())
        fuzz::Fail("the restored screen differs in size or cursor");
    for (int i = 0; i < screen.Size().CellCount(); ++i) {
        if (restored.GetByte(i) != screen.GetByte(i))
            fuzz::Fail("the restored screen differs in its bytes");
    }
    if (Fields(restored) != Fields(screen))
        fuzz::Fail("the restored screen differs in its fields");
}

void CheckSavedRecord(const OutboundRecord& saved, ProtocolTraceBuffer& trace)
{
    int first = int(saved.bytes.size());
    int last = 0;
    for (const HiddenRange& range : saved.hidden) {
        if (range.offset < GdsHeader::Size || range.length < 1 || range.offset + range.length > saved.bytes.size())
            fuzz::Fail("a hidden range lies outside the saved screen's data");
        first = std::min(first, range.offset);
        last = std::max(last, range.offset + range.length);
    }
    // The trace masks what non-display fields hold and nothing else: the record stays whole
    // around the marks, and its header tells the length of the masked copy.
    const QByteArray traced = trace.Add(saved).Data();
    if (saved.hidden.isEmpty()) {
        if (traced != saved.bytes)
            fuzz::Fail("the traced saved screen differs though nothing in it is hidden");
        return;
    }
    const auto header = GdsHeader::TryParse(traced);
    if (!header || header->Length() != traced.size())
        fuzz::Fail("the traced saved screen's header does not tell its length");
    const qsizetype tail = saved.bytes.size() - last;
    if (traced.size() < first + tail
        || QByteArrayView(traced).sliced(GdsHeader::Size, first - GdsHeader::Size)
            != QByteArrayView(saved.bytes).sliced(GdsHeader::Size, first - GdsHeader::Size)
        || QByteArrayView(traced).last(tail) != QByteArrayView(saved.bytes).last(tail))
        fuzz::Fail("the traced saved screen differs outside its hidden ranges");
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
    static ScreenBuffer screen(ScreenSize::Standard(), CodePageCatalog::Get(37));
    static DataStreamProcessor processor(screen);
    static ScreenBuffer restored(ScreenSize::Standard(), CodePageCatalog::Get(37));
    static DataStreamProcessor restorer(restored);
    static ProtocolTraceBuffer trace(4);
    // Cleared after each input as well as before: what an input builds goes with it.
    const auto reset = [] {
        processor.ProcessRecord(fuzz::ClearUnitRecord());
        restorer.ProcessRecord(fuzz::ClearUnitRecord());
        trace.Clear();
    };
    reset();

    for (QByteArrayView record : fuzz::Records(fuzz::Input(data, size))) {
        try {
            processor.ProcessRecord(record.toByteArray());
        } catch (const DataStreamException&) {
        }
        processor.ClearQueryRequest();
        processor.ClearSaveScreenRequest();
        processor.ClearPendingRead();
    }
    // Once per input, on the screen the records left, restored from the other size so that
    // the restore must change it.
    restorer.ProcessRecord(
        screen.Size() == ScreenSize::Wide() ? fuzz::ClearUnitRecord() : fuzz::ClearUnitAlternateRecord());
    const OutboundRecord saved = SaveScreenWriter::BuildRecord(screen);
    CheckSaveAndRestore(screen, saved, restorer, restored);
    CheckSavedRecord(saved, trace);
    reset();
    return 0;
}
