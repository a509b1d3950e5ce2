// The DirectSound request of the sprite command strings, while the DirectSound channels are not built: the
// request is dropped (the sound channels replace this body).
#include "sound/dwave_request.h"

namespace vantrelle {

void PlayDwaveOnce(EngineState&, int, std::string_view) {}

}  // namespace vantrelle
