// The waits: the click wait with its animated cursor, the timed waits, skip, automatic mode and auto-click.
// They pump the window's events and sleep through the main loop's services (core/message_pump.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/message_pump.h"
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
};

// Reset: automatic mode and auto-click off, cursor kind 0, right clicks enabled.
void ResetWaits(EngineState& state);

// Whether automatic mode ends a wait that began at `start`: its time is over (autoModeTime, or per
// character of the last display line) and no voice plays any more. For the click wait and textbtnwait.
bool AutoModeEnds(EngineState& state, uint32_t start);
// Waits for the player to go on (click, Enter, Space, skip, automatic modes). The caller sets cursorKind
// and the cursor position first; afterwards it checks abortLine, the reset requests and
// rightClickSubroutineEntered.
void ClickWait(EngineState& state);
// Waits `ms`; a skippable wait also ends on a left click or the skip key; Enter pressed and released ends
// either kind.
void TimedWait(EngineState& state, uint32_t ms, bool skippable);
// Posts a pointer move at the pointer's position so hover states are computed at once (unless mode_pelsin).
void PostPointerMove(EngineState& state);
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
