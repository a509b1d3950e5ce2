// Creating and clearing the screen surfaces, and showing the display surface.
#include "graphics/screen_surfaces.h"

#include "core/engine_state.h"

namespace vantrelle {

void CreateScreenSurfaces(EngineState& state) {
    const int w = state.screen.width, h = state.screen.height;
    ScreenSurfaces& s = state.surfaces;
    for (Surface* surface : {&s.display, &s.scene, &s.background, &s.effectWork, &s.blackWork}) {
        surface->Reset();
        surface->CreateBlank(w, h, 24);
    }
}

void ClearScreenForReset(EngineState& state) {
    ScreenSurfaces& s = state.surfaces;
    // Surfaces are created zeroed (black); a restart re-creates them, so only the display needs showing.
    for (Surface* surface : {&s.display, &s.scene, &s.background, &s.effectWork}) surface->Fill(0x000000);
    PresentDisplay(state);
}

void PresentDisplay(EngineState& state) { state.platform->Present(state.surfaces.display.View()); }

}  // namespace vantrelle
