// Music, sound effects and voices.
#pragma once

namespace vantrelle {

struct EngineState;

// Stops every channel (music, effects, voices, CD audio) with the current fade-out times.
void StopAllSound(EngineState& state);
// Stops every channel at once (fade-out times 0), as error boxes and the exit path do.
void StopAllSoundForExit(EngineState& state);

}  // namespace vantrelle
