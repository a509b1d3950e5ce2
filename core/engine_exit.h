// How the engine ends: an EngineExit thrown from anywhere in the engine unwinds to the process entry, which
// runs the exit actions (screenshot, variable dump, records) and returns the status. Never crosses the
// platform layer: the platform calls no engine code that could throw.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;

// Exit statuses of the vantrelle command.
enum ExitStatus : int {
    kExitNormal = 0,      // `end`, a confirmed close
    kExitScriptError = 1, // an error box
    kExitBadStart = 2,    // bad options, no game folder, no script, a bad events file, an unreadable script
    kExitTimeLimit = 3,   // headless: the virtual clock passed --max-time
};

struct EngineExit {
    int status = kExitNormal;
};

// Ends start-up with "vantrelle: MESSAGE" on stderr and status 2 (an unusable game folder or file).
[[noreturn]] void FailStartup(std::string_view message);

}  // namespace vantrelle
