// Fuzzes the sprite commands, text images and extended-button strings on random arguments, then composes
// the scene and runs the animation tick over whatever they left.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/command_table.h"
#include "core/startup.h"
#include "fuzz/fuzz_engine.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "text/text_output.h"
#include "text/text_window.h"

using namespace vantrelle;

namespace {

// Game-block commands a statement may be; spwait is left out, as it waits on the clock by design.
constexpr std::string_view kCommands[] = {
    "lsp", "lsph", "csp", "vsp", "cell", "msp", "amsp", "allsphide", "allspresume", "spreload", "spstr",
    "sp_rgb_gradation", "getspsize",
};

EngineState& PreparedState() {
    EngineState& state = fuzzing::FreshState();
    static const bool prepared = [&state] {
        SetDefaultSettings(state);
        CreateScreenSurfaces(state);
        state.textLayer.Create(state.screen.width, state.screen.height);
        ResetSceneSettings(state);
        ResetTextWindow(state);
        ResetTextOutput(state);
        return true;
    }();
    (void)prepared;
    ResetSprites(state);
    state.scene.dirty = DirtyRect{};
    state.noLoadError = true;  // missing files leave the sprite empty rather than end the input
    return state;
}

// Moves scriptPos to the start of the next line; false at the end of the script.
bool NextLine(EngineState& state) {
    while (state.script.At(state.scriptPos) != '\0' && state.script.At(state.scriptPos) != '\n') ++state.scriptPos;
    if (state.script.At(state.scriptPos) == '\0') return false;
    ++state.scriptPos;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    EngineState& state = PreparedState();
    const uint8_t selector = data[0];
    state.script = fuzzing::ImageFromBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    state.scriptPos = 0;
    try {
        // One command per line, the line's text its arguments.
        for (int round = 0; round < 32; ++round) {
            const std::string_view name = kCommands[size_t(selector + round) % std::size(kCommands)];
            DispatchCommand(state, name, false);
            if (!NextLine(state)) break;
        }
    } catch (const EngineExit&) {
    }
    try {
        RefreshScene(state, std::nullopt);
        state.platform->Sleep(50);
        AnimateCells(state);
    } catch (const EngineExit&) {
    }
    return 0;
}
