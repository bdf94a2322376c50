// One frame of the voice indicator, 280 x 280 as the agents window shows it, painted into a
// picture by its one paint routine: idle, listening with a level, and transcribing. The
// counter `share_of_tick` is the frame's time over the 33 ms of the animation's clock.
//
//   bench_voice_orb --benchmark_repetitions=5

#include "vitrine/voice/voice_orb.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

void PaintFrame(benchmark::State& state, pilot::HandsFreeState handsFree, double level)
{
    vitrine::VoiceOrb orb;
    orb.setSize(QSizeF(280, 280));
    orb.SetState(handsFree);
    orb.SetLevel(level);
    // The levels and bands as they stand after two seconds of the clock.
    for (int i = 0; i < 60; ++i)
        orb.OnTick();
    qint64 frames = 0;
    for (auto _ : state) {
        orb.OnTick();
        QImage frame = orb.RenderToImage();
        benchmark::DoNotOptimize(frame.constBits());
        ++frames;
    }
    state.SetItemsProcessed(frames);
    state.counters["share_of_tick"] = benchmark::Counter(
        double(frames) * vitrine::VoiceOrb::TickSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Idle(benchmark::State& state)
{
    PaintFrame(state, pilot::HandsFreeState::Idle, 0);
}

void Listening(benchmark::State& state)
{
    PaintFrame(state, pilot::HandsFreeState::Listening, 0.6);
}

void Transcribing(benchmark::State& state)
{
    PaintFrame(state, pilot::HandsFreeState::Processing, 0);
}

} // namespace

BENCHMARK(Idle)->Unit(benchmark::kMillisecond);
BENCHMARK(Listening)->Unit(benchmark::kMillisecond);
BENCHMARK(Transcribing)->Unit(benchmark::kMillisecond);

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
