// What keeps a script that never waits in check: every kBusyStatements statements the main loop lets time
// pass and the window breathe, so that a loop without a sleep still ends at the headless time limit and
// still answers the window's close button and menu.
#pragma once

#include <cstdint>

namespace vantrelle {

struct EngineState;

// Work between two busy steps, counted in statements (commands and display lines): the main loop adds one
// per statement to EngineState::busyWork, one increment and one compare.
inline constexpr uint32_t kBusyStatements = 1024;
// What one screen update (RunEffect) adds besides its statement: composing and showing a whole screen costs
// about as much as a hundred plain statements, so a loop of `print 1` or `bg black,1` reaches its time limit
// after as many updates as the real window would show, not after a day.
inline constexpr uint32_t kBusyWorkPerScreenUpdate = 64;

// One busy step, called by the main loop once busyWork reaches kBusyStatements, whatever else happened
// (it clears busyWork):
// gives the processor away for a moment (headless: the virtual clock advances by 1 ms, so every run of
// the same script sees the same time), ends the engine with status 3 once the headless time limit has
// passed, and handles at most one waiting window event (or the window timer's duty).
void RunBusyStep(EngineState& state);

}  // namespace vantrelle
