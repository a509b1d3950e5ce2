// The process entry: the command line, the game folder, the platform, the single-instance lock, the
// temporary folder, the window; then the initialisation, and at any exit the exit actions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "platform/platform.h"

namespace vantrelle {

// Makes the platform the command line asks for (headless or a window); nullptr with `error` set on failure.
using PlatformFactory = std::unique_ptr<platform::Platform> (*)(const CommandLine& options, std::string& error);

// Runs the engine and returns the process's exit status (0 end or close, 1 script error, 2 bad start,
// 3 headless time limit).
int RunVantrelle(const std::vector<std::string>& args, PlatformFactory makePlatform);

}  // namespace vantrelle
