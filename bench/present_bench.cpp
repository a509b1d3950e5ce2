// Presenting a whole 800×600 frame to the SDL window at once: the copy into the kept frame, the conversion
// into the texture, the menu bar's frame when there is one, and the renderer's present. Needs a display
// (Xvfb will do); without one each benchmark is skipped with a message.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/menu_bar.h"

namespace vantrelle {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A frame laid out as the engine's display surface keeps it: bottom-up, rows padded to 4 bytes.
struct Frame {
    int stride = (kWidth * 3 + 3) & ~3;
    std::vector<uint8_t> bytes;
    explicit Frame(uint8_t seed) : bytes(static_cast<size_t>(stride) * kHeight) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    }
    platform::FrameView View() const { return {bytes.data(), kWidth, kHeight, stride, true}; }
};

// Arguments: renderer (0 the OpenGL renderer, 1 SDL's software renderer, the engine's default), menu bar
// (0 none, 1 the standard bar).
void BM_PresentFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        state.SkipWithError("DISPLAY is not set: presenting needs a window (run under xvfb-run)");
        return;
    }
    // SDL reads its hints from the environment as well; the platform sets none for the renderer.
    setenv("SDL_RENDER_DRIVER", state.range(0) == 1 ? "software" : "opengl", 1);
    std::string error;
    std::unique_ptr<platform::Platform> window = platform::CreateSdlPlatform(error);
    if (!window || !window->CreateMainWindow(kWidth, kHeight, 20, 50)) {
        state.SkipWithError(("no SDL window: " + error).c_str());
        return;
    }
    const platform::MenuBar bar = StandardMenuBar();
    if (state.range(1) == 1) window->SetMenuBar(&bar);
    window->ShowWindow(true);
    const Frame frames[2] = {Frame(1), Frame(2)};
    platform::Event ignored;
    size_t n = 0;
    for (auto _ : state) {
        window->Present(frames[n++ & 1].View());
        while (window->PollEvent(ignored)) {
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["MB_per_s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight * 3 / 1e6,
                                                    benchmark::Counter::kIsRate);
    unsetenv("SDL_RENDER_DRIVER");
}
BENCHMARK(BM_PresentFrame)
    ->ArgNames({"software", "menu"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vantrelle
