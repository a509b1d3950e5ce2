// The one DirectSound call the sprite command strings make ("S" ch,(file)), kept apart so that the sound
// channels can answer it without the graphics side knowing them.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;

// Plays `file` (Shift-JIS, game-relative) once on DirectSound channel `channel`, as `dwave` does; an empty
// name stops that channel. Until the DirectSound channels are built the request is dropped without a sound.
void PlayDwaveOnce(EngineState& state, int channel, std::string_view file);

}  // namespace vantrelle
