// The button wait's work per pointer move with 255 sprite buttons and transbtn on: finding the button under
// the pointer, and a hover change from one sprite button to another with the redrawn rectangles reaching
// the window (a headless window: the frame is copied as a real one would be handed to the screen).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_engine.h"
#include "bench/bench_pictures.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "platform/platform.h"
#include "text/button_sprites.h"
#include "text/buttons.h"

namespace vantrelle {
namespace {

constexpr int kCellWidth = 40;
constexpr int kHeight = 20;

// A picture of two cells, noise with a transparent top-left colour that also fills the left half of each
// cell: a pointer over that half is tested against the picture and passes on to the buttons below.
void LoadButtonPicture(Surface& s, uint32_t seed) {
    s.Reset();
    s.CreateBlank(kCellWidth * 2, kHeight, 24);
    RandomisePixels(s, seed);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kCellWidth * 2; ++x) {
            if (x % kCellWidth >= kCellWidth / 2) continue;
            uint8_t* p = s.Row(y) + size_t(x) * 3;
            p[0] = 255, p[1] = 0, p[2] = 255;
        }
    }
    s.cellCount = 2;
    s.transMode = ModeLeftUp;
}

struct ButtonScreen {
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<EngineState> state;
};

// 255 sprite buttons. `stacked`: all at one place, so a point on their transparent half is tested against
// every one of them (the worst case); otherwise in a grid over the 640×480 screen, as a menu of many items.
ButtonScreen MakeButtonScreen(bool stacked) {
    ButtonScreen screen;
    std::string error;
    screen.platform = platform::CreateHeadlessPlatform(platform::HeadlessOptions{}, error);
    screen.state = StateWithScript("");
    EngineState& state = *screen.state;
    state.platform = screen.platform.get();
    CreateScreenSurfaces(state);
    ResetSceneSettings(state);
    RandomisePixels(state.surfaces.background, 1);
    state.buttons.transparentHit = true;
    for (int i = 0; i < kMaxButtons; ++i) {
        SpriteSlot& slot = state.sprites.slots[size_t(i)];
        slot.name = "button";
        LoadButtonPicture(slot.surface, uint32_t(i + 2));
        slot.visible = true;
        slot.x = stacked ? 300 : (i % 15) * 42;
        slot.y = stacked ? 200 : (i / 15) * 24;
        AddSpriteButton(state, i, i + 1, SpriteButtonRule::Loaded, std::string_view());
    }
    RefreshScene(state, std::nullopt);
    return screen;
}

void BM_ButtonHitTestStackedTransparent(benchmark::State& bench) {
    ButtonScreen screen = MakeButtonScreen(true);
    int found = 0;
    for (auto _ : bench) {
        // The transparent half of every button, then the opaque half of the topmost one.
        found += ButtonAt(*screen.state, 305, 205);
        found += ButtonAt(*screen.state, 330, 205);
        benchmark::DoNotOptimize(found);
    }
    bench.counters["moves"] = benchmark::Counter(double(bench.iterations()) * 2, benchmark::Counter::kIsRate);
    bench.SetLabel("per iteration: two pointer moves");
}
BENCHMARK(BM_ButtonHitTestStackedTransparent);

void BM_ButtonHitTestGrid(benchmark::State& bench) {
    ButtonScreen screen = MakeButtonScreen(false);
    int x = 0, found = 0;
    for (auto _ : bench) {
        // A pointer sweeping along a row of the menu: buttons, their transparent halves, the gaps.
        x = (x + 7) % 630;
        found += ButtonAt(*screen.state, x, 100);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ButtonHitTestGrid);

// A hover change between two neighbouring buttons: the old one back to cell 0, the new one at cell 1, both
// rectangles recomposed and copied to the window, then the window shown.
void BM_ButtonHoverChange(benchmark::State& bench) {
    ButtonScreen screen = MakeButtonScreen(false);
    EngineState& state = *screen.state;
    const ButtonEntry& a = state.buttons.entries[100];
    const ButtonEntry& b = state.buttons.entries[101];
    ShowSpriteButtonHovered(state, a);
    bool onA = true;
    for (auto _ : bench) {
        const int at = ButtonAt(state, onA ? b.x + 30 : a.x + 30, a.y + 5);
        benchmark::DoNotOptimize(at);
        ShowSpriteButtonNormal(state, onA ? a : b, false);
        ShowSpriteButtonHovered(state, onA ? b : a);
        onA = !onA;
    }
}
BENCHMARK(BM_ButtonHoverChange);

}  // namespace
}  // namespace vantrelle
