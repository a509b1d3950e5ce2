// The pointer as the selection and button waits follow it: where the last message put it, and moving it
// onto an option or a button for the keyboard.
#pragma once

namespace vantrelle {

struct EngineState;

// The pointer position of the message just handled, when it was a pointer move or a left button press or
// release: a click lands where it was given even when no move came before it. False for other messages.
bool PointerOfLastMessage(const EngineState& state, int& x, int& y);
// Moves the pointer to (x, y) of the game and queues a pointer move there, so the wait sees the move on
// its next pass whether or not the window system reports warps (mode_pelsin does not stop this one).
void MovePointerTo(EngineState& state, int x, int y);

}  // namespace vantrelle
