// The right-click functions of the text waits: what a right click or Esc does during a text click wait
// (by default the text window is taken off until the next click), and the window erase itself.
#pragma once

namespace vantrelle {

struct EngineState;

// The call of a right click (system calls pass their code, 0 and up, instead).
inline constexpr int kRightClickCall = -1;

// Runs the right-click function for `call` and returns when it is over. For a right click the right-click
// mode decides (state.hooks.rightClickMode); nothing happens while right clicks are disabled or the
// functions already run. In the subroutine mode it pushes a return to scriptPos, jumps to the rgosub
// label and sets state.waits.rightClickSubroutineEntered: the calling wait must then return at once.
// Called by the click wait (and later by selections and systemcall).
void OpenRightClickMenu(EngineState& state, int call);

// Takes the text window (and its window-chip sprites) off the screen with the window effect, waits for a
// click, a right click, Space or Esc, and puts them back the same way. Ends at once on a reset request.
void WindowEraseWait(EngineState& state);

}  // namespace vantrelle
