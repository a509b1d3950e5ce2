// The DLL cache: opening plug-in shared objects once and finding their exports.
#include "plugin/plugin_library.h"

#include <optional>

#include "core/engine_state.h"
#include "graphics/image_spec.h"
#include "platform/files.h"

namespace vantrelle {

// Turns a DLL name into a shared object's name and finds exports through a list of libraries kept
// in the engine state. A lookup scans the slots first, and only a name not yet there is resolved
// to a path and opened.
std::string SharedObjectName(std::string_view dllName) {
    std::string name(dllName);
    if (name.size() >= 4 && LowerSjisText(name.substr(name.size() - 4)) == ".dll") name.resize(name.size() - 4);
    return name + ".so";
}

void* FindPluginSymbol(EngineState& state, const std::string& dllName, const char* symbol) {
    std::vector<PluginLibrary>& slots = state.plugins.dlls.slots;
    for (const PluginLibrary& loaded : slots)
        if (loaded.dllName == dllName) return loaded.library.IsOpen() ? loaded.library.Symbol(symbol) : nullptr;
    if (slots.size() >= kDllCacheSlots) return nullptr;
    // Reserving all 256 places before the first insertion keeps later ones from reallocating and
    // moving libraries that are already open.
    if (slots.capacity() < kDllCacheSlots) slots.reserve(kDllCacheSlots);
    PluginLibrary& loaded = slots.emplace_back();
    loaded.dllName = dllName;
    if (std::optional<std::string> path = platform::ResolveGamePath(state.gameFolder, SharedObjectName(dllName))) {
        std::string error;
        loaded.library.Open(*path, error);
    }
    return loaded.library.IsOpen() ? loaded.library.Symbol(symbol) : nullptr;
}

}  // namespace vantrelle
