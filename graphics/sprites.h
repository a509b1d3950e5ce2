// The sprites as the scene, the waits and the text window see them. The sprites themselves (their slots,
// loading and commands) are not built yet: until then no sprite exists, nothing is drawn for them and the
// animation tick has nothing to advance.
#pragma once

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

// Switches of the sprites that other layers read.
struct SpriteSwitches {
    bool allSpriteHide = false;  // `allsphide`: no sprite is composed (standing images follow notEraseMan)
};

// Whether a visible, opaque (ModeCopy, alpha 255) sprite covers the whole screen, so the scene may skip
// drawing the background under it.
bool SpriteCoversScreen(const EngineState& state);
// Composes the visible sprites numbered `from` down to `to` (inclusive, from ≥ to) onto the scene surface,
// clipped to `clip`; layer plug-ins among them draw through their own entry. Called by RefreshScene.
void DrawSpriteRange(EngineState& state, int from, int to, const ClipRect& clip);
// The animation tick: advances every animated sprite whose cell time is over and shows the change. Called
// on every pass of every wait.
void AnimateCells(EngineState& state);
// Sets the visibility of sprite `number` (0..999); out-of-range numbers are ignored. For `textoff`/`texton`
// and the window chips.
void SetSpriteVisible(EngineState& state, int number, bool visible);

}  // namespace vantrelle
