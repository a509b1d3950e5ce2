// The sprite calls of the other layers, while no sprite exists yet.
#include "graphics/sprites.h"

namespace vantrelle {

bool SpriteCoversScreen(const EngineState&) { return false; }
void DrawSpriteRange(EngineState&, int, int, const ClipRect&) {}
void AnimateCells(EngineState&) {}
void SetSpriteVisible(EngineState&, int, bool) {}

}  // namespace vantrelle
