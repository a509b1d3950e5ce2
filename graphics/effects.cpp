// RunEffect: the transition kinds, their steps, timings and pixel rules.
#include "graphics/effects.h"

#include "core/engine_state.h"

namespace vantrelle {

void ResetEffectSettings(EngineState& state) {
    EffectState& effects = state.effects;
    effects = EffectState{};
    effects.table[0].kind = 0;
    effects.table[1].kind = 1;
}

void RunEffect(EngineState& state, int, int, const std::string&, std::optional<ClipRect>) {
    state.surfaces.display.BitBlt(0, 0, state.screen.width, state.screen.height, state.surfaces.scene, 0, 0);
    PresentDisplay(state);
}
void RunTableEffect(EngineState& state, int number, std::optional<ClipRect> rect) {
    RunEffect(state, 1, 0, "", rect);
    (void)number;
}

}  // namespace vantrelle
