// What one redraw of the terminal control costs (it redraws at every blink tick, twice a
// second while focused): a busy 27x132 screen painted into a picture of a full-HD window.

#include "vitrine/terminal/terminal_control.h"
#include "bench/busy_screen.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/terminal_emulator.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

void RenderBusyScreen(benchmark::State& state)
{
    keel::TerminalEmulator emulator(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    bench::FillBusyScreen(emulator.Screen(), true);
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
