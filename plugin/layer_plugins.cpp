// Layer plug-in calls.
#include "plugin/layer_plugins.h"

namespace vantrelle {

// Plug-ins are not part of the engine yet: no slot is ever filled, so there is nothing to call.
void InitializeLayerPlugins(EngineState&) {}
void FinalizeLayerPlugins(EngineState&) {}

}  // namespace vantrelle
