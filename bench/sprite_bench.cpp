// Sprites: RefreshScene of an 800×600 screen with a background and 100 visible alpha-masked 128×128
// sprites, timed against memcpy of the same sprite bytes in the same run; the animation tick over 1000
// animated sprites of which none is due; and a two-colour text image of 20 characters at 26 pixels.
//
// The counter "ratio_to_memcpy" is recomposition time over the time of copying every sprite's picture and
// mask bytes once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_engine.h"
#include "bench/bench_pictures.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 128;

// The engine state on a headless platform (the tick reads its clock).
struct BenchEngine {
    BenchEngine() {
        std::string error;
        platform = platform::CreateHeadlessPlatform(platform::HeadlessOptions{}, error);
        state = StateWithScript("");
        state->platform = platform.get();
        state->screen = ScreenSize{kWidth, kHeight};
        CreateScreenSurfaces(*state);
        ResetSceneSettings(*state);
        ResetSprites(*state);
    }
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<EngineState> state;
};

// A 128×128 shown picture beside a mask that is opaque in a disc, clear around it and soft at its edge.
void LoadDiscSprite(Surface& s, uint32_t seed) {
    s.Reset();
    s.CreateBlank(kSide * 2, kSide, 24);
    RandomisePixels(s, seed);
    for (int y = 0; y < kSide; ++y) {
        uint8_t* mask = s.Row(y) + kSide * 3;
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - kSide / 2, dy = y - kSide / 2;
            const int distance = (dx * dx + dy * dy) / 64 - 56;  // the disc has a radius of about 60
            const uint8_t m = distance < -8 ? 0 : distance > 8 ? 255 : uint8_t((distance + 8) * 15);
            std::memset(mask + x * 3, m, 3);
        }
    }
    s.transMode = ModeAlpha;
}

void BM_SceneRefreshHundredAlphaSprites(benchmark::State& bench) {
    BenchEngine engine;
    EngineState& state = *engine.state;
    RandomisePixels(state.surfaces.background, 1);
    size_t spriteBytes = 0;
    for (int i = 0; i < 100; ++i) {
        SpriteSlot& sprite = state.sprites.slots[size_t(i * 7)];
        LoadDiscSprite(sprite.surface, uint32_t(2 + i));
        sprite.name = "disc";
        sprite.visible = true;
        sprite.x = (i % 10) * 67;
        sprite.y = (i / 10) * 47;
        spriteBytes += sprite.surface.pixels.size();
    }
    std::vector<uint8_t> from(spriteBytes, 7), to(spriteBytes);
    double refreshSeconds = 0, copySeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : bench) {
        const auto t0 = Clock::now();
        RefreshScene(state, std::nullopt);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), spriteBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        const double d = std::chrono::duration<double>(t1 - t0).count();
        refreshSeconds += d;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        bench.SetIterationTime(d);
    }
    const double n = double(bench.iterations());
    bench.counters["ratio_to_memcpy"] = copySeconds > 0 ? refreshSeconds / copySeconds : 0;
    bench.counters["refresh_ms"] = n > 0 ? refreshSeconds / n * 1e3 : 0;
    bench.counters["memcpy_ms"] = n > 0 ? copySeconds / n * 1e3 : 0;
}
BENCHMARK(BM_SceneRefreshHundredAlphaSprites)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every sprite visible with a three-cell animation whose cells last far longer than the run.
void BM_AnimateCellsNoneDue(benchmark::State& bench) {
    BenchEngine engine;
    EngineState& state = *engine.state;
    for (SpriteSlot& sprite : state.sprites.slots) {
        Surface& s = sprite.surface;
        s.CreateBlank(12, 4, 24);
        s.cellCount = 3;
        s.cellDuration = 1000000;
        s.animStartTime = state.platform->Ticks();
        sprite.name = "cells";
        sprite.visible = true;
    }
    for (auto _ : bench) AnimateCells(state);
    bench.SetItemsProcessed(int64_t(bench.iterations()) * kSpriteCount);
}
BENCHMARK(BM_AnimateCellsNoneDue)->Unit(benchmark::kMicrosecond);

// A menu item: 20 full-width characters at 26 pixels in two colours, rendered afresh each time; with the
// glyph cache kept (the usual case: the same characters again) and emptied each time.
void TextImage(benchmark::State& bench, bool coldGlyphs) {
    BenchEngine engine;
    EngineState& state = *engine.state;
    ResetTextWindow(state);
    state.text.currentFace = platform::Utf8ToSjis("ＭＳ ゴシック");
    const std::string spec =
        platform::Utf8ToSjis(":s/26,26,0;#ffffff#ffff00はじめからつづきから設定画面おまけ終了す");
    Surface surface;
    for (auto _ : bench) {
        if (coldGlyphs) state.glyphs.Cache().Clear();
        surface.Reset();
        LoadImage(state, surface, spec);
        benchmark::DoNotOptimize(surface.pixels.data());
    }
}
void BM_TextImageTwoColours(benchmark::State& bench) { TextImage(bench, false); }
void BM_TextImageTwoColoursColdGlyphs(benchmark::State& bench) { TextImage(bench, true); }
BENCHMARK(BM_TextImageTwoColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextImageTwoColoursColdGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
