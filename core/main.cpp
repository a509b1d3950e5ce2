// The vantrelle executable: chooses the platform backend and runs the engine.
#include <string>
#include <vector>

#include "core/process_entry.h"

namespace {

// Both backends report through the caller's `error` string; the events file and time limit reach
// only the headless one, so without `headless` they are ignored here.
std::unique_ptr<vantrelle::platform::Platform> MakePlatform(const vantrelle::CommandLine& options, std::string& error) {
    if (options.headless) {
        vantrelle::platform::HeadlessOptions headless;
        headless.eventsFile = options.eventsFile;
        headless.maxTimeMs = options.maxTimeMs;
        return vantrelle::platform::CreateHeadlessPlatform(headless, error);
    }
    return vantrelle::platform::CreateSdlPlatform(error);
}

}  // namespace

int main(int argc, char** argv) {
    // Drops argv[0], the program name.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Passed as a function because the backend depends on options not yet parsed here.
    return vantrelle::RunVantrelle(args, MakePlatform);
}
