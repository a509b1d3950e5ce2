// RefreshScene of the whole 800×600 screen: a background and three alpha-masked standing images, timed
// against three memcpys of the screen's bytes (one per layer drawn over the background) in the same run.
//
// The counter "ratio_to_3_memcpy" is recomposition time over the time of the three copies.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_engine.h"
#include "bench/bench_pictures.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"

namespace vantrelle {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A standing picture of 320×560 shown, with a mask that is opaque in an upright body, clear around it and
// soft at its edge, as a character drawn on a transparent ground.
void LoadStandingPicture(Surface& s, uint32_t seed) {
    constexpr int shown = 320, height = 560;
    s.Reset();
    s.CreateBlank(shown * 2, height, 24);
    RandomisePixels(s, seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* mask = s.Row(y) + shown * 3;
        for (int x = 0; x < shown; ++x) {
            const int distance = std::abs(x - shown / 2) - 110;  // the body is 220 pixels wide
            const uint8_t m = distance < -8 ? 0 : distance > 8 ? 255 : uint8_t((distance + 8) * 15);
            std::memset(mask + x * 3, m, 3);
        }
    }
    s.transMode = ModeAlpha;
}

std::unique_ptr<EngineState> SceneState800() {
    auto state = StateWithScript("");
    state->screen = ScreenSize{kWidth, kHeight};
    CreateScreenSurfaces(*state);
    ResetSceneSettings(*state);
    RandomisePixels(state->surfaces.background, 1);
    SceneState& scene = state->scene;
    for (size_t i = 0; i < 3; ++i) {
        StandingSlot& slot = scene.slots[i];
        LoadStandingPicture(slot.surface, uint32_t(2 + i));
        slot.name = "standing";
        slot.x = scene.anchorX[i] - slot.surface.CellWidth() / 2;
        slot.y = scene.underline - slot.surface.height;
    }
    return state;
}

void BM_SceneRefreshWholeScreen(benchmark::State& bench) {
    auto state = SceneState800();
    const size_t bytes = state->surfaces.scene.pixels.size();
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    double refreshSeconds = 0, copySeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        RefreshScene(*state, std::nullopt);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (int copy = 0; copy < 3; ++copy) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        const double d = std::chrono::duration<double>(t1 - t0).count();
        refreshSeconds += d;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        bench.SetIterationTime(d);
    }
    const double n = double(bench.iterations());
    bench.counters["ratio_to_3_memcpy"] = copySeconds > 0 ? refreshSeconds / copySeconds : 0;
    bench.counters["refresh_ms"] = n > 0 ? refreshSeconds / n * 1e3 : 0;
    bench.counters["3_memcpy_ms"] = n > 0 ? copySeconds / n * 1e3 : 0;
}
BENCHMARK(BM_SceneRefreshWholeScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
