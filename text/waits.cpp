// Sleeping and pumping window events.
#include "text/waits.h"

#include <cstdio>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "shell/main_window.h"

namespace vantrelle {

void ResetWaits(EngineState& state) {
    state.waits.autoClick = false;
    state.waits.cursorKind = 0;
}

bool SkipKeyHeld(const EngineState&) { return false; }
void ClickWait(EngineState&) {}
void TimedWait(EngineState&, uint32_t, bool) {}
void PostPointerMove(EngineState&) {}
void DropQueuedClicks(EngineState&) {}

void EngineSleep(EngineState& state, uint32_t ms) {
    state.platform->Sleep(ms);
    if (state.platform->TimeLimitReached()) {
        std::fprintf(stderr, "vantrelle: the virtual clock passed --max-time (%u ms)\n", state.platform->Ticks());
        throw EngineExit{kExitTimeLimit};
    }
}

void DispatchWindowEvent(EngineState& state, const platform::Event& event) {
    if (!TranslateAccelerator(state, event)) HandleWindowEvent(state, event);
}

bool PumpMessageNoSleep(EngineState& state) {
    platform::Event event;
    // The timer's duty comes only when no event waits, as the window system delivers its timer.
    if (!state.platform->PollEvent(event)) return RunWindowTimerIfDue(state);
    DispatchWindowEvent(state, event);
    return true;
}

bool PumpMessage(EngineState& state) {
    EngineSleep(state, 2);
    return PumpMessageNoSleep(state);
}

void WaitPumping(EngineState& state, uint32_t ms) {
    const uint32_t start = state.platform->Ticks();
    while (state.platform->Ticks() - start < ms) {
        // Take every waiting event before sleeping again, so a burst of input never lags behind the clock.
        while (PumpMessageNoSleep(state)) {}
        const uint32_t elapsed = state.platform->Ticks() - start;
        if (elapsed >= ms) break;
        EngineSleep(state, ms - elapsed < 2 ? ms - elapsed : 2);
    }
}

}  // namespace vantrelle
