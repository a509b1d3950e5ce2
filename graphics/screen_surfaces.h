// The screen-sized surfaces: what the window shows, the composed scene, the background and the work surfaces.
#pragma once

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

struct ScreenSurfaces {
    Surface display;     // what the window shows
    Surface scene;       // the composed scene
    Surface background;
    Surface effectWork;
    Surface blackWork;   // filled with black at creation
};

// (Re)creates every screen surface at the current screen size. Called by the initialisation.
void CreateScreenSurfaces(EngineState& state);
// Fills the display black and shows it, and fills the work surfaces with their colours (reset).
void ClearScreenForReset(EngineState& state);
// Shows the display surface in the window.
void PresentDisplay(EngineState& state);

}  // namespace vantrelle
