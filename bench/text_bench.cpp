// Benchmark of text output: a full page of the default window (16 lines of 23 cells) shown by DisplayLine
// with "!s0", in an engine state with the screen surfaces, the glyph renderer on the system's fonts and the
// headless platform.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "platform/text_encoding.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

struct TextEngine {
    TextEngine() {
        std::string error;
        platform = platform::CreateHeadlessPlatform(platform::HeadlessOptions{}, error);
        state = std::make_unique<EngineState>();
        EngineState& s = *state;
        s.platform = platform.get();
        s.script.buffer.assign(1, '\0');
        CreateScreenSurfaces(s);
        s.textLayer.Create(s.screen.width, s.screen.height);
        ResetSceneSettings(s);
        ResetEffectSettings(s);
        s.text.defineFace = s.text.gameFace = s.text.currentFace = platform::Utf8ToSjis("ＭＳ ゴシック");
        ResetTextWindow(s);
        // A 23rd cell wraps the line; one spare line lets the 16th line wrap like the others.
        s.textWindow.lineCount = 17;
    }
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<EngineState> state;
};

// 16 display lines of 23 different kanji, each starting with "!s0".
std::vector<std::string> PageLines() {
    std::vector<std::string> lines;
    int code = 0x889F;
    for (int line = 0; line < 16; ++line) {
        std::string text = "!s0";
        for (int cell = 0; cell < 23; ++cell, ++code) {
            if ((code & 0xFF) == 0x7F) ++code;
            if ((code & 0xFF) > 0xFC) code = (code & 0xFF00) + 0x140;
            text += char(code >> 8);
            text += char(code & 0xFF);
        }
        lines.push_back(std::move(text));
    }
    return lines;
}

void ShowPage(EngineState& state, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) DisplayLine(state, line);
}

void BM_DisplayFullPageInstant(benchmark::State& bench) {
    TextEngine engine;
    EngineState& state = *engine.state;
    const std::vector<std::string> lines = PageLines();
    // The first page sets the speed and fills the glyph cache.
    ShowPage(state, lines);
    for (auto _ : bench) {
        bench.PauseTiming();
        state.text.cursor = TextCursor{};
        state.textLayer.Clear();
        bench.ResumeTiming();
        ShowPage(state, lines);
    }
    // The time per iteration is the time per page; items are cells.
    bench.SetItemsProcessed(int64_t(bench.iterations()) * 23 * 16);
}
BENCHMARK(BM_DisplayFullPageInstant)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
