// The initialisation that (re)builds the engine state and runs the game, and the reset to *start.
#pragma once

namespace vantrelle {

struct EngineState;

// Runs the initialisation and then the game block for ever (restarting after `definereset`); returns only
// by an EngineExit. Called by the process entry once the window exists.
void RunInitialisation(EngineState& state);

// Puts the game back at *start with its run-time state cleared (the `reset` command, the menu's reset,
// the right-click menu's reset, and before every run of the game block).
void ResetGame(EngineState& state);

// Sets every define-block and menu setting to its default (initialisation, at each restart).
void SetDefaultSettings(EngineState& state);

}  // namespace vantrelle
