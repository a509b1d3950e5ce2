// The wait primitives: every wait of the engine pumps the window's events itself and sleeps through here.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vantrelle {

struct EngineState;

// Sleeps `ms` through the platform and ends the engine (status 3) once the headless clock limit passed.
// Every sleep of the engine goes through here, never straight to the platform.
void EngineSleep(EngineState& state, uint32_t ms);
// Sleeps 2 ms, then takes at most one event and hands it to the window's handling (Alt+Enter through the
// accelerator); with no event waiting, runs the window's 10 ms timer duty when it is due. True when an
// event or the timer duty was handled.
bool PumpMessage(EngineState& state);
// The same without the sleep.
bool PumpMessageNoSleep(EngineState& state);
// Hands one event taken from the platform to the accelerator table and then the window's handling.
void DispatchWindowEvent(EngineState& state, const platform::Event& event);
// Waits `ms` milliseconds, pumping events all the while.
void WaitPumping(EngineState& state, uint32_t ms);

}  // namespace vantrelle
