// CD audio.
#include "sound/cd_audio.h"

namespace vantrelle {

// CD playback is not part of the engine yet: no track is ever current, so there is nothing to resume or loop.
void ResumeCdTrack(EngineState&) {}
void CheckCdLoop(EngineState&) {}

}  // namespace vantrelle
