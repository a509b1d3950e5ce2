// The main loop's services every subsystem waits through: the engine's sleep, the window-event pump, the
// skip-key test and the clean-up of queued input before a wait.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace vantrelle {

struct EngineState;

// What the pump keeps between calls.
struct MessagePump {
    bool skipKeyCtrlAlt = false;  // `ctrlalt`: the skip key is Ctrl + Alt instead of Ctrl alone
    // Events taken out of the queue and put back by DropQueuedEvents; kept so that dropping allocates only
    // the first time.
    std::vector<platform::Event> requeue;
};

// The kinds of queued events DropQueuedEvents removes (bits).
enum QueuedEventKinds : unsigned {
    kQueuedLeftButtonUp = 1,
    kQueuedLeftButtonDown = 2,
    kQueuedCharacters = 4,
    kQueuedRightButtonUp = 8,
    kQueuedMenuCommands = 16,
};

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

// Whether `key` is held with the window in front (what the waits ask of Esc, Space and Enter).
bool KeyHeldInFront(const EngineState& state, platform::Key key);
// Whether the skip key (Ctrl, or Ctrl + Alt after ctrlalt) is held with the window in front.
bool SkipKeyHeld(const EngineState& state);

// Drops every queued left-button release and character event (input given before a wait must not end it).
void DropQueuedClicks(EngineState& state);
// Drops every queued event of the given kinds; every other event stays queued in its order. The platform
// only takes and posts events, so the queue is emptied and the kept events are posted back.
void DropQueuedEvents(EngineState& state, unsigned kinds);
// Removes the first queued event of the given kinds, keeping every other event queued in its order; false
// when none is waiting.
bool TakeQueuedEvent(EngineState& state, unsigned kinds);

}  // namespace vantrelle
