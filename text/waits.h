// The waits: every wait of the engine pumps the window's events itself and sleeps through here. The click
// wait with its animated cursor, the timed waits, skip, automatic mode and auto-click.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/platform.h"

namespace vantrelle {

struct EngineState;
class CommandTable;

// The settings and momentary state of the waits (the input flags are InputState, the traps Traps).
struct WaitState {
    int autoModeTime = 1000;      // start-up: ms a click wait lasts in automatic mode; −t: t ms per character
    bool autoClick = false;       // reset
    int autoClickTime = 0;
    bool ctrlAlt = false;         // the skip key is Ctrl + Alt
    bool noPointerKick = false;   // mode_pelsin
    std::string clickVoices[2];   // start-up: played when a click wait / a page wait ends
    uint32_t timerBase = 0;       // resettimer
    // The current click cursor: kind 0 none, 1 ClickCursor[0], 2 ClickCursor[1]; set before a text wait.
    int cursorKind = 0;
    int cursorX = 0;
    int cursorY = 0;
    Surface saveUnder;            // the screen under the cursor
    bool rightClickSubroutineEntered = false;  // the right-click menu entered its subroutine (rgosub)
    int resumeKind = 0;           // 0 after "@", 1 after "\": what return redoes after a right-click routine

    // The right-click functions (text/right_click.h).
    bool rightClickEnabled = true;  // reset; `rmode` 0 makes right clicks (not system calls) do nothing
    bool menuMode = false;          // the right-click functions are running (they never nest)
    bool windowErased = false;      // only while the scene is refreshed without the window (window erase)

    // Events taken out of the queue and put back by DropQueuedEvents; kept so that dropping allocates only
    // the first time.
    std::vector<platform::Event> requeue;
};

// The kinds of queued events DropQueuedEvents removes (bits).
enum QueuedEventKinds : unsigned {
    kQueuedLeftButtonUp = 1,
    kQueuedLeftButtonDown = 2,
    kQueuedCharacters = 4,
};

// Reset: automatic mode and auto-click off, cursor kind 0, right clicks enabled.
void ResetWaits(EngineState& state);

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

// Whether the skip key (Ctrl, or Ctrl + Alt after ctrlalt) is held with the window in front.
bool SkipKeyHeld(const EngineState& state);
// Waits for the player to go on (click, Enter, Space, skip, automatic modes). The caller sets cursorKind
// and the cursor position first; afterwards it checks abortLine, the reset requests and
// rightClickSubroutineEntered.
void ClickWait(EngineState& state);
// Waits `ms`; a skippable wait also ends on a left click or the skip key; Enter pressed and released ends
// either kind.
void TimedWait(EngineState& state, uint32_t ms, bool skippable);
// Posts a pointer move at the pointer's position so hover states are computed at once (unless mode_pelsin).
void PostPointerMove(EngineState& state);
// Drops every queued left-button release and character event (input given before a wait must not end it).
void DropQueuedClicks(EngineState& state);
// Drops every queued event of the given kinds; every other event stays queued in its order. The platform
// only takes and posts events, so the queue is emptied and the kept events are posted back.
void DropQueuedEvents(EngineState& state, unsigned kinds);

// Removes the first queued event of the given kinds, keeping every other event queued in its order; false
// when none is waiting.
bool TakeQueuedEvent(EngineState& state, unsigned kinds);

// Whether `key` is held with the window in front (what the waits ask of Esc, Space and Enter).
bool KeyHeldInFront(const EngineState& state, platform::Key key);
// Whether a reset waits to be carried out (from the menu bar or the right-click menu).
bool ResetRequested(const EngineState& state);
// After the click commands: a reset the right-click menu asked for is carried out now.
void CarryOutPendingReset(EngineState& state);
// Sets the current click cursor for a text wait: kind 1 ("@") or 2 ("\"), placed at its offset, which is
// added to the drawing position (x, y) when the cursor is relative and is the screen position otherwise.
void SetClickCursor(EngineState& state, int kind, int x, int y);

// The trap commands (trap, lr_trap, trap2, lr_trap2, timertrap), registered by RegisterInputCommands.
void RegisterTrapCommands(CommandTable& table);

}  // namespace vantrelle
