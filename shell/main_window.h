// The main window: its creation, its placement, and the handling of every event the platform delivers.
#pragma once

#include "platform/platform.h"

namespace vantrelle {

struct EngineState;

// Creates the (hidden) main window with a client area of 640x480 at (20, 50). False when no window can be
// made. Called once by the process entry before the initialisation.
bool CreateGameWindow(EngineState& state);
// Shows the window (initialisation, before the game block).
void ShowGameWindow(EngineState& state);
// Hides it (restart after `definereset`, outside full screen).
void HideGameWindow(EngineState& state);
// Handles one event as the window procedure does: sets the input flags the waits read, asks before
// closing, answers the headless `vars` request. Called from the waits' pumping only.
void HandleWindowEvent(EngineState& state, const platform::Event& event);
// The close request: asks "終了しますか？" and, on Yes, ends the engine (status 0).
void ConfirmClose(EngineState& state);

}  // namespace vantrelle
