// The right click during text waits and selections: the right-click mode's function, the script's menu
// and the system calls behind its items, and the window erase.
#include "text/right_click.h"

#include "core/control_flow.h"
#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/sprites.h"
#include "persist/save_files.h"
#include "platform/text_encoding.h"
#include "plugin/layer_plugins.h"
#include "shell/menu_bar.h"
#include "shell/save_load_dialog.h"
#include "sound/sound_channels.h"
#include "text/lookback.h"
#include "text/selections.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

using platform::Key;
namespace sc = system_call;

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

void ShowWholeScreenAtOnce(EngineState& state) {
    RefreshScene(state, std::nullopt);
    RunEffect(state, 1, 0, {}, std::nullopt);
}

void EnterRightClickSubroutine(EngineState& state) {
    state.waits.rightClickSubroutineEntered = true;
    // `return` performs the interrupted wait again.
    state.hooks.resumeWaitPending = true;
    state.hooks.resumeWaitKind = state.waits.resumeKind;
    CallSubroutine(state, state.scriptPos, state.hooks.rgosubLabel, "rgosub処理のせいでスタックが溢れました。");
}

void PostMenuCommand(EngineState& state, int command) {
    platform::Event event;
    event.type = platform::Event::Type::MenuCommand;
    event.command = command;
    state.platform->PostEvent(std::move(event));
}

// A new screen of the menu: its text emptied, and the tint painted afresh by the next string drawn.
void ClearMenuScreen(EngineState& state) {
    state.textLayer.Clear();
    state.textWindow.menuBackgroundPainted = false;
}

void RequestReset(EngineState& state) {
    StopAllSound(state);
    state.life.systemResetRequested = true;
}

// One run of the menu screen. The page of text under it is kept aside and put back whenever the menu
// returns to the game (not after a load, a reset or the end: those redraw the screen themselves).
class MenuScreen {
public:
    MenuScreen(EngineState& state, int call) : state_(state), call_(call), page_(state.textLayer) {}

    void Run() {
        while (true) {
            state_.textWindow.menuBackgroundPainted = false;
            state_.textWindow.windowShown = false;
            int code = call_;
            if (RightClick()) {
                ClearMenuScreen(state_);
                code = ChooseItem();
                if (ResetRequested(state_)) return;
                if (code < 0) return ReturnToGame();
            }
            if (!Perform(code)) return;
        }
    }

private:
    bool RightClick() const { return call_ == kRightClickCall; }

    // The item chosen from the script's menu, by its code; -1 when the player gave up.
    int ChooseItem() {
        const RightClickMenuSettings& menu = state_.rightClickMenu;
        std::vector<std::string_view> labels;
        labels.reserve(menu.items.size());
        for (const RightMenuItem& item : menu.items) labels.push_back(item.label);
        if (labels.empty()) return -1;
        SelectionLook look;
        look.highlightedColour = menu.hoverColour;
        look.normalColour = menu.normalColour;
        look.openSound = menu.voices[kVoiceOpen];
        look.moveSound = menu.voices[kVoiceHover];
        look.chooseSound = menu.voices[kVoiceChosen];
        look.cancelSound = menu.voices[kVoiceCancel];
        look.menu = true;
        const int index = RunSelection(state_, labels, TextCursor{}, look);
        if (index < 0 || size_t(index) >= menu.items.size()) return -1;
        return menu.items[size_t(index)].code;
    }

    void ReturnToGame() {
        state_.textLayer = page_;
        ShowWholeScreenAtOnce(state_);
    }

