// Layer plug-in calls: Initialize, Finalize, Draw and Timer, each inside a plug-in call frame.
#include "plugin/layer_plugins.h"

#include <algorithm>

#include "core/engine_state.h"
#include "plugin/plugin_call.h"

namespace vantrelle {

void InitializeLayerPlugins(EngineState& state) {
    for (const LayerSlot& layer : state.plugins.layers) {
        if (layer.initialize == nullptr) continue;
        PluginCall call(state);
        layer.initialize(layer.params.c_str());
        call.Finish();
    }
}

void FinalizeLayerPlugins(EngineState& state) {
    if (state.plugins.finalized) return;
    state.plugins.finalized = true;
    for (const LayerSlot& layer : state.plugins.layers) {
        if (layer.finalize == nullptr) continue;
        PluginCall call(state);
        layer.finalize();
        call.Finish();
    }
}

int LayerNumberOf(std::string_view spriteName) {
    if (spriteName.size() < 2 || spriteName.size() > 3 || spriteName[0] != '*') return -1;
    int number = 0;
    for (char c : spriteName.substr(1)) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number < kLayerSlots ? number : -1;
}

void DrawLayer(EngineState& state, int layer, const ClipRect& clip) {
    if (layer < 0 || layer >= kLayerSlots) return;
    const LayerSlot& slot = state.plugins.layers[size_t(layer)];
    if (slot.draw == nullptr || state.surfaces.scene.Empty()) return;
    // The refresh's clip already reaches one pixel past the region on the far sides, which is what Draw
    // takes; it is cut to the scene, so a plug-in that trusts it never writes outside the pixel memory.
    const Surface& scene = state.surfaces.scene;
    VantRect rect{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, scene.width),
                  std::min(clip.bottom, scene.height)};
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    PluginCall call(state);
    slot.draw(state.surfaces.scene.pixels.data(), &rect);
    call.Finish();
}

bool TickLayer(EngineState& state, int layer, uint32_t now) {
    if (layer < 0 || layer >= kLayerSlots) return false;
    LayerSlot& slot = state.plugins.layers[size_t(layer)];
    if (slot.timer == nullptr || slot.interval <= 0 || now - slot.lastTick < uint32_t(slot.interval)) return false;
    slot.lastTick = now;
    PluginCall call(state);
    const int redraw = slot.timer();
    call.Finish();
    return redraw != 0;
}

}  // namespace vantrelle
