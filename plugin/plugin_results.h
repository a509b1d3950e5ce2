// The result channel that plug-in calls (and a few commands) leave for `getret` to read.
#pragma once

#include <cstdint>
#include <string>

namespace vantrelle {

// Held by EngineState as `pluginResults`. Each call that reports a result overwrites the number, the text or
// both; they keep their values until then. Both are empty until something writes them.
struct PluginResults {
    int32_t number = 0;
    std::string text;  // Shift-JIS, at most 255 bytes
};

}  // namespace vantrelle
