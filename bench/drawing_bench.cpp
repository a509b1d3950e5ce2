// The colour filters and the number displays in RefreshScene of the whole 800×600 screen, timed against a
// memcpy of the screen's bytes in the same run.
//
// BM_ColourFilters: "filters_ms" is the refresh with nega 1 and a monochrome tint minus the same refresh
// without them; "ratio_to_memcpy" relates that to one memcpy of the screen. BM_NumberDisplays: ten
// three-digit number displays of 16 × 32 cells drawn by each refresh, "numbers_ms" per refresh over the
// plain refresh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_engine.h"
#include "bench/bench_pictures.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"

namespace vantrelle {
namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<EngineState> BackgroundOnly800() {
    auto state = StateWithScript("");
    state->screen = ScreenSize{800, 600};
    CreateScreenSurfaces(*state);
    ResetSceneSettings(*state);
    RandomisePixels(state->surfaces.background, 1);
    return state;
}

double TimeRefresh(EngineState& state) {
    const auto t0 = Clock::now();
    RefreshScene(state, std::nullopt);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ColourFilters(benchmark::State& bench) {
    auto state = BackgroundOnly800();
    const size_t bytes = state->surfaces.scene.pixels.size();
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    double plain = 0, filtered = 0, copy = 0;
    ColourFilters& filters = state->scene.filters;
    for (auto _ : bench) {
        filters = ColourFilters{};
        plain += TimeRefresh(*state);
        filters.negativeMode = 1;
        filters.monochrome = true;
        filters.monoRed = 0xFF;
        filters.monoGreen = 0xC0;
        filters.monoBlue = 0x80;
        const double d = TimeRefresh(*state);
        filtered += d;
        const auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        copy += std::chrono::duration<double>(Clock::now() - t0).count();
        bench.SetIterationTime(d);
    }
    const double n = double(bench.iterations());
    bench.counters["filters_ms"] = n > 0 ? (filtered - plain) / n * 1e3 : 0;
    bench.counters["memcpy_ms"] = n > 0 ? copy / n * 1e3 : 0;
    bench.counters["ratio_to_memcpy"] = copy > 0 ? (filtered - plain) / copy : 0;
}
BENCHMARK(BM_ColourFilters)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NumberDisplays(benchmark::State& bench) {
    auto state = BackgroundOnly800();
    double plain = 0, numbered = 0;
    for (auto _ : bench) {
        for (NumberSlot& number : state->gauges.numbers) number.x = -1;
        plain += TimeRefresh(*state);
        for (int i = 0; i < 10; ++i) {
            NumberSlot& number = state->gauges.numbers[size_t(i)];
            number = NumberSlot{100 + i * 7, 20 + i * 70, 40, 16, 32, 0xFFFFFF};
        }
        const double d = TimeRefresh(*state);
        numbered += d;
        bench.SetIterationTime(d);
    }
    const double n = double(bench.iterations());
    bench.counters["numbers_ms"] = n > 0 ? (numbered - plain) / n * 1e3 : 0;
}
BENCHMARK(BM_NumberDisplays)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
