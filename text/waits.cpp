// The reset of the waits, the click cursor placement, the timed waits and the pointer kick.
#include "text/waits.h"

#include "core/engine_state.h"
#include "core/startup.h"
#include "graphics/sprites.h"

namespace vantrelle {

using platform::Event;
using platform::Key;

// Fields not listed here, such as autoClickTime, noPointerKick and the click voices, keep their
// values through a reset. autoMode is cleared too, although it lives in the input state.
void ResetWaits(EngineState& state) {
    WaitState& waits = state.waits;
    waits.autoClick = false;
    waits.cursorKind = 0;
    waits.rightClickEnabled = true;
    waits.menuMode = false;
    waits.windowErased = false;
    state.input.autoMode = false;
}

bool ResetRequested(const EngineState& state) {
    return state.life.menuResetRequested || state.life.systemResetRequested;
}

void CarryOutPendingReset(EngineState& state) {
    // A menu reset alone makes ResetRequested true but is not acted on here.
    if (state.life.systemResetRequested) ResetGame(state);
}

void SetClickCursor(EngineState& state, int kind, int x, int y) {
    WaitState& waits = state.waits;
    waits.cursorKind = kind;
    // For a kind other than 1 or 2 the old position stays, and the test also keeps the index below
    // within 0 and 1.
    if (kind < 1 || kind > 2) return;
    const ClickCursor& cursor = state.cursors.click[size_t(kind - 1)];
    waits.cursorX = cursor.offsetX + (cursor.relative ? x : 0);
    waits.cursorY = cursor.offsetY + (cursor.relative ? y : 0);
}

void TimedWait(EngineState& state, uint32_t ms, bool skippable) {
    // Clicks made before the wait began must not end it.
    DropQueuedClicks(state);
    const uint32_t deadline = state.platform->Ticks() + ms;
    bool enterSeen = false;
    while (true) {
        EngineSleep(state, 2);
        if (PumpMessageNoSleep(state)) {
            const bool leftRelease = state.window.lastMessage == WindowMessage::LeftButtonUp;
            if (skippable && leftRelease) return;
            if (skippable && !leftRelease && SkipKeyHeld(state)) return;
            // Enter pressed and released ends every timed wait, skippable or not.
            if (KeyHeldInFront(state, Key::Return)) enterSeen = true;
            else if (enterSeen) return;
        }
        // Tested outside the message branch, so skip mode ends the wait even when no event
        // arrives.
        if (skippable && state.input.skipMode) return;
        AnimateCells(state);
        if (state.platform->Ticks() >= deadline) return;
    }
}

void PostPointerMove(EngineState& state) {
    if (state.waits.noPointerKick) return;
    Event event;
    event.type = Event::Type::MouseMove;
    state.platform->PointerPosition(event.x, event.y);
    state.platform->PostEvent(std::move(event));
}

}  // namespace vantrelle
