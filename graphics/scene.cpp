// Composing the scene: the dirty rectangle and RefreshScene's layer order.
#include "graphics/scene.h"

#include "core/engine_state.h"

namespace vantrelle {

void ResetSceneSettings(EngineState& state) {
    SceneState& scene = state.scene;
    scene = SceneState{};
    const int w = state.screen.width, h = state.screen.height;
    scene.anchorX = {w / 4, w / 2, (w / 4) * 3};
    scene.underline = h;
}

void AddDirty(EngineState&, int, int, int, int) {}
ClipRect DirtyClip(const EngineState& state) {
    const DirtyRect& d = state.scene.dirty;
    return ClipRect{d.left, d.top, d.right, d.bottom};
}
void RefreshScene(EngineState&, std::optional<ClipRect>) {}
void RunEffectArgument(EngineState&) {}

}  // namespace vantrelle
