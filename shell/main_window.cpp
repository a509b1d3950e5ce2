// The main window and its event handling.
#include "shell/main_window.h"

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/variable_dump.h"
#include "platform/text_encoding.h"
#include "plugin/layer_plugins.h"

namespace vantrelle {

bool CreateGameWindow(EngineState& state) {
    return state.platform->CreateMainWindow(state.screen.width, state.screen.height, 20, 50);
}

void ShowGameWindow(EngineState& state) { state.platform->ShowWindow(true); }
void HideGameWindow(EngineState& state) { state.platform->ShowWindow(false); }

void ConfirmClose(EngineState& state) {
    const auto answer = state.platform->ShowMessageBox(platform::Utf8ToSjis("終了しますか？"), platform::Utf8ToSjis("終了確認"),
                                                       platform::MessageBoxButtons::YesNo, platform::MessageBoxIcon::Question);
    if (answer != platform::MessageBoxAnswer::Yes) return;
    state.life.terminating = true;
    FinalizeLayerPlugins(state);
    state.instanceLock.Release();
    state.input.autoMode = state.input.skipMode = false;
    throw EngineExit{kExitNormal};
}

void HandleWindowEvent(EngineState& state, const platform::Event& event) {
    using Type = platform::Event::Type;
    switch (event.type) {
    case Type::CloseRequest:
        ConfirmClose(state);
        break;
    case Type::DumpVariables:
        WriteVariableDump(state, event.text);
        break;
    case Type::MouseDown:
    case Type::MouseMove:
        state.input.lastEventValue = event.x;
        state.input.mouseY = event.y;
        break;
    case Type::MouseUp:
        state.input.lastEventValue = event.x;
        state.input.mouseY = event.y;
        if (state.input.autoMode || state.input.skipMode) {
            state.input.autoMode = state.input.skipMode = false;
        } else if (event.button == platform::MouseButton::Left) {
            state.input.click = true;
        } else if (event.button == platform::MouseButton::Right) {
            state.input.rightClick = true;
        }
        break;
    case Type::Char:
        state.input.skipMode = false;
        state.input.lastEventValue = int(event.character);
        if (event.character == ' ' || event.character == '\r') state.input.click = true;
        break;
    case Type::Wheel:
        state.input.lastEventValue = event.wheel;
        break;
    default:
        break;
    }
}

}  // namespace vantrelle
