// Voice shortcuts: a game-block statement "dvNAME", "vNAME" or "mvNAME" that no command claimed plays the
// voice file NAME names.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;

// Plays the voice of the shortcut `name` (the whole lower-cased statement name, e.g. "v0012"). Called by
// the dispatcher in the game block only; reads no arguments.
void PlayVoiceShortcut(EngineState& state, std::string_view name);

}  // namespace vantrelle
