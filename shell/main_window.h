// The main window: its creation, its placement, and the handling of every event the platform delivers.
#pragma once

#include "platform/platform.h"

namespace vantrelle {

struct EngineState;

// Creates the (hidden) main window with a client area of 640x480 at (20, 50) and gives it the standard menu
// bar. False when no window can be made. Called once by the process entry before the initialisation.
bool CreateGameWindow(EngineState& state);
// Shows the window and starts its 10 ms timer (initialisation, before the game block).
void ShowGameWindow(EngineState& state);
// Hides it (restart after `definereset`, outside full screen).
void HideGameWindow(EngineState& state);
// Puts the window's define-block settings back to their defaults (`mode_ext`, a script's own menu bar,
// sound effects and CD audio on). For the initialisation's defaults, at every (re)start.
void ResetWindowSettings(EngineState& state);

// Handles one event as the window procedure does: records it as the last message, sets the input flags
// the waits read, runs menu commands, asks before closing, answers the headless `vars` request. Called
// from the waits' pumping only. May end the engine (EngineExit) through the close question.
void HandleWindowEvent(EngineState& state, const platform::Event& event);
// The accelerator table: Alt+Enter becomes menu command 40029, run at once instead of the key event.
// True when `event` was such a key (it must then not be handled as a key as well).
bool TranslateAccelerator(EngineState& state, const platform::Event& event);
// The timer duty, when its 10 ms have passed since the last one and the timer runs: sound, CD and movie
// upkeep. True when it ran (it counts as a handled message). Called by the pumping when no event waits.
bool RunWindowTimerIfDue(EngineState& state);
// The close request: asks "終了しますか？" and, on Yes, ends the engine (status 0).
void ConfirmClose(EngineState& state);
// Shows the mark of skip or automatic mode over the window's picture when either mode changed since the
// last call (skip mode wins when both are on). Called from every pump of the waits: two comparisons.
void UpdateModeMark(EngineState& state);

// A termination signal (SIGTERM, SIGINT, SIGHUP) was caught: ends the engine at once, without a question,
// as after a confirmed close (sound stopped; the exit actions write the records and release the lock).
[[noreturn]] void EndOnSignal(EngineState& state);

}  // namespace vantrelle
