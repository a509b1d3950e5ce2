// What the engine keeps of its plug-ins: the DLL cache and the 32 layer slots.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "plugin/plugin_library.h"
#include "plugin/plugin_results.h"
#include "plugin/vantrelle_plugin.h"

namespace vantrelle {

inline constexpr int kLayerSlots = 32;  // layers 0..31

// One layer, filled by `setlayer`; entry points are null when the DLL lacks them.
struct LayerSlot {
    int32_t interval = 0;   // ms between Timer calls; 0: never
    uint32_t lastTick = 0;  // platform clock (ms) of the last Timer call
    VantInitializeFunc initialize = nullptr;
    VantFinalizeFunc finalize = nullptr;
    VantTimerFunc timer = nullptr;
    VantDrawFunc draw = nullptr;
    VantMessageFunc message = nullptr;
    std::string params;     // the text after the "/" of setlayer's DLL string
};

// Held by EngineState as `plugins`. Lives for the whole run (resets keep it).
struct PluginState {
    DllCache dlls;
    std::array<LayerSlot, kLayerSlots> layers;
    bool finalized = false;  // Finalize has been called (the engine ends once)
};

}  // namespace vantrelle
