// The plug-in commands: exec_dll starts a general plug-in, setlayer attaches a layer plug-in to a layer
// number, layermessage sends a layer a text.
#include <array>
#include <cstring>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "plugin/layer_plugins.h"
#include "plugin/plugin_call.h"
#include "plugin/plugin_library.h"
#include "plugin/vantrelle_plugin.h"

namespace vantrelle {
namespace {

// "name.dll/parameters" split at the first "/" (no "/": empty parameters).
struct DllString {
    std::string dllName;
    std::string params;
};

// Only the first slash separates: "a.dll/x/y" gives the name "a.dll" and the parameters "x/y".
DllString SplitDllString(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return {std::string(text), std::string()};
    return {std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
}

// The result channel as a plug-in writes it: it starts with the last values, so a plug-in that writes only
// the number keeps the text, and the text is always cut to its buffer.
struct ReturnBuffers {
    int number = 0;
    std::array<char, VANT_RETURN_STRING_BYTES> text{};

    explicit ReturnBuffers(const PluginResults& last) : number(last.number) {
        // Copies at most one byte less than the buffer holds, so the zero-filled array keeps a 0
        // after the old text.
        const size_t n = std::min(last.text.size(), text.size() - 1);
        std::memcpy(text.data(), last.text.data(), n);
    }
    void StoreInto(PluginResults& results) {
        // A plug-in may have filled the buffer to its last byte; this 0 makes the assignment below
        // stop inside the array.
        text.back() = '\0';
        results.number = number;
        results.text = text.data();
    }
};

void CommandExecDll(EngineState& state) {
    const DllString dll = SplitDllString(ReadString(state));
    const auto main = reinterpret_cast<VantPlugInMainFunc>(FindPluginSymbol(state, dll.dllName, "VantPlugInMain"));
    // The code below calls main unchecked, so it relies on ReportError not returning.
    if (main == nullptr) ReportError(state, "エラー", "exec_dllへのDLL指定が不正です");
    ReturnBuffers results(state.pluginResults);
    int repaint = 0;
    {
        // The inner block ends the call frame before PresentDisplay runs, so the enclosing call,
        // if there is one, is active again by then.
        PluginCall call(state);
        // The window handle is the address of the window surface, the same value VantGetWindow
        // returns; SurfaceOf recognises handles by comparing addresses.
        repaint = main(nullptr, reinterpret_cast<VantWindow*>(&state.surfaces.window), dll.params.c_str(),
                       &results.number, results.text.data());
        // Stored before Finish, which may rethrow an exit kept during the call and would then skip
        // the store.
        results.StoreInto(state.pluginResults);
        call.Finish();
    }
    // Exactly 1 shows the display; other non-zero values do not, unlike layermessage, where any
    // non-zero result counts.
    if (repaint == 1) PresentDisplay(state);
}

// The range check lets callers index the layer slots with the result directly.
int ReadLayerNumber(EngineState& state) {
    const int32_t number = ReadNumber(state);
    if (number < 0 || number >= kLayerSlots) ReportError(state, "エラー", "レイヤ番号が不正です");
    return number;
}

void CommandSetlayer(EngineState& state) {
    const int number = ReadLayerNumber(state);
    ReadComma(state);
    const int32_t interval = ReadNumber(state);
    ReadComma(state);
    const DllString dll = SplitDllString(ReadString(state));
    LayerSlot& layer = state.plugins.layers[size_t(number)];
    // Zero or a negative interval is accepted here and keeps TickLayer from ever calling Timer.
    layer.interval = interval;
    layer.params = dll.params;
    // Nothing is called yet: InitializeLayerPlugins later passes the stored parameters. Exports
    // that are not found stay null, and each caller tests its pointer before use.
    layer.initialize = reinterpret_cast<VantInitializeFunc>(FindPluginSymbol(state, dll.dllName, "Initialize"));
    layer.finalize = reinterpret_cast<VantFinalizeFunc>(FindPluginSymbol(state, dll.dllName, "Finalize"));
    layer.timer = reinterpret_cast<VantTimerFunc>(FindPluginSymbol(state, dll.dllName, "Timer"));
    layer.draw = reinterpret_cast<VantDrawFunc>(FindPluginSymbol(state, dll.dllName, "Draw"));
    layer.message = reinterpret_cast<VantMessageFunc>(FindPluginSymbol(state, dll.dllName, "Message"));
}

void CommandLayermessage(EngineState& state) {
    const int number = ReadLayerNumber(state);
    ReadComma(state);
    const std::string message(ReadString(state));
    const LayerSlot& layer = state.plugins.layers[size_t(number)];
    if (layer.message == nullptr) ReportError(state, "エラー", "そのレイヤにはメッセージ関数がありません。");
    ReturnBuffers results(state.pluginResults);
    int redraw = 0;
    {
        PluginCall call(state);
        redraw = layer.message(message.c_str(), &results.number, results.text.data());
        results.StoreInto(state.pluginResults);
        call.Finish();
    }
    // Marks the whole screen for redrawing instead of presenting it at once as exec_dll does.
    if (redraw != 0) AddDirty(state, 0, 0, state.screen.width, state.screen.height);
}

}  // namespace

void RegisterPluginCommands(CommandTable& table) {
    table.Register("exec_dll", CommandBlock::Both, CommandExecDll);
    table.Register("setlayer", CommandBlock::Define, CommandSetlayer);
    table.Register("layermessage", CommandBlock::Game, CommandLayermessage);
}

}  // namespace vantrelle