    // Carries out `code`; true when the menu list is to be shown again.
    bool Perform(int code) {
        switch (code) {
        case sc::kLookback:
            ShowWholeScreenAtOnce(state_);
            if (RightClick()) state_.textLayer = page_;
            if (OpenLookbackDisplay(state_) == 0) ShowWholeScreenAtOnce(state_);
            return false;
        case sc::kWindowErase:
            if (!RightClick()) {
                state_.textWindow.windowShown = true;
            } else {
                state_.textLayer = page_;
            }
            if (state_.textWindow.windowShown) WindowEraseWait(state_);
            return false;
        case sc::kLoad: LoadFrom(SaveLoadMenu); return false;
        case sc::kLoadDialog: LoadFrom(ChooseSlotInDialog); return false;
        case sc::kSave: SaveFrom(SaveLoadMenu); return false;
        case sc::kSaveDialog: SaveFrom(ChooseSlotInDialog); return false;
        case sc::kReset: return Confirm("リセットします。よろしいですか？", [&] { RequestReset(state_); });
        case sc::kSkip:
            PostMenuCommand(state_, menu_command::kSkipToChoice);
            ReturnToGame();
            return false;
        case sc::kResetDialog: ResetDialog(); return false;
        case sc::kEnd:
            return Confirm("終了します。よろしいですか？", [&] {
                FinalizeLayerPlugins(state_);
                throw EngineExit{kExitNormal};
            });
        default:
            // Items without an action of their own clear the page and leave the window off.
            ClearTextPage(state_);
            state_.textWindow.composeWindow = false;
            state_.textWindow.windowShown = false;
            return false;
        }
    }

    // The question before a reset or the end: yes acts; no shows the menu list again after a right click
    // and returns to the game after a system call.
    template <class Act>
    bool Confirm(std::string_view utf8Question, Act&& act) {
        ClearMenuScreen(state_);
        const int answer = YesNoPrompt(state_, platform::Utf8ToSjis(utf8Question));
        if (answer == 1) {
            act();
            return false;
        }
        if (ResetRequested(state_)) return false;
        if (RightClick()) return true;
        ReturnToGame();
        return false;
    }

    // The slot menu and the save/load dialog choose a slot alike: (state, save, out name) -> index or -1.
    using SlotChooser = int (*)(EngineState&, bool, std::string&);

    void LoadFrom(SlotChooser choose) {
        while (true) {
            ClearMenuScreen(state_);
            std::string name;
            const int slot = choose(state_, false, name);
            if (slot < 0) {
                if (!ResetRequested(state_)) ReturnToGame();
                return;
            }
            ClearMenuScreen(state_);
            const int answer = YesNoPrompt(state_, name + platform::Utf8ToSjis("をロードします。よろしいですか？"));
            if (answer == 1) {
                // A loaded game abandons the line it interrupted; a damaged slot is refused and leaves the
                // game as it was, under the menu.
                if (!LoadSlot(state_, slot + 1)) ReturnToGame();
                return;
            }
            if (ResetRequested(state_)) return;
        }
    }

    void SaveFrom(SlotChooser choose) {
        while (true) {
            ClearMenuScreen(state_);
            std::string name;
            const int slot = choose(state_, true, name);
            if (slot < 0) break;
            ClearMenuScreen(state_);
            const int answer = YesNoPrompt(state_, name + platform::Utf8ToSjis("にセーブします。よろしいですか？"));
            if (answer == 1) {
                SaveSlot(state_, slot + 1);
                break;
            }
            if (ResetRequested(state_)) return;
        }
        if (!ResetRequested(state_)) ReturnToGame();
    }

    void ResetDialog() {
        const platform::MessageBoxAnswer answer = state_.platform->ShowMessageBox(
            platform::Utf8ToSjis("タイトルに戻ります。よろしいですか？"), platform::Utf8ToSjis("タイトルに戻る"),
            platform::MessageBoxButtons::YesNo, platform::MessageBoxIcon::Question);
        if (answer == platform::MessageBoxAnswer::Yes) {
            RequestReset(state_);
            return;
        }
        ReturnToGame();
    }

    EngineState& state_;
    int call_;
    TextLayer page_;
};

void RightClick(EngineState& state) {
    switch (state.hooks.rightClickMode) {
    case RightClickMode::Nothing: return;
    case RightClickMode::Subroutine: EnterRightClickSubroutine(state); return;
    case RightClickMode::Lookback: OpenLookbackDisplay(state); return;
    case RightClickMode::Menu: MenuScreen(state, kRightClickCall).Run(); return;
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
    } else {
        MenuScreen(state, call).Run();
    }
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

void PlayMenuVoice(EngineState& state, MenuVoice voice) {
    PlaySystemSound(state, state.rightClickMenu.voices[size_t(voice)]);
}

}  // namespace vantrelle
