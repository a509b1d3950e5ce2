// The debug window's trace.
#include "shell/debug_window.h"

#include "core/engine_state.h"

namespace vantrelle {

void DebugTraceLine(EngineState& state, const SjisMessage& line) {
    // The debug window is not part of the engine yet, so it is never open and nothing is traced.
    (void)state;
    (void)line;
}

}  // namespace vantrelle
