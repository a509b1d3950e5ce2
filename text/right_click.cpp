// The right click during text waits: the right-click mode's function, and the window erase.
#include "text/right_click.h"

#include "core/control_flow.h"
#include "core/engine_state.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/sprites.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

using platform::Key;

// The system call code of the window erase.
constexpr int kCallWindowErase = 1;

void SetWindowChipsVisible(EngineState& state, bool visible) {
    for (int chip : state.textWindow.windowChips) SetSpriteVisible(state, chip, visible);
}

// The whole screen recomposed and brought to the window with the window effect; `erased` composes it
// as the window erase shows it.
void ShowWithWindowEffect(EngineState& state, bool erased) {
    state.waits.windowErased = erased;
    RefreshScene(state, std::nullopt);
    state.waits.windowErased = false;
    const WindowEffectSetting& effect = state.textOutput.windowEffect;
    RunEffect(state, effect.number, effect.duration, effect.image, std::nullopt);
}

void EnterRightClickSubroutine(EngineState& state) {
    state.waits.rightClickSubroutineEntered = true;
    // `return` performs the interrupted wait again.
    state.hooks.resumeWaitPending = true;
    state.hooks.resumeWaitKind = state.waits.resumeKind;
    CallSubroutine(state, state.scriptPos, state.hooks.rgosubLabel, "rgosub処理のせいでスタックが溢れました。");
}

void RightClick(EngineState& state) {
    switch (state.hooks.rightClickMode) {
    case RightClickMode::Nothing: return;
    case RightClickMode::Subroutine: EnterRightClickSubroutine(state); return;
    case RightClickMode::Lookback: OpenLookbackDisplay(state); return;
    case RightClickMode::Menu:
        // The script's own menu opens here once it exists; until then the window erase stands in for it.
    case RightClickMode::WindowErase:
        if (state.textWindow.windowShown) WindowEraseWait(state);
        return;
    }
}

}  // namespace

void OpenRightClickMenu(EngineState& state, int call) {
    WaitState& waits = state.waits;
    if (call == kRightClickCall && (state.hooks.rightClickMode == RightClickMode::Nothing || !waits.rightClickEnabled))
        return;
    if (waits.menuMode) return;
    waits.menuMode = true;
    struct MenuModeOff {
        WaitState& waits;
        ~MenuModeOff() { waits.menuMode = false; }
    } menuModeOff{waits};
    if (call == kRightClickCall) {
        RightClick(state);
    } else if (call == kCallWindowErase) {
        state.textWindow.windowShown = true;
        WindowEraseWait(state);
    }
    // The other system calls (save, load, reset, skip, lookback, end) come with the right-click menu.
}

void WindowEraseWait(EngineState& state) {
    TextWindow& window = state.textWindow;
    InputState& input = state.input;
    const bool composed = window.composeWindow;
    window.composeWindow = false;
    SetWindowChipsVisible(state, false);
    ShowWithWindowEffect(state, true);

    DropQueuedEvents(state, kQueuedLeftButtonUp | kQueuedLeftButtonDown);
    input.rightClick = false;
    while (!ResetRequested(state)) {
        if (PumpMessage(state) &&
            (input.click || input.rightClick || KeyHeldInFront(state, Key::Space) || KeyHeldInFront(state, Key::Escape)))
            break;
        AnimateCells(state);
    }
    // The reset that follows rebuilds the screen itself.
    if (ResetRequested(state)) return;
    while (KeyHeldInFront(state, Key::Space) || KeyHeldInFront(state, Key::Escape)) PumpMessage(state);
    input.click = input.rightClick = false;
    window.composeWindow = composed;
    DropQueuedEvents(state, kQueuedLeftButtonUp);
    SetWindowChipsVisible(state, true);
    ShowWithWindowEffect(state, false);
}

}  // namespace vantrelle
