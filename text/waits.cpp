// Sleeping and pumping window events, the skip key, the queue clean-up before waits, and the timed waits.
#include "text/waits.h"

#include <cstdio>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/startup.h"
#include "graphics/sprites.h"
#include "shell/main_window.h"

namespace vantrelle {

using platform::Event;
using platform::Key;

void ResetWaits(EngineState& state) {
    WaitState& waits = state.waits;
    waits.autoClick = false;
    waits.cursorKind = 0;
    waits.rightClickEnabled = true;
    waits.menuMode = false;
    waits.windowErased = false;
    state.input.autoMode = false;
}

bool KeyHeldInFront(const EngineState& state, Key key) {
    return state.platform->HasFocus() && state.platform->IsKeyDown(key);
}

bool SkipKeyHeld(const EngineState& state) {
    if (!KeyHeldInFront(state, Key::Control)) return false;
    return !state.waits.ctrlAlt || state.platform->IsKeyDown(Key::Alt);
}

bool ResetRequested(const EngineState& state) {
    return state.life.menuResetRequested || state.life.systemResetRequested;
}

void CarryOutPendingReset(EngineState& state) {
    if (state.life.systemResetRequested) ResetGame(state);
}

void SetClickCursor(EngineState& state, int kind, int x, int y) {
    WaitState& waits = state.waits;
    waits.cursorKind = kind;
    if (kind < 1 || kind > 2) return;
    const ClickCursor& cursor = state.cursors.click[size_t(kind - 1)];
    waits.cursorX = cursor.offsetX + (cursor.relative ? x : 0);
    waits.cursorY = cursor.offsetY + (cursor.relative ? y : 0);
}

namespace {

bool DroppedKind(const Event& event, unsigned kinds) {
    const bool left = event.button == platform::MouseButton::Left;
    switch (event.type) {
    case Event::Type::MouseUp: return left && (kinds & kQueuedLeftButtonUp) != 0;
    case Event::Type::MouseDown: return left && (kinds & kQueuedLeftButtonDown) != 0;
    case Event::Type::Char: return (kinds & kQueuedCharacters) != 0;
    default: return false;
    }
}

}  // namespace

void DropQueuedEvents(EngineState& state, unsigned kinds) {
    std::vector<Event>& kept = state.waits.requeue;
    kept.clear();
    Event event;
    while (state.platform->PollEvent(event)) {
        if (!DroppedKind(event, kinds)) kept.push_back(std::move(event));
    }
    for (Event& k : kept) state.platform->PostEvent(std::move(k));
    kept.clear();
}

bool TakeQueuedEvent(EngineState& state, unsigned kinds) {
    std::vector<Event>& kept = state.waits.requeue;
    kept.clear();
    bool taken = false;
    Event event;
    while (state.platform->PollEvent(event)) {
        if (!taken && DroppedKind(event, kinds)) taken = true;
        else kept.push_back(std::move(event));
    }
    for (Event& k : kept) state.platform->PostEvent(std::move(k));
    kept.clear();
    return taken;
}

void DropQueuedClicks(EngineState& state) { DropQueuedEvents(state, kQueuedLeftButtonUp | kQueuedCharacters); }

void TimedWait(EngineState& state, uint32_t ms, bool skippable) {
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

void EngineSleep(EngineState& state, uint32_t ms) {
    state.platform->Sleep(ms);
    if (state.platform->TimeLimitReached()) {
        std::fprintf(stderr, "vantrelle: the virtual clock passed --max-time (%u ms)\n", state.platform->Ticks());
        throw EngineExit{kExitTimeLimit};
    }
}

void DispatchWindowEvent(EngineState& state, const platform::Event& event) {
    if (!TranslateAccelerator(state, event)) HandleWindowEvent(state, event);
}

bool PumpMessageNoSleep(EngineState& state) {
    platform::Event event;
    // The timer's duty comes only when no event waits, as the window system delivers its timer.
    if (!state.platform->PollEvent(event)) return RunWindowTimerIfDue(state);
    DispatchWindowEvent(state, event);
    return true;
}

bool PumpMessage(EngineState& state) {
    EngineSleep(state, 2);
    return PumpMessageNoSleep(state);
}

void WaitPumping(EngineState& state, uint32_t ms) {
    const uint32_t start = state.platform->Ticks();
    while (state.platform->Ticks() - start < ms) {
        // Take every waiting event before sleeping again, so a burst of input never lags behind the clock.
        while (PumpMessageNoSleep(state)) {}
        const uint32_t elapsed = state.platform->Ticks() - start;
        if (elapsed >= ms) break;
        EngineSleep(state, ms - elapsed < 2 ? ms - elapsed : 2);
    }
}

}  // namespace vantrelle
