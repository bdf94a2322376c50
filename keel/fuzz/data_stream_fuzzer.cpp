// The 5250 data stream processor over one screen buffer: arbitrary records, each of which may
// be refused only with the data stream's own error, the answers the host asked for are well
// formed, and the screen's readers work on the screen they leave. The screen is made once and cleared before
// each input.

#include "fuzz_support.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/data_stream_exception.h"
#include "keel/terminal/data_stream_processor.h"
#include "keel/terminal/query_reply_builder.h"
#include "keel/terminal/screen_buffer.h"

#include <algorithm>

using namespace keel;

namespace {

// The screen's readers on the screen the records left. Each walks the screen from its start and
// would cost more than the records themselves, so the input's last bytes choose what is read:
// a row, a stretch of text, a few fields, and on one input in eight the whole snapshot.
void ReadScreen(const ScreenBuffer& screen, QByteArrayView input)
{
    const auto byte
        = [&input](qsizetype back) { return input.size() > back ? quint8(input[input.size() - 1 - back]) : 0; };
    const ScreenSize size = screen.Size();
    (void)screen.RowText(1 + byte(0) % size.Rows());
    const int row = 1 + byte(1) % size.Rows();
    const int column = 1 + byte(2) % size.Columns();
    const int left = size.CellCount() - size.ToOffset(row, column);
    (void)screen.ReadText(row, column, std::min(left, byte(3) * 16));
    const auto& fields = screen.AllFields();
    for (const ScreenFieldPtr& field : fields.first(std::min<qsizetype>(4, fields.size()))) {
        (void)screen.FieldText(*field);
        (void)screen.FieldData(*field);
        (void)screen.IsFieldEmpty(*field);
        (void)screen.FieldAt(field->DataStart());
    }
    if (byte(4) % 8 == 0)
        (void)screen.Snapshot();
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
    // Cleared after each input as well as before: what an input builds goes with it.
    const auto reset = [] {
        processor.ProcessRecord(fuzz::ClearUnitRecord());
        processor.ClearQueryRequest();
        processor.ClearSaveScreenRequest();
        processor.ClearPendingRead();
    };
    reset();

    for (QByteArrayView record : fuzz::Records(fuzz::Input(data, size))) {
        try {
            processor.ProcessRecord(record.toByteArray());
        } catch (const DataStreamException&) {
            // Malformed host data: the session reports it.
        }
        if (processor.QueryRequested() && QueryReplyBuilder::Build().size() != 71)
            fuzz::Fail("the query reply is not 71 bytes");
        processor.ClearQueryRequest();
        processor.ClearSaveScreenRequest();
        processor.ClearPendingRead();
        (void)processor.TakeAlarm();
    }
    ReadScreen(screen, fuzz::Input(data, size));
    reset();
    return 0;
}
