// The shared objects that stand for a game's plug-in DLLs: "x.dll" is the shared object "x.so" in the game
// folder, opened on first use and kept open until the engine ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_library.h"

namespace vantrelle {

struct PluginLibrary {
    std::string dllName;              // the name the script gave (compared exactly)
    platform::SharedLibrary library;  // not open when loading failed (the name is remembered anyway)
};

// "name.dll" (any case) becomes "name.so"; a name without ".dll" gets ".so" appended.
std::string SharedObjectName(std::string_view dllName);
// The export `symbol` of the plug-in `dllName`, opened from `gameFolder` and remembered in `opened` on first
// use. nullptr when the library cannot be opened (remembered as such) or lacks the export.
void* FindPluginSymbol(const std::string& gameFolder, std::vector<PluginLibrary>& opened,
                       const std::string& dllName, const char* symbol);

}  // namespace vantrelle
