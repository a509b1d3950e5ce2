// The vantrelle command line: options, the game folder, and their checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrelle {

struct CommandLine {
    bool headless = false;
    std::string eventsFile;
    uint32_t maxTimeMs = 600000;
    std::string screenshotPath;
    std::string dumpVarsPath;
    std::string audioOutPath;
    bool trace = false;
    bool lenient = false;  // an unknown command is skipped with a warning instead of the script error
    bool check = false;    // check the script without running it
    bool help = false;
    bool version = false;
    std::string scale = "sharp";  // --scale: sharp, nearest or linear
    std::string gameDir;  // as given; empty when none was given
};

// Parses argv[1..]. False with `error` set for an unknown option, a missing or bad value, or more than one
// game folder.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

// The usage text of --help.
const char* UsageText();

}  // namespace vantrelle
