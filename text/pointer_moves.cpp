// The pointer of the selection and button waits.
#include "text/pointer_moves.h"

#include "core/engine_state.h"

namespace vantrelle {

// The caller's x and y are written only when the result is true; after other messages they keep
// their old values.
bool PointerOfLastMessage(const EngineState& state, int& x, int& y) {
    switch (state.window.lastMessage) {
    case WindowMessage::MouseMove:
        // A move takes its x from the message's own value and its y from the input state, while
        // clicks have both in the window state.
        x = state.input.lastEventValue;
        y = state.input.mouseY;
        return true;
    case WindowMessage::LeftButtonDown:
    case WindowMessage::LeftButtonUp:
        x = state.window.clickX;
        y = state.window.clickY;
        return true;
    default: return false;
    }
}

void MovePointerTo(EngineState& state, int x, int y) {
    state.platform->WarpPointer(x, y);
    platform::Event event;
    event.type = platform::Event::Type::MouseMove;
    event.x = x;
    event.y = y;
    state.platform->PostEvent(std::move(event));
}

}  // namespace vantrelle
