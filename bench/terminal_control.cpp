// What one redraw of the terminal control costs (it redraws at every blink tick, twice a
// second while focused): a busy 27x132 screen painted into a picture of a full-HD window.

#include "vitrine/terminal/terminal_control.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/terminal_emulator.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// Text in every cell, an input field on every other row (every fourth non-display), and a
// reverse-image turquoise run with column separators on the rows between.
void FillBusyScreen(keel::ScreenBuffer& screen)
{
    const auto& codec = screen.Codec();
    const int columns = screen.Size().Columns();
    for (int row = 0; row < screen.Size().Rows(); ++row) {
        for (int column = 0; column < columns; ++column)
            screen.SetByte(row * columns + column, codec.EncodeChar(QChar(u'A' + (row + column) % 26)));
        if (row % 2) {
            screen.SetByte(row * columns + 40, 0x31);
            screen.SetByte(row * columns + 90, 0x20);
            continue;
        }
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

void RenderBusyScreen(benchmark::State& state)
{
    keel::TerminalEmulator emulator(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    FillBusyScreen(emulator.Screen());
    vitrine::TerminalControl control;
    control.setSize(QSizeF(1920, 1080));
    control.SetEmulator(&emulator);
    for (auto _ : state)
        benchmark::DoNotOptimize(control.RenderToImage());
}
BENCHMARK(RenderBusyScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
