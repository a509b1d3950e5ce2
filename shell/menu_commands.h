// The menu commands: what choosing an item of the menu bar does, whoever chose it (the player, a script's
// menu_* command, the environment record, the Alt+Enter accelerator).
#pragma once

#include "platform/platform.h"

namespace vantrelle {

struct EngineState;

// Runs menu command `command` (40001..40030; other numbers are font entries of the font menu, ignored
// while that menu has none). Called from the window's event handling on the main thread, inside a wait.
// May end the engine (EngineExit) only through the close question that 40001 leads to.
void HandleMenuCommand(EngineState& state, int command);

// How the window scales the picture (the engine's own items of "画面", and --scale): sets it and its mark.
void ChooseScaleFilter(EngineState& state, platform::ScaleFilter filter);

// Full screen on (40002) and off (40003), with the menu bar hidden in full screen.
void EnterFullScreen(EngineState& state);
void LeaveFullScreen(EngineState& state);

}  // namespace vantrelle
