// What the data stream costs per host record: the records of the sessions recorded with a
// real IBM i host (testing/fixtures/tn5250), one record that paints the busy
// 27x132 screen, and a record with a growing number of input fields, whose cost must grow
// by a constant per field. Each prints its figure beside the one measured before the engine
// was tuned (`before_*` counters; see bench/README.md for the instruction counts).

#include "bench/busy_screen.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/data_stream_exception.h"
#include "keel/terminal/data_stream_processor.h"
#include "keel/tests/terminal_core/recorded_flows.h"
#include "testing/host5250/record_builder.h"

#include <benchmark/benchmark.h>

namespace {

// Figures of the engine before it was tuned, measured here beside the tuned one (median of
// repeated runs on a shared machine of the class in bench/README.md), and the goal: twice as
// fast on the recorded records and on the busy screen.
constexpr double BeforeRecordedSeconds = 4.3e-6;
constexpr double BeforeBusySeconds = 29e-6;
// FieldCount by field count.
constexpr std::pair<int, double> BeforeFieldCountSeconds[]
    = {{4, 1.7e-6}, {8, 2.9e-6}, {16, 7.5e-6}, {32, 13e-6}, {64, 24e-6}, {96, 35e-6}};

benchmark::Counter PerItem(double items)
{
    return benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A figure printed beside the measured one.
void Show(benchmark::State& state, const char* name, double seconds)
{
    state.counters[name] = benchmark::Counter(seconds);
}

// Every host record of every recorded flow, in the order of the flows.
const QList<QByteArray>& RecordedRecords()
{
    static const QList<QByteArray> records = [] {
        QList<QByteArray> all;
        if (keel::testing::HaveRecordedFlows()) {
            for (const QString& flow : keel::testing::RecordedFlowNames())
                all.append(keel::testing::HostRecords(flow));
        }
        return all;
    }();
    return records;
}

void RecordedHostRecords(benchmark::State& state)
{
    const QList<QByteArray>& records = RecordedRecords();
    if (records.isEmpty()) {
        state.SkipWithError("the recorded sessions are missing from testing/fixtures/tn5250");
        return;
    }
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    keel::DataStreamProcessor processor(screen);
    for (auto _ : state) {
        for (const QByteArray& record : records)
            processor.ProcessRecord(record);
        benchmark::ClobberMemory();
    }
    state.counters["per_record"] = PerItem(double(records.size()));
    state.counters["records"] = double(records.size());
    Show(state, "before_per_record", BeforeRecordedSeconds);
    Show(state, "goal_per_record", BeforeRecordedSeconds / 2);
}
BENCHMARK(RecordedHostRecords)->Unit(benchmark::kMicrosecond);

// The busy screen as a host paints it: each row from its first column, the fields started
// where the screen has them, their contents after their start, the attribute bytes between.
QByteArray BusyScreenRecord()
{
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    bench::FillBusyScreen(screen, true);
    const int columns = screen.Size().Columns();
    host5250::RecordBuilder record;
    record.ClearUnitAlternate().WriteToDisplay(0x00, 0x18);
    for (int row = 0; row < screen.Size().Rows(); ++row) {
        record.SetBufferAddress(row + 1, 1);
        QByteArray run;
        for (int column = 0; column < columns; ++column) {
            const int position = row * columns + column;
            const keel::ScreenFieldPtr field = screen.FieldAt(position + 1);
            if (field && field->AttributePosition() == position) {
                record.Bytes(run);
                run.clear();
                record.StartField({0x40, 0x00}, screen.GetByte(position), field->Length());
                continue;
            }
            run.append(char(screen.GetByte(position)));
        }
        record.Bytes(run);
    }
    return record.ReadMdtFields().Build();
}

void BusyScreen(benchmark::State& state)
{
    const QByteArray record = BusyScreenRecord();
    keel::ScreenBuffer expected(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    bench::FillBusyScreen(expected, true);
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    keel::DataStreamProcessor processor(screen);
    processor.ProcessRecord(record);
    bool same = screen.AllFields().size() == bench::BusyScreenFieldCount
        && expected.AllFields().size() == bench::BusyScreenFieldCount;
    for (int i = 0; i < screen.Size().CellCount(); ++i)
        same = same && screen.GetByte(i) == expected.GetByte(i);
    if (!same) {
        state.SkipWithError("the record does not paint the busy screen");
        return;
    }
    for (auto _ : state) {
        processor.ProcessRecord(record);
        benchmark::ClobberMemory();
    }
    state.counters["fields"] = double(screen.AllFields().size());
    state.counters["bytes"] = double(record.size());
    Show(state, "before", BeforeBusySeconds);
    Show(state, "goal", BeforeBusySeconds / 2);
}
BENCHMARK(BusyScreen)->Unit(benchmark::kMicrosecond);

// A 27x132 screen with a label and a 20-position input field, filled, per field; the fields
// run on row after row.
QByteArray FieldsRecord(int count)
{
    constexpr int columns = 132;
    constexpr int width = 33; // label 11, attribute, field 20, closing attribute
    host5250::RecordBuilder record;
    record.ClearUnitAlternate().WriteToDisplay(0x00, 0x18);
    for (int i = 0; i < count; ++i) {
        const int position = i * width;
        record.SetBufferAddress(position / columns + 1, position % columns + 1)
            .Text(QStringLiteral("Field %1").arg(i, 4).leftJustified(11))
            .StartField({0x40, 0x00}, host5250::attribute::Underline, 20)
            .Text(QStringLiteral("VALUE %1").arg(i).leftJustified(20))
            .Attribute(host5250::attribute::Normal);
    }
    return record.ReadMdtFields().Build();
}

void FieldCount(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QByteArray record = FieldsRecord(count);
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    keel::DataStreamProcessor processor(screen);
    processor.ProcessRecord(record);
    if (screen.AllFields().size() != count) {
        state.SkipWithError("the record does not define every field");
        return;
    }
    for (auto _ : state) {
        processor.ProcessRecord(record);
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(count);
    state.counters["per_field"] = PerItem(double(count));
    for (const auto& [fields, seconds] : BeforeFieldCountSeconds) {
        if (fields == count)
            Show(state, "before", seconds);
    }
}
BENCHMARK(FieldCount)->RangeMultiplier(2)->Range(4, 96)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
