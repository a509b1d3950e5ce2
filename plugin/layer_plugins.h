// Layer plug-ins: drawn among the sprites, initialised when the game block starts, finalised at the end.
#pragma once

namespace vantrelle {

struct EngineState;

// Calls `Initialize` of every layer plug-in slot (the `game` command).
void InitializeLayerPlugins(EngineState& state);
// Calls `Finalize` of every layer plug-in slot (`end`, closing, error boxes).
void FinalizeLayerPlugins(EngineState& state);

}  // namespace vantrelle
