// What the terminal view pays per redraw and the screen readers per screen: one snapshot, and
// the text of every row, on a busy 27x132 screen.

#include "keel/terminal/screen_buffer.h"
#include "keel/terminal/code_page_catalog.h"

#include <benchmark/benchmark.h>

namespace {

// Every other row: a label, then an input field (every fourth one non-display) ending in an
// attribute byte; 52 fields in all.
void FillBusyScreen(keel::ScreenBuffer& screen)
{
    const auto& codec = screen.Codec();
    const int columns = screen.Size().Columns();
    for (int row = 0; row < screen.Size().Rows(); ++row) {
        for (int column = 0; column < columns; ++column)
            screen.SetByte(row * columns + column, codec.EncodeChar(QChar(u'A' + (row + column) % 26)));
        if (row % 2)
            continue;
        for (int start : {20, 80}) {
            const int position = row * columns + start;
            const uint8_t attribute = (row / 2) % 4 == 0 ? 0x27 : 0x24;
            screen.SetByte(position, attribute);
            screen.AddField(std::make_shared<keel::ScreenField>(
                position, 30, keel::DisplayAttribute(attribute), keel::FieldFormatWord(0x40, 0x00)));
            screen.SetByte(position + 31, 0x20);
        }
    }
}

void Snapshot(benchmark::State& state)
{
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    FillBusyScreen(screen);
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.Snapshot());
}
BENCHMARK(Snapshot);

void AllRowTexts(benchmark::State& state)
{
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    FillBusyScreen(screen);
    for (auto _ : state) {
        for (int row = 1; row <= screen.Size().Rows(); ++row)
            benchmark::DoNotOptimize(screen.RowText(row));
    }
}
BENCHMARK(AllRowTexts);

void AllFieldTexts(benchmark::State& state)
{
    keel::ScreenBuffer screen(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    FillBusyScreen(screen);
    for (auto _ : state) {
        for (const auto& field : screen.Fields())
            benchmark::DoNotOptimize(screen.FieldText(*field));
    }
}
BENCHMARK(AllFieldTexts);

} // namespace

BENCHMARK_MAIN();
