// Sleeping and pumping window events, the skip key, and the queue clean-up before waits.
#include "core/message_pump.h"

#include <cstdio>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "platform/termination_signals.h"
#include "shell/main_window.h"

namespace vantrelle {

using platform::Event;
using platform::Key;

void EngineSleep(EngineState& state, uint32_t ms) {
    state.platform->Sleep(ms);
    if (platform::PendingTerminationSignal() != 0) EndOnSignal(state);
    if (state.platform->TimeLimitReached()) {
        std::fprintf(stderr, "vantrelle: the virtual clock passed --max-time (%u ms)\n", state.platform->Ticks());
        throw EngineExit{kExitTimeLimit};
    }
}

void DispatchWindowEvent(EngineState& state, const platform::Event& event) {
    // Messages repaint, run menu commands and plug-ins: any of them may change the screen.
    ++state.surfaces.screenWork;
    if (!TranslateAccelerator(state, event)) HandleWindowEvent(state, event);
}

bool PumpMessageNoSleep(EngineState& state) {
    if (platform::PendingTerminationSignal() != 0) EndOnSignal(state);
    // The window's timer (movies, plug-in timers) may change the screen as much as a message.
    ++state.surfaces.screenWork;
    UpdateModeMark(state);
    platform::Event event;
    // A variable dump of the events file is no message of the game's: it is written and the next event
    // taken, so that a run with dumps goes exactly as one without.
    do {
        // The timer's duty comes only when no event waits, as the window system delivers its timer.
        if (!state.platform->PollEvent(event)) return RunWindowTimerIfDue(state);
        DispatchWindowEvent(state, event);
    } while (event.type == platform::Event::Type::DumpVariables);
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

bool KeyHeldInFront(const EngineState& state, Key key) {
    return state.platform->HasFocus() && state.platform->IsKeyDown(key);
}

bool SkipKeyHeld(const EngineState& state) {
    if (!KeyHeldInFront(state, Key::Control)) return false;
    return !state.pump.skipKeyCtrlAlt || state.platform->IsKeyDown(Key::Alt);
}

namespace {

bool DroppedKind(const Event& event, unsigned kinds) {
    const bool left = event.button == platform::MouseButton::Left;
    switch (event.type) {
    case Event::Type::MouseUp:
        if (event.button == platform::MouseButton::Right) return (kinds & kQueuedRightButtonUp) != 0;
        return left && (kinds & kQueuedLeftButtonUp) != 0;
    case Event::Type::MouseDown: return left && (kinds & kQueuedLeftButtonDown) != 0;
    case Event::Type::Char: return (kinds & kQueuedCharacters) != 0;
    case Event::Type::MenuCommand: return (kinds & kQueuedMenuCommands) != 0;
    default: return false;
    }
}

}  // namespace

void DropQueuedEvents(EngineState& state, unsigned kinds) {
    std::vector<Event>& kept = state.pump.requeue;
    kept.clear();
    Event event;
    while (state.platform->PollEvent(event)) {
        if (!DroppedKind(event, kinds)) kept.push_back(std::move(event));
    }
    for (Event& k : kept) state.platform->PostEvent(std::move(k));
    kept.clear();
}

bool TakeQueuedEvent(EngineState& state, unsigned kinds) {
    std::vector<Event>& kept = state.pump.requeue;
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

}  // namespace vantrelle
