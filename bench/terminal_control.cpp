// What one redraw of the terminal control costs, a busy 27x132 screen painted into a picture
// of a full-HD window: the same screen again (what a window repaint asks for), a screen of
// which one row changed (a typical host answer), and a new screen in every row. Each prints
// its figure beside the one measured before the rows were kept as pictures (`before`) and,
// where there is one, the goal. The peer, in the same run: the same new screens with every
// glyph drawn by Qt's painter (QPainter::drawText), which the copied glyphs must equal.

#include "vitrine/terminal/terminal_control.h"
#include "bench/busy_screen.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/terminal_emulator.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// Medians of repeated runs here with the control as it was before (bench/README.md).
constexpr double BeforeSameScreenSeconds = 2.7e-3;
constexpr double BeforeOneRowSeconds = 2.8e-3;
constexpr double BeforeNewScreenSeconds = 2.8e-3;
// Every redraw case: under a millisecond.
constexpr double GoalSeconds = 1e-3;

void Show(benchmark::State& state, const char* name, double seconds)
{
    state.counters[name] = benchmark::Counter(seconds);
}

keel::TerminalEmulator& BusyEmulator()
{
    static keel::TerminalEmulator emulator(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    static const bool filled = (bench::FillBusyScreen(emulator.Screen(), true), true);
    (void)filled;
    return emulator;
}

void RenderBusyScreen(benchmark::State& state)
{
    vitrine::TerminalControl control;
    control.setSize(QSizeF(1920, 1080));
    control.SetEmulator(&BusyEmulator());
    for (auto _ : state)
        benchmark::DoNotOptimize(control.RenderToImage());
    Show(state, "before", BeforeSameScreenSeconds);
    Show(state, "goal", GoalSeconds);
}
BENCHMARK(RenderBusyScreen)->Unit(benchmark::kMillisecond);

void RenderAfterOneRowChanged(benchmark::State& state)
{
    keel::TerminalEmulator& emulator = BusyEmulator();
    vitrine::TerminalControl control;
    control.setSize(QSizeF(1920, 1080));
    control.SetEmulator(&emulator);
    keel::ScreenBuffer& screen = emulator.Screen();
    const int position = screen.Size().ToOffset(6, 10);
    const uint8_t original = screen.GetByte(position);
    uint8_t letter = original;
    for (auto _ : state) {
        letter = letter == original ? uint8_t(0xC1) : original;
        screen.SetByte(position, letter);
        benchmark::DoNotOptimize(control.RenderToImage());
    }
    screen.SetByte(position, original);
    Show(state, "before", BeforeOneRowSeconds);
    Show(state, "goal", GoalSeconds);
}
BENCHMARK(RenderAfterOneRowChanged)->Unit(benchmark::kMillisecond);

// The busy screen and another of the same layout, in turn: every row new at every redraw.
void RenderNewScreens(benchmark::State& state, bool withSprites)
{
    keel::TerminalEmulator& busy = BusyEmulator();
    keel::TerminalEmulator other(keel::ScreenSize::Wide(), keel::CodePageCatalog::Default());
    bench::FillBusyScreen(other.Screen(), true, 1);
    vitrine::TerminalControl::SetGlyphSpritesEnabled(withSprites);
    vitrine::TerminalControl control;
    control.setSize(QSizeF(1920, 1080));
    bool flip = false;
    for (auto _ : state) {
        control.SetEmulator((flip = !flip) ? &busy : &other);
        benchmark::DoNotOptimize(control.RenderToImage());
    }
    vitrine::TerminalControl::SetGlyphSpritesEnabled(true);
}

void RenderNewScreen(benchmark::State& state)
{
    RenderNewScreens(state, true);
    Show(state, "before", BeforeNewScreenSeconds);
    Show(state, "goal", GoalSeconds);
}
BENCHMARK(RenderNewScreen)->Unit(benchmark::kMillisecond);

void RenderNewScreenDrawnByQt(benchmark::State& state)
{
    RenderNewScreens(state, false);
}
BENCHMARK(RenderNewScreenDrawnByQt)->Unit(benchmark::kMillisecond);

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
