// Test support: an in-process engine on a game folder of its own, with its screen surfaces, scene, text
// window and sprites at their start-up values, running single game-block commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/startup.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/game_folder.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace vantrelle::testing {

class SceneEngine {
public:
    SceneEngine() {
        EngineState& s = state();
        s.gameFolder = game.Path();
        SetDefaultSettings(s);
        CreateScreenSurfaces(s);
        s.textLayer.Create(s.screen.width, s.screen.height);
        ResetSceneSettings(s);
        ResetTextWindow(s);
        ResetTextOutput(s);
        ResetSprites(s);
    }
    EngineState& state() { return engine.state(); }
    SpriteSlot& sprite(int n) { return state().sprites.slots[size_t(n)]; }
    // Runs one game-block command with its arguments (UTF-8 script text).
    void Run(std::string_view name, std::string_view arguments) {
        engine.SetScriptUtf8(arguments);
        DispatchCommand(state(), name, false);
    }
    // Runs one command expecting a script error; returns "CAPTION|MESSAGE" (UTF-8), or "" when none came.
    std::string RunFailing(std::string_view name, std::string_view arguments) {
        const bool failed = engine.FailsWithError([&] { Run(name, arguments); });
        return failed ? engine.ErrorCaption() + "|" + engine.ErrorMessage() : "";
    }
    void ClearDirty() { state().scene.dirty = DirtyRect{}; }
    // 0xRRGGBB of a pixel of a 24-bit surface.
    static uint32_t At(const Surface& s, int x, int y) {
        const uint8_t* p = s.Row(y) + size_t(x) * 3;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }

    GameFolder game;
    InProcessEngine engine;
};

}  // namespace vantrelle::testing
