// Benchmarks of the text window's glyphs: RenderGlyph at 26 pixels from the cache and rasterised every time,
// and the cache's size once every JIS level-1 kanji has been drawn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "graphics/surface.h"
#include "platform/text_encoding.h"
#include "text/glyph_renderer.h"
#include "text/text_layer.h"

namespace vantrelle {
namespace {

// The 2965 kanji of JIS level 1, Shift-JIS 0x889F through 0x9872.
std::vector<std::pair<uint8_t, uint8_t>> LevelOneKanji() {
    std::vector<std::pair<uint8_t, uint8_t>> cells;
    for (int lead = 0x88; lead <= 0x98; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const int code = lead << 8 | trail;
            if (trail != 0x7F && code >= 0x889F && code <= 0x9872) cells.emplace_back(uint8_t(lead), uint8_t(trail));
        }
    }
    return cells;
}

// A 640 × 480 screen with the default text window settings.
struct Screen {
    Screen() {
        display.CreateBlank(640, 480, 24);
        display.Fill(0x999999);
        layer.Create(640, 480);
        style.face = face;
    }
    std::string face = platform::Utf8ToSjis("ＭＳ ゴシック");
    Surface display;
    TextLayer layer;
    GlyphStyle style;  // 26 × 26, bold, shadow to the right
};

void DrawAll(benchmark::State& bench, GlyphRenderer& renderer) {
    const auto kanji = LevelOneKanji();
    Screen screen;
    size_t i = 0;
    for (auto _ : bench) {
        const auto [first, second] = kanji[i % kanji.size()];
        const int cell = int(i % (23 * 16));
        renderer.RenderGlyph(screen.style, 21 + (cell % 23) * 26, 16 + (cell / 23) * 28, first, second,
                             {255, 255, 255}, screen.display, screen.layer);
        ++i;
    }
    bench.SetItemsProcessed(int64_t(bench.iterations()));
}

void BM_RenderGlyphCached(benchmark::State& bench) {
    GlyphRenderer renderer;
    Screen warm;
    for (const auto& [first, second] : LevelOneKanji()) renderer.Coverage(warm.style, first, second);
    DrawAll(bench, renderer);
}
BENCHMARK(BM_RenderGlyphCached);

void BM_RenderGlyphUncached(benchmark::State& bench) {
    GlyphRenderer renderer(0);  // keeps only the last cell, so every kanji is rasterised
    DrawAll(bench, renderer);
}
BENCHMARK(BM_RenderGlyphUncached);

// Draws every level-1 kanji once and reports what the cache then holds.
void BM_LevelOneKanjiCacheSize(benchmark::State& bench) {
    const auto kanji = LevelOneKanji();
    size_t bytes = 0, count = 0;
    for (auto _ : bench) {
        GlyphRenderer renderer;
        Screen screen;
        for (const auto& [first, second] : kanji) {
            renderer.RenderGlyph(screen.style, 21, 16, first, second, {255, 255, 255}, screen.display, screen.layer);
        }
        bytes = renderer.Cache().Bytes();
        count = renderer.Cache().Count();
    }
    bench.counters["cache_bytes"] = double(bytes);
    bench.counters["cached_cells"] = double(count);
    bench.SetItemsProcessed(int64_t(bench.iterations()) * int64_t(kanji.size()));
}
BENCHMARK(BM_LevelOneKanjiCacheSize)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the cache holds after the demo: every two-byte character of its script drawn at the demo's sizes
// (20 × 20 text, horizontal and vertical, and 10 × 10 ruby), each once.
void BM_DemoTextCacheSize(benchmark::State& bench) {
    std::ifstream in(std::string(VANTRELLE_SOURCE_DIR) + "/demo/0.txt", std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t bytes = 0, count = 0;
    for (auto _ : bench) {
        GlyphRenderer renderer;
        Screen screen;
        for (size_t i = 0; i + 1 < script.size(); ++i) {
            const uint8_t lead = uint8_t(script[i]);
            if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) continue;
            const uint8_t trail = uint8_t(script[i + 1]);
            for (const auto& [size, vertical] : {std::pair{20, false}, std::pair{20, true}, std::pair{10, false}}) {
                GlyphStyle style = screen.style;
                style.fontWidth = style.fontHeight = size;
                style.vertical = vertical;
                renderer.RenderGlyph(style, 21, 16, lead, trail, {255, 255, 255}, screen.display, screen.layer);
            }
            ++i;
        }
        bytes = renderer.Cache().Bytes();
        count = renderer.Cache().Count();
    }
    bench.counters["cache_bytes"] = double(bytes);
    bench.counters["cached_cells"] = double(count);
}
BENCHMARK(BM_DemoTextCacheSize)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vantrelle
