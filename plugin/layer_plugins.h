// Layer plug-ins: drawn in the place of their sprites ("*n") in the scene, ticked by the animation,
// initialised when the game block starts, finalised when the engine ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

// Calls `Initialize` of every layer slot that has one, in slot order, with its parameters (`game`).
void InitializeLayerPlugins(EngineState& state);
// Calls `Finalize` of every layer slot that has one, in slot order (`end`, closing, the right-click menu's
// end, error boxes). Only the first call of a run does anything: the engine ends once.
void FinalizeLayerPlugins(EngineState& state);

// The layer number of a sprite specification "*n" (n in 0..31), or -1.
int LayerNumberOf(std::string_view spriteName);
// Calls the layer's Draw on the scene surface's pixels with the refresh's sprite clip (which reaches one
// pixel past the refresh region), cut to the scene, if the layer has a Draw. Called by the scene refresh
// in the sprite's place.
void DrawLayer(EngineState& state, int layer, const ClipRect& clip);
// Calls the layer's Timer when its interval has passed since the last call (`now` in platform ms); true
// when the plug-in asked for a redraw. Called by the animation tick for visible layer sprites.
bool TickLayer(EngineState& state, int layer, uint32_t now);

}  // namespace vantrelle
