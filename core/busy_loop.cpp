// The busy step of the main loop.
#include "core/busy_loop.h"

#include <cstdio>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/message_pump.h"

namespace vantrelle {

void RunBusyStep(EngineState& state) {
    state.busyWork = 0;
    // A state without a platform (the interpreter's benchmarks) has nothing to yield to.
    if (state.platform == nullptr) return;
    state.platform->Yield();
    if (state.platform->TimeLimitReached()) {
        std::fprintf(stderr, "vantrelle: the virtual clock passed --max-time (%u ms)\n", state.platform->Ticks());
        throw EngineExit{kExitTimeLimit};
    }
    PumpMessageNoSleep(state);
}

}  // namespace vantrelle
