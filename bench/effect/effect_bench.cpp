// Speed of the tunnel effect: milliseconds per frame of the software renderer at
// 320 x 200 and at the child window's 326 x 225, and frames per second of the frame
// loop with its sleep pattern.
#include <benchmark/benchmark.h>

#include "tunnel_scene.h"

namespace {

using namespace tunnelux;

// Frames on a hand-driven clock at 60 per second, no sleeping: the renderer alone.
// Three seconds of history first, so the sprite stream is at its full strength (a
// sprite lives at most two seconds). The time column is milliseconds per frame.
void BM_SoftwareRendererFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    ManualTimeSource time;
    CountingSleeper sleeper;
    TunnelScene scene;
    scene.setTimeSource(&time);
    scene.setSleeper(&sleeper);
    scene.seedRandom(1);
    if (!scene.configure() || !scene.createDevice(width, height, describeAdapter(kSoftwareAdapterName))) {
        state.SkipWithError("no device");
        return;
    }
    long frame = 0;
    for (; frame < 180; ++frame) {
        time.set(static_cast<double>(frame) / 60.0);
        scene.renderFrame();
    }
    long sprites = 0, measured = 0;
    scene.device()->resetStats();
    for (auto _ : state) {
        time.set(static_cast<double>(++frame) / 60.0);
        benchmark::DoNotOptimize(scene.renderFrame());
        for (const auto& o : scene.objects()) sprites += o->spriteTemplate >= 0 ? 1 : 0;
        ++measured;
    }
    if (measured == 0) return;
    const RasterStats& stats = scene.device()->stats();
    state.counters["triangles_per_frame"] = static_cast<double>(stats.trianglesDrawn) / static_cast<double>(measured);
    state.counters["pixels_per_frame"] = static_cast<double>(stats.pixelsWritten) / static_cast<double>(measured);
    state.counters["sprites_per_frame"] = static_cast<double>(sprites) / static_cast<double>(measured);
}
BENCHMARK(BM_SoftwareRendererFrame)
    ->Args({320, 200})
    ->Args({326, 225})
    ->ArgNames({"width", "height"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The loop as it runs on screen: real time, and three frames in five sleeping 1 ms.
void BM_FrameLoopWithSleepPattern(benchmark::State& state) {
    TunnelScene scene;
    scene.seedRandom(1);
    if (!scene.configure() || !scene.createDevice(320, 200, describeAdapter(kSoftwareAdapterName))) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(scene.renderFrame());
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameLoopWithSleepPattern)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
