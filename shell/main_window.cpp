// The main window and its event handling: pointer, keys, characters, the close question, the timer.
#include "shell/main_window.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/variable_dump.h"
#include "platform/termination_signals.h"
#include "platform/text_encoding.h"
#include "plugin/layer_plugins.h"
#include "shell/debug_window.h"
#include "shell/menu_bar.h"
#include "shell/menu_commands.h"
#include "shell/menu_customization.h"
#include "shell/text_field.h"
#include "sound/cd_audio.h"
#include "sound/sound_channels.h"

namespace vantrelle {

namespace {

using platform::Event;
using platform::Key;
using platform::MouseButton;

constexpr uint32_t kTimerPeriodMs = 10;
// Pointer rows at the top of the screen that bring the hidden bar back in full screen.
constexpr int kMenuRevealRows = 20;

void StartTimer(EngineState& state) {
    state.window.timerRunning = true;
    state.window.nextTimerTick = state.platform->Ticks() + kTimerPeriodMs;
}

void SetMenuHidden(EngineState& state, bool hidden) {
    state.menu.hidden = hidden;
    state.platform->SetMenuBarVisible(!hidden);
}

void RecordPointer(EngineState& state, const Event& event) {
    state.input.lastEventValue = event.x;
    state.input.mouseY = event.y;
}

void RecordClickPosition(EngineState& state, const Event& event) {
    RecordPointer(state, event);
    state.window.clickX = event.x;
    state.window.clickY = event.y;
}

void OnMouseMove(EngineState& state, const Event& event) {
    state.window.lastMessage = WindowMessage::MouseMove;
    RecordPointer(state, event);
    if (!state.window.fullScreen || state.menu.removed) return;
    if (event.y < kMenuRevealRows && state.menu.hidden) SetMenuHidden(state, false);
    else if (event.y >= kMenuRevealRows && !state.menu.hidden) SetMenuHidden(state, true);
}

void OnMouseDown(EngineState& state, const Event& event) {
    state.window.altAlone = false;  // Alt with a click is no menu key
    switch (event.button) {
    case MouseButton::Left: state.window.lastMessage = WindowMessage::LeftButtonDown; break;
    case MouseButton::Right: state.window.lastMessage = WindowMessage::RightButtonDown; break;
    case MouseButton::Middle: state.window.lastMessage = WindowMessage::OtherButton; return;
    }
    RecordClickPosition(state, event);
}

// A release while the game skips or plays by itself only stops that; it never also advances the text.
void OnMouseUp(EngineState& state, const Event& event) {
    InputState& input = state.input;
    switch (event.button) {
    case MouseButton::Left: state.window.lastMessage = WindowMessage::LeftButtonUp; break;
    case MouseButton::Right: state.window.lastMessage = WindowMessage::RightButtonUp; break;
    case MouseButton::Middle: state.window.lastMessage = WindowMessage::OtherButton; return;
    }
    if (input.autoMode || input.skipMode) {
        input.autoMode = input.skipMode = false;
        return;
    }
    if (event.button == MouseButton::Left) {
        input.click = true;
        StopClickVoice(state);
    } else {
        input.rightClick = true;
    }
    RecordClickPosition(state, event);
}

// F10 belongs to the menu bar unless the game asked for the function keys (`getfunction`).
bool SwallowedF10(const EngineState& state, const Event& event) {
    return event.key == Key::F10 && state.window.functionKeysReported;
}

void OnKeyUp(EngineState& state, const Event& event) {
    state.window.lastMessage = WindowMessage::KeyUp;
    if (SwallowedF10(state, event)) return;
    const bool loneAlt = event.key == Key::Alt && std::exchange(state.window.altAlone, false);
    // Releasing Alt in full screen shows the bar, as the window system does for its menu key.
    if (event.key == Key::Alt && state.window.fullScreen && state.menu.hidden && !state.menu.removed)
        SetMenuHidden(state, false);
    // F10, or Alt pressed and released with nothing else, opens the bar's first menu, as on every desktop.
    if ((event.key == Key::F10 || loneAlt) && !state.menu.removed) state.platform->OpenMenuBar();
}

void PostCommand(EngineState& state, int command) {
    Event event;
    event.type = Event::Type::MenuCommand;
    event.command = command;
    state.platform->PostEvent(std::move(event));
}

void OnChar(EngineState& state, const Event& event) {
    state.window.lastMessage = WindowMessage::Char;
    state.input.skipMode = false;
    state.input.lastEventValue = int(event.character);
    switch (event.character) {
    case 'n': PostCommand(state, menu_command::kSkipToChoice); break;
    case ' ':
    case '\r': state.input.click = true; break;
    case 'd':
        // Only authors, who play from the plain script files, get the debug window.
        if (state.script.plainText) OpenDebugWindow(state);
        break;
    default: break;
    }
}

}  // namespace

bool CreateGameWindow(EngineState& state) {
    // The window opens in the middle of the screen, named after the game's folder until `caption` names it.
    if (!state.platform->CreateMainWindow(state.screen.width, state.screen.height, platform::kCentredOnScreen,
                                          platform::kCentredOnScreen))
        return false;
    state.platform->SetTitle(platform::Utf8ToSjis(std::filesystem::path(state.gameFolder).filename().string()));
    state.menu.bar = StandardMenuBar();
    for (platform::MenuItem& popup : state.menu.bar.items)
        if (!popup.children.empty() && popup.children.front().command == menu_command::kDefaultFont)
            FillFontMenu(state, popup);
    PushMenuBar(state);
    return true;
}

void ShowGameWindow(EngineState& state) {
    state.platform->ShowWindow(true);
    StartTimer(state);
}

void HideGameWindow(EngineState& state) { state.platform->ShowWindow(false); }

void ResetWindowSettings(EngineState& state) {
    state.menu.keepExtraItems = false;
    state.menu.rebuilt = false;
    state.menu.textSpeedItem = false;
    state.playerSettings.soundOn = true;
    state.playerSettings.cdAudioOn = true;
}

void ConfirmClose(EngineState& state) {
    state.window.lastMessage = WindowMessage::Close;
    // No sound upkeep while the question waits: the timer stops until the answer.
    state.window.timerRunning = false;
    const auto answer = state.platform->ShowMessageBox(platform::Utf8ToSjis("終了しますか？"), platform::Utf8ToSjis("終了確認"),
                                                       platform::MessageBoxButtons::YesNo, platform::MessageBoxIcon::Question);
    if (answer != platform::MessageBoxAnswer::Yes) {
        StartTimer(state);
        return;
    }
    state.window.closing = true;
    state.life.terminating = true;
    FinalizeLayerPlugins(state);
    state.instanceLock.Release();
    state.input.autoMode = state.input.skipMode = false;
    throw EngineExit{kExitNormal};
}

void UpdateModeMark(EngineState& state) {
    using Mark = platform::Platform::ModeMark;
    const Mark mark = state.input.skipMode ? Mark::Skip : state.input.autoMode ? Mark::Auto : Mark::None;
    if (mark != state.platform->ShownModeMark()) state.platform->SetModeMark(mark);
}

void EndOnSignal(EngineState& state) {
    std::fprintf(stderr, "vantrelle: ended by signal %d\n", platform::PendingTerminationSignal());
    state.window.closing = true;
    state.life.terminating = true;
    FinalizeLayerPlugins(state);
    StopAllSoundForExit(state);
    state.input.autoMode = state.input.skipMode = false;
    throw EngineExit{kExitNormal};  // the exit actions write the records and release the lock
}

bool TranslateAccelerator(EngineState& state, const Event& event) {
    if (event.type != Event::Type::KeyDown || event.key != Key::Return || !state.platform->IsKeyDown(Key::Alt))
        return false;
    state.window.lastMessage = WindowMessage::Command;
    HandleMenuCommand(state, menu_command::kToggleFullScreen);
    return true;
}

bool RunWindowTimerIfDue(EngineState& state) {
    MainWindowState& window = state.window;
    const uint32_t now = state.platform->Ticks();
    if (!window.timerRunning || int32_t(now - window.nextTimerTick) < 0) return false;
    // Missed periods are not made up: one duty, then the next period from now.
    window.nextTimerTick = now + kTimerPeriodMs;
    window.lastMessage = WindowMessage::Timer;
    CheckCdLoop(state);
    SoundTimerTick(state);
    MovieLoopTick(state);
    return true;
}

void HandleWindowEvent(EngineState& state, const Event& event) {
    using Type = Event::Type;
    if (TextFieldTakesEvent(state, event)) return;
    switch (event.type) {
    case Type::CloseRequest: ConfirmClose(state); break;
    case Type::DumpVariables: WriteVariableDump(state, event.text); break;
    case Type::MouseMove: OnMouseMove(state, event); break;
    case Type::MouseDown: OnMouseDown(state, event); break;
    case Type::MouseUp: OnMouseUp(state, event); break;
    case Type::Wheel:
        state.window.lastMessage = WindowMessage::Wheel;
        state.input.lastEventValue = event.wheel;
        break;
    case Type::KeyDown:
        // Nothing else of a key press concerns the window: the games ask for keys by their state.
        state.window.lastMessage = WindowMessage::KeyDown;
        state.window.altAlone = event.key == Key::Alt;  // any other key makes the Alt a chord
        break;
    case Type::KeyUp: OnKeyUp(state, event); break;
    case Type::Char: OnChar(state, event); break;
    case Type::MenuCommand:
        state.window.lastMessage = WindowMessage::Command;
        HandleMenuCommand(state, event.command);
        break;
    case Type::FocusGained:
    case Type::FocusLost: state.window.lastMessage = WindowMessage::Focus; break;
    case Type::DebugWindowClosed: DebugWindowClosed(state); break;
    default: break;
    }
}

}  // namespace vantrelle
