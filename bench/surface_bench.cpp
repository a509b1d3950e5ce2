// Benchmarks of the blitters on 800×600 pictures, each against a memcpy of the destination's bytes.
//
// Every iteration times the drawing and a memcpy of the same destination bytes; the counter
// "ratio_to_memcpy" is drawing time over memcpy time within the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_pictures.h"
#include "graphics/surface.h"

namespace vantrelle {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A picture with a mask of soft edges and holes: a third opaque, a third clear, a third in between.
Surface AlphaPicture() {
    Surface s;
    s.CreateBlank(kWidth * 2, kHeight, 24);
    RandomisePixels(s, 1);
    std::mt19937 random(2);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* mask = s.Row(y) + kWidth * 3;
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t r = random() % 3;
            mask[x * 3] = r == 0 ? 0 : r == 1 ? 255 : uint8_t(random());
        }
    }
    s.transMode = ModeAlpha;
    return s;
}

template <typename Draw>
void TimeAgainstMemcpy(benchmark::State& bench, Surface& dest, Draw draw) {
    std::vector<uint8_t> from(dest.pixels.size(), 7), to(dest.pixels.size());
    double drawSeconds = 0, copySeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        draw();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        const double d = std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += d;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        bench.SetIterationTime(d);
    }
    bench.counters["ratio_to_memcpy"] = copySeconds > 0 ? drawSeconds / copySeconds : 0;
    bench.counters["memcpy_us"] = bench.iterations() ? copySeconds / double(bench.iterations()) * 1e6 : 0;
}

Surface Destination() {
    Surface dest;
    dest.CreateBlank(kWidth, kHeight, 24);
    RandomisePixels(dest, 3);
    return dest;
}

void BM_BlitAlpha(benchmark::State& bench) {
    Surface src = AlphaPicture(), dest = Destination();
    TimeAgainstMemcpy(bench, dest, [&] { src.Blit(dest, std::nullopt, 0, 0, kWidth, kHeight); });
}
BENCHMARK(BM_BlitAlpha)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BlitAlphaReference(benchmark::State& bench) {
    Surface src = AlphaPicture(), dest = Destination();
    TimeAgainstMemcpy(bench, dest, [&] { src.BlitReference(dest, std::nullopt, 0, 0, kWidth, kHeight); });
}
BENCHMARK(BM_BlitAlphaReference)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BlitCopyAlpha128(benchmark::State& bench) {
    Surface src = Destination(), dest = Destination();
    src.alpha = 128;
    TimeAgainstMemcpy(bench, dest, [&] { src.Blit(dest, std::nullopt, 0, 0, kWidth, kHeight); });
}
BENCHMARK(BM_BlitCopyAlpha128)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BlitLeftUp(benchmark::State& bench) {
    Surface src = Destination(), dest = Destination();
    // Large areas of the key colour, as in a standing picture on a plain ground.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((x / 40 + y / 40) % 2 == 0 || (x == 0 && y == 0)) std::memset(src.Row(y) + x * 3, 0xFF, 3);
    src.transMode = ModeLeftUp;
    TimeAgainstMemcpy(bench, dest, [&] { src.Blit(dest, std::nullopt, 0, 0, kWidth, kHeight); });
}
BENCHMARK(BM_BlitLeftUp)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BlitTransformed150Percent30Degrees(benchmark::State& bench) {
    Surface src = AlphaPicture(), dest = Destination();
    src.alpha = 255;
    TimeAgainstMemcpy(bench, dest, [&] { src.BlitTransformed(dest, kWidth / 2, kHeight / 2, 150, 150, 30); });
}
BENCHMARK(BM_BlitTransformed150Percent30Degrees)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantrelle
