// Benchmarks of one frame of the blending transitions on an 800×600 screen: the cross-fade, the mask wipe
// and the mask cross-fade (goal: under 4 ms a frame on one core).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_pictures.h"
#include "graphics/effect_frames.h"
#include "graphics/surface.h"

namespace vantrelle {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr EffectRegion kScreen{0, 0, kWidth, kHeight};

void BM_CrossFadeFrame(benchmark::State& state) {
    const Surface next = RandomPicture(kWidth, kHeight, 1), old = RandomPicture(kWidth, kHeight, 2);
    Surface work = old;
    int level = 1;
    for (auto _ : state) {
        CrossFadeFrame(work, next, old, kScreen, level, level & 1);
        benchmark::DoNotOptimize(work.pixels.data());
        level = level % 254 + 1;
    }
}
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMillisecond);

// A frame at threshold 128 over a random mask: about half the pixels are copied. The mask is restored
// outside the timing, since a frame marks what it copied.
void BM_MaskWipeFrame(benchmark::State& state) {
    const Surface next = RandomPicture(kWidth, kHeight, 1), maskPicture = RandomPicture(kWidth, kHeight, 3);
    Surface display = RandomPicture(kWidth, kHeight, 2), mask = maskPicture;
    for (auto _ : state) {
        state.PauseTiming();
        mask.pixels = maskPicture.pixels;
        state.ResumeTiming();
        MaskWipeFrame(display, mask, next, kScreen, 128);
        benchmark::DoNotOptimize(display.pixels.data());
    }
}
BENCHMARK(BM_MaskWipeFrame)->Unit(benchmark::kMillisecond);

// A frame at level 255 over a random mask: nearly every pixel is blended, the costliest frame.
void BM_MaskFadeFrame(benchmark::State& state) {
    const Surface next = RandomPicture(kWidth, kHeight, 1), old = RandomPicture(kWidth, kHeight, 2);
    const Surface mask = RandomPicture(kWidth, kHeight, 3);
    Surface display = old;
    std::vector<uint8_t> done(size_t(kWidth) * kHeight, 0);
    for (auto _ : state) {
        MaskFadeFrame(display, old, next, mask, done, kScreen, 255);
        benchmark::DoNotOptimize(display.pixels.data());
    }
}
BENCHMARK(BM_MaskFadeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
