// The DLL cache: the shared objects that stand for a game's plug-in DLLs ("x.dll" is the shared object
// "x.so" in the game folder), opened on first use by any kind of plug-in and kept open until the engine ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_library.h"

namespace vantrelle {

struct EngineState;

inline constexpr size_t kDllCacheSlots = 256;

struct PluginLibrary {
    std::string dllName;              // the name the script gave (compared exactly, case included)
    platform::SharedLibrary library;  // not open when loading failed (the slot stays taken)
};

// Held by EngineState as `plugins.dlls`: at most kDllCacheSlots names, each loaded once. Image decoders,
// archive readers, effects, general and layer plug-ins all look their DLLs up here, so a DLL used by
// several kinds is loaded once. The libraries close when the state is destroyed (program exit).
struct DllCache {
    std::vector<PluginLibrary> slots;
};

// "name.dll" (any case) becomes "name.so"; a name without ".dll" gets ".so" appended.
std::string SharedObjectName(std::string_view dllName);
// The export `symbol` of the DLL `dllName`, opened from the game folder into the first free slot of the
// cache on first use (a failed load takes its slot too). nullptr when the DLL cannot be opened, lacks the
// export, or is new while all 256 slots are taken.
void* FindPluginSymbol(EngineState& state, const std::string& dllName, const char* symbol);

}  // namespace vantrelle
