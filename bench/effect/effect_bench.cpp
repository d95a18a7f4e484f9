// Speed of the tunnel effect: milliseconds per frame of the software renderer at
// 320 x 200, and frames per second of the frame loop with its sleep pattern.
#include <benchmark/benchmark.h>

#include "tunnel_scene.h"

namespace {

using namespace tunnelux;

// Frames on a hand-driven clock at 60 per second, no sleeping: the renderer alone.
// The time column is milliseconds per frame.
void BM_SoftwareRendererFrame(benchmark::State& state) {
    ManualTimeSource time;
    CountingSleeper sleeper;
    TunnelScene scene;
    scene.setTimeSource(&time);
    scene.setSleeper(&sleeper);
    scene.seedRandom(1);
    if (!scene.configure() || !scene.createDevice(320, 200, describeAdapter(kSoftwareAdapterName))) {
        state.SkipWithError("no device");
        return;
    }
    // Two seconds in, so the sprites are there.
    for (int f = 1; f <= 120; ++f) {
        time.set(f / 60.0);
        scene.renderFrame();
    }
    long frame = 120;
    for (auto _ : state) {
        time.set(static_cast<double>(++frame) / 60.0);
        benchmark::DoNotOptimize(scene.renderFrame());
    }
    state.counters["triangles_per_frame"] =
        static_cast<double>(scene.device()->stats().trianglesDrawn) / static_cast<double>(frame);
}
BENCHMARK(BM_SoftwareRendererFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
