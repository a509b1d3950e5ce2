// Opening plug-in shared objects once and finding their exports.
#include "plugin/plugin_library.h"

#include <optional>

#include "graphics/image_spec.h"
#include "platform/files.h"

namespace vantrelle {

std::string SharedObjectName(std::string_view dllName) {
    std::string name(dllName);
    if (name.size() >= 4 && LowerSjisText(name.substr(name.size() - 4)) == ".dll") name.resize(name.size() - 4);
    return name + ".so";
}

void* FindPluginSymbol(const std::string& gameFolder, std::vector<PluginLibrary>& opened,
                       const std::string& dllName, const char* symbol) {
    for (const PluginLibrary& loaded : opened)
        if (loaded.dllName == dllName) return loaded.library.IsOpen() ? loaded.library.Symbol(symbol) : nullptr;
    PluginLibrary& loaded = opened.emplace_back();
    loaded.dllName = dllName;
    if (std::optional<std::string> path = platform::ResolveGamePath(gameFolder, SharedObjectName(dllName))) {
        std::string error;
        loaded.library.Open(*path, error);
    }
    return loaded.library.IsOpen() ? loaded.library.Symbol(symbol) : nullptr;
}

}  // namespace vantrelle
