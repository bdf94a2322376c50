// What the terminal view pays per redraw and the screen readers per screen: one snapshot, and
// the text of every row (row by row, and in one pass), on a busy 27x132 screen.

#include "keel/terminal/screen_buffer.h"
#include "bench/busy_screen.h"
#include "keel/terminal/code_page_catalog.h"

#include <benchmark/benchmark.h>

namespace {

void Snapshot(benchmark::State& state)
{
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    bench::FillBusyScreen(screen, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.Snapshot());
}
BENCHMARK(Snapshot);

void AllRowTexts(benchmark::State& state)
{
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    bench::FillBusyScreen(screen, false);
    for (auto _ : state) {
        for (int row = 1; row <= screen.Size().Rows(); ++row)
            benchmark::DoNotOptimize(screen.RowText(row));
    }
}
BENCHMARK(AllRowTexts);

// The same rows in one pass, as the screen readers take them.
void RowTexts(benchmark::State& state)
{
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    bench::FillBusyScreen(screen, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.RowTexts());
}
BENCHMARK(RowTexts);

void AllFieldTexts(benchmark::State& state)
{
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    bench::FillBusyScreen(screen, false);
    for (auto _ : state) {
        for (const auto& field : screen.Fields())
            benchmark::DoNotOptimize(screen.FieldText(*field));
    }
}
BENCHMARK(AllFieldTexts);

} // namespace

BENCHMARK_MAIN();
