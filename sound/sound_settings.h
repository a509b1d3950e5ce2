// The sound settings the initialisation puts back to their defaults before every define block.
#pragma once

namespace vantrelle {

struct EngineState;

// No music fade-in, CD fade-out 1000 ms, `mode_wave_demo` and `nodv` off. Volumes and playing sounds stay.
void ResetSoundSettings(EngineState& state);

}  // namespace vantrelle
